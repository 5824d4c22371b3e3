// The five particle classes the engine moves sediment in, always in the order
// clay, silt, small aggregate, large aggregate, sand (numbered 1..5), and the
// fixed tables that describe them. Arrays sized kClassSlots leave entry 0
// unused so that class k is entry k.
#pragma once

#include <array>

#include "run/records.h"

namespace stormcalc {

struct Run;

enum ParticleClass : int {
  kClay = 1,
  kSilt = 2,
  kSmallAggregate = 3,
  kLargeAggregate = 4,
  kSand = 5,
};

// Soil texture codes (`soil_id`, gully soil type).
enum SoilTexture : int {
  kSoilSand = 1,
  kSoilSilt = 2,
  kSoilClay = 3,
  kSoilPeat = 4,
  kSoilWater = 5,
};
inline constexpr int kSoilTextures = 5;

using ClassValues = std::array<double, kClassSlots>;

// Share of each particle class in the soil eroded from a texture, by soil
// texture (row 1..5; row 0 unused). Water yields no soil of its own.
inline constexpr std::array<ClassValues, kSoilTextures + 1> kClassFractionTable = {{
    {0, 0, 0, 0, 0, 0},
    {0, 0.02, 0.02, 0.16, 0.20, 0.60},  // sand
    {0, 0.05, 0.08, 0.50, 0.31, 0.06},  // silt
    {0, 0.10, 0.06, 0.57, 0.25, 0.02},  // clay
    {0, 1.0, 0, 0, 0, 0},               // peat
    {0, 0, 0, 0, 0, 0},                 // water
}};

struct ParticleProperties {
  double specific_weight;        // lb/ft3
  double diameter;               // mm
  double fall_velocity;          // ft/s
  double transport_coefficient;  // dimensionless
  double size_low;               // micrometres, smallest particle of the class
  double size_high;              // micrometres, largest particle of the class
  double surface_factor;         // relative particle surface, weights attached chemicals
};

inline constexpr std::array<ParticleProperties, kClassSlots> kClassProperties = {{
    {0, 0, 0, 0, 0, 0, 0},
    {162.37, 0.002, 0.00001, 0.006242, 0, 2, 1.5708},    // clay
    {165.49, 0.01, 0.000263, 0.006053, 2, 10, 0.3142},   // silt
    {112.41, 0.035, 0.00125, 0.012478, 10, 20, 0.9429},  // small aggregate
    {99.92, 0.5, 0.0542, 0.016631, 20, 158, 0.633},      // large aggregate
    {165.49, 0.2, 0.0759, 0.006053, 158, 201, 0.0157},   // sand
}};

// True when `soil_type` names a row of the texture tables (1..5).
constexpr bool valid_soil_type(int soil_type) {
  return soil_type >= kSoilSand && soil_type <= kSoilWater;
}

// The class fractions of a soil texture for cell `cell`. A texture outside
// 1..5 has no row: the run stops with a message naming the cell and the value
// (`what` says which input carried it, e.g. "soil_id" or "gully soil type").
const ClassValues& class_fractions(Run& run, int cell, int soil_type, const char* what = "soil_id");

}  // namespace stormcalc
