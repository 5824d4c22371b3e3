#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "engine_test_support.h"
#include "erosion/upland_erosion.h"

namespace stormcalc {
namespace {

using testing::CapturedRun;
using testing::expect_stop;

// EI 100, K 0.3, C 0.2, P 0.5: unit-plot erosion = 3 x S x shape factor.
struct Xeros1Case {
  int shape;
  double slope;
  double erosion;  // tons/acre, worked by hand
  int error_code;
};

TEST(Xeros1, UnitPlotErosionByShapeAndSlope) {
  // S(0.1 %) = (430 x 0.001^2 + 30 x 0.001 + 0.43) / 6.574 = 0.46043 / 6.574 = 0.0700380
  // S(9 %)   = (430 x 0.0081 + 2.7 + 0.43) / 6.574 = 6.613 / 6.574 = 1.0059325
  const Xeros1Case cases[] = {
      {1, 9.0, 3 * 1.0059325, 0},        {2, 9.0, 3 * 1.0059325 * 1.3, 0},  // convex: 30 % more
      {3, 9.0, 3 * 1.0059325 * 0.88, 0},                                    // concave: 12 % less
      {0, 9.0, 3 * 1.0059325, 1},  // unknown codes keep the loss, flag code 1
      {4, 9.0, 3 * 1.0059325, 1},        {1, 0.1, 3 * 0.0700380, 0},
  };
  for (const Xeros1Case& c : cases) {
    CapturedRun t;
    const Xeros1Result r = xeros1(t.run, c.shape, c.slope, 1, 100, 0.3, 0.2, 0.5);
    EXPECT_NEAR(r.upland_erosion, c.erosion, 1e-6) << "shape " << c.shape << " slope " << c.slope;
    EXPECT_EQ(r.error_code, c.error_code) << "shape " << c.shape;
  }
}

TEST(Xeros1, TracesUnderSedimentAndRoutineSwitches) {
  CapturedRun t;
  t.run.trace.set_b(8, 1);
  t.run.trace.set_c(32, 1);
  xeros1(t.run, 4, 9.0, 1, 100, 0.3, 0.2, 0.5);
  EXPECT_EQ(t.console(),
            "****\n"
            "1.7 CALCUALTE UPLAND EROSION\n"
            "INPUTS: Shape Code= 4  Land Slope= 9.000000 (per) Slope Length= 1 (feet)\n"
            "        Storm EI= 100.000000 Soil Erodibility= 0.300000  Cropping Factor= 0.200000\n"
            "         Practice Factor= 0.500000\n"
            "OUTPUTS:  Upland Erosion= 3.017797 (tons/acre)  Error Code= 1\n\n"
            "xeros1 routine: \n"
            "   Input:  4...slope_shp_code     9.000000...ave_land_slope\n"
            "           100.000000...storm_ei           0.300000...soils_erod_fact\n"
            "           0.200000...c_factor           0.500000...p_factor\n"
            "   Output: 3.017797...upland_erosion\n");

  CapturedRun quiet;
  xeros1(quiet.run, 1, 9.0, 1, 100, 0.3, 0.2, 0.5);
  EXPECT_EQ(quiet.console(), "");
  quiet.run.trace.set_sediment(true);
  xeros1(quiet.run, 1, 9.0, 1, 100, 0.3, 0.2, 0.5);
  EXPECT_NE(quiet.console().find("1.7 CALCUALTE UPLAND EROSION\n"), std::string::npos);
}

TEST(SlopeLength, ExponentChangesAtSlopeBoundaries) {
  const std::pair<double, double> cases[] = {{5.0, 0.5}, {4.99, 0.4}, {3.0, 0.4}, {2.99, 0.3},
                                             {1.0, 0.3}, {0.99, 0.2}, {0.1, 0.2}, {40, 0.5}};
  for (const auto& [slope, m] : cases) EXPECT_EQ(slope_length_exponent(slope), m) << slope;
}

// A 10-acre cell: side D = sqrt(10) x 208.8061 = 660.30287 ft, D / 72.6 = 9.0951.
SlopeLengthInput ten_acre_cell() {
  SlopeLengthInput in;
  in.unit_erosion = 2.0;
  in.land_slope = 6.0;  // m = 0.5
  in.cell_area = 10;
  in.flow_direction = 1;
  in.rainfall = 2.0;
  in.erosion_method = kDesmetGovers;
  return in;
}

TEST(SlopeLength, TopCellFactorIsPlainLengthRatio) {
  // No upslope area: L = (D / 72.6)^m / x^m.
  struct Case {
    double slope;
    int direction;
    double l;
  };
  const Case cases[] = {
      {6.0, 1, 3.0158052},  // 9.0951^0.5
      {6.0, 2, 2.5361713},  // / 1.414^0.5 on the diagonal
      {4.0, 3, 2.4183693},  // 9.0951^0.4
      {2.0, 5, 1.9392865},  // 9.0951^0.3
      {0.5, 8, 1.4510134},  // 9.0951^0.2 / 1.414^0.2
  };
  for (const Case& c : cases) {
    SlopeLengthInput in = ten_acre_cell();
    in.land_slope = c.slope;
    in.flow_direction = c.direction;
    in.runoff = 0.5;
    const SlopeLengthResult r = slope_length_erosion(in);
    EXPECT_NEAR(r.l_dg, c.l, 1e-6) << c.slope << " " << c.direction;
    EXPECT_NEAR(r.l_pk, c.l, 1e-6);  // no upslope runoff to weight
    EXPECT_EQ(r.lambda_in, 0.0);
  }
}

TEST(SlopeLength, UpslopeRunoffWeightsTheLengthForEveryMethod) {
  // 20 upslope acres shedding 1 inch (V_in 20 inch-acres, B_in 30); the cell
  // sheds Q 0.5 and Qb 1.2 inches of a 2-inch storm.
  //   RC_in = (20 / 20) / 2 = 0.5, RC_out = ((5 + 20) / 30) / 2 = 5/12,
  //   RC_cell = 0.25, Qc_bare = ((12 + 30) / 30) / 2 = 0.7
  //   lambda_in = 2D, lambda_out = 3D; weighted 2D x 0.5 / (5/12) = 2.4D, 3.4D
  //   L_DG = sqrt(D / 72.6) x (3^1.5 - 2^1.5)   = 3.0158052 x 2.3677252 = 7.1405982
  //   L_PK = sqrt(D / 72.6) x (3.4^1.5 - 2.4^1.5) = 3.0158052 x 2.5512262 = 7.6940012
  //   RC_M = (0.25 D + 0.5 x 2D) / 3.4D = 0.3676471
  const std::pair<int, double> cases[] = {
      {kDesmetGovers, 2 * 7.1405982},
      {kKinnell, 2 * 7.6940012},
      {kUsleMLite, 2 * 7.6940012 * 0.7},
      {kUsleM, 2 * 7.6940012 * 0.3676471},
  };
  for (const auto& [method, erosion] : cases) {
    SlopeLengthInput in = ten_acre_cell();
    in.upslope_area = 20;
    in.upslope_runoff = 20;
    in.upslope_bare_runoff = 30;
    in.runoff = 0.5;
    in.bare_runoff = 1.2;
    in.erosion_method = method;
    const SlopeLengthResult r = slope_length_erosion(in);
    EXPECT_NEAR(r.rc_out, 5.0 / 12.0, 1e-12);
    EXPECT_NEAR(r.weighted_lambda_in, 2.4 * r.cell_side, 1e-9);
    EXPECT_NEAR(r.erosion, erosion, 1e-5) << "method " << method;
  }
}

// The powers of the unit-plot length and the direction factor are worked
// once per exponent; the factors must be the very values the powers worked
// for each cell give, bit for bit, on both directions and every exponent.
TEST(SlopeLength, FactorsEqualThePowersWorkedPerCell) {
  for (double slope : {0.5, 2.0, 4.0, 6.0}) {
    for (int direction = 1; direction <= 8; ++direction) {
      for (double upslope : {0.0, 20.0}) {
        SlopeLengthInput in = ten_acre_cell();
        in.land_slope = slope;
        in.flow_direction = direction;
        in.upslope_area = upslope;
        in.upslope_runoff = upslope;
        in.upslope_bare_runoff = upslope * 1.5;
        in.runoff = 0.5;
        in.bare_runoff = 1.2;
        const SlopeLengthResult r = slope_length_erosion(in);
        const double m = r.exponent;
        const double per_unit =
            r.cell_side * std::pow(kUnitPlotLength, m) * std::pow(r.direction, m);
        const double l_dg =
            (std::pow(r.lambda_out, m + 1) - std::pow(r.lambda_in, m + 1)) / per_unit;
        const double l_pk =
            (std::pow(r.weighted_lambda_out, m + 1) - std::pow(r.weighted_lambda_in, m + 1)) /
            per_unit;
        const std::string row = "slope " + std::to_string(slope) + " direction " +
                                std::to_string(direction) + " upslope " + std::to_string(upslope);
        EXPECT_EQ(r.l_dg, l_dg) << row;
        EXPECT_EQ(r.l_pk, l_pk) << row;
      }
    }
  }
}

TEST(SlopeLength, NoRunoffAnywhereUsesTheUnweightedLength) {
  // Neither the cell nor its 20 upslope acres run off (RC_out = 0), but the
  // bare soil would: Qc_bare = ((0.4 x 10 + 6) / 30) / 2 = 1/6, and the
  // length is the plain Desmet-Govers one: E = 2 x 7.1405982 / 6.
  SlopeLengthInput in = ten_acre_cell();
  in.upslope_area = 20;
  in.upslope_bare_runoff = 6;
  in.bare_runoff = 0.4;
  in.erosion_method = kUsleMLite;
  const SlopeLengthResult r = slope_length_erosion(in);
  EXPECT_EQ(r.rc_out, 0.0);
  EXPECT_EQ(r.weighted_lambda_in, r.lambda_in);
  EXPECT_NEAR(r.erosion, 2 * 7.1405982 / 6, 1e-6);

  // A storm without rain leaves nothing to weight by and nothing to erode.
  in.rainfall = 0;
  const SlopeLengthResult dry = slope_length_erosion(in);
  EXPECT_EQ(dry.erosion, 0.0);
  EXPECT_TRUE(std::isfinite(dry.l_pk));
}

TEST(CellErosion, ReadsTheCellAndItsOverlandAccumulators) {
  CapturedRun t;
  t.run.watershed.storm_rainfall = 2.0;
  COLLUMN_INFO& c = t.run.cell(2);
  c.cell_area = 10;
  c.flow_direction = 1;
  c.slope.ave_land_slope = 6.0;
  c.runoff.eroded_sediment = 40000;  // 2 t/ac on 10 acres
  c.routing.drainage_area = 20;
  c.routing.volume_in = 20;
  c.routing.volume_out = 30;
  const SlopeLengthResult r = cell_erosion(t.run, 2, 0.5, 1.2);
  EXPECT_NEAR(r.erosion, 2 * 7.6940012 * 0.7, 1e-5);  // the engine's USLE-M lite
}

TEST(CellErosion, RefusesValuesThatGiveNoFiniteErosion) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    float area;
    float eroded;
    double upslope_runoff;
    const char* message;
  };
  const Case cases[] = {
      {"zero area", 0, 100, 0,
       "\nError: upland erosion of cell 3 (cell number 3) cannot be computed: cell area (acres) is "
       "0\n"},
      {"negative area", -4, 100, 0,
       "\nError: upland erosion of cell 3 (cell number 3) cannot be computed: cell area (acres) is "
       "-4\n"},
      {"missing area", static_cast<float>(nan), 100, 0,
       "\nError: upland erosion of cell 3 (cell number 3) cannot be computed: cell area (acres) is "
       "nan\n"},
      {"infinite sediment", 10, static_cast<float>(inf), 0,
       "\nError: upland erosion of cell 3 (cell number 3) cannot be computed: unit-plot erosion "
       "(tons/acre) is inf\n"},
      {"missing upslope runoff", 10, 100, nan,
       "\nError: upland erosion of cell 3 (cell number 3) cannot be computed: slope-length factor "
       "is "
       "nan\n"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    CapturedRun t;
    t.run.watershed.storm_rainfall = 2.0;
    COLLUMN_INFO& c = t.run.cell(3);
    c.cell_area = k.area;
    c.slope.ave_land_slope = 6.0;
    c.runoff.eroded_sediment = k.eroded;
    c.routing.drainage_area = 20;
    c.routing.volume_in = k.upslope_runoff;
    expect_stop(
        t.run, [&] { cell_erosion(t.run, 3, 0.5, 0.5); }, k.message);
  }
}

}  // namespace
}  // namespace stormcalc
