// wsprep: writes a watershed input file of the engine from a terrain working
// directory in the square-grid mode and land data.

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "cell_map.h"
#include "command_line.h"
#include "land_tables.h"
#include "prep_error.h"
#include "prepare.h"

namespace {

constexpr const char* kUsage =
    "usage: wsprep PROJECT_DIR --out WATERSHED.dat\n"
    "              (--landuse NAME | --landuse-raster FILE)\n"
    "              (--soil NAME | --soil-raster FILE [--soil-codes hsg [--drained]])\n"
    "              [--landuse-codes nlcd] [--table FILE.csv]... [--rain IN]\n"
    "              [--storm-type TYPE] [--ei EI] [--rain-n PPM] [--report FILE.csv]\n"
    "  PROJECT_DIR            terrain working directory with the square Kalvor grid\n"
    "  --out FILE             watershed input file to write (replaced whole), with the\n"
    "                         map of its model cells beside it (FILE.cells.tif)\n"
    "  --landuse NAME         one land use for the whole watershed\n"
    "  --soil NAME            one soil (or hydrologic soil group A to D) for it\n"
    "  --landuse-raster FILE  raster of land-use codes (ESRI ASCII grid, GeoTIFF or any\n"
    "                         format GDAL reads), on the project's grid or in any\n"
    "                         coordinate system and resolution (nearest neighbour onto\n"
    "                         the grid of relief.tif); each cell takes the most frequent\n"
    "                         code of its rasters with data\n"
    "  --landuse-codes nlcd   the land-use raster holds NLCD land-cover classes, mapped to\n"
    "                         TR-55 cover types by the built-in nlcd.csv (a --table\n"
    "                         land-use file in NLCD codes replaces it)\n"
    "  --soil-raster FILE     the same for soil codes\n"
    "  --soil-codes hsg       the soil raster holds hydrologic soil groups 1 to 7 = A, B,\n"
    "                         C, D, A/D, B/D, C/D (gSSURGO, gNATSGO), each taking the soil\n"
    "                         of that name (A to D); a dual group counts as D\n"
    "  --drained              with --soil-codes hsg: the land is drained, so a dual group\n"
    "                         counts as its first letter\n"
    "  --table FILE           a land-use, soil or channel table in CSV that replaces the\n"
    "                         default of its kind (told by its first column)\n"
    "  --rain IN              storm rainfall in inches (default 3.0)\n"
    "  --storm-type TYPE      rainfall distribution I, IA, II or III (default II)\n"
    "  --ei EI                storm energy-intensity value of the USLE (default 50)\n"
    "  --rain-n PPM           nitrogen concentration of the rain in ppm (default 0.8)\n"
    "  --report FILE.csv      also write the values of every model cell as CSV (replaced\n"
    "                         whole)\n";

// After the usage text, --help lists what the built-in tables know.
void print_tables() {
  try {
    const wsprep::LandTables t = wsprep::default_tables();
    std::string uses, soils;
    for (const std::string& n : t.landuse_names()) uses += " " + n;
    for (const std::string& n : t.soil_names()) soils += " " + n;
    std::printf("Land uses of the default tables:%s\n", uses.c_str());
    std::printf("Soils of the default tables:%s\n", soils.c_str());
    wsprep::LandTables nlcd = t;
    wsprep::use_nlcd_landuse(nlcd);
    std::string classes;
    for (const wsprep::LandUseRow& u : nlcd.landuse)
      if (u.group == 'A') classes += " " + std::to_string(u.code) + " " + u.name;
    std::printf("NLCD classes of --landuse-codes nlcd:%s\n", classes.c_str());
  } catch (const std::exception& e) {
    std::printf("The default tables cannot be read: %s\n", e.what());
  }
}

wsprep::Options parse_command_line(int argc, char** argv) {
  wsprep::Options o;
  tools::CommandLine cli("wsprep", kUsage, 2);
  cli.help_also(print_tables);
  std::vector<std::string> projects, tables;
  std::string out, landuse_raster, soil_raster, landuse_codes, soil_codes, report;
  cli.positionals("PROJECT_DIR", projects);
  cli.text("--out", out);
  cli.text("--landuse", o.landuse);
  cli.text("--soil", o.soil);
  cli.text("--landuse-raster", landuse_raster);
  cli.text("--soil-raster", soil_raster);
  cli.text("--landuse-codes", landuse_codes);
  cli.text("--soil-codes", soil_codes);
  cli.flag("--drained", o.drained);
  cli.texts("--table", tables);
  cli.number(
      "--rain", o.storm.rain_in, [](double in) { return in > 0; }, "--rain must be above 0 inches");
  cli.text("--storm-type", o.storm.type);
  cli.number(
      "--ei", o.storm.ei, [](double ei) { return ei >= 0; }, "--ei must not be negative");
  cli.number(
      "--rain-n", o.storm.rain_n_ppm, [](double ppm) { return ppm >= 0; },
      "--rain-n must not be negative");
  cli.text("--report", report);
  cli.parse(argc, argv);

  if (projects.size() > 1) cli.usage_error("more than one project directory: " + projects[1]);
  if (projects.empty()) cli.usage_error("no project directory");
  o.project = projects[0];
  if (out.empty()) cli.usage_error("no --out file");
  o.out = out;
  o.landuse_raster = landuse_raster;
  o.soil_raster = soil_raster;
  o.report = report;
  o.tables.assign(tables.begin(), tables.end());
  if (!landuse_codes.empty()) {
    if (landuse_codes != "nlcd")
      cli.usage_error("--landuse-codes takes nlcd, not '" + landuse_codes + "'");
    o.landuse_codes = wsprep::LandUseCodes::kNlcd;
  }
  if (!soil_codes.empty()) {
    if (soil_codes != "hsg") cli.usage_error("--soil-codes takes hsg, not '" + soil_codes + "'");
    o.soil_codes = wsprep::SoilCodes::kHsg;
  }
  if (o.landuse.empty() == o.landuse_raster.empty())
    cli.usage_error("give either --landuse or --landuse-raster");
  if (o.soil.empty() == o.soil_raster.empty())
    cli.usage_error("give either --soil or --soil-raster");
  if (o.landuse_codes != wsprep::LandUseCodes::kTable && o.landuse_raster.empty())
    cli.usage_error("--landuse-codes describes the codes of a --landuse-raster");
  if (o.soil_codes != wsprep::SoilCodes::kTable && o.soil_raster.empty())
    cli.usage_error("--soil-codes describes the codes of a --soil-raster");
  if (o.drained && o.soil_codes != wsprep::SoilCodes::kHsg)
    cli.usage_error("--drained applies to the dual groups of --soil-codes hsg");
  const std::string& type = o.storm.type;
  if (type.empty() || type.size() > 3 || type.find_first_of(" \t\r\n") != std::string::npos)
    cli.usage_error("--storm-type must be one word of at most 3 characters, such as II");
  return o;
}

}  // namespace

int main(int argc, char** argv) {
  const wsprep::Options o = parse_command_line(argc, argv);
  try {
    const wsprep::Summary s = wsprep::prepare(o);
    std::fputs(wsprep::describe(s, o.out).c_str(), stdout);
    if (s.cell_map.empty())
      std::printf("wsprep: %s has no relief.tif, so no map of the model cells was written\n",
                  o.project.c_str());
    else
      std::printf("wsprep: wrote %s\n", s.cell_map.c_str());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "wsprep: %s\n", e.what());
    return 1;
  }
  return 0;
}
