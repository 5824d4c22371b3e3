#pragma once
// Outcome of a table lookup. Every lookup opens its table, scans it from the top and closes it:
// nothing is cached, so an edited table takes effect at the next query.

namespace rillview {

enum class LookupStatus {
  found,
  not_found,   // the table was read to its end without a match
  read_error,  // the table could not be opened, or held something other than the numbers expected,
               // or ended inside a record
};

template <class Record>
struct Lookup {
  LookupStatus status = LookupStatus::not_found;
  Record record{};
  bool found() const { return status == LookupStatus::found; }
};

}  // namespace rillview
