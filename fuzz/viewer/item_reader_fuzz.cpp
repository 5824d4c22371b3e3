// The delimited-item reader, the free-format number reader and the number conversions over
// arbitrary text.

#include <cstddef>
#include <cstdint>
#include <string>

#include "raster/item_reader.h"
#include "raster/numbers.h"
#include "raster/paths.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace rillview;
  const std::string text(reinterpret_cast<const char*>(data), size);

  TextSource item_source = TextSource::from_text(text);
  ItemReader items(item_source);
  std::size_t item_bytes = 0;
  while (auto item = items.next()) {
    item_bytes += item->size();
    if (item_bytes > size) __builtin_trap();  // items never hold more than the text
    leading_integer(*item);
    if (auto v = parse_number(trim_blanks(*item))) shortest_text(static_cast<float>(*v));
  }

  TextSource number_source = TextSource::from_text(text);
  NumberReader numbers(number_source);
  double value = 0;
  while (numbers.next(value) == NumberStatus::ok) {
  }

  work_dir_from_text(text);
  return 0;
}
