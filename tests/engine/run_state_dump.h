// A text dump of the whole state of a run: the watershed record, every field
// of every cell record with its lists, and the run-level tables. Field by
// field and by name, walked through the records' field tables
// (run/record_fields.h), so the dump does not depend on how the records are
// laid out in memory and a new field reaches the goldens; reals are written
// in hexadecimal (%a), so a dump compares bit for bit.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "run/record_fields.h"
#include "run/run.h"

namespace stormcalc::testing {

class StateDump {
 public:
  void f(const char* name, float v) { put(name, "%a", static_cast<double>(v)); }
  void f(const char* name, double v) { put(name, "%a", v); }
  void f(const char* name, int32_t v) { put(name, "%d", v); }
  void f(const char* name, bool v) { put(name, "%d", v ? 1 : 0); }
  template <std::size_t N>
  void f(const char* name, const float (&v)[N]) {
    for (std::size_t k = 0; k < N; ++k) indexed(name, k, v[k]);
  }
  template <std::size_t N>
  void f(const char* name, const int32_t (&v)[N]) {
    for (std::size_t k = 0; k < N; ++k) indexed(name, k, v[k]);
  }
  template <std::size_t N>
  void f(const char* name, const std::array<double, N>& v) {
    for (std::size_t k = 0; k < N; ++k) indexed(name, k, v[k]);
  }
  // A character field, every byte of it (what follows the terminator too).
  template <std::size_t N>
  void f(const char* name, const char (&v)[N]) {
    text_ += name;
    text_ += " =";
    for (char c : v) {
      char hex[4];
      std::snprintf(hex, sizeof hex, " %02x", static_cast<unsigned char>(c));
      text_ += hex;
    }
    text_ += '\n';
  }
  void f(const char* name, const std::string& v) {
    text_ += name;
    text_ += " = [" + v + "]\n";
  }
  void f(const char* name, const unsigned char* bytes, std::size_t size) {
    text_ += name;
    text_ += " =";
    for (std::size_t k = 0; k < size; ++k) {
      char hex[4];
      std::snprintf(hex, sizeof hex, " %02x", bytes[k]);
      text_ += hex;
    }
    text_ += '\n';
  }
  template <std::size_t N>
  void f(const char* name, const BinaryRecord<N>& record) {
    f(name, record.data(), record.size());
  }
  void heading(const std::string& title) { text_ += "== " + title + "\n"; }

  const std::string& text() const { return text_; }

 private:
  template <typename T>
  void indexed(const char* name, std::size_t k, T v) {
    const std::string indexed_name = std::string(name) + "[" + std::to_string(k) + "]";
    f(indexed_name.c_str(), v);
  }
  template <typename T>
  void put(const char* name, const char* format, T v) {
    char value[64];
    std::snprintf(value, sizeof value, format, v);
    text_ += name;
    text_ += " = ";
    text_ += value;
    text_ += '\n';
  }
  std::string text_;
};

template <typename T>
struct IsList : std::false_type {};
template <typename T>
struct IsList<std::vector<T>> : std::true_type {};
template <typename T>
struct IsList<std::optional<T>> : std::true_type {};

template <fields::Record R>
void dump_record(StateDump& d, const R& record);

// A list of source cells is one line of their positions; each record of
// another list, or an optional record that is there, gets its heading.
template <typename T>
void dump_list(StateDump& d, const char* name, const std::vector<T>& list) {
  if constexpr (std::is_same_v<T, SOURCE_CELL>) {
    std::string positions = std::string(name) + " =";
    for (const SOURCE_CELL& s : list) positions += " " + std::to_string(s.position);
    d.heading(positions);
  } else {
    for (const T& record : list) {
      d.heading(fields::FieldsOf<T>::kName);
      dump_record(d, record);
    }
  }
}

template <typename T>
void dump_list(StateDump& d, const char*, const std::optional<T>& record) {
  if (!record) return;
  d.heading(fields::FieldsOf<T>::kName);
  dump_record(d, *record);
}

// The record's own values first, then the records it holds (their fields
// without a heading), then its lists.
template <fields::Record R>
void dump_record(StateDump& d, const R& record) {
  fields::for_each_field(record, [&](const char* name, const auto& value) {
    using T = std::remove_cvref_t<decltype(value)>;
    if constexpr (!fields::Record<T> && !IsList<T>::value) d.f(name, value);
  });
  fields::for_each_field(record, [&](const char*, const auto& value) {
    if constexpr (fields::Record<std::remove_cvref_t<decltype(value)>>) dump_record(d, value);
  });
  fields::for_each_field(record, [&](const char* name, const auto& value) {
    if constexpr (IsList<std::remove_cvref_t<decltype(value)>>::value) dump_list(d, name, value);
  });
}

// A record that stands alone in the dump, under its heading.
template <fields::Record R>
void dump_headed(StateDump& d, const R& record) {
  d.heading(fields::FieldsOf<R>::kName);
  dump_record(d, record);
}

// Everything the run holds, cell table slots 0 to N + 1 included.
inline std::string dump_run_state(const Run& run) {
  StateDump d;
  d.heading("run");
  d.f("num_cells", run.num_cells);
  d.f("outlet_cell", run.outlet_cell);
  dump_list(d, "sinkholes", run.sinkholes);
  d.f("watershed_upland_erosion", run.watershed_upland_erosion);
  d.f("watershed_gully_erosion", run.watershed_gully_erosion);
  d.f("outlet_sediment", run.outlet_sediment);
  dump_record(d, run.switches);
  dump_headed(d, run.watershed);
  if (run.pesticide) dump_headed(d, *run.pesticide);
  // Of the verification water table, the five columns the input reader fills.
  for (std::size_t k = 0; k < run.verification.water.size(); ++k) {
    const WaterTableColumn& w = run.verification.water[k];
    d.heading("water table column " + std::to_string(k));
    d.f("cell_number", w.cell_number);
    d.f("total_cell_area", w.total_cell_area);
    d.f("receiving_cell", w.receiving_cell);
    d.f("feedlot_area", w.feedlot_area);
    d.f("impoundment_area", w.impoundment_area);
  }
  dump_headed(d, run.sediment);
  dump_headed(d, run.binary);
  for (std::size_t i = 0; i < run.cells.size(); ++i) {
    d.heading("cell " + std::to_string(i));
    dump_record(d, run.cells[i]);
  }
  return d.text();
}

}  // namespace stormcalc::testing
