// Peak flow: TR-55 coefficients, unit peak discharge and runoff (Wsdtr55),
// and the empirical peak-rate equation.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "engine_test_support.h"
#include "hydrology/peak_flow.h"

namespace stormcalc {
namespace {

namespace hyr = layout::routed_hydrology;
using testing::Console;
using testing::expect_stop;
using testing::make_run;

TEST(StormType, WordsNameTheDistribution) {
  struct Case {
    const char* word;
    StormType type;
  };
  // Case counts: Ia is read as IA, but ia is not. The words ia, 2a and the empty one match no
  // spelling of I, IA or II and come out as III.
  const Case cases[] = {
      {"I", StormType::I},    {"1", StormType::I},    {"IA", StormType::IA},
      {"Ia", StormType::IA},  {"1A", StormType::IA},  {"1a", StormType::IA},
      {"II", StormType::II},  {"2", StormType::II},   {"III", StormType::III},
      {"2a", StormType::III}, {"ia", StormType::III}, {"", StormType::III},
  };
  for (const Case& k : cases) {
    char word[4] = {};
    std::strncpy(word, k.word, 3);
    EXPECT_EQ(storm_type_of(word), k.type) << k.word;
  }
  // a full four-character field without its terminator reads no further
  const char full[4] = {'I', 'I', 'I', 'I'};
  EXPECT_EQ(storm_type_of(full), StormType::III);
}

TEST(Tr55Coefficients, EachDistributionAtRatio03) {
  // Worked from the coefficient table with r = 0.3, r^2 = 0.09.
  struct Case {
    StormType type;
    // Factors of a quadratic in x = log10 Tc: unit peak = 10^(c0 + c1 x + c2 x^2), as the Wsdtr55
    // tests below work it out.
    double c0, c1, c2;
  };
  const Case cases[] = {
      {StormType::I, 2.093513, -0.453029, -0.022655},
      {StormType::IA, 1.765833, -0.199278, -0.404592},
      {StormType::II, 2.468929, -0.630835, -0.112717},
      {StormType::III, 2.397070, -0.517012, -0.133030},
  };
  for (const Case& k : cases) {
    const PeakCoefficients c = tr55_coefficients(k.type, 0.3);
    EXPECT_NEAR(c.c0, k.c0, 1e-6);
    EXPECT_NEAR(c.c1, k.c1, 1e-6);
    EXPECT_NEAR(c.c2, k.c2, 1e-6);
  }
}

// A cell below a headwater whose path is open water of no length: its
// concentration time is the upstream time alone, so the test controls Tc.
void open_water_below(Run& run, float upstream_tc) {
  // The run is set up here, so a test has to call this helper before it sets its own rainfall,
  // storm type or switches.
  make_run(run, 2);
  COLLUMN_INFO& c = run.cell(2);
  // Indicator 0 is what lets a channel length of 0 through the length check; an ordinary channel
  // cell stops at the same length.
  c.channel.channel_indicator = 0;
  c.channel.chan_width = 330;
  c.channel.flow_depth = 0.5f;
  c.channel.chan_slope = 0.001f;
  c.channel.chan_mannings = 0.09f;
  // The source cell keeps this cell from counting as a headwater, so no sheet or shallow time is
  // added and Tc starts from the upstream time.
  c.source_cells.push_back(SOURCE_CELL{1});
  // The concentration-time step also writes Tc back into this field; with a channel time of 0 the
  // value stays the same.
  c.runoff.upstream_time_concentration = upstream_tc;
}

TEST(Wsdtr55, UnitPeakDischargeAndPeakFlow) {
  // Type II, P = 2 in, CN = 200 / 2.6 = 76.923 (Ia = 0.6, r = 0.3), Tc = 1 h:
  // qu = 10^2.468929 = 294.394; S = 3, Q = 1.4^2 / 4.4 = 0.445455;
  // peak over one square mile = 294.394 x 0.445455 = 131.139 cfs.
  stormcalc::Run run;
  open_water_below(run, 1.0f);
  run.watershed.storm_rainfall = 2.0f;
  std::strcpy(run.watershed.storm_type, "II");
  run.switches.binary_files = 1;
  const double cn = 200.0 / 2.6;
  // The curve number goes in as a sum weighted by area and is divided by the area again: 7692.3 /
  // 100 = 76.923. The last argument scales the peak; 640 acres are one square mile, so the peak is
  // simply unit peak times runoff. Two different areas make a mix-up of the arguments show.
  const Wsdtr55Flow p = Wsdtr55(run, 2, 0, 100, cn * 100, 640);
  EXPECT_FLOAT_EQ(p.tc.time_concentration, 1.0f);
  EXPECT_NEAR(p.initial_abstraction, 0.6, 1e-6);
  EXPECT_NEAR(p.ratio, 0.3, 1e-6);
  // log10 of 1 h is 0, so the terms with c1 and c2 vanish and c0 alone gives the unit peak.
  EXPECT_NEAR(p.term1, 0, 1e-12);
  EXPECT_NEAR(p.unit_peak, 294.394, 1e-3);
  // S = 1000 / CN - 10 = 13 - 10 = 3, and the initial abstraction is a fifth of it, 0.6.
  EXPECT_NEAR(p.retention, 3.0, 1e-5);
  EXPECT_NEAR(p.runoff, 0.445455, 1e-6);
  EXPECT_NEAR(p.peak_flow, 131.139, 1e-3);
  const auto& rec = run.binary.routed_hydrology;
  EXPECT_FLOAT_EQ(rec.get_real(hyr::kPeakFlow), p.peak_flow);
  EXPECT_FLOAT_EQ(rec.get_real(hyr::kUnitPeak), p.unit_peak);
  // memcmp covers all four bytes of the word, zero padding included, where a string compare would
  // stop at the first zero.
  EXPECT_EQ(std::memcmp(rec.data() + 180, "II\0\0", 4), 0);
}

TEST(Wsdtr55, AbstractionRatioIsRecordedUnboundedAndUsedBounded) {
  // CN 75: Ia = 200 / 75 - 2 = 0.6667, S = 3.3333.
  // P = 3: r = 0.2222, Q = (3 - 0.6667)^2 / (3 + 2.6667) = 0.960784.
  // P = 0.5: r = 1.3333, bounded to 0.5; Q = (0.5 - 0.6667)^2 / 3.1667 = 0.008772
  // (the square of a negative P - 0.2 S still counts).
  struct Case {
    float rainfall;
    double ratio_unbounded, ratio, runoff;
  };
  for (const Case& k :
       {Case{3.0f, 0.222222, 0.222222, 0.960784}, Case{0.5f, 1.333333, 0.5, 0.008772}}) {
    SCOPED_TRACE(k.rainfall);
    stormcalc::Run run;
    open_water_below(run, 1.0f);
    run.watershed.storm_rainfall = k.rainfall;
    run.switches.binary_files = 1;
    const Wsdtr55Flow p = Wsdtr55(run, 2, 0, 20, 75.0 * 20, 20);
    EXPECT_NEAR(p.initial_abstraction, 0.666667, 1e-6);
    EXPECT_NEAR(p.ratio_unbounded, k.ratio_unbounded, 1e-6);
    EXPECT_NEAR(p.ratio, k.ratio, 1e-6);
    EXPECT_NEAR(p.runoff, k.runoff, 1e-6);
    // The expected c0 comes from the bounded ratio: 0.5 in the second row, not 1.3333. The test
    // leaves the storm type as the setup made it, and type III is expected.
    EXPECT_NEAR(p.c0, tr55_coefficients(StormType::III, k.ratio).c0, 1e-6);
    EXPECT_FLOAT_EQ(run.binary.routed_hydrology.get_real(hyr::kRatioUnbounded), p.ratio_unbounded);
    EXPECT_FLOAT_EQ(run.binary.routed_hydrology.get_real(hyr::kRatio), p.ratio);
  }
}

TEST(Wsdtr55, StormTypeWordSelectsTheCoefficients) {
  for (const char* word : {"1a", "2a"}) {
    stormcalc::Run run;
    open_water_below(run, 1.0f);
    run.watershed.storm_rainfall = 2.0f;
    std::strcpy(run.watershed.storm_type, word);
    const Wsdtr55Flow p = Wsdtr55(run, 2, 0, 100, 100 * 200.0 / 2.6, 100);
    // r = 0.3: type IA C0 = 1.765833, type III C0 = 2.397070
    EXPECT_NEAR(p.c0, word[0] == '1' ? 1.765833 : 2.397070, 1e-6) << word;
  }
}

TEST(Wsdtr55, NoTravelTimeTakesTheShortestConcentrationTime) {
  // Tc = 0 has no log10; the relation is evaluated at 0.1 h:
  // type II, r = 0.3: 10^(2.468929 + 0.630835 - 0.112717) = 970.616
  stormcalc::Run run;
  open_water_below(run, 0.0f);
  run.watershed.storm_rainfall = 2.0f;
  std::strcpy(run.watershed.storm_type, "II");
  const Wsdtr55Flow p = Wsdtr55(run, 2, 0, 100, 100 * 200.0 / 2.6, 640);
  // The 0.1 h enters only the relation; the reported Tc stays 0. log10 0.1 = -1 turns the sign of
  // the c1 term but not of the c2 term, where it is squared.
  EXPECT_EQ(p.tc.time_concentration, 0.0f);
  EXPECT_NEAR(p.unit_peak, 970.616, 1e-2);
  EXPECT_NEAR(p.peak_flow, 970.616 * 0.445455, 1e-2);
}

TEST(Wsdtr55, Trace) {
  stormcalc::Run run;
  open_water_below(run, 1.0f);
  run.watershed.storm_rainfall = 2.0f;
  std::strcpy(run.watershed.storm_type, "II");
  run.trace.set_b(9, 1);
  Console console(run);
  Wsdtr55(run, 2, 0, 100, 100 * 200.0 / 2.6, 640);
  const std::string text = console.text();
  // Only the end is spelled out here, because the concentration-time trace under the same switch
  // comes first.
  const std::string tail =
      "IAP value= 0.300000coeff. 1= 2.468929 coeff 2= -0.630835 coeff 3= -0.112717"
      "\n retention factor= 3.000000 runoff vol= 0.445455peak flow 131.139160 ft/sec\n";
  // ASSERT and not EXPECT: with a text shorter than the tail the unsigned subtraction below would
  // wrap round and substr would throw.
  ASSERT_GE(text.size(), tail.size());
  EXPECT_EQ(text.substr(text.size() - tail.size()), tail) << text;
  // rfind from position 0 can match only at the start, so this is a starts-with check that does
  // not search the text.
  EXPECT_EQ(text.rfind("Function Wsdtr55 , Non-Geomorphic\nColumn 2:\n", 0), 0u) << text;
}

TEST(Wsdtr55, NoDrainageAreaStopsNamingTheCell) {
  stormcalc::Run run;
  open_water_below(run, 1.0f);
  // Without area the curve number would be 0 / 0, a NaN that would run on into the peak.
  expect_stop(
      run, [&] { Wsdtr55(run, 2, 0, 0, 0, 0); },
      "ERROR: TR-55 peak flow in column 2 is not a finite number (drainage area 0.000000(acres), "
      "curve number x area 0.000000, storm rainfall 3.000000(inches), concentration time "
      "1.000000(hours))\n");
}

TEST(HydroPeakFlow, EmpiricalPeakRate) {
  // A = 100 ac, S = 2 %, Q = 1.5 in, L = 3000 ft:
  //   runoff factor 1.5^(0.824 x 100^0.0166) = 1.434255
  //   length factor (3000^2 / 4356000)^-0.187 = 0.873104
  //   peak = 8.484 x 100^0.7 x 0.02^0.159 x 1.434255 x 0.873104 = 143.2705 cfs
  struct Case {
    float area, slope, runoff, length;
    double runoff_factor, length_factor, peak;
  };
  // 4356000 in the worked length factor is the 100 acres in square feet. An area of 0 or below
  // gives zeros without the powers, as 0 / 0 or a negative base would make them NaN. With area but
  // no runoff the length factor is still worked out, and 0 to a positive power makes the peak 0.
  const Case cases[] = {
      {100, 2, 1.5f, 3000, 1.434255, 0.873104, 143.2705},
      {0, 2, 1.5f, 0, 0, 0, 0},  // no area: no powers evaluated, even of L = 0
      // ... nor of a slope taken over no flow length (0 / 0)
      {0, std::numeric_limits<float>::quiet_NaN(), 1.5f, 0, 0, 0, 0},
      {-5, 2, 1.5f, 3000, 0, 0, 0},
      {100, 2, 0, 3000, 0, 0.873104, 0},  // no runoff
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.area);
    stormcalc::Run run;
    make_run(run, 1);
    run.switches.binary_files = 1;
    const HydroPeakFlow h = HYDRO_PEAK_FLOW(run, 1, k.area, k.slope, k.runoff, k.length);
    EXPECT_NEAR(h.runoff_factor, k.runoff_factor, 1e-6);
    EXPECT_NEAR(h.length_factor, k.length_factor, 1e-6);
    EXPECT_NEAR(h.peak_flow, k.peak, 1e-3);
    EXPECT_FLOAT_EQ(run.binary.routed_hydrology.get_real(hyr::kPeakFlow), h.peak_flow);
    // The length is recorded as passed in, even in the rows where no power is evaluated.
    EXPECT_FLOAT_EQ(run.binary.routed_hydrology.get_real(hyr::kEmpiricalFlowLength), k.length);
  }
}

TEST(HydroPeakFlow, TraceAndUnboundedInputs) {
  stormcalc::Run run;
  make_run(run, 1);
  run.trace.set_b(4, 1);
  {
    // The inner block ends the Console before expect_stop uses the same run below.
    Console console(run);
    HYDRO_PEAK_FLOW(run, 1, 100, 2, 1.5f, 3000);
    EXPECT_EQ(console.text(),
              "*** HYDRO PEAK FLOW CALCULATION"
              "INPUTS: Runoff = 1.500000 Area= 100.000000 Chan. Length= 3000.000000 Chan. "
              "Slope= 2.000000\n"
              "OUTPUT: Peak flow 143.270554 cfs \n");
  }
  struct Bad {
    const char* name;
    float slope, runoff, length;
    const char* message;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The trace is still on, so each message starts with the heading, which has no line break, and
  // the stop comes before the INPUTS line. A length of 0 to the power -0.187 is infinite; -0.02
  // and -1 to a fractional power are NaN.
  const Bad cases[] = {
      {"no channel length", 2, 1.5f, 0,
       "*** HYDRO PEAK FLOW CALCULATIONERROR: Peak flow in column 1 is not a finite number (area "
       "100.000000(acres), channel slope 2.000000, runoff 1.500000(inches), flow length "
       "0.000000(feet))\n"},
      {"negative slope", -2, 1.5f, 3000,
       "*** HYDRO PEAK FLOW CALCULATIONERROR: Peak flow in column 1 is not a finite number (area "
       "100.000000(acres), channel slope -2.000000, runoff 1.500000(inches), flow length "
       "3000.000000(feet))\n"},
      {"negative runoff", 2, -1, 3000,
       "*** HYDRO PEAK FLOW CALCULATIONERROR: Peak flow in column 1 is not a finite number (area "
       "100.000000(acres), channel slope 2.000000, runoff -1.000000(inches), flow length "
       "3000.000000(feet))\n"},
      {"missing slope", nan, 1.5f, 3000,
       "*** HYDRO PEAK FLOW CALCULATIONERROR: Peak flow in column 1 is not a finite number (area "
       "100.000000(acres), channel slope nan, runoff 1.500000(inches), flow length "
       "3000.000000(feet))\n"},
  };
  for (const Bad& k : cases) {
    SCOPED_TRACE(k.name);
    expect_stop(
        run, [&] { HYDRO_PEAK_FLOW(run, 1, 100, k.slope, k.runoff, k.length); }, k.message);
  }
}

}  // namespace
}  // namespace stormcalc
