// Reading the watershed input file into the run's records.
#include "input/input_reader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine_test_support.h"
#include "run/constants.h"
#include "run/run.h"
#include "run/stop.h"

namespace stormcalc {
namespace {

using testing::Console;
using testing::MemoryFile;

std::string header(const std::string& line5, const std::string& control = "0 0 0 0 0 0") {
  return "title\n" + control + "\nwatershed id\ndescription\n" + line5 + "\nII 35.0 0.0 2.5 0.8\n";
}

// A silt cell draining to `rec`, with no extra lines; channel indicator 1.
std::string plain_cell(int n, int rec) {
  // The block has nine lines. The last count on its third line is the channel indicator, and
  // because it is 1 the ninth line with the class switches must follow. That line ends in 1, so a
  // test that finds class_switches[4] equal to 1 knows the reader was still in step at the end of
  // the block. The closing newline lets blocks be joined as they are.
  return std::to_string(n) + " 0 " + std::to_string(rec) +
         " 0 3 78.0 85002.0 1\n"
         "300 0.15 0.32 0.20 0.60 0.29 40\n"
         "2 0 0 0 0 0 1\n"
         "SOIL 0.1 0.2 0.3 0.4\n"
         "0.05 0.025 0.25 0.025 3\n"
         "CHANNEL 3.0 0.1 0.2 0.5 0.3 0.4\n"
         "660 1.0 2.0 2.5 8.0\n"
         "0.035 0 0 0 0\n"
         "1 0 1 0 1\n";
}

// What one read left behind besides the run's records: whether it stopped, and the console text
// the tests compare with the expected message.
struct ReadResult {
  bool stopped = false;
  std::string console;
};

// Reads `text` as if it were the data file and turns a stop into a value, so that a test can go on
// to look at the partly filled run. The run belongs to the caller and keeps its records after the
// return.
ReadResult read_text(stormcalc::Run& run, const std::string& text,
                     const ReadOptions& options = {}) {
  ReadResult result;
  // Messages quote the data file's name, so a run without one gets the name the expected messages
  // use. A test that needs another name sets it before the call.
  if (run.names.data.empty()) run.names.data = "test.dat";
  // The capture has to be in place before the read begins, or the message of a refused file would
  // be missing from the result.
  Console console(run);
  MemoryFile file(text);
  const int status = testing::exit_status([&] { read_watershed(run, file.get(), options); });
  // A refused file must end with status 1; any other non-zero status fails here even when the test
  // itself expects a stop.
  EXPECT_TRUE(status == 0 || status == 1);
  result.stopped = status != 0;
  result.console = console.text();
  return result;
}

// Goes through read_text, so the messages name test.dat and not the example's own file unless the
// caller has set a name.
ReadResult read_example(stormcalc::Run& run, const std::string& relative) {
  return read_text(run, testing::read_file(testing::example_path(relative)));
}

TEST(InputReader, SmallExampleFillsEveryRecord) {
  stormcalc::Run run;
  ASSERT_FALSE(read_example(run, "small/small.dat").stopped);
  const WATERSHED_INFO& w = run.watershed;
  EXPECT_EQ(run.num_cells, 6);
  // Six cells need eight records: cells are indexed from 1, which leaves record 0, and one record
  // after the last stands for the outside of the watershed.
  ASSERT_EQ(run.cells.size(), 8u);
  EXPECT_FLOAT_EQ(w.base_cell_area, 10.0f);
  EXPECT_STREQ(w.storm_type, "II");
  EXPECT_FLOAT_EQ(w.storm_ei, 35.0f);
  EXPECT_FLOAT_EQ(w.storm_rainfall, 2.5f);
  EXPECT_FLOAT_EQ(w.rainfall_n_conc, 0.8f);
  EXPECT_EQ(w.hydrology_method, 0);
  EXPECT_EQ(w.geomorphic_channels, 0);
  EXPECT_FLOAT_EQ(w.k_triangle, 484.0f);
  // The K factor and the rising fraction are two forms of one value, tied by 1290.6: 484 / 1290.6
  // is about 0.375. CellLineRulesAndDefaults checks the same relation from the other side.
  EXPECT_FLOAT_EQ(w.rising_fraction, static_cast<float>(484.0 / 1290.6));
  // The id is kept as the whole line with its newline, so code that prints it must not add
  // another.
  EXPECT_STREQ(w.watershed_id,
               "Example field, two rows of three cells draining to the south-east corner\n");
  EXPECT_EQ(run.switches.error_check, 1);

  const COLLUMN_INFO& c1 = run.cell(1);
  EXPECT_EQ(c1.col_number, 1);
  EXPECT_EQ(c1.rec_cell, 2);
  EXPECT_EQ(c1.flow_direction, 3);
  EXPECT_FLOAT_EQ(c1.management.curve_number, 78.0f);
  EXPECT_FLOAT_EQ(c1.slope.ave_land_slope, 85003.5f);
  EXPECT_EQ(c1.slope.slope_shp_code, 2);
  EXPECT_EQ(c1.slope.slope_length, 300);
  EXPECT_FLOAT_EQ(c1.overland_mannings, 0.15f);
  EXPECT_FLOAT_EQ(c1.soil.soils_erod_fact, 0.32f);
  EXPECT_FLOAT_EQ(c1.management.c_factor, 0.20f);
  EXPECT_FLOAT_EQ(c1.management.p_factor, 0.60f);
  EXPECT_FLOAT_EQ(c1.management.surface_condition, 0.29f);
  EXPECT_EQ(c1.management.cod_factor, 40);
  EXPECT_EQ(c1.soil.soil_id, 2);
  EXPECT_EQ(c1.management.fertilizer_indicator, 1);
  EXPECT_EQ(c1.channel.channel_indicator, 1);
  EXPECT_FLOAT_EQ(c1.soil.soil_n, 0.0012f);
  EXPECT_FLOAT_EQ(c1.soil.pore_water_p, 0.30f);
  EXPECT_FLOAT_EQ(c1.soil.p_leach_extraction, 0.025f);
  EXPECT_EQ(c1.soil.organic_matter, 3);
  EXPECT_FLOAT_EQ(c1.management.n_fertilizer, 60.0f);
  EXPECT_FLOAT_EQ(c1.management.p_fertilizer, 25.0f);
  EXPECT_EQ(c1.management.n_availability, 40);
  EXPECT_EQ(c1.management.p_availability, 30);
  EXPECT_FLOAT_EQ(c1.channel.chan_width, 3.0f);
  EXPECT_FLOAT_EQ(c1.channel.chan_depth, 0.5f);
  EXPECT_FLOAT_EQ(c1.channel.chan_length, 660.0f);
  EXPECT_FLOAT_EQ(c1.channel.chan_slope, 2.0f);
  EXPECT_FLOAT_EQ(c1.channel.chan_side_slope, 8.0f);
  EXPECT_FLOAT_EQ(c1.channel.chan_mannings, 0.035f);

  // Cell 5 is checked separately because its decay values and class switches are given in the
  // input, with some switches on and others off.
  const CHANNEL_INFO& ch5 = run.cell(5).channel;
  EXPECT_EQ(ch5.decay_input_flag, 1);
  EXPECT_FLOAT_EQ(ch5.n_decay, 20.0f);
  EXPECT_FLOAT_EQ(ch5.p_decay, 10.0f);
  EXPECT_FLOAT_EQ(ch5.cod_decay, 15.0f);
  EXPECT_EQ(ch5.class_switches[2], 1);
  EXPECT_EQ(ch5.class_switches[3], 0);
  // Cell 6 is the last cell, so receiving cell 7 is the first number past the watershed, the same
  // index as the outside record below.
  EXPECT_EQ(run.cell(6).rec_cell, 7);

  // The outside of the watershed is never read: all zero.
  const COLLUMN_INFO& outside = run.cell(7);
  EXPECT_EQ(outside.col_number, 0);
  EXPECT_EQ(outside.soil.soil_id, 0);
  EXPECT_EQ(outside.management.curve_number, 0.0f);
}

TEST(InputReader, FarmExampleHasEveryKindOfCellLine) {
  stormcalc::Run run;
  ASSERT_FALSE(read_example(run, "farm/farm.dat").stopped);
  ASSERT_EQ(run.num_cells, 33);
  // Cells are kept in input order; cell 8 comes as four quarters.
  EXPECT_EQ(run.cell(8).col_number, 8);
  // The division tells the quarters of a divided cell apart: records 8 and 11 both belong to cell
  // 8, with divisions 100 and 400. A record index and a cell number therefore stop agreeing after
  // record 8.
  EXPECT_EQ(run.cell(8).cell_division, 100);
  EXPECT_EQ(run.cell(11).cell_division, 400);
  EXPECT_EQ(run.cell(7).rec_cell, 8);
  // A cell that drains into a divided cell has to name the quarter as well as the cell number.
  EXPECT_EQ(run.cell(7).rec_cell_division, 100);
  // The three extra records of divided cell 8 shift the later cells: cell 30 sits in record 30 + 3
  // = 33.
  EXPECT_EQ(run.cell(33).col_number, 30);

  // Looks a cell up by its number, since the index differs after the divided cell. For a divided
  // cell it returns the first quarter. An absent number gives the outside record, whose number is
  // 0, so the checks on it fail instead of reading past the table.
  auto find = [&](int number) -> const COLLUMN_INFO& {
    for (int i = 1; i <= run.num_cells; ++i) {
      if (run.cell(i).col_number == number) return run.cell(i);
    }
    return run.cell(run.outside());
  };
  // Water cell: no soil lines, no fourth channel line.
  const COLLUMN_INFO& water = find(13);
  EXPECT_EQ(water.soil.soil_id, 5);
  EXPECT_EQ(water.channel.channel_indicator, 0);
  EXPECT_FLOAT_EQ(water.management.curve_number, 100.0f);
  EXPECT_EQ(find(14).col_number, 14);  // the reader stayed in step after it

  const COLLUMN_INFO& lot = find(16);
  // The size is asserted before the element is used, because a failed EXPECT would go on to index
  // an empty list.
  ASSERT_EQ(lot.feedlots.size(), 1u);
  EXPECT_TRUE(lot.point_sources.empty());
  const FEEDLOT_INFO& f = lot.feedlots[0];
  EXPECT_FLOAT_EQ(f.area1, 2.0f);
  EXPECT_FLOAT_EQ(f.area1_cn, 90.0f);
  EXPECT_FLOAT_EQ(f.roofed_area, 0.5f);
  EXPECT_FLOAT_EQ(f.cod_conc, 20000.0f);
  EXPECT_EQ(f.line2_number, 1);
  EXPECT_FLOAT_EQ(f.upslope_area[0], 1.5f);
  EXPECT_FLOAT_EQ(f.adjacent_cn[0], 75.0f);
  EXPECT_FLOAT_EQ(f.upslope_cn[1], 78.0f);
  EXPECT_FLOAT_EQ(f.buffer_slope[0], 2.0f);
  EXPECT_FLOAT_EQ(f.buffer_surface_condition[1], 1.0f);
  EXPECT_EQ(f.buffer_slope_length[0], 150);
  EXPECT_EQ(f.buffer_slope_length[2], 1);  // 0 is read as 1
  EXPECT_FLOAT_EQ(f.factor_area[0], 2.0f);
  EXPECT_FLOAT_EQ(f.factor_n[0], 1.0f);
  EXPECT_EQ(find(17).col_number, 17);  // all 14 feedlot lines consumed

  const COLLUMN_INFO& point = find(21);
  ASSERT_EQ(point.point_sources.size(), 1u);
  EXPECT_TRUE(point.feedlots.empty());
  EXPECT_FLOAT_EQ(point.point_sources[0].discharge, 0.5f);
  EXPECT_FLOAT_EQ(point.point_sources[0].n_conc, 12.0f);
  EXPECT_FLOAT_EQ(point.point_sources[0].p_conc, 4.0f);
  EXPECT_FLOAT_EQ(point.point_sources[0].cod_conc, 60.0f);

  const COLLUMN_INFO& gully = find(20);
  ASSERT_EQ(gully.gullies.size(), 1u);
  EXPECT_EQ(gully.gullies[0].gully_erosion, 12);
  EXPECT_EQ(gully.gullies[0].gully_soil_type, 2);
  EXPECT_FLOAT_EQ(gully.gullies[0].gully_n, 0.0012f);

  const COLLUMN_INFO& ponds = find(22);
  ASSERT_EQ(ponds.impoundments.size(), 2u);
  EXPECT_FLOAT_EQ(ponds.impoundments[0].impoundment_area, 8.0f);
  EXPECT_FLOAT_EQ(ponds.impoundments[1].pipe_diameter, 4.0f);
  EXPECT_FLOAT_EQ(ponds.impoundments[1].infiltration, 0.4f);

  const COLLUMN_INFO& sprayed = find(4);
  EXPECT_EQ(sprayed.pesticide_indicator, 1);
  EXPECT_FLOAT_EQ(sprayed.pesticide.timing, 3.0f);
  EXPECT_FLOAT_EQ(sprayed.pesticide.application_rate, 1.5f);
  EXPECT_FLOAT_EQ(sprayed.pesticide.foliar_interception, 25.0f);
  EXPECT_FLOAT_EQ(sprayed.pesticide.soil_residue, 0.10f);
  // The chemical's properties are held once for the run, while timing, rate and residue belong to
  // the cell. The optional is empty until some cell gives a pesticide.
  ASSERT_TRUE(run.pesticide.has_value());
  EXPECT_EQ(run.pesticide->name, "atrazine");
  EXPECT_FLOAT_EQ(run.pesticide->soil_half_life, 60.0f);
  EXPECT_FLOAT_EQ(run.pesticide->water_solubility, 33.0f);
  EXPECT_FLOAT_EQ(run.pesticide->organic_carbon_sorption, 100.0f);
  EXPECT_FLOAT_EQ(run.pesticide->washoff_threshold, 0.5f);
  EXPECT_FLOAT_EQ(run.pesticide->foliar_half_life, 5.0f);

  const COLLUMN_INFO& sink = find(30);
  // A sink names itself as its receiving cell, so code that follows receiving cells cannot count
  // on leaving the watershed.
  EXPECT_EQ(sink.rec_cell, 30);
}

TEST(InputReader, CellLineRulesAndDefaults) {
  // Cell 1: soil 0 (a water cell: its next line is the channel line), shape
  // code 0 and slope length 0; channel indicator 0 has no fourth line.
  std::string cell1 =
      "1 0 2 0 3 78.0 85002.0 0\n"
      "0 0.15 0.32 0.20 0.60 0.29 40\n"
      "0 0 0 0 0 0 0\n"
      "CHANNEL 3.0 0 0 0.5 0 0\n"
      "660 0 0 2.5 8.0\n"
      "0.035 0 0 0 0\n";
  stormcalc::Run run;
  // Cell 1 has only six lines. Cell 2 follows it directly, so a reader that expected soil lines or
  // a fourth channel line would take them from cell 2's block and fail the checks on cell 2 below.
  ASSERT_FALSE(read_text(run, header("10.0 0 2 0 0 0 37.5") + cell1 + plain_cell(2, 3)).stopped);
  const COLLUMN_INFO& c = run.cell(1);
  EXPECT_EQ(c.soil.soil_id, 5);
  EXPECT_EQ(c.slope.slope_shp_code, 1);
  EXPECT_EQ(c.slope.slope_length, 1);
  EXPECT_FLOAT_EQ(c.channel.chan_width, 3.0f);
  EXPECT_FLOAT_EQ(c.channel.chan_mannings, 0.035f);
  EXPECT_EQ(run.cell(2).col_number, 2);
  EXPECT_EQ(run.cell(2).channel.class_switches[4], 1);
  // Peak factor given as a percentage.
  EXPECT_FLOAT_EQ(run.watershed.rising_fraction, 0.375f);
  // With 37.5 percent the fraction is 0.375 and K is 0.375 x 1290.6 = 483.975, the conversion
  // opposite to the one in the small example.
  EXPECT_FLOAT_EQ(run.watershed.k_triangle, static_cast<float>(0.375 * 1290.6));
}

TEST(InputReader, CountLineReadsTheSameHoweverItIsWritten) {
  // The third line of a block decides which lines follow it; every way of
  // writing these counts must give the same block and the same record.
  struct Case {
    const char* name;
    const char* line;
  };
  // The variants keep the soil type at 2 and the last count non-zero, which is all the block
  // layout needs: any non-zero channel indicator calls for the ninth line. That is why even
  // 1234567890 and a count beyond the int range must give the same block.
  const Case cases[] = {
      {"single blanks", "2 0 0 0 0 0 1"},
      {"tabs and runs of blanks", "\t2  0\t0 \t 0 0   0 1   "},
      {"leading zeros", "0002 00 0 0 0 0 01"},
      {"plus signs", "+2 0 +0 0 0 0 +1"},
      {"words after the counts", "2 0 0 0 0 0 1 gully notes 7"},
      {"letters after the last count", "2 0 0 0 0 0 1x"},
      {"a long last count", "2 0 0 0 0 0 1234567890"},
      {"a count past the int range", "2 0 0 0 0 0 99999999999"},
      {"a carriage return at the end", "2 0 0 0 0 0 1\r"},
  };
  const std::string plain = plain_cell(1, 2);
  // This must match the third line of plain_cell character for character; if it did not, find
  // would return npos and replace would throw.
  const std::string counts = "2 0 0 0 0 0 1";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string cell1 = plain;
    cell1.replace(cell1.find(counts), counts.size(), c.line);
    stormcalc::Run run;
    const ReadResult r = read_text(run, header("10.0 0 2 0 0 0 37.5") + cell1 + plain_cell(2, 3));
    ASSERT_FALSE(r.stopped) << r.console;
    EXPECT_EQ(run.cell(1).soil.soil_id, 2);
    // The switches stand on the ninth line, so this shows that the last count was read as
    // non-zero. The cell 2 checks then show that no line was taken too many or too few.
    EXPECT_EQ(run.cell(1).channel.class_switches[4], 1);
    EXPECT_EQ(run.cell(2).col_number, 2);
    EXPECT_EQ(run.cell(2).soil.soil_id, 2);
  }
}

TEST(InputReader, LastPesticideCellSetsThePesticideForTheRun) {
  // Makes a ten-line-plus block whose third count is 1 for a pesticide, which brings in the PEST
  // lines between the soil and channel lines. An empty `name` leaves the label alone on its line,
  // and a non-numeric `half_life` stops the scan of that line before the solubility and sorption
  // values.
  auto sprayed = [](int n, const char* name, const char* half_life) {
    return std::to_string(n) + " 0 " + std::to_string(n + 1) +
           " 0 3 78.0 85002.0 1\n"
           "300 0.15 0.32 0.20 0.60 0.29 40\n"
           "2 0 1 0 0 0 1\n"
           "SOIL 0.1 0.2 0.3 0.4\n"
           "0.05 0.025 0.25 0.025 3\n"
           "PEST " +
           std::string(name) +
           "\n"
           "3.0 5.0 1.5 90.0 25.0\n"
           "0.10 " +
           half_life +
           " 0.0 0.0 33.0 100.0\n"
           "0.00 0.5 60.0 5.0\n"
           "CHANNEL 3.0 0 0 0.5 0 0\n660 0 0 2.5 8.0\n0.035 0 0 0 0\n0 0 0 0 0\n";
  };
  stormcalc::Run run;
  ASSERT_FALSE(read_text(run, header("10.0 0 2 0 0 1 484") + sprayed(1, "first", "60") +
                                  sprayed(2, "second", "12"))
                   .stopped);
  ASSERT_TRUE(run.pesticide.has_value());
  EXPECT_EQ(run.pesticide->name, "second");
  EXPECT_FLOAT_EQ(run.pesticide->soil_half_life, 12.0f);
  // The later cell replaces the run's chemical only; the application rate of cell 1 stays with
  // cell 1.
  EXPECT_FLOAT_EQ(run.cell(1).pesticide.application_rate, 1.5f);

  // A line that gives no value keeps the one an earlier cell gave, however
  // many threads share the cells: the last cells name no pesticide and stop
  // their half-life line early.
  constexpr int kCells = 400;
  std::string text = header("10.0 0 " + std::to_string(kCells) + " 0 0 1 484");
  for (int n = 1; n <= kCells; ++n) {
    // Cells 1 to 149 say "early", 150 to 299 "late", and 300 to 400 give neither a name nor a
    // readable half-life. The expected values therefore come from cell 299, and a thread that
    // works only on the last cells has to leave them to an earlier one.
    text += n < 150   ? sprayed(n, "early", "60")
            : n < 300 ? sprayed(n, "late", "12")
                      : sprayed(n, "", "x");
  }
  for (int threads : {1, 4}) {
    stormcalc::Run many;
    ASSERT_FALSE(read_text(many, text, {threads, 0}).stopped);
    ASSERT_TRUE(many.pesticide.has_value());
    EXPECT_EQ(many.pesticide->name, "late") << threads;
    EXPECT_FLOAT_EQ(many.pesticide->soil_half_life, 12.0f) << threads;
    // The x stops the half-life line before this value, so 33 is also carried over from cell 299.
    // The foliar half-life is on the next line, which the last cells still give in full.
    EXPECT_FLOAT_EQ(many.pesticide->water_solubility, 33.0f) << threads;
    EXPECT_FLOAT_EQ(many.pesticide->foliar_half_life, 5.0f) << threads;
  }
}

TEST(InputReader, ControlLineSwitchesAndBinaryNames) {
  stormcalc::Run run;
  // Set before the read because the names of the binary files are made from it: the ending .dat
  // gives way to one ending per file.
  run.names.data = "shed.dat";
  ASSERT_FALSE(
      read_text(run, header("10.0 0 1 0 0 1 484", "1 1 2 0 0 3") + plain_cell(1, 2)).stopped);
  EXPECT_EQ(run.switches.error_check, 1);
  EXPECT_TRUE(run.switches.source_accounting);
  EXPECT_EQ(run.names.cell_source, "shed.src");
  EXPECT_EQ(run.names.routed_source, "shed.dep");
  EXPECT_EQ(run.names.cell_hydrology, "shed.hyd");
  EXPECT_EQ(run.names.routed_hydrology, "shed.hyr");
  EXPECT_EQ(run.names.cell_pesticide, "shed.pst");
  EXPECT_EQ(run.names.routed_pesticide, "shed.psr");

  stormcalc::Run quiet;
  quiet.names.data = "shed.dat";
  ASSERT_FALSE(
      read_text(quiet, header("10.0 0 1 0 0 1 484", "0 2 0 0 0 0") + plain_cell(1, 2)).stopped);
  EXPECT_FALSE(quiet.switches.source_accounting);  // only a 1 turns it on
  // An output that is switched off keeps an empty name.
  EXPECT_TRUE(quiet.names.cell_source.empty());
  EXPECT_TRUE(quiet.names.cell_hydrology.empty());
}

TEST(InputReader, WaterTableGetsAreasAndReceivingCells) {
  std::string cell1 = plain_cell(1, 2);
  // Give cell 1 two impoundments (count on line 3, their lines before the channel lines).
  cell1.replace(cell1.find("2 0 0 0 0 0 1"), 13, "2 0 0 0 0 2 1");
  // Impoundment lines belong between the soil lines and the channel lines. The 13 characters
  // replaced above are the whole count line, seven digits and six blanks.
  cell1.insert(cell1.find("CHANNEL"), "IMP 4.5 6.0 0.0\nIMP 1.25 6.0 0.0\n");
  // And cell 2 two feedlots with a point source between them: the feedlot
  // area is the feedlots' open, roofed, upslope and adjacent areas.
  auto feedlot = [](const char* area1, const char* roofed, const char* upslope) {
    // One feedlot takes 14 lines. The four areas that count towards the total are the first and
    // third values of the first line and the first and third values of the third line.
    return std::string("FEEDLOT ") + area1 + " 90.0 " + roofed + " 2500.0 500.0 20000.0\n" +
           "1 0.0 0.0 0.0 0.0 0.0 0.0\n" + upslope + " 80.0 1.0 75.0\n" +
           "0.0 0.0 0.0 0.0\n0.0 0.0 0.0 0.0\n0.0 0.0 0.0 0.0\n0.0 0.0 0.0 0.0\n"
           "0.0 0.0 0.0 0.0\n"
           "2.0 0.50 150\n1.5 1.00 50\n0.0 0.00 0\n"
           "2.0 1.00 1.00 1.00\n0.0 0.00 0.00 0.00\n0.0 0.00 0.00 0.00\n";
  };
  std::string cell2 = plain_cell(2, 3);
  // The fourth count covers feedlots and point sources together, so two feedlots and one point
  // source make 3. The reader then sorts the entries into two lists, whatever their order in the
  // block.
  cell2.replace(cell2.find("2 0 0 0 0 0 1"), 13, "2 0 0 3 0 0 1");
  cell2.insert(cell2.find("CHANNEL"), feedlot("2.0", "0.5", "1.5") +
                                          "N-POINT 0.50 12.0 4.0 60.0 0\n" +
                                          feedlot("0.25", "0.0", "0.0"));
  stormcalc::Run run;
  // The water table is checked with this trace switch on; read_with sets the same switch before it
  // copies the table.
  run.trace.set_a(1, 1);
  ASSERT_FALSE(read_text(run, header("10.0 0 2 0 0 1 484") + cell1 + cell2).stopped);
  ASSERT_EQ(run.cell(2).feedlots.size(), 2u);
  ASSERT_EQ(run.cell(2).point_sources.size(), 1u);
  EXPECT_FLOAT_EQ(run.verification.water[1].total_cell_area, 10.0f);
  // Column 9 has no cell in this two-cell run and still gets the base cell area, so the areas do
  // not show which columns are in use.
  EXPECT_FLOAT_EQ(run.verification.water[9].total_cell_area, 10.0f);
  EXPECT_EQ(run.verification.water[1].receiving_cell, 2);
  EXPECT_EQ(run.verification.water[2].receiving_cell, 3);
  // The two impoundments add up: 4.5 + 1.25 = 5.75.
  EXPECT_FLOAT_EQ(run.verification.water[1].impoundment_area, 5.75f);
  EXPECT_FLOAT_EQ(run.verification.water[1].feedlot_area, 0.0f);
  // 2.0 + 0.5 + 1.5 + 1.0 and 0.25 + 1.0.
  EXPECT_FLOAT_EQ(run.verification.water[2].feedlot_area, 6.25f);
  EXPECT_FLOAT_EQ(run.verification.water[2].impoundment_area, 0.0f);
}

TEST(InputReader, EveryTruncationIsRefusedWithTheCell) {
  // Cut the small example after each of its lines: a file that ends before
  // the last cell block is complete never runs on zero records.
  const std::string full = testing::read_file(testing::example_path("small/small.dat"));
  std::size_t end = 0;
  int lines = 0;
  // After the increment `end` is just past a newline, so each cut keeps whole lines with their
  // line ends. The cut that would keep the full text is left out, since that one must read without
  // a stop.
  while ((end = full.find('\n', end)) != std::string::npos) {
    ++end;
    ++lines;
    if (end == full.size()) break;
    stormcalc::Run run;
    run.names.data = "small.dat";
    ReadResult r = read_text(run, full.substr(0, end));
    EXPECT_TRUE(r.stopped) << "cut after line " << lines;
    EXPECT_NE(r.console.find("[small.dat]"), std::string::npos) << r.console;
    if (lines >= 6) {
      EXPECT_NE(r.console.find("ends before the block of cell"), std::string::npos) << r.console;
    }
  }
  // Guards the loop itself: an empty or shortened example would otherwise pass with hardly a cut
  // tried.
  EXPECT_GT(lines, 60);
  stormcalc::Run whole;
  EXPECT_FALSE(read_text(whole, full).stopped);
  // Cutting inside cell 3 names cell 3.
  stormcalc::Run cut;
  // The cut falls just after the start of cell 3's first line. Its number has been read by then,
  // which is why the message can give cell number 3 as well as the block's position.
  ReadResult r = read_text(cut, full.substr(0, full.find("3 000 6 000") + 12));
  testing::expect_last_message(r.console,
                               "\nError: Data file [test.dat] ends before the block of cell 3 of "
                               "6 is complete (cell number 3); the file is incomplete\n");
}

// A large file is read by several threads; a stop part-way still leaves the
// whole table made, every record not read zero-filled, and the reading
// threads ended.
TEST(InputReader, LargeFileThatEndsEarlyLeavesTheWholeTable) {
  constexpr int kCells = 5000;
  std::string text = header("10.0 0 " + std::to_string(kCells) + " 0 0 1 484.0");
  // The header promises 5000 cells but the loop stops at 4999, so the text ends exactly between
  // two blocks.
  for (int n = 1; n < kCells; ++n) text += plain_cell(n, n + 1);
  ASSERT_GT(text.size(), std::size_t{1} << 19);
  stormcalc::Run run;
  ReadResult r = read_text(run, text);
  EXPECT_TRUE(r.stopped);
  // No line of block 5000 exists, so its record still has the number 0 it was created with, and
  // the message shows that.
  testing::expect_last_message(r.console,
                               "\nError: Data file [test.dat] ends before the block of cell 5000 "
                               "of 5000 is complete (cell number 0); the file is incomplete\n");
  ASSERT_EQ(run.cells.size(), static_cast<std::size_t>(kCells) + 2);
  EXPECT_EQ(run.cell(kCells - 1).col_number, kCells - 1);
  EXPECT_EQ(run.cell(kCells - 1).channel.class_switches[4], 1);
  // The first of these is the cell that was promised but not read, the second the outside record.
  for (int i : {kCells, kCells + 1}) {
    EXPECT_EQ(run.cell(i).col_number, 0) << i;
    EXPECT_EQ(run.cell(i).management.curve_number, 0.0f) << i;
    EXPECT_TRUE(run.cell(i).feedlots.empty()) << i;
  }
}

// A wsgen watershed of every kind of cell, as text.
std::string generated_text(int cells) {
#ifdef RILL_WSGEN
  // The process id keeps test processes that run at the same time from writing to one another's
  // file.
  const std::filesystem::path name = std::filesystem::temp_directory_path() /
                                     ("reader_generated_" + std::to_string(::getpid()) + ".dat");
  const std::string command =
      "\"" RILL_WSGEN "\" " + std::to_string(cells) + " \"" + name.string() + "\" 3";
  // A failed generator gives an empty text, as a build without one does, and the caller skips its
  // test on that.
  if (std::system(command.c_str()) != 0) return std::string();
  std::string text = testing::read_file(name);
  std::filesystem::remove(name);
  return text;
#else
  (void)cells;
  return std::string();
#endif
}

// What the reader put in a record, byte for byte (the parts it fills have no
// padding).
std::string record_bytes(const COLLUMN_INFO& c) {
  std::string out;
  auto add = [&out](const auto& value) {
    out.append(reinterpret_cast<const char*>(&value), sizeof value);
  };
  // The size goes in before the items, so that entries cannot shift from one list to the next and
  // still give the same bytes.
  auto add_all = [&add](const auto& list) {
    add(list.size());
    for (const auto& item : list) add(item);
  };
  for (int32_t v : {c.col_number, c.cell_division, c.rec_cell, c.rec_cell_division,
                    c.flow_direction, c.feedlot_count, c.impoundment_count, c.pesticide_indicator})
    add(v);
  add(c.overland_mannings);
  // Whole structures are copied as raw bytes from here on. A pointer, a string or padding added to
  // one of them would make equal records compare as different. Floats are compared by their bits,
  // which is stricter than ==.
  add(c.channel);
  add(c.management);
  add(c.slope);
  add(c.soil);
  add(c.pesticide);
  add_all(c.feedlots);
  add_all(c.point_sources);
  add_all(c.impoundments);
  add_all(c.gullies);
  return out;
}

struct ReadOutcome {
  ReadResult result;
  std::vector<std::string> records;
  std::string pesticide;
  std::string water_table;
};

// Reads `text` into a new run and keeps everything the reader should give identically for any
// options, in forms that can be compared after the run is gone.
ReadOutcome read_with(const std::string& text, const ReadOptions& options) {
  stormcalc::Run run;
  run.trace.set_a(1, 1);
  ReadOutcome o;
  o.result = read_text(run, text, options);
  // This takes in record 0 and the outside record too, so a stray write to either shows up as a
  // difference.
  for (const COLLUMN_INFO& c : run.cells) o.records.push_back(record_bytes(c));
  if (run.pesticide) {
    const PESTICIDE_DATA& d = *run.pesticide;
    o.pesticide = d.name;
    for (float v : {d.soil_half_life, d.water_solubility, d.organic_carbon_sorption,
                    d.washoff_threshold, d.washoff_share, d.foliar_half_life})
      o.pesticide += " " + std::to_string(v);
  }
  for (const WaterTableColumn& w : run.verification.water) {
    o.water_table += std::to_string(w.receiving_cell) + " " + std::to_string(w.feedlot_area) + " " +
                     std::to_string(w.impoundment_area) + "\n";
  }
  return o;
}

// However many threads read the cells and however the file is cut into
// stretches, the records, the watershed's pesticide, the water table and the
// console (the message of a bad file included) are those of one thread.
TEST(InputReader, ThreadsAndStretchesGiveTheSameRead) {
  const std::string lf = generated_text(3000);
  if (lf.empty()) GTEST_SKIP() << "the watershed generator is not built";
  // The search resumes in the source after each match and the replacement is not searched again.
  // That matters for "\n" to "\r\n", where the new text contains the old.
  auto replaced = [](std::string text, const std::string& from, const std::string& to) {
    std::string out;
    std::size_t p = 0;
    for (std::size_t q; (q = text.find(from, p)) != std::string::npos; p = q + from.size())
      out += text.substr(p, q - p) + to;
    return out + text.substr(p);
  };
  // The block of `cell` says it has a huge number of entries: it takes in
  // the rest of the file and the file ends inside it.
  auto swallowing = [&](int cell) {
    // The newline in front ties the match to the start of a line, so 7 does not match inside 17.
    // Two more line ends lead to the third line, and three blanks further is the fourth count, the
    // number of feedlots and point sources.
    std::string text = lf;
    const std::size_t line1 = text.find("\n" + std::to_string(cell) + " 0 ");
    std::size_t line3 = text.find('\n', text.find('\n', line1 + 1) + 1) + 1;
    std::size_t value4 = line3;
    for (int k = 0; k < 3; ++k) value4 = text.find(' ', value4) + 1;
    text.replace(value4, text.find(' ', value4) - value4, "999999999");
    return text;
  };
  std::string padded;  // every 37th line too long for a piece
  {
    std::size_t p = 0;
    for (int n = 0; p < lf.size(); ++n) {
      // If the last line has no newline, find gives npos and min turns that into the end of the
      // text; `p` then passes the end and the loop stops.
      const std::size_t q = std::min(lf.find('\n', p), lf.size());
      padded += lf.substr(p, q - p) + (n % 37 == 36 ? std::string(200, ' ') : "") + "\n";
      p = q + 1;
    }
  }
  // What one thread makes of the text: the LF file's records (only the line
  // ends differ), a stop with this message, or whatever it makes of it.
  enum class Expect { kAsLf, kStop, kAnything };
  // `message` is used only with kStop and is null for the other kinds.
  struct Case {
    const char* name;
    std::string text;
    Expect expect;
    const char* message;
  };
  // In the two swallowing cases the later blocks still look like good cells to a thread that
  // starts among them. In file order they belong to the swallowing cell, so the message has to
  // name 1500 or 7 and not a later cell.
  const Case cases[] = {
      {"LF", lf, Expect::kAsLf, nullptr},
      {"CRLF", replaced(lf, "\n", "\r\n"), Expect::kAsLf, nullptr},
      {"lone CR", replaced(lf, "\n", "\r"), Expect::kAsLf, nullptr},
      {"overlong lines", padded, Expect::kAnything, nullptr},
      {"ends inside the last block", lf.substr(0, lf.size() - 12), Expect::kStop,
       "\nError: Data file [test.dat] ends before the block of cell 3000 of 3000 is complete (cell "
       "number 3000); the file is incomplete\n"},
      {"a block in the middle takes in the rest", swallowing(1500), Expect::kStop,
       "\nError: Data file [test.dat] ends before the block of cell 1500 of 3000 is complete (cell "
       "number 1500); the file is incomplete\n"},
      {"a block near the start takes in the rest", swallowing(7), Expect::kStop,
       "\nError: Data file [test.dat] ends before the block of cell 7 of 3000 is complete (cell "
       "number 7); the file is incomplete\n"},
  };
  struct Way {
    const char* name;
    ReadOptions options;
  };
  // The sizes differ so that the cuts between stretches fall at different places in the blocks.
  // The last entry cuts the file with a single thread, which separates faults of cutting from
  // faults of sharing the work.
  const Way ways[] = {
      {"4 threads", {4, 0}},
      {"3 threads, small stretches", {3, 20000}},
      {"8 threads, odd stretches", {8, 70001}},
      {"1 thread, small stretches", {1, 9000}},
  };
  const ReadOutcome reference = read_with(lf, {1, 0});
  for (const Case& c : cases) {
    // Each text is first read by one thread without a stretch size, and that outcome is the
    // standard for the other ways. A kAnything text is held to this comparison alone.
    const ReadOutcome one = read_with(c.text, {1, 0});
    if (c.expect == Expect::kAsLf) {
      EXPECT_FALSE(one.result.stopped) << c.name;
      EXPECT_TRUE(one.records == reference.records) << c.name;
      EXPECT_EQ(one.result.console, reference.result.console) << c.name;
    } else if (c.expect == Expect::kStop) {
      EXPECT_TRUE(one.result.stopped) << c.name;
      SCOPED_TRACE(c.name);
      testing::expect_last_message(one.result.console, c.message);
    }
    for (const Way& w : ways) {
      const ReadOutcome other = read_with(c.text, w.options);
      EXPECT_EQ(other.result.stopped, one.result.stopped) << c.name << ", " << w.name;
      // Compared inside EXPECT_TRUE, so a mismatch prints the case and the way instead of
      // thousands of records or a long console text.
      EXPECT_TRUE(other.result.console == one.result.console) << c.name << ", " << w.name;
      EXPECT_TRUE(other.records == one.records) << c.name << ", " << w.name;
      EXPECT_EQ(other.pesticide, one.pesticide) << c.name << ", " << w.name;
      EXPECT_EQ(other.water_table, one.water_table) << c.name << ", " << w.name;
    }
  }
  // Without a pesticide in the generated watershed the comparisons above would only match empty
  // strings.
  EXPECT_FALSE(reference.pesticide.empty());
}

TEST(InputReader, BadHeadersAreRefusedBeforeAllocating) {
  struct Case {
    const char* line5;
    const char* message;
  };
  // The byte counts are those of the whole text: 91 for the header with the ten-digit count and
  // 192 for the one cell block make 283. The next count has one more digit, hence 284, and is held
  // at 2147483647, the largest int32.
  const Case cases[] = {
      {"10.0 0 0 0 0 1 484",
       "\nError: Data file [test.dat]: header line 5 gives 0 cells; a watershed needs at least 1 "
       "cell\n"},
      {"10.0 0 -4 0 0 1 484",
       "\nError: Data file [test.dat]: header line 5 gives -4 cells; a watershed needs at least "
       "1 cell\n"},
      {"10.0 0 2000000000 0 0 1 484",
       "\nError: Data file [test.dat]: header line 5 gives 2000000000 cells, more than its 283 "
       "bytes can hold\n"},
      {"10.0 0 99999999999 0 0 1 484",
       "\nError: Data file [test.dat]: header line 5 gives 2147483647 cells, more than its 284 "
       "bytes can hold\n"},
      {"10.0 0 1 0 0 1 0",
       "\nError: Data file [test.dat]: the peak factor on header line 5 is 0; it must be above "
       "0\n"},
      {"10.0 0 1 0 0 0 -5",
       "\nError: Data file [test.dat]: the peak factor on header line 5 is -5; it must be above "
       "0\n"},
      // a missing peak factor stays 0
      {"10.0 0 1 0 0 1",
       "\nError: Data file [test.dat]: the peak factor on header line 5 is 0; it must be above "
       "0\n"},
      {"",
       "\nError: Data file [test.dat]: header line 5 gives 0 cells; a watershed needs at least 1 "
       "cell\n"},
  };
  for (const Case& c : cases) {
    stormcalc::Run run;
    ReadResult r = read_text(run, header(c.line5) + plain_cell(1, 2));
    EXPECT_TRUE(r.stopped) << c.line5;
    // The whole console is compared, so a refused header must print this one message and nothing
    // else.
    EXPECT_EQ(r.console, c.message) << c.line5;
    // An empty table shows that the header is judged before the records are made; a count of two
    // billion must not lead to an allocation.
    EXPECT_TRUE(run.cells.empty()) << c.line5;
  }
}

TEST(InputReader, GarbageNeverCrashes) {
  std::string garbage;
  uint32_t x = 12345;
  // A fixed seed and wrapping unsigned arithmetic give the same 5000 bytes on every run, so a
  // failure can be repeated.
  for (int k = 0; k < 5000; ++k) {
    x = x * 1103515245u + 12345u;
    garbage.push_back(static_cast<char>(x >> 24));
  }
  stormcalc::Run run;
  EXPECT_TRUE(read_text(run, garbage).stopped);
  // Non-numeric cell lines leave every field as created: each block then
  // reads as a six-line water cell. Too few of them end in the message.
  std::string words;
  // Three cells of six lines each need exactly 18 lines.
  for (int k = 0; k < 18; ++k) words += "abc def ghi\n";
  stormcalc::Run run2;
  EXPECT_FALSE(read_text(run2, header("10.0 0 3 0 0 1 484") + words).stopped);
  EXPECT_EQ(run2.cell(3).col_number, 0);
  // The soil type stayed 0 and was then turned into 5, the water type, as in
  // CellLineRulesAndDefaults.
  EXPECT_EQ(run2.cell(3).soil.soil_id, 5);
  stormcalc::Run run3;
  // Each line is 12 bytes long, so 12 x 17 keeps 17 of the 18 lines and the third block lacks its
  // last one.
  EXPECT_TRUE(read_text(run3, header("10.0 0 3 0 0 1 484") + words.substr(0, 12 * 17)).stopped);
}

}  // namespace
}  // namespace stormcalc
