#pragma once
// File names in the working directory. Paths keep their case when opened; where a name is tested
// for a suffix the test ignores case.

#include <string>
#include <string_view>

namespace rillview {

// True when name ends in suffix, letters compared without regard to case.
bool ends_with_nocase(std::string_view name, std::string_view suffix);
// True when a and b are the same text, letters compared without regard to case.
bool equals_nocase(std::string_view a, std::string_view b);

// The working directory from what the user typed: trimmed of blanks, '\' turned into '/', a
// drive root such as "c:\" turned into "/", and a '/' appended when missing. Case is kept.
std::string work_dir_from_text(std::string_view typed);

}  // namespace rillview
