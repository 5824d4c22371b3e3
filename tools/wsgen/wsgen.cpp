// wsgen: writes a synthetic watershed input file of N cells for benchmarks and
// scale tests. The cells form a square grid, numbered row by row; each row
// drains east into the grid's last column, which drains south to the outlet,
// the last cell, whose water leaves the watershed. The cell kinds follow a
// fixed pseudo-random mix: water cells, overland (no channel) cells, channel
// cells, fertilised fields, feedlots, point sources, gullies, impoundments,
// pesticide applications and a few sinkholes.
//
//   wsgen CELLS OUTPUT [SEED]

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "command_line.h"

namespace {

constexpr double kBaseCellAreaAcres = 10.0;

// Small deterministic generator so that one seed always gives one file.
class Random {
 public:
  explicit Random(uint64_t seed) : state_(seed * 6364136223846793005ULL + 1442695040888963407ULL) {}
  double uniform() {  // [0, 1)
    state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<double>(state_ >> 11) * (1.0 / 9007199254740992.0);
  }
  bool chance(double p) { return uniform() < p; }
  double between(double lo, double hi) { return lo + (hi - lo) * uniform(); }

 private:
  uint64_t state_;
};

struct Soil {
  const char* label;
  int id;
  double k_factor, n, p, pore_n, pore_p;
  int organic_matter;
  double curve_number, bare_curve_number;
};

const Soil kSoils[] = {
    {"SAND", 1, 0.15, 0.06, 0.02, 2.0, 0.15, 1, 68, 77},
    {"SILT", 2, 0.37, 0.12, 0.04, 4.0, 0.30, 3, 78, 86},
    {"CLAY", 3, 0.28, 0.16, 0.06, 5.0, 0.40, 4, 82, 91},
    {"PEAT", 4, 0.10, 0.40, 0.08, 8.0, 0.50, 20, 75, 82},
};

// The order of a call's arguments is not fixed: two draws for one line are
// taken one statement each (the later value first, as the files have always
// been written), so every compiler writes the same file for one seed.
void write_feedlot(std::FILE* out, Random& rnd) {
  const double full_runoff_area = rnd.between(0.0, 0.5);
  const double area = rnd.between(0.5, 3.0);
  std::fprintf(out, "FEEDLOT %.2f 90.0 %.2f 2500.0 500.0 20000.0\n", area, full_runoff_area);
  std::fprintf(out, "1 0.0 0.0 0.0 0.0 0.0 0.0\n");
  const double adjacent = rnd.between(0.0, 1.0);
  const double upslope = rnd.between(0.5, 2.0);
  std::fprintf(out, "%.2f 80.0 %.2f 75.0\n", upslope, adjacent);
  for (int k = 1; k < 6; ++k) std::fprintf(out, "0.0 0.0 0.0 0.0\n");
  std::fprintf(out, "2.0 0.50 150\n1.5 1.00 50\n0.0 0.00 0\n");
  std::fprintf(out, "2.0 1.00 1.00 1.00\n0.0 0.00 0.00 0.00\n0.0 0.00 0.00 0.00\n");
}

// One cell of the grid: where it drains and what it holds, drawn in the
// order the files have always been written with.
struct Cell {
  long long number = 0, receiving = 0, col = 0;
  int direction = 0;  // 3 east, 5 south
  bool water = false, main_channel = false;
  const Soil* soil = nullptr;
  int channel = 0;  // 0 none (water), 1 headwater, 2 channel
  double slope = 0, curve_number = 0, bare_curve_number = 0;
  int fertilizer = 0, pesticide = 0, feedlots = 0, point_sources = 0, gullies = 0, impoundments = 0;
};

// Rows drain east into the last column, which drains south to the outlet, the
// last cell; a few sinkholes keep their water.
Cell draw_cell(Random& rnd, long long i, long long n, long long side) {
  Cell c;
  c.number = i;
  c.col = (i - 1) % side;
  if (i == n) {
    c.receiving = n + 1;
    c.direction = 5;
  } else if (c.col < side - 1) {
    c.receiving = i + 1;
    c.direction = 3;
  } else {
    c.receiving = i + side <= n ? i + side : n;
    c.direction = 5;
  }
  const bool sinkhole = i != n && c.col > 0 && c.col < side - 1 && rnd.chance(0.001);
  if (sinkhole) c.receiving = i;

  c.water = rnd.chance(0.01);
  c.soil = &kSoils[static_cast<int>(rnd.uniform() * 4) % 4];
  const bool headwater = c.col == 0;
  c.channel = c.water ? 0 : (headwater || rnd.chance(0.3) ? 1 : 2);
  c.slope = c.water ? 0.0 : rnd.between(0.5, 8.0);
  c.fertilizer = !c.water && rnd.chance(0.4) ? 1 : 0;
  c.pesticide = !c.water && rnd.chance(0.05) ? 1 : 0;
  c.feedlots = !c.water && rnd.chance(0.002) ? 1 : 0;
  c.point_sources = !c.water && rnd.chance(0.005) ? 1 : 0;
  c.gullies = !c.water && rnd.chance(0.02) ? 1 : 0;
  c.impoundments = !c.water && rnd.chance(0.01) ? 1 : 0;
  c.curve_number = c.water ? 100.0 : c.soil->curve_number + rnd.between(-4, 4);
  c.bare_curve_number = c.water ? 100.0 : c.soil->bare_curve_number;
  c.main_channel = c.col == side - 1 || i == n;
  return c;
}

// The cell's block of the input; the loads' own values are drawn as they are
// written.
void write_cell(std::FILE* out, Random& rnd, const Cell& c) {
  const long long i = c.number;
  const bool water = c.water;
  const Soil& soil = *c.soil;
  std::fprintf(out, "%lld 0 %lld 0 %d %.1f %.2f %d\n", i, c.receiving, c.direction, c.curve_number,
               c.bare_curve_number * 1000 + c.slope, 1 + static_cast<int>(i % 3));
  std::fprintf(out, "%d %.2f %.2f %.2f %.2f 0.29 %d\n", water ? 0 : 100 + static_cast<int>(i % 300),
               water ? 0.05 : 0.15, water ? 0.0 : soil.k_factor, water ? 0.0 : 0.20,
               water ? 1.0 : 0.6, water ? 0 : 40);
  std::fprintf(out, "%d %d %d %d %d %d %d\n", water ? 5 : soil.id, c.fertilizer, c.pesticide,
               c.feedlots + c.point_sources, c.gullies, c.impoundments, c.channel);
  if (!water) {
    std::fprintf(out, "%s %.2f %.2f %.1f %.2f\n", soil.label, soil.n, soil.p, soil.pore_n,
                 soil.pore_p);
    std::fprintf(out, "0.050 0.025 0.250 0.025 %d\n", soil.organic_matter);
  }
  if (c.fertilizer) {
    const double p_rate = rnd.between(10, 50);
    const double n_rate = rnd.between(40, 160);
    std::fprintf(out, "FERT %.1f %.1f 40 30\n", n_rate, p_rate);
  }
  if (c.pesticide) {
    std::fprintf(out, "PESTICIDE atrazine\n3.0 5.0 1.5 90.0 25.0\n");
    std::fprintf(out, "0.10 60.0 0.0 0.0 33.0 100.0\n0.00 0.5 60.0 5.0\n");
  }
  if (c.feedlots) write_feedlot(out, rnd);
  if (c.point_sources) std::fprintf(out, "N-POINT %.2f 12.0 4.0 60.0 0\n", rnd.between(0.1, 2.0));
  if (c.gullies)
    std::fprintf(out, "GULLY 1 %d %d 0.0012 0.0006\n", 1 + static_cast<int>(i % 20), soil.id);
  if (c.impoundments) std::fprintf(out, "IMPOUND %.1f 6.0 0.0\n", rnd.between(1, 8));
  std::fprintf(out, "CHANNEL %.1f 0.0 0.0 %.1f 0.0 0.0\n", c.main_channel ? 8.0 : 3.0,
               c.main_channel ? 1.2 : 0.5);
  std::fprintf(out, "660.0 0.0 0.0 %.2f %.1f\n", water ? 0.3 : std::max(0.3, c.slope * 0.6),
               c.main_channel ? 10.0 : 8.0);
  std::fprintf(out, "%.3f 0 0.0 0.0 0.0\n", c.main_channel ? 0.040 : 0.035);
  if (c.channel > 0) std::fprintf(out, c.main_channel ? "1 1 1 0 0\n" : "0 0 0 0 0\n");
}

void write_header(std::FILE* out, long long n, long long side, uint64_t seed) {
  std::fprintf(out, "Synthetic watershed of %lld cells (wsgen, seed %llu)\n", n,
               static_cast<unsigned long long>(seed));
  std::fprintf(out, "0 0 0 0 0 0\n");
  std::fprintf(out, "Synthetic square grid of %lld x %lld cells draining to cell %lld\n", side,
               side, n);
  std::fprintf(out, "Rows drain east into the last column, which drains south to the outlet\n");
  std::fprintf(out, "%.1f 0 %lld 0 0 1 484.0\n", kBaseCellAreaAcres, n);
  std::fprintf(out, "II 45.0 0.0 3.0 0.8\n");
}

constexpr const char* kUsage =
    "usage: wsgen CELLS OUTPUT [SEED]\n"
    "  CELLS   number of cells, 1 to 100000000, on a square grid\n"
    "  OUTPUT  watershed input file to write\n"
    "  SEED    seed of the mix of cell kinds (default 1); one seed always gives one file\n";

struct Request {
  long long cells = 0;
  std::string path;
  uint64_t seed = 1;
};

Request parse_command_line(int argc, char** argv) {
  tools::CommandLine cli("wsgen", kUsage, 2);
  Request q;
  std::string cells;
  cli.text("CELLS", cells);
  cli.text("OUTPUT", q.path);
  cli.whole<uint64_t>("SEED", q.seed);
  cli.parse(argc, argv);
  if (q.path.empty()) cli.usage_error("give the number of cells and the output file");
  constexpr const char* kRefusal = "CELLS must be a whole number from 1 to 100000000";
  try {
    q.cells = tools::to_whole<long long>("CELLS", cells);
  } catch (const tools::UsageError&) {
    cli.usage_error(kRefusal);
  }
  if (q.cells < 1 || q.cells > 100000000) cli.usage_error(kRefusal);
  return q;
}

}  // namespace

int main(int argc, char** argv) {
  const Request q = parse_command_line(argc, argv);
  std::FILE* out = std::fopen(q.path.c_str(), "wb");
  if (out == nullptr) {
    std::perror(q.path.c_str());
    return 1;
  }
  std::vector<char> buffer(1 << 20);
  std::setvbuf(out, buffer.data(), _IOFBF, buffer.size());

  const long long n = q.cells;
  const long long side = static_cast<long long>(std::ceil(std::sqrt(static_cast<double>(n))));
  Random rnd(q.seed);
  write_header(out, n, side, q.seed);
  for (long long i = 1; i <= n; ++i) write_cell(out, rnd, draw_cell(rnd, i, n, side));
  bool failed = std::ferror(out) != 0;
  failed = std::fclose(out) != 0 || failed;
  if (failed) {
    std::fprintf(stderr, "wsgen: could not write %s\n", q.path.c_str());
    return 1;
  }
  return 0;
}
