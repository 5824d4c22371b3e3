#include "raster/item_reader.h"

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

NumberStatus NumberReader::next(double& value) {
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
