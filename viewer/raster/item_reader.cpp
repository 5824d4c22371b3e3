#include "raster/item_reader.h"

#include <cstdint>

#include "raster/numbers.h"

namespace rillview {

namespace {

bool is_blank(int c) {
  return c == ' ' || c == '\t';
}
bool is_line_end(int c) {
  return c == '\n' || c == '\r';
}

// No number needs more characters than this; a longer token is garbage (binary bytes, say).
constexpr std::size_t kLongestNumber = 128;

// Takes a line end (LF, CR LF or a lone CR) when one is next.
void take_line_end(TextSource& source) {
  const int c = source.peek();
  if (c == '\r') {
    source.get();
    if (source.peek() == '\n') source.get();
  } else if (c == '\n') {
    source.get();
  }
}

// After a comma: blanks and a line end that follow it belong to the comma, not to a new item.
void take_comma_tail(TextSource& source) {
  while (is_blank(source.peek())) source.get();
  take_line_end(source);
}

}  // namespace

std::optional<std::string> ItemReader::next() {
  while (is_blank(source_.peek())) source_.get();
  if (source_.at_end()) return std::nullopt;
  std::string item;
  if (source_.peek() == '"') {
    source_.get();
    for (int c = source_.get(); c >= 0 && c != '"'; c = source_.get()) {
      item.push_back(static_cast<char>(c));
    }
    // What follows the closing quote up to the delimiter is dropped.
    for (int c = source_.peek(); c >= 0 && c != ',' && !is_line_end(c); c = source_.peek()) {
      source_.get();
    }
  } else {
    for (int c = source_.peek(); c >= 0 && c != ',' && !is_line_end(c); c = source_.peek()) {
      item.push_back(static_cast<char>(source_.get()));
    }
  }
  if (source_.peek() == ',') {
    source_.get();
    take_comma_tail(source_);
  } else {
    take_line_end(source_);
  }
  return item;
}

void NumberReader::skip_separators() {
  for (int c = source_.peek(); c == ' ' || c == '\t' || c == ',' || is_line_end(c);
       c = source_.peek()) {
    source_.get();
  }
}

bool NumberReader::at_end() {
  skip_separators();
  return source_.at_end();
}

namespace {

bool is_number_separator(char c) {
  return c == ' ' || c == '\t' || c == ',' || c == '\n' || c == '\r';
}

// Digits of the whole numbers read without the general parser: up to 9, exact in a float's
// neighbourhood of doubles and far from overflowing.
constexpr std::size_t kQuickDigits = 9;

}  // namespace

NumberStatus NumberReader::next(double& value) {
  // Text rasters hold millions of short whole numbers: one that lies wholly in the buffered text,
  // with a separator after it, is taken there in one pass. Anything else (a fraction, an
  // exponent, a token across the buffer's end) goes to the general reading below.
  const std::string_view b = source_.buffered();
  std::size_t i = 0;
  while (i < b.size() && is_number_separator(b[i])) ++i;
  if (i < b.size()) {
    std::size_t j = i + (b[i] == '-' ? 1 : 0);
    const std::size_t first_digit = j;
    std::int64_t whole = 0;  // the loop may take one digit more than it keeps
    while (j < b.size() && j - first_digit <= kQuickDigits && b[j] >= '0' && b[j] <= '9')
      whole = whole * 10 + (b[j++] - '0');
    const std::size_t digits = j - first_digit;
    if (digits > 0 && digits <= kQuickDigits && j < b.size() && is_number_separator(b[j])) {
      source_.advance(j);
      value = first_digit > i ? -static_cast<double>(whole) : static_cast<double>(whole);
      return status_ = NumberStatus::ok;
    }
  }
  source_.advance(i);
  skip_separators();
  if (source_.at_end()) return status_ = NumberStatus::end;
  token_.clear();
  for (int c = source_.peek(); c >= 0 && c != ' ' && c != '\t' && c != ',' && !is_line_end(c);
       c = source_.peek()) {
    if (token_.size() == kLongestNumber) return status_ = NumberStatus::garbage;
    token_.push_back(static_cast<char>(source_.get()));
  }
  const std::optional<double> number = parse_number(token_);
  if (!number) return status_ = NumberStatus::garbage;
  value = *number;
  return status_ = NumberStatus::ok;
}

std::optional<double> NumberReader::next() {
  double value = 0;
  if (next(value) != NumberStatus::ok) return std::nullopt;
  return value;
}

}  // namespace rillview
