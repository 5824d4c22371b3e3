#pragma once
// The engine's results file (.nps) as wsmap needs it: the outlet summary of
// INITIAL and SEDIMENT, and one row per model cell gathered from SOIL_LOSS
// (the cell line and the total line of its particle classes), NUTRIENT and,
// when the run has a pesticide, PESTICIDE. Values are kept as the engine
// printed them, so that a table written from them carries its digits.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace wsmap {

// A column of the cell table: its name carries its unit, which is also
// given on its own for the band metadata of the raster.
struct Column {
  std::string name;
  std::string unit;  // empty for the cell number and subdivision code
};

struct NamedValue {
  std::string name, value, unit;
};

struct Results {
  std::filesystem::path path;
  std::string watershed;  // the identification line of INITIAL
  std::vector<NamedValue> outlet;
  std::string pesticide;  // name of the run's pesticide; empty when none left a cell
  std::vector<Column> columns;
  // Per cell in results-file order, one printed value per column; an empty
  // text where the file gives none (a cell the PESTICIDE section skips).
  std::vector<std::vector<std::string>> rows;
  std::vector<int32_t> keys;  // cell x 1000 + subdivision code, per row
  int outlet_key = 0;
};

// The columns every run has (the pesticide columns follow when it has one).
const std::vector<Column>& cell_columns();
const std::vector<Column>& pesticide_columns();

// Reads and checks the file. Throws MapError naming the file and line.
Results read_results(const std::filesystem::path& path);

}  // namespace wsmap
