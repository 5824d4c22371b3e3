#pragma once
// Numbers in the project's text files, always in the C locale whatever the process locale is:
// a decimal point, never a comma, and no dependence on setlocale.

#include <optional>
#include <string>
#include <string_view>

namespace rillview {

// The text without leading and trailing blanks (spaces and tabs).
std::string_view trim_blanks(std::string_view text);

// The whole token as a number ("12", "-1", "+3.5", ".5", "1.5E+03", "2D-1"); nullopt when any
// character is not part of the number, when it is empty, or when it is not finite.
std::optional<double> parse_number(std::string_view token);

// The numeric value of the leading numeric part of a text, after leading blanks; 0 when it has
// none ("120.9 m" is 120.9, "abc" is 0). This is how a typed box or a table item is taken as a
// number.
double leading_number(std::string_view text);

// The integer part, rounded down, of a number, clamped to the range of long long.
long long integer_part(double value);

// leading_number then integer_part: "  120  " is 120, "120.9" is 120, "-1.5" is -2.
long long leading_integer(std::string_view text);

// The shortest decimal text that reads back as the same single-precision value ("0.1", "120",
// "1e+08"), in the C locale.
std::string shortest_text(float value);

// A double-precision value as the viewer shows a computed number: at most 15 significant digits,
// no trailing zeros ("22.239", "0.002", "2700000", "12.3"), in the C locale.
std::string decimal_text(double value);

}  // namespace rillview
