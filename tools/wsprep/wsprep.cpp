// wsprep: writes a watershed input file of the engine from a terrain working
// directory in the square-grid mode and land data.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "cell_map.h"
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

[[noreturn]] void usage_error(const std::string& what) {
  std::fprintf(stderr, "wsprep: %s\n%s", what.c_str(), kUsage);
  std::exit(2);
}

double to_double(const std::string& flag, const std::string& text) {
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  if (text.empty() || *end != '\0' || !std::isfinite(v))
    usage_error(flag + " needs a finite number, not '" + text + "'");
  return v;
}

void print_help() {
  std::fputs(kUsage, stdout);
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

}  // namespace

int main(int argc, char** argv) {
  wsprep::Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string flag = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) usage_error(flag + " needs a value");
      return argv[++i];
    };
    if (flag == "--help" || flag == "-h") {
      print_help();
      return 0;
    } else if (flag == "--out") {
      o.out = value();
    } else if (flag == "--landuse") {
      o.landuse = value();
    } else if (flag == "--soil") {
      o.soil = value();
    } else if (flag == "--landuse-raster") {
      o.landuse_raster = value();
    } else if (flag == "--soil-raster") {
      o.soil_raster = value();
    } else if (flag == "--landuse-codes") {
      const std::string v = value();
      if (v != "nlcd") usage_error("--landuse-codes takes nlcd, not '" + v + "'");
      o.landuse_codes = wsprep::LandUseCodes::kNlcd;
    } else if (flag == "--soil-codes") {
      const std::string v = value();
      if (v != "hsg") usage_error("--soil-codes takes hsg, not '" + v + "'");
      o.soil_codes = wsprep::SoilCodes::kHsg;
    } else if (flag == "--drained") {
      o.drained = true;
    } else if (flag == "--table") {
      o.tables.push_back(value());
    } else if (flag == "--rain") {
      o.storm.rain_in = to_double(flag, value());
    } else if (flag == "--storm-type") {
      o.storm.type = value();
    } else if (flag == "--ei") {
      o.storm.ei = to_double(flag, value());
    } else if (flag == "--rain-n") {
      o.storm.rain_n_ppm = to_double(flag, value());
    } else if (flag == "--report") {
      o.report = value();
    } else if (!flag.empty() && flag[0] == '-') {
      usage_error("unknown option " + flag);
    } else if (o.project.empty()) {
      o.project = flag;
    } else {
      usage_error("more than one project directory: " + flag);
    }
  }
  if (o.project.empty()) usage_error("no project directory");
  if (o.out.empty()) usage_error("no --out file");
  if (o.landuse.empty() == o.landuse_raster.empty())
    usage_error("give either --landuse or --landuse-raster");
  if (o.soil.empty() == o.soil_raster.empty()) usage_error("give either --soil or --soil-raster");
  if (o.landuse_codes != wsprep::LandUseCodes::kTable && o.landuse_raster.empty())
    usage_error("--landuse-codes describes the codes of a --landuse-raster");
  if (o.soil_codes != wsprep::SoilCodes::kTable && o.soil_raster.empty())
    usage_error("--soil-codes describes the codes of a --soil-raster");
  if (o.drained && o.soil_codes != wsprep::SoilCodes::kHsg)
    usage_error("--drained applies to the dual groups of --soil-codes hsg");
  if (!(o.storm.rain_in > 0)) usage_error("--rain must be above 0 inches");
  if (o.storm.ei < 0) usage_error("--ei must not be negative");
  if (o.storm.rain_n_ppm < 0) usage_error("--rain-n must not be negative");
  const std::string& type = o.storm.type;
  if (type.empty() || type.size() > 3 || type.find_first_of(" \t\r\n") != std::string::npos)
    usage_error("--storm-type must be one word of at most 3 characters, such as II");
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
