#include "raster/project_files.h"

#include "raster/item_reader.h"
#include "raster/numbers.h"
#include "raster/text_source.h"

namespace rillview {

ControlFile read_control_file(const std::string& path) {
  ControlFile control;
  TextSource source(path);
  control.opened = source.is_open();
  if (!control.opened) return control;
  ItemReader items(source);
  while (control.items_read < kResolutionItem) {
    const std::optional<std::string> item = items.next();
    if (!item) break;
    ++control.items_read;
    const std::string text(trim_blanks(*item));
    switch (control.items_read) {
      case kRowsItem:
        control.rows_text = text;
        control.rows = leading_integer(text);
        break;
      case kColsItem:
        control.cols_text = text;
        control.cols = leading_integer(text);
        break;
      case kResolutionItem:
        control.resolution_text = text;
        break;
      default:
        break;
    }
  }
  return control;
}

bool netw_has_terminator(const std::string& path) {
  TextSource source(path);
  if (!source.is_open()) return false;
  ItemReader items(source);
  while (const std::optional<std::string> item = items.next()) {
    if (trim_blanks(*item) == "-1") return true;
  }
  return false;
}

GridOrigin read_grid_origin(const std::string& path) {
  GridOrigin origin;
  TextSource source(path);
  if (!source.is_open()) return origin;
  NumberReader numbers(source);
  double row = 0;
  double col = 0;
  if (numbers.next(row) != NumberStatus::ok || numbers.next(col) != NumberStatus::ok) {
    return origin;
  }
  origin.ok = true;
  origin.row = row;
  origin.col = col;
  return origin;
}

}  // namespace rillview
