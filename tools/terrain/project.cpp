#include "project.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <string>
#include <system_error>
#include <utility>

#include "geotiff_files.h"
#include "output_file.h"
#include "pictures.h"
#include "raster_files.h"
#include "relief_scale.h"
#include "replacement.h"
#include "table_files.h"
#include "terrain_error.h"

namespace terrain {
namespace fs = std::filesystem;

namespace {

constexpr double kAutoThresholdShare = 0.01;  // of the watershed, when no threshold is given
constexpr double kAutoCellCount = 300;        // grid cells aimed at when no cell size is given
constexpr double kNoElevation = -9999;        // no-data value of relief.tif

void write_stamp(const Project& p, const fs::path& path) {
  OutputFile out(path);
  out.printf("Terrain working directory written by terraingen.\n");
  out.printf("source: %s\n", p.source.c_str());
  out.printf("source coordinate system: %s\n", p.geo.source_crs.c_str());
  for (const std::string& note : p.geo.notes) out.printf("note: %s\n", note.c_str());
  out.printf("coordinate system: %s\n", p.geo.crs_name.c_str());
  const auto& t = p.geo.transform;
  out.printf("geotransform: %.10g, %.10g, %.10g, %.10g, %.10g, %.10g\n", t[0], t[1], t[2], t[3],
             t[4], t[5]);
  out.printf("coordinate system WKT: %s\n", p.geo.crs_wkt.c_str());
  out.printf("rows: %d\ncolumns: %d\nraster size (m): %.3f\n", p.drainage.code.nrows,
             p.drainage.code.ncols, p.cellsize);
  out.printf("mode: %s\n",
             p.kalvor.mode == KalvorMode::kSquareGrid ? "square grid" : "amorphous subareas");
  out.printf("channel threshold (rasters): %u\n", p.network.threshold);
  out.printf("rasters per side of a Kalvor cell: %d\n", p.kalvor.pixels_per_cell);
  out.printf("watershed rasters: %zu\nchannels: %zu\nKalvor cells: %zu\n",
             p.drainage.watershed_rasters, p.network.channels.size(), p.kalvor.cells.size());
  out.close();
}

// A failed file-system step as a sentence: what could not be done, to which
// folder, and the system's reason.
std::string describe(const std::string& what, const fs::path& path, const std::error_code& ec) {
  return "cannot " + what + " " + path.string() + " (" + ec.message() + ")";
}

}  // namespace

Project build_project(Dem dem, const Settings& settings) {
  check_dem(dem);
  if (!std::isfinite(settings.threshold_ha))
    throw TerrainError("the channel threshold must be a finite number of hectares");
  if (settings.threshold_ha < 0) throw TerrainError("the channel threshold must not be negative");
  if (settings.pixels_per_cell < 0)
    throw TerrainError("the rasters per side of a cell must not be negative");
  Project p;
  p.source = dem.name;
  p.cellsize = dem.cellsize;
  p.xll = dem.xll;
  p.yll = dem.yll;
  p.geo = std::move(dem.geo);
  if (p.geo.transform[1] == 0)  // a grid of its own: placed by its lower-left corner
    p.geo.transform = {p.xll, p.cellsize, 0, p.yll + p.cellsize * dem.z.nrows, 0, -p.cellsize};
  for (float v : dem.z.v) p.no_data += std::isnan(v);
  auto phase = [&](const char* name) {
    if (settings.progress) settings.progress(name);
  };
  phase("filling depressions, flow directions and upslope areas");
  p.drainage = drain(std::move(dem.z));
  const double watershed = static_cast<double>(p.drainage.watershed_rasters);
  const double threshold = settings.threshold_ha > 0 ? settings.threshold_ha / p.raster_ha()
                                                     : watershed * kAutoThresholdShare;
  // Beyond the watershed the count only has to stay too large, not exact.
  const double rasters = std::min(std::max(1.0, std::round(threshold)), watershed + 1);
  phase("tracing the channel network");
  p.network = trace_network(p.drainage, static_cast<uint32_t>(rasters));
  const int cell =
      settings.pixels_per_cell > 0
          ? settings.pixels_per_cell
          : std::max(1, static_cast<int>(std::lround(std::sqrt(watershed / kAutoCellCount))));
  if (cell > kMaxRasterSide) throw TerrainError("a grid cell cannot be wider than the raster");
  phase("dividing the watershed into cells");
  p.kalvor = build_kalvor(p.drainage, p.network, settings.mode, cell, p.cellsize);
  return p;
}

void write_project_files(const Project& p, const fs::path& dir) {
  const Drainage& d = p.drainage;
  const Network& net = p.network;
  const int nr = d.code.nrows, nc = d.code.ncols;
  auto at = [nc](int r, int c) { return static_cast<size_t>(r) * nc + c; };
  const auto relief = [&](int r, int c) {
    const float e = d.elev[at(r, c)];
    return std::isnan(e) ? 0u : relief_units(e);
  };
  const auto flovec = [&](int r, int c) { return uint32_t{d.code[at(r, c)]}; };
  const auto uparea = [&](int r, int c) { return d.uparea[at(r, c)]; };
  const auto bound = [&](int r, int c) { return uint32_t{d.inside[at(r, c)]}; };
  const auto netw = [&](int r, int c) { return uint32_t{net.strahler[at(r, c)]}; };
  const auto subwta = [&](int r, int c) { return net.subwta[at(r, c)]; };
  const auto cell = [&](int r, int c) { return p.kalvor.cell_of[at(r, c)]; };

  write_binary_raster(dir / "relief.out", nr, nc, 4, relief);
  write_binary_raster(dir / "flovec.out", nr, nc, 1, flovec);
  write_binary_raster(dir / "uparea.out", nr, nc, 4, uparea);
  write_binary_raster(dir / "bound.out", nr, nc, 1, bound);
  write_binary_raster(dir / "netw.out", nr, nc, 1, netw);
  write_binary_raster(dir / "subwta.out", nr, nc, 4, subwta);
  write_binary_raster(dir / "cell.out", nr, nc, 4, cell);
  write_text_raster(dir / "flovec.dat", nr, nc, flovec);
  write_text_raster(dir / "bound.dat", nr, nc, bound);
  write_text_raster(dir / "agbound.out", nr, nc, bound);
  write_text_raster(dir / "netw.dat", nr, nc, netw);
  write_text_raster(dir / "subwta.dat", nr, nc, subwta);
  write_karvencnt(p, dir / "karvencnt.inp");
  write_netw_tab(p, dir / "netw.tab");
  write_flowgraf(p, dir / "flowgraf.rpt");
  write_kalvor_reach(p, dir / "Kalvor_Reach.dat");
  write_kalvor_cell(p, dir / "Kalvor_Cell.dat");
  write_ntgcod(p, dir / "ntgcod.dat");
  write_ntgcod(p, dir / "ntgcod.inp");
  write_demo(p, dir);
  write_geotiff(dir / "relief.tif", p.geo, nr, nc, GeoTiffType::kFloat32, kNoElevation,
                [&](int r, int c) {
                  const float e = d.elev[at(r, c)];
                  return std::isnan(e) ? kNoElevation : double{e};
                });
  write_geotiff(dir / "subwta.tif", p.geo, nr, nc, GeoTiffType::kUInt32, 0,
                [&](int r, int c) { return static_cast<double>(net.subwta[at(r, c)]); });
  write_stamp(p, dir / kStampFile);  // last: a directory without it is incomplete
}

namespace {

// The first entry of an existing project folder that is not a file of this
// generator's projects (a user's file, a folder, a device), or "" when none.
std::string foreign_entry(const fs::path& dir, std::error_code& ec) {
  for (fs::directory_iterator it(dir, ec); !ec && it != fs::directory_iterator();
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    bool ours = false;
    for (const char* f : kProjectFiles) ours = ours || name == f;
    const fs::file_status st = it->symlink_status(ec);
    if (!ours || !(fs::is_regular_file(st) || fs::is_symlink(st))) return name;
  }
  return "";
}

// Swaps two paths in one step, so there is no moment without a project at
// either name; false when the file system cannot.
bool exchange(const fs::path& a, const fs::path& b, std::error_code& ec) {
  if (::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
    ec.assign(errno, std::generic_category());
  return false;
}

// The folder a project is written to, as the checks found it.
struct Target {
  fs::path out, parent;
  std::string name;
  bool exists = false;
};

// What a folder to be replaced holds must all be ours.
void refuse_foreign(const fs::path& out, const fs::path& dir) {
  std::error_code ec;
  const bool has_stamp = fs::exists(fs::symlink_status(dir / kStampFile, ec));
  const std::string other = foreign_entry(dir, ec);
  if (ec) throw TerrainError(describe("look into the output folder", out, ec));
  if (!other.empty())
    throw TerrainError(out.string() + ": holds " + other +
                       ", not written by this generator; it is not replaced");
  if (!has_stamp && !fs::is_empty(dir, ec))
    throw TerrainError(out.string() +
                       ": holds files not written by this generator; it is not replaced");
}

Target inspect_target(const fs::path& out_arg, bool force) {
  Target t;
  t.out = fs::absolute(out_arg).lexically_normal();
  if (t.out.filename().empty()) t.out = t.out.parent_path();
  t.parent = t.out.parent_path();
  t.name = t.out.filename().string();
  if (t.name.empty() || t.name == "." || t.name == "..")
    throw TerrainError(out_arg.string() + ": not a usable directory name");
  std::error_code ec;
  const fs::file_status st = fs::symlink_status(t.out, ec);
  if (ec && ec != std::errc::no_such_file_or_directory && ec != std::errc::not_a_directory)
    throw TerrainError(describe("look at the output folder", t.out, ec));
  t.exists = fs::exists(st);
  if (t.exists) {
    // A link is replaced itself, whatever it names.
    if (!fs::is_directory(st) && !fs::is_symlink(st))
      throw TerrainError(t.out.string() + ": exists and is not a directory");
    if (!force) throw TerrainError(t.out.string() + ": already exists; use --force to replace it");
    if (fs::is_directory(st)) refuse_foreign(t.out, t.out);
  }
  return t;
}

}  // namespace

void check_project_target(const fs::path& out, bool force) {
  inspect_target(out, force);
}

void write_project(const Project& p, const fs::path& out_arg, bool force) {
  std::error_code ec;
  auto check = [&](const std::string& what, const fs::path& path) {
    if (ec) throw TerrainError(describe(what, path, ec));
  };
  const Target target = inspect_target(out_arg, force);
  const fs::path& out = target.out;
  const fs::path& parent = target.parent;
  const std::string& name = target.name;
  fs::create_directories(parent, ec);
  check("create the output folder", out);
  const bool exists = target.exists;
  // The project is written into a folder of its own beside the target, which
  // goes again unless it is put in place.
  tools::Replacement partial(out);
  const fs::path& tmp = partial.temp();
  fs::remove_all(tmp, ec);
  check("clear the leftover folder", tmp);
  fs::create_directory(tmp, ec);
  check("create the output folder", out);
  write_project_files(p, tmp);
  if (!exists) {
    partial.commit(ec);
    check("move the finished project into place at", out);
    return;
  }
  std::error_code ignored;
  if (exchange(tmp, out, ec)) {
    // A file put into the old folder while this run wrote is not lost either.
    if (fs::is_directory(fs::symlink_status(tmp, ignored))) {
      try {
        refuse_foreign(out, tmp);
      } catch (...) {
        exchange(tmp, out, ignored);
        throw;
      }
    }
    // The folder now holds the replaced project.
    fs::remove_all(tmp, ec);
    check("remove the replaced project, left at", tmp);
    partial.release();
    return;
  }
  check("move the finished project into place at", out);
  // Without an exchange: the old project steps aside under a hidden name first.
  const fs::path old = parent / ("." + name + ".old-" + std::to_string(::getpid()));
  fs::remove_all(old, ignored);
  fs::rename(out, old, ec);
  check("move the project it replaces out of the way:", out);
  partial.commit(ec);
  if (ec) fs::rename(old, out, ignored);
  check("move the finished project into place at", out);
  fs::remove_all(old, ec);
  check("remove the replaced project, left at", old);
}

}  // namespace terrain
