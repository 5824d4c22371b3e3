#include "erosion/transport.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "run/constants.h"
#include "run/particle_classes.h"
#include "run/receiving_cell.h"
#include "run/run.h"

namespace stormcalc {

namespace {

constexpr double kMmPerFoot = 304.8;
constexpr double kGravity = 32.2;  // ft/s2
// Efficiency of transport: 0.322 theta^-1.6262, at most 1.
constexpr double kEfficiencyCoefficient = 0.322;
constexpr double kEfficiencyExponent = -1.6262;
// von Karman's constant in the settling term of the coarse classes.
constexpr double kVonKarman = 0.4;

bool is_water(const COLLUMN_INFO& c) {
  return c.channel.channel_indicator == 0 || c.soil.soil_id == kSoilWater;
}

// Sediment of class k released by the cell's ponds in increment i, per foot
// of width: each pond spreads its sediment evenly over its release duration.
double pond_release_per_width(const COLLUMN_INFO& c, int k, int i, double dt, double width) {
  double q = 0;
  for (const IMPOUNDMENT_INFO& pond : c.impoundments) {
    const double t = pond.pond_duration;
    if (!(t > 0)) continue;
    const double rate = pond.sediment_out[k] * kPoundsPerTon / t / width;
    if (i * dt < t) {
      q += rate;
    } else if ((i - 1) * dt < t) {
      q += rate * (t - (i - 1) * dt) / dt;
    }
  }
  return q;
}

void print_increment_header(const Trace& t) {
  t.print("Sediment Rates including Overland sediment flows.\n");
  t.print("   \n");
  t.print("                                                      Sed    Total\n");
  t.print("          Part                                        Flow   Overland\n");
  t.print("Column\tSize\tFactor    Temp1    Temp2    Temp3   Rate   Sediment\n");
  t.print("===================================================================\n");
}

void print_channel_table(const Trace& t, const SedimentState& s) {
  t.print("Sediment Flow Rates for channel flow only\n\n");
  t.print("\n                            |------sediment------| \n");
  t.print("Part  Froude Eff.  Trans Cap    flow       flow  tot \n");
  t.print("size   out   out      out      rate in  rate out sed \n");
  t.print("---------------------------------------------------------------------------\n");
  t.print(" \n");
  for (int k = 1; k <= kParticleClasses; ++k) {
    t.print("%d %8.2f %f %.4f %.4f %.4f %.2f\n", k, s.shear_ratio[k], s.efficiency[k],
            s.capacity[k], s.inflow_per_width[k], s.outflow_per_width[k], s.increment_yield[k]);
  }
}

// theta_k = tau / c_k with c_k = (gamma_k - 62.4) d_k / 304.8, so
// eta_k = 0.322 theta_k^-1.6262 = 0.322 c_k^1.6262 tau^-1.6262: one power of
// tau serves all five classes.
struct EfficiencyTable {
  double shear_scale[kClassSlots] = {};  // c_k, lb/ft2
  double factor[kClassSlots] = {};       // 0.322 c_k^1.6262
  EfficiencyTable() {
    for (int k = 1; k <= kParticleClasses; ++k) {
      const ParticleProperties& p = kClassProperties[static_cast<std::size_t>(k)];
      shear_scale[k] = (p.specific_weight - kWaterLbPerCuFt) * p.diameter / kMmPerFoot;
      factor[k] = kEfficiencyCoefficient * std::pow(shear_scale[k], -kEfficiencyExponent);
    }
  }
};

const EfficiencyTable kEfficiency;

// Capacity of class k with `shear_power` = tau^-1.6262 (0 for no shear) and
// `flow_work` = tau V^2, which all classes share.
double capacity_of(SedimentState& s, int k, double shear, double flow_work, double shear_power) {
  const EfficiencyTable& e = kEfficiency;
  const ParticleProperties& p = kClassProperties[static_cast<std::size_t>(k)];
  const double theta = shear / e.shear_scale[k];
  const double eta = theta > 0 ? std::min(e.factor[k] * shear_power, 1.0) : 0.0;
  s.shear_ratio[k] = theta;
  s.efficiency[k] = eta;
  const double settling = p.fall_velocity * eta;
  return settling != 0 ? flow_work * p.transport_coefficient / p.fall_velocity * eta : 0.0;
}

double shear_power_of(double shear) {
  return shear > 0 ? std::pow(shear, kEfficiencyExponent) : 0.0;
}

}  // namespace

double transport_capacity(Run& run, int k, double shear, double velocity) {
  return capacity_of(run.sediment, k, shear, shear * velocity * velocity, shear_power_of(shear));
}

void transport_step(Run& run, int cell, const TransportIncrement& inc) {
  ChannelTransport(run, cell).step(inc);
}

ChannelTransport::ChannelTransport(Run& run, int cell)
    : run_(run),
      c_(run.cell(cell)),
      passes_(has_receiving_cell(c_)),
      water_(is_water(c_)),
      trace_(run.trace.sediment()),
      ponds_(!c_.impoundments.empty()),
      slope_(c_.channel.chan_slope / kPercent),
      column_(run.verification.sediment_column(run.trace.a(2), cell)),
      own_width_(std::numeric_limits<double>::quiet_NaN()) {}

void ChannelTransport::step(const TransportIncrement& inc) {
  SedimentState& s = run_.sediment;
  const Trace& t = run_.trace;
  if (!passes_) {
    // A sinkhole keeps all that reaches it.
    for (int k = 1; k <= kParticleClasses; ++k) {
      s.increment_yield[k] = 0;
      s.yield[k] = 0;
    }
    return;
  }
  if (trace_ && inc.increment <= inc.supply_increments) print_increment_header(t);
  // The increment's values as locals: the stores into run.sediment below
  // could otherwise, as far as the compiler knows, change them.
  const double w = inc.width, shear = inc.shear, flow = inc.flow, dt = inc.dt;
  const double segment_length = inc.segment_length;
  const int increment = inc.increment;
  const bool water = water_, ponds = ponds_;
  const double shear_power = shear_power_of(shear);
  const double flow_work = shear * inc.velocity * inc.velocity;
  const bool own = increment <= inc.own_increments && w > 0;
  if (own && !(w == own_width_)) {
    for (int k = 1; k <= kParticleClasses; ++k) own_per_width_[k] = s.inflow_rate[k] / w;
    own_width_ = w;
  }
  double own_supply[kClassSlots];
  for (int k = 1; k <= kParticleClasses; ++k) own_supply[k] = own ? own_per_width_[k] : 0.0;
  const double unit_discharge = flow / w;
  // The shear velocity u* and the settling term's von Karman u*, worked at
  // the first class that deposits.
  double shear_velocity = -1, karman_velocity = 0;
#pragma GCC unroll 5
  for (int k = 1; k <= kParticleClasses; ++k) {
    const ParticleProperties& p = kClassProperties[static_cast<std::size_t>(k)];
    const double tc = capacity_of(s, k, shear, flow_work, shear_power);
    double q_in = own_supply[k];
    if (w > 0) q_in += ponds ? pond_release_per_width(c_, k, increment, dt, w) : 0.0;

    double phi = 0, class_shear_velocity = 0, nd = 0, q_out = 0;
    if (water) {
      q_out = std::min(tc, q_in);
    } else if (q_in <= tc) {
      q_out = c_.channel.class_switches[k - 1] == 1 ? tc : q_in;
    } else {
      if (shear_velocity < 0) {
        shear_velocity = std::sqrt(slope_ * inc.depth * kGravity);
        karman_velocity = kVonKarman * shear_velocity;
      }
      class_shear_velocity = shear_velocity;
      if (k <= kSmallAggregate) {
        phi = 1.0;
      } else if (shear_velocity > 0) {
        const double x = 6.0 * p.fall_velocity / karman_velocity;
        phi = x / (1.0 - std::exp(-x));
      }
      if (k > kSmallAggregate && !(shear_velocity > 0)) {
        // Still water: everything above capacity settles.
        q_out = tc;
      } else {
        nd = phi * p.fall_velocity * segment_length / unit_discharge;
        q_out = tc + (q_in - tc) * std::exp(-nd);
      }
    }
    if (column_ != nullptr) {
      TransportRows& rows = column_->transport[static_cast<std::size_t>(k)];
      // The constant of proportionality is that of the last increment that
      // deposited (it has no meaning in the others).
      if (phi > 0) rows.proportionality = static_cast<float>(phi);
      rows.fall_velocity = static_cast<float>(p.fall_velocity);
      rows.segment_length = static_cast<float>(segment_length);
      rows.capacity_factor = static_cast<float>(p.transport_coefficient);
      TransportPartition& part = rows.partition(increment);
      part.unit_discharge = w > 0 ? static_cast<float>(unit_discharge) : 0.0f;
      part.unit_capacity = static_cast<float>(tc);
      part.upstream_unit_discharge = static_cast<float>(q_in);
      part.downstream_unit_discharge = static_cast<float>(q_out);
      part.deposition_number = static_cast<float>(nd);
    }
    const double yield_now = q_out * w * dt;
    s.capacity[k] = tc;
    s.inflow_per_width[k] = q_in;
    s.outflow_per_width[k] = q_out;
    s.proportionality[k] = phi;
    s.shear_velocity[k] = class_shear_velocity;
    s.deposition_number[k] = nd;
    s.increment_yield[k] = yield_now;
    s.yield[k] = increment == 1 ? yield_now : s.yield[k] + yield_now;
    if (trace_) {
      t.print("Constant Prop.= %f  Shear Velocity= %f \n", phi, class_shear_velocity);
      t.print("Transport Capacity= %f sed. flow in= %f sed flow out= %f\n", tc, q_in, q_out);
      t.print("flow length %f flow rate %f channel width %f \n", segment_length, flow, w);
      t.print("Nd = %f \n", nd);
      t.print("sed. flow out %f\n", s.increment_yield[k]);
      t.print("SED YIELD BY TOTAL %f\n", s.yield[k]);
      t.print("****\n");
    }
  }
  if (trace_) print_channel_table(t, s);
}

void sediment_accounting(Run& run, int cell, bool from_outlet) {
  COLLUMN_INFO& c = run.cell(cell);
  SedimentState& s = run.sediment;
  // Sediment arriving from upstream is subtracted only where there is an
  // upstream; a headwater cell's gully sediment counts as channel supply.
  const bool sources = !c.source_cells.empty();
  double yield = 0, available = 0, inflow = 0;
  for (int k = 1; k <= kParticleClasses; ++k) {
    const double in = sources ? c.runoff.sediment_in[k] : 0.0;
    s.channel_erosion[k] = std::max(0.0, (s.yield[k] - s.available[k] - in) / kPoundsPerTon);
    c.runoff.sediment_yield[k] = static_cast<float>(s.yield[k] / kPoundsPerTon);
    if (from_outlet) s.cumulative_channel_erosion[k] += s.channel_erosion[k];
    yield += s.yield[k];
    available += s.available[k];
    inflow += in;
  }
  if (from_outlet) {
    s.total_channel_erosion += std::max(0.0, (yield - available - inflow) / kPoundsPerTon);
    s.total_area_erosion += c.runoff.eroded_sediment / kPoundsPerTon;
  }
}

}  // namespace stormcalc
