// The binary record files: written at their places in a run, read back at
// the named offsets, and printed by recdump.
#include "run/binary_files.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine_test_support.h"
#include "model/driver.h"
#include "record_dump.h"
#include "run/record_layouts.h"
#include "run/run.h"

namespace stormcalc {
namespace {

namespace fs = std::filesystem;
namespace hyd = layout::cell_hydrology;
namespace pond = layout::cell_impoundment;
namespace src = layout::cell_source;
namespace head = layout::routed_cell_head;
using testing::read_file;
using testing::write_file;

// A file with a header starts with num_cells, one int.
constexpr std::size_t kFileHeader = layout::kFieldBytes;

// Little-endian fields of a file read back.
struct Bytes {
  std::string data;
  int32_t int_at(std::size_t offset) const {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
      v |= static_cast<uint32_t>(static_cast<unsigned char>(data.at(offset + i))) << (8 * i);
    }
    return static_cast<int32_t>(v);
  }
  float real_at(std::size_t offset) const {
    const auto bits = static_cast<uint32_t>(int_at(offset));
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
  }
};

int run_engine(std::vector<std::string> args) {
  args.insert(args.begin(), "stormcalc");
  Run run;
  testing::Console console(run);
  return testing::exit_status([&] { return run_stormcalc(run, args); });
}

// Curve-number runoff (inches) with Ia = 0.2 S.
double cn_runoff(double cn, double rain) {
  const double s = 1000.0 / cn - 10.0;
  return std::pow(rain - 0.2 * s, 2) / (rain + 0.8 * s);
}

// Three water cells, CN 78, 2.5 inches of rain: cell 1 drains to cell 2 and
// has two ponds (read as 0.2 acres and a 2-inch pipe, and 1.5 acres and a
// 6-inch pipe); cell 2 drains out of the watershed; cell 3 is a sinkhole
// (receiving cell 0) with one pond.
std::string pond_watershed(const char* control) {
  std::string text =
      "ponds\n" + std::string(control) + "\nid\ndescription\n10.0 0 3 0 0 1 484\nII 35 0 2.5 0.8\n";
  const char* receiving[] = {"", "2", "4", "0"};
  const int ponds[] = {0, 2, 0, 1};
  for (int i = 1; i <= 3; ++i) {
    text += std::to_string(i) + " 0 " + receiving[i] + " 0 3 78 85002 1\n" +
            "300 0.15 0.32 0.2 0.6 0.29 40\n5 0 0 0 0 " + std::to_string(ponds[i]) + " 0\n";
    if (i == 1) text += "IMPOUND 0.2 2.0 0.0\nIMPOUND 1.5 6.0 0.0\n";
    if (i == 3) text += "IMPOUND 2.0 4.0 0.0\n";
    text += "CHANNEL 3 0 0 0.5 0 0\n660 0 0 2 8\n0.035 0 0 0 0\n";
  }
  return text;
}

class BinaryFiles : public ::testing::Test {
 protected:
  testing::ScratchDir dir;
};

TEST_F(BinaryFiles, CellHydrologyFileHoldsEveryCellAndEveryPond) {
  write_file("ponds.dat", pond_watershed("0 0 1 0 0 0"));
  ASSERT_EQ(run_engine({"ponds.dat", "0"}), 0);
  const Bytes f{read_file("ponds.hyd")};
  // Header, three cells, and the three ponds: the sinkhole's pond too.
  ASSERT_EQ(f.data.size(), kFileHeader + 3 * hyd::kSize + 3 * pond::kSize);
  EXPECT_EQ(f.int_at(0), 3);  // num_cells

  const double q = cn_runoff(78, 2.5);
  const std::size_t cell1 = kFileHeader;
  EXPECT_EQ(f.int_at(cell1 + hyd::kCellPosition), 1);
  EXPECT_EQ(f.int_at(cell1 + hyd::kReceivingPosition), 2);
  EXPECT_EQ(f.int_at(cell1 + hyd::kImpoundmentCount), 2);
  EXPECT_FLOAT_EQ(f.real_at(cell1 + hyd::kCurveNumber), 78.0f);
  EXPECT_FLOAT_EQ(f.real_at(cell1 + hyd::kRainfall), 2.5f);
  EXPECT_NEAR(f.real_at(cell1 + hyd::kRunoff), q, 1e-6);
  // TR-55 overland values (hydrology method 0): the cell's own area and
  // the shallow velocity capped at 2 ft/s.
  EXPECT_EQ(f.int_at(cell1 + hyd::kHydrologyMethod), 0);
  EXPECT_FLOAT_EQ(f.real_at(cell1 + hyd::kTr55CellArea), 10.0f);
  EXPECT_LE(f.real_at(cell1 + hyd::kTr55ShallowVelocity), 2.0f);

  // The small pond is worked at the lower limits: both pairs are kept.
  const std::size_t pond1 = cell1 + hyd::kSize;
  EXPECT_FLOAT_EQ(f.real_at(pond1 + pond::kAreaAsRead), 0.2f);
  EXPECT_FLOAT_EQ(f.real_at(pond1 + pond::kPipeAsRead), 2.0f);
  EXPECT_FLOAT_EQ(f.real_at(pond1 + pond::kArea), 0.5f);
  EXPECT_FLOAT_EQ(f.real_at(pond1 + pond::kPipe), 3.0f);
  const double volume = q * 3630.0 * 0.5;
  const double depth = std::pow(3.0 * volume / 7500.0, 0.4);
  EXPECT_NEAR(f.real_at(pond1 + pond::kPondVolume), volume, 1e-3);
  EXPECT_NEAR(f.real_at(pond1 + pond::kPondDepth), depth, 1e-5);
  EXPECT_NEAR(f.real_at(pond1 + pond::kPondPeakFlow), std::sqrt(depth) * 13968 * 0.0625 / 3600,
              1e-5);
  const std::size_t pond2 = pond1 + pond::kSize;
  EXPECT_FLOAT_EQ(f.real_at(pond2 + pond::kArea), 1.5f);
  EXPECT_NEAR(f.real_at(pond2 + pond::kOutletCoefficient), 13968 * 0.25, 1e-2);

  // Cell 2 without ponds follows directly; then the sinkhole and its pond,
  // which is not worked: the pond as read and no release.
  const std::size_t cell2 = pond2 + pond::kSize;
  EXPECT_EQ(f.int_at(cell2 + hyd::kCellPosition), 2);
  const std::size_t cell3 = cell2 + hyd::kSize;
  EXPECT_EQ(f.int_at(cell3 + hyd::kCellPosition), 3);
  EXPECT_EQ(f.int_at(cell3 + hyd::kReceivingPosition), 0);
  EXPECT_EQ(f.int_at(cell3 + hyd::kImpoundmentCount), 1);
  const std::size_t pond3 = cell3 + hyd::kSize;
  EXPECT_FLOAT_EQ(f.real_at(pond3 + pond::kAreaAsRead), 2.0f);
  EXPECT_FLOAT_EQ(f.real_at(pond3 + pond::kPipeAsRead), 4.0f);
  EXPECT_EQ(f.real_at(pond3 + pond::kPondPeakFlow), 0.0f);

  // The routed hydrology file belongs to the same switch; the others are off.
  EXPECT_TRUE(fs::exists("ponds.hyr"));
  for (const char* other : {"ponds.src", "ponds.pst", "ponds.dep", "ponds.psr"}) {
    EXPECT_FALSE(fs::exists(other)) << other;
  }
}

// Two cells of 10 acres, CN 78 and 2.5 inches of rain: cell 1 has a point
// source of 2 cfs entering at the top (10, 5 and 20 ppm of N, P and COD)
// and a pond of 1 acre with a 6-inch pipe, and drains to cell 2, the outlet.
std::string point_and_pond_watershed() {
  std::string text =
      "point and pond\n0 1 1 0 0 0\nid\ndescription\n10.0 0 2 0 0 1 484.0\n"
      "II 35.0 0.0 2.5 0.8\n";
  for (int i = 1; i <= 2; ++i) {
    text += std::to_string(i) + " 000 " + std::to_string(i + 1) + " 000 3 78.0 85002.0 1\n" +
            "300 0.15 0.32 0.20 0.60 0.29 40\n" + (i == 1 ? "2 0 0 1 0 1 2\n" : "2 0 0 0 0 0 2\n") +
            "SOIL 0.0012 0.0004 4.0 0.30\n0.050 0.025 0.250 0.025 3\n";
    if (i == 1) text += "NPS 2.0 10.0 5.0 20.0 1\nIMPOUND 1.0 6.0 0.0\n";
    text +=
        "CHANNEL 3.0 0.0 0.0 0.5 0.0 0.0\n660 0.0 0.0 2.0 8.0\n0.035 1 0.0 0.0 0.0\n0 0 0 0 0\n";
  }
  return text;
}

TEST_F(BinaryFiles, RoutedRecordsHoldTheHydrographOfAPointSourceAndAPond) {
  namespace ps = layout::point_source;
  namespace inc = layout::impoundment_increment;
  namespace dep = layout::routed_source;
  namespace hyr = layout::routed_hydrology;
  write_file("pp.dat", point_and_pond_watershed());
  ASSERT_EQ(run_engine({"pp.dat", "0"}), 0);
  const Bytes f{read_file("pp.hyr")};
  // num_cells; cell 1: head, point source, pond, routed record; cell 2: head, routed record.
  ASSERT_EQ(f.data.size(), kFileHeader + (head::kSize + ps::kSize + inc::kSize + hyr::kSize) +
                               (head::kSize + hyr::kSize));
  EXPECT_EQ(f.int_at(0), 2);  // num_cells
  EXPECT_EQ(f.int_at(kFileHeader + head::kImpoundmentCount), 1);
  EXPECT_EQ(f.int_at(kFileHeader + head::kZero), 0);

  const std::size_t point = kFileHeader + head::kSize, pond_at = point + ps::kSize,
                    cell1 = pond_at + inc::kSize;
  const double q = cn_runoff(78, 2.5);
  const float d = f.real_at(cell1 + hyr::kDuration);
  const float tp = f.real_at(cell1 + hyr::kTp);
  const float dt = f.real_at(cell1 + hyr::kDt);
  const double rf = 484.0 / 1290.6;
  EXPECT_EQ(f.int_at(cell1 + hyr::kCellPosition), 1);
  EXPECT_FLOAT_EQ(f.real_at(cell1 + hyr::kAreaAbove), 0.0f);
  EXPECT_FLOAT_EQ(f.real_at(cell1 + hyr::kDrainageArea), 10.0f);
  EXPECT_FLOAT_EQ(f.real_at(cell1 + hyr::kAreaBelow), 9.0f);  // the pond's acre is impounded
  EXPECT_NEAR(f.real_at(cell1 + hyr::kRunoffOutStep4), q, 1e-6);
  EXPECT_NEAR(f.real_at(cell1 + hyr::kRisingFraction), rf, 1e-7);
  EXPECT_NEAR(d, tp / rf, 1e-3);
  EXPECT_NEAR(dt, tp / 3, 1e-3);
  EXPECT_FLOAT_EQ(f.real_at(cell1 + hyr::kMaxInc), 8.0f);  // ceil(3 / 0.375)

  // The point source: q, q x D and the running sums (top entry: both sums).
  EXPECT_EQ(f.int_at(point + ps::kTopEntry), 1);
  EXPECT_FLOAT_EQ(f.real_at(point + ps::kDischarge), 2.0f);
  EXPECT_NEAR(f.real_at(point + ps::kDischargeVolume), 2.0 * d, 1e-2);
  EXPECT_FLOAT_EQ(f.real_at(point + ps::kTopFlowSum), 2.0f);
  EXPECT_FLOAT_EQ(f.real_at(point + ps::kBottomFlowSum), 2.0f);
  EXPECT_NEAR(f.real_at(point + ps::kBottomVolumeSum), 2.0 * d, 1e-2);
  EXPECT_FLOAT_EQ(f.real_at(cell1 + hyr::kOwnPointFlow), 2.0f);
  EXPECT_EQ(f.int_at(cell1 + hyr::kPointSourceCount), 1);

  // The triangle at the middle of each increment, then the point-source
  // flow on top and bottom (the headwater cell has nothing at its top).
  const double peak = f.real_at(cell1 + hyr::kFlowBelow);
  for (int i = 1; i <= 8; ++i) {
    const double mid = (2 * i - 1) * dt / 2.0;
    const double triangle = i <= 3 ? peak * mid / tp : std::max(0.0, peak * (d - mid) / (d - tp));
    EXPECT_NEAR(f.real_at(cell1 + hyr::bottom_before_points(i)), triangle, 1e-3) << i;
    EXPECT_FLOAT_EQ(f.real_at(cell1 + hyr::top_before_points(i)), 0.0f) << i;
    EXPECT_FLOAT_EQ(f.real_at(cell1 + hyr::top_after_points(i)), 2.0f) << i;
    EXPECT_NEAR(f.real_at(cell1 + hyr::bottom_after_points(i)), triangle + 2.0, 1e-3) << i;
  }

  // The pond: TERH's volume and release; it empties over n increments and
  // what is left enters the last one.
  const double volume = q * 3630.0 * 1.0;
  const double release = std::sqrt(std::pow(3.0 * volume / 7500.0, 0.4)) * 13968 * 0.25 / 3600;
  const double duration = volume / release;
  const int n = static_cast<int>(std::ceil(duration / dt));
  const double remaining = volume - (n - 1) * release * dt;
  EXPECT_NEAR(f.real_at(pond_at + inc::kVolume), volume, 1e-2);
  EXPECT_NEAR(f.real_at(pond_at + inc::kPeakDischarge), release, 1e-5);
  EXPECT_NEAR(f.real_at(pond_at + inc::kDuration), duration, 1e-1);
  EXPECT_EQ(f.int_at(pond_at + inc::kIncrements), n);
  EXPECT_EQ(f.int_at(pond_at + inc::kReceivingPosition), 2);
  EXPECT_NEAR(f.real_at(pond_at + inc::kRemainingVolume), remaining, 1e-1);
  ASSERT_LE(n, 7);
  for (int j = 1; j <= 7; ++j) {
    const double after = f.real_at(cell1 + hyr::bottom_after_points(j));
    const double expected = j < n ? after + release : j == n ? after + remaining / dt : after;
    EXPECT_NEAR(f.real_at(cell1 + hyr::final_bottom(j)), expected, 1e-3) << j;
  }
  const double volume_out = 10 * q * 3630 + 2.0 * d;
  EXPECT_NEAR(f.real_at(cell1 + hyr::kVolumeOut), volume_out, 0.5);

  // Cell 2 takes what cell 1 passes on: its volume, its peak with the pond's
  // release, and the point-source water.
  const std::size_t cell2 = cell1 + hyr::kSize + head::kSize;
  EXPECT_EQ(f.int_at(cell1 + hyr::kSize), 0);  // cell 2 has no pond
  EXPECT_EQ(f.int_at(cell2 + hyr::kCellPosition), 2);
  EXPECT_FLOAT_EQ(f.real_at(cell2 + hyr::kAreaAbove), 10.0f);
  EXPECT_FLOAT_EQ(f.real_at(cell2 + hyr::kDrainageArea), 20.0f);
  EXPECT_NEAR(f.real_at(cell2 + hyr::kVolumeIn), volume_out, 0.5);
  EXPECT_NEAR(f.real_at(cell2 + hyr::kRunoffAbove), volume_out / 3630 / 10, 1e-5);
  EXPECT_NEAR(f.real_at(cell2 + hyr::kPeakIn), peak + release, 1e-4);
  EXPECT_FLOAT_EQ(f.real_at(cell2 + hyr::kPointFlow), 2.0f);
  EXPECT_EQ(f.int_at(cell2 + hyr::kPointSourceCount), 0);

  // The routed source records: one per cell, no header, cleared between.
  const Bytes s{read_file("pp.dep")};
  ASSERT_EQ(s.data.size(), 2 * dep::kSize);
  EXPECT_EQ(s.int_at(dep::kColNumber), 1);
  EXPECT_EQ(s.int_at(dep::kSize + dep::kColNumber), 2);
  const double lb_per_ppm = d * 62.4e-6 * 2.0;  // 2 cfs over D seconds
  EXPECT_NEAR(s.real_at(dep::kPointN), 10 * lb_per_ppm, 1e-4);
  EXPECT_NEAR(s.real_at(dep::kPointP), 5 * lb_per_ppm, 1e-4);
  EXPECT_NEAR(s.real_at(dep::kPointCod), 20 * lb_per_ppm, 1e-4);
  EXPECT_GT(s.real_at(dep::kImpoundedN), 0.0f);
  EXPECT_GT(s.real_at(dep::kSolubleNRemoved), 0.0f);
  EXPECT_EQ(s.real_at(dep::kSize + dep::kPointN), 0.0f);
  EXPECT_EQ(s.real_at(dep::kSize + dep::kImpoundedN), 0.0f);
  for (std::size_t at : {std::size_t{0}, dep::kSize}) {
    for (int k = 1; k <= 5; ++k) {
      // A class either erodes the channel or deposits, never both.
      const float e = s.real_at(at + dep::channel_erosion(k));
      const float dk = s.real_at(at + dep::deposition(k));
      EXPECT_TRUE(e >= 0 && dk >= 0 && (e == 0 || dk == 0)) << at << " " << k;
    }
  }
}

// The farm with all three record switches: every one of its 33 cells is
// routed once, the one point source and the two ponds add their records.
TEST_F(BinaryFiles, RoutedRecordsOfTheFarm) {
  namespace psr = layout::routed_pesticide;
  namespace hyr = layout::routed_hydrology;
  fs::copy(testing::example_path("farm/farm.dat"), "farm.dat");
  std::string text = read_file("farm.dat");
  const std::size_t line2 = text.find('\n') + 1;
  text.replace(line2, text.find('\n', line2) - line2, "0 1 1 0 0 1");
  write_file("farm.dat", text);
  ASSERT_EQ(run_engine({"farm.dat", "0"}), 0);
  EXPECT_EQ(fs::file_size("farm.hyr"), kFileHeader + 33 * (head::kSize + hyr::kSize) +
                                           layout::point_source::kSize +
                                           2 * layout::impoundment_increment::kSize);
  EXPECT_EQ(fs::file_size("farm.dep"), 33 * layout::routed_source::kSize);
  // recdump walks the routed hydrology file record by record to its end.
  std::FILE* out = std::tmpfile();
  EXPECT_EQ(recdump::dump_file("farm.hyr", "", out, stderr), 0);
  std::fclose(out);

  const Bytes f{read_file("farm.psr")};
  ASSERT_GT(f.data.size(), kFileHeader);
  ASSERT_EQ((f.data.size() - kFileHeader) % psr::kSize, 0u);
  EXPECT_EQ(f.int_at(0), 33);  // num_cells
  for (std::size_t at = kFileHeader; at < f.data.size(); at += psr::kSize) {
    const int cell = f.int_at(at + psr::kCell);
    EXPECT_GE(cell, 1);
    EXPECT_LE(cell, 33);
    double weights = 0;
    for (int k = 1; k <= 5; ++k) weights += f.real_at(at + psr::by_class(psr::kClassWeightBase, k));
    EXPECT_NEAR(weights, 1.0, 1e-5) << cell;
    // What leaves is what arrives and passes: attached plus soluble.
    const double total = f.real_at(at + psr::kTotalPesticide);
    EXPECT_NEAR(total,
                f.real_at(at + psr::by_class(psr::kAttachedOutSumBase, 5)) +
                    f.real_at(at + psr::kSolubleArriving),
                1e-6 + 1e-5 * total);
    EXPECT_NEAR(f.real_at(at + psr::kAttachedLeaving) + f.real_at(at + psr::kSolubleLeaving), total,
                1e-6 + 1e-5 * total)
        << cell;
    const double water = f.real_at(at + psr::kRunoffVolume) * 62.4;
    EXPECT_NEAR(f.real_at(at + psr::kWaterMass), water, 1e-3 * water);
    EXPECT_NEAR(f.real_at(at + psr::kConcentration),
                f.real_at(at + psr::kSolubleLeaving) / (water / 1e6),
                1e-4 * f.real_at(at + psr::kConcentration) + 1e-9);
  }
}

TEST_F(BinaryFiles, SourceFileHasOneClearedRecordPerCell) {
  fs::copy(testing::example_path("small/small.dat"), "small.dat");
  ASSERT_EQ(run_engine({"small.dat", "0", "0", "1"}), 0);
  const Bytes f{read_file("small.src")};
  ASSERT_EQ(f.data.size(), 6 * src::kSize);  // no header
  const int receiving[] = {0, 2, 5, 6, 5, 6, 7};
  const double cn[] = {0, 78, 78, 72, 81, 80, 79};
  for (int i = 1; i <= 6; ++i) {
    const std::size_t at = (i - 1) * src::kSize;
    EXPECT_EQ(f.int_at(at + src::kColNumber), i);
    EXPECT_EQ(f.int_at(at + src::kRecCell), receiving[i]);
    // 10-acre cells: the runoff volume is ten times the runoff depth.
    EXPECT_NEAR(f.real_at(at + src::kRunoffVolume), 10 * cn_runoff(cn[i], 2.5), 1e-4) << i;
    // No gullies anywhere: the cleared record keeps no earlier cell's value.
    for (int k = 1; k <= 5; ++k) EXPECT_EQ(f.real_at(at + src::gully_sediment(k)), 0.0f);
  }
  EXPECT_FALSE(fs::exists("small.hyd"));
}

TEST_F(BinaryFiles, PesticideFileHasOneRecordPerCellWithPesticide) {
  fs::copy(testing::example_path("farm/farm.dat"), "farm.dat");
  std::string text = read_file("farm.dat");
  // The pesticide-file switch of the control line.
  const std::size_t line2 = text.find('\n') + 1;
  text.replace(line2, text.find('\n', line2) - line2, "0 0 0 0 0 1");
  write_file("farm.dat", text);
  ASSERT_EQ(run_engine({"farm.dat", "0"}), 0);
  const Bytes f{read_file("farm.pst")};
  namespace pst = layout::cell_pesticide;
  ASSERT_EQ(f.data.size(), kFileHeader + 2 * pst::kSize);  // the two atrazine cells
  EXPECT_EQ(f.int_at(0), 33);                              // num_cells
  int previous = 0;
  for (std::size_t at = kFileHeader; at < f.data.size(); at += pst::kSize) {
    const int cell = f.int_at(at + pst::kCell);
    EXPECT_GT(cell, previous);  // loop 1b order
    EXPECT_LE(cell, 33);
    previous = cell;
    EXPECT_EQ(f.int_at(at + pst::kSoilId), 3);
    EXPECT_FLOAT_EQ(f.real_at(at + pst::kRainfall), 3.0f);
    EXPECT_FLOAT_EQ(f.real_at(at + pst::kApplicationRate), 1.5f);  // value 3 as read
    // A and the soluble pesticide stand twice in the record.
    EXPECT_EQ(f.real_at(at + pst::kApplied), f.real_at(at + pst::kAppliedAgain));
    EXPECT_EQ(f.real_at(at + pst::kSoluble), f.real_at(at + pst::kSolubleAgain));
  }
}

TEST_F(BinaryFiles, RecordFileNameHeldByAFolderEndsTheRun) {
  write_file("ponds.dat", pond_watershed("0 0 1 0 0 0"));
  fs::create_directory("ponds.hyd");
  stormcalc::Run run;
  std::vector<std::string> args = {"stormcalc", "ponds.dat", "0"};
  testing::Console console(run);
  EXPECT_EQ(testing::exit_status([&] { return run_stormcalc(run, args); }), 1);
  testing::expect_last_message(console.text(),
                               "\nError: output file [ponds.hyd] exists and is not a regular file; "
                               "it is left as it is. Move it away or rename the data file.\n");
  EXPECT_TRUE(fs::is_directory("ponds.hyd"));
}

// The routed files, written through the calls that cellcalc makes.
TEST_F(BinaryFiles, RoutedFilesAppendInTheirOrderAndClearTheSourceRecord) {
  namespace hyr = layout::routed_hydrology;
  namespace dep = layout::routed_source;
  namespace psr = layout::routed_pesticide;
  stormcalc::Run run;
  run.num_cells = 2;
  run.names.routed_hydrology = "w.hyr";
  run.names.routed_source = "w.dep";
  run.names.routed_pesticide = "w.psr";
  BinaryRecords& b = run.binary;

  // Cell 1: one point source and two ponds; cell 2: neither.
  append_routed_cell_head(run, 2);
  b.point_source.put_int(layout::point_source::kTopEntry, 1);
  b.point_source.put_real(layout::point_source::kDischarge, 0.5f);
  append_point_source(run);
  for (int k = 1; k <= 2; ++k) {
    b.impoundment_increment.put_int(layout::impoundment_increment::kIncrements, k + 3);
    append_impoundment_increment(run);
  }
  b.routed_hydrology.put_int(hyr::kCellPosition, 1);
  b.routed_hydrology.put_int(hyr::kPointSourceCount, 1);
  b.routed_hydrology.put_real(hyr::final_bottom(7), 2.25f);
  append_routed_hydrology(run);
  append_routed_cell_head(run, 0);
  b.routed_hydrology.put_int(hyr::kCellPosition, 2);
  b.routed_hydrology.put_int(hyr::kPointSourceCount, 0);
  append_routed_hydrology(run);

  b.routed_source.put_int(dep::kColNumber, 1);
  b.routed_source.put_real(dep::deposition(5), 40.0f);
  append_routed_source(run);
  b.routed_source.put_int(dep::kColNumber, 2);
  append_routed_source(run);

  b.routed_pesticide.put_real(psr::by_class(psr::kSedimentYieldBase, 3), 0.75f);
  append_routed_pesticide(run);

  close_output(run, run.files.routed_hydrology, run.names.routed_hydrology);
  close_output(run, run.files.routed_source, run.names.routed_source);
  close_output(run, run.files.routed_pesticide, run.names.routed_pesticide);

  const Bytes hyr_file{read_file("w.hyr")};
  const std::size_t point1 = kFileHeader + head::kSize;
  const std::size_t routed1 =
      point1 + layout::point_source::kSize + 2 * layout::impoundment_increment::kSize;
  ASSERT_EQ(hyr_file.data.size(), routed1 + hyr::kSize + head::kSize + hyr::kSize);
  EXPECT_EQ(hyr_file.int_at(0), 2);                                      // num_cells
  EXPECT_EQ(hyr_file.int_at(kFileHeader + head::kImpoundmentCount), 2);  // of cell 1
  EXPECT_EQ(hyr_file.int_at(kFileHeader + head::kZero), 0);
  EXPECT_EQ(hyr_file.int_at(point1 + layout::point_source::kTopEntry), 1);
  EXPECT_FLOAT_EQ(hyr_file.real_at(routed1 + hyr::final_bottom(7)), 2.25f);

  const Bytes dep_file{read_file("w.dep")};
  ASSERT_EQ(dep_file.data.size(), 2 * dep::kSize);  // no header
  EXPECT_FLOAT_EQ(dep_file.real_at(dep::deposition(5)), 40.0f);
  // The second cell's record starts empty.
  EXPECT_EQ(dep_file.int_at(dep::kSize + dep::kColNumber), 2);
  EXPECT_EQ(dep_file.real_at(dep::kSize + dep::deposition(5)), 0.0f);

  const Bytes psr_file{read_file("w.psr")};
  ASSERT_EQ(psr_file.data.size(), kFileHeader + psr::kSize);
  EXPECT_FLOAT_EQ(psr_file.real_at(kFileHeader + psr::by_class(psr::kSedimentYieldBase, 3)), 0.75f);

  // recdump finds the point source from the routed record's count.
  std::FILE* out = std::tmpfile();
  ASSERT_EQ(recdump::dump_file("w.hyr", "", out, stderr), 0);
  std::rewind(out);
  std::string text(8192, '\0');
  text.resize(std::fread(text.data(), 1, text.size(), out));
  std::fclose(out);
  std::vector<std::string> kinds;
  for (std::size_t at = 0; at < text.size(); at = text.find('\n', at) + 1) {
    kinds.push_back(text.substr(at, text.find_first_of("\t\n", at) - at));
  }
  const std::vector<std::string> expected = {
      "num_cells",        "routed_cell_head",      "routed_cell_head",      "point_source",
      "point_source",     "impoundment_increment", "impoundment_increment", "impoundment_increment",
      "routed_hydrology", "routed_hydrology",      "routed_cell_head",      "routed_cell_head",
      "routed_hydrology", "routed_hydrology"};
  EXPECT_EQ(kinds, expected) << text;
}

TEST_F(BinaryFiles, NoRecordNoFile) {
  stormcalc::Run run;
  run.names.routed_source = "w.dep";
  close_output(run, run.files.routed_source, run.names.routed_source);
  // An append whose switch never named the file writes nothing.
  append_cell_hydrology(run);
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

// recdump on the files of a run, and on files that are not whole.
TEST_F(BinaryFiles, RecdumpPrintsRecordsAndRefusesBrokenFiles) {
  write_file("ponds.dat", pond_watershed("0 1 1 0 0 0"));
  ASSERT_EQ(run_engine({"ponds.dat", "0"}), 0);
  struct Case {
    const char* name;
    const char* path;
    const char* kind;
    int status;
    const char* text;  // the start of the first row, or the whole error message
  };
  write_file("short.src", std::string(100, '\0'));
  write_file("short.hyd", read_file("ponds.hyd").substr(0, kFileHeader + hyd::kSize + 20));
  const Case cases[] = {
      {"cell hydrology", "ponds.hyd", "", 0, "cell_hydrology\t2\t1\t2\t78\t2.5\t"},
      {"cell source", "ponds.src", "", 0, "cell_source\t1\t0\t2\t0\t3\t"},
      {"kind given", "ponds.src", "src", 0, "cell_source\t1\t0\t2\t0\t3\t"},
      {"broken source file", "short.src", "", 1,
       "recdump: [short.src] breaks off at byte 0 of 100: not a whole src file\n"},
      {"pond record cut off", "short.hyd", "", 1,
       "recdump: [short.hyd] breaks off at byte 188 of 208: not a whole hyd file\n"},
      {"unknown kind", "ponds.dat", "", 1,
       "recdump: [dat] is no record file kind; give one of hyd hyr src dep pst psr\n"},
      {"missing file", "none.hyd", "", 1,
       "recdump: cannot open [none.hyd]: No such file or directory\n"},
  };
  for (const Case& c : cases) {
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    EXPECT_EQ(recdump::dump_file(c.path, c.kind, out, err), c.status) << c.name;
    std::string text(65536, '\0');
    std::rewind(c.status == 0 ? out : err);
    text.resize(std::fread(text.data(), 1, text.size(), c.status == 0 ? out : err));
    std::fclose(out);
    std::fclose(err);
    if (c.status == 0) {
      EXPECT_NE(text.find(std::string("\n") + c.text), std::string::npos) << c.name << text;
    } else {
      EXPECT_EQ(text, c.text) << c.name;
    }
  }
}

}  // namespace
}  // namespace stormcalc
