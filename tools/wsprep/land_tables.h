#pragma once
// Lookup tables of land values, in CSV: one of land uses (per land use and
// hydrologic soil group: curve number, USLE C and P, overland values,
// fertilizer) and one of soils (hydrologic group, texture, USLE K, bare-soil
// curve number, nutrient contents), and one of channel sections by Strahler
// order. Each table is told by the name of its first column; the default
// tables ship in examples/tables/ and are built into the program.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "land_codes.h"

namespace wsprep {

struct LandUseRow {
  std::string name;              // land use, compared without regard to case
  int code = 0;                  // class code in a land-use raster
  char group = 'A';              // hydrologic soil group A to D
  double curve_number = 0;       // runoff curve number, 1 to 100
  double c_factor = 0;           // USLE cover and management factor
  double p_factor = 0;           // USLE support practice factor
  double surface_condition = 0;  // overland velocity constant k: log10 V = 0.5 log10 S - k
  double overland_mannings = 0;  // Manning n of sheet flow
  int cod_factor = 0;            // COD concentration of the runoff, ppm
  double n_fertilizer = 0;       // lb/acre
  double p_fertilizer = 0;       // lb/acre
  int n_availability = 0;        // percent of the fertilizer at the surface
  int p_availability = 0;        // percent
  bool water = false;            // open water: a water cell of the model
  int line = 0;                  // line in its table, for messages
};

struct SoilRow {
  std::string name;
  int code = 0;                               // class code in a soil raster
  char group = 'A';                           // hydrologic soil group A to D
  int texture = 0;                            // soil_id: 1 sand, 2 silt, 3 clay, 4 peat
  double k_factor = 0;                        // USLE erodibility K
  double bare_curve_number = 0;               // curve number of the bare soil, 1 to 100
  double soil_n = 0, soil_p = 0;              // nutrient contents, mass fractions
  double pore_water_n = 0, pore_water_p = 0;  // ppm
  double n_runoff_extraction = 0, p_runoff_extraction = 0;
  double n_leach_extraction = 0, p_leach_extraction = 0;
  int organic_matter = 0;  // percent
  int line = 0;
};

struct ChannelRow {
  int order = 0;        // Strahler order; 0 = a cell without a channel raster
  double width_ft = 0;  // top width
  double depth_ft = 0;
  double mannings = 0;  // Manning n of the channel
};

struct LandTables {
  std::string landuse_name = "landuse.csv", soil_name = "soil.csv", channel_name = "channel.csv";
  std::vector<LandUseRow> landuse;
  std::vector<SoilRow> soils;
  std::vector<ChannelRow> channels;  // ascending orders, starting at 0

  const SoilRow* soil_by_name(const std::string& name) const;
  const SoilRow* soil_by_code(int code) const;
  // The land use of that name (or code) on that soil group; nullptr when
  // the table has no such row.
  const LandUseRow* landuse_by_name(const std::string& name, char group) const;
  const LandUseRow* landuse_by_code(int code, char group) const;
  bool knows_landuse(const std::string& name) const;
  bool knows_landuse_code(int code) const;
  // The channel row of an order; orders beyond the table take its last row.
  const ChannelRow& channel(int order) const;
  // The land uses and soils in table order, each once, for --help.
  std::vector<std::string> landuse_names() const;
  std::vector<std::string> soil_names() const;
};

// Parses one table from its text; `name` is used in messages. Throws PrepError.
void parse_table(LandTables& tables, const std::string& text, const std::string& name);

// The built-in default tables.
LandTables default_tables();

// Replaces the land-use table by the built-in one of the NLCD legend (nlcd.csv).
void use_nlcd_landuse(LandTables& tables);

// The defaults (with the NLCD land uses for NLCD codes), each table replaced
// by any of `files` of its kind.
LandTables load_tables(const std::vector<std::filesystem::path>& files,
                       LandUseCodes codes = LandUseCodes::kTable);

}  // namespace wsprep
