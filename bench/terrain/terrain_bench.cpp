// Times terraingen as a user runs it: a seeded DEM (fractal or the synthetic
// valley) is written as a GeoTIFF, `terraingen --dem` runs on it as a whole
// process (wall, user and system time, peak memory), and then the same steps
// run here one by one on the same file, to show where the time goes.
//   terrain_bench [fractal|valley] [SEED [ROWS [COLS [RUNS]]]]
//     (default: fractal, seed 1, 4000 x 4000, 1 run of the process)
//   terrain_bench dem fractal|valley SEED ROWS COLS FILE.tif
//     writes the DEM only, e.g. to give other programs the same terrain

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "fractal_dem.h"
#include "geotiff_files.h"
#include "process_run.h"
#include "project.h"
#include "synthetic_valley.h"
#include "timing.h"

namespace fs = std::filesystem;

namespace {

constexpr double kMiB = 1024.0 * 1024.0;

terrain::Dem make_dem(const std::string& kind, uint32_t seed, int rows, int cols) {
  if (kind == "valley") return terrain::synthetic_valley(rows, cols, seed);
  if (kind == "fractal") return bench::fractal_dem(rows, cols, seed);
  throw std::runtime_error("the terrain is fractal or valley, not '" + kind + "'");
}

// As a GeoTIFF, the way most users' DEMs come; projected-looking metres
// without a coordinate system.
void write_dem(const terrain::Dem& dem, const fs::path& path) {
  terrain::Georef geo;
  geo.transform = {0, dem.cellsize, 0, dem.cellsize * dem.z.nrows, 0, -dem.cellsize};
  terrain::write_geotiff(path, geo, dem.z.nrows, dem.z.ncols, terrain::GeoTiffType::kFloat32, -9999,
                         [&](int r, int c) { return double{dem.z.at(r, c)}; });
}

std::string read_text(const fs::path& path) {
  std::string s;
  if (std::FILE* f = std::fopen(path.c_str(), "r")) {
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) s.append(buf, n);
    std::fclose(f);
  }
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  try {
    if (!args.empty() && args[0] == "dem") {
      if (args.size() != 6) {
        std::fprintf(stderr, "usage: terrain_bench dem fractal|valley SEED ROWS COLS FILE.tif\n");
        return 2;
      }
      write_dem(make_dem(args[1], static_cast<uint32_t>(std::stoul(args[2])), std::stoi(args[3]),
                         std::stoi(args[4])),
                args[5]);
      return 0;
    }
    const std::string kind = args.size() > 0 ? args[0] : "fractal";
    const uint32_t seed = args.size() > 1 ? static_cast<uint32_t>(std::stoul(args[1])) : 1;
    const int rows = args.size() > 2 ? std::stoi(args[2]) : 4000;
    const int cols = args.size() > 3 ? std::stoi(args[3]) : rows;
    const int runs = args.size() > 4 ? std::max(1, std::stoi(args[4])) : 1;

    const fs::path base =
        fs::temp_directory_path() / ("terrain_bench_" + std::to_string(::getpid()));
    fs::create_directories(base);
    const fs::path tif = base / "dem.tif", out = base / "project", log = base / "log.txt";
    auto t0 = std::chrono::steady_clock::now();
    write_dem(make_dem(kind, seed, rows, cols), tif);
    const double t_make = bench::seconds_since(t0);
    const double n = static_cast<double>(rows) * cols;
    std::printf("terrain_bench: %s DEM %d x %d, seed %u (made and written in %.2f s)\n",
                kind.c_str(), rows, cols, seed, t_make);

    // The whole program, as a user runs it.
    for (int k = 0; k < runs; ++k) {
      fs::remove_all(out);
      bench::ProcessRun r;
      if (!bench::run_process({TERRAINGEN_PATH, "--dem", tif.string(), "--out", out.string()}, log,
                              r)) {
        std::fprintf(stderr, "terrain_bench: terraingen failed; its output:\n%s",
                     read_text(log).c_str());
        fs::remove_all(base);
        return 1;
      }
      uintmax_t bytes = 0;
      for (const auto& e : fs::directory_iterator(out)) bytes += e.file_size();
      std::printf(
          "  terraingen        %7.2f s wall  %6.2f s user  %5.2f s sys  %6.0f MiB peak  "
          "(%.3f us per raster, %.0f MiB written)\n",
          r.wall, r.user, r.sys, r.peak_mib, r.wall / n * 1e6, bytes / kMiB);
    }
    const std::string said = read_text(log);  // what the program printed, indented
    for (size_t at = 0, end; at < said.size(); at = end + 1) {
      end = std::min(said.find('\n', at), said.size());
      std::printf("    %s\n", said.substr(at, end - at).c_str());
    }

    // The same steps one by one, in this process, on the same file.
    t0 = std::chrono::steady_clock::now();
    terrain::Dem dem = terrain::read_dem(tif.string());
    const double t_read = bench::seconds_since(t0);
    t0 = std::chrono::steady_clock::now();
    terrain::check_dem(dem);
    const double t_check = bench::seconds_since(t0);
    terrain::Project p;
    p.source = dem.name;
    p.cellsize = dem.cellsize;
    p.geo = dem.geo;
    t0 = std::chrono::steady_clock::now();
    p.drainage = terrain::drain(std::move(dem.z));
    const double t_drain = bench::seconds_since(t0);
    const auto threshold = static_cast<uint32_t>(
        std::max(1.0, std::round(static_cast<double>(p.drainage.watershed_rasters) * 0.01)));
    t0 = std::chrono::steady_clock::now();
    p.network = terrain::trace_network(p.drainage, threshold);
    const double t_net = bench::seconds_since(t0);
    const int cell =
        std::max(1, static_cast<int>(std::lround(std::sqrt(p.drainage.watershed_rasters / 300.0))));
    t0 = std::chrono::steady_clock::now();
    p.kalvor = terrain::build_kalvor(p.drainage, p.network, terrain::KalvorMode::kSquareGrid, cell,
                                     p.cellsize);
    const double t_cells = bench::seconds_since(t0);
    fs::remove_all(out);
    t0 = std::chrono::steady_clock::now();
    terrain::write_project(p, out, false);
    const double t_write = bench::seconds_since(t0);
    const double total = t_read + t_check + t_drain + t_net + t_cells + t_write;
    auto phase = [&](const char* name, double t) {
      std::printf("    %-22s %7.2f s  %5.1f %%\n", name, t, 100 * t / total);
    };
    std::printf("  phases, in this process:\n");
    phase("reading the DEM", t_read);
    phase("checking it", t_check);
    phase("fill, D8, upslope", t_drain);
    phase("channel network", t_net);
    phase("Kalvor grid cells", t_cells);
    phase("writing the files", t_write);
    phase("total", total);
    fs::remove_all(base);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "terrain_bench: %s\n", e.what());
    return 1;
  }
  return 0;
}
