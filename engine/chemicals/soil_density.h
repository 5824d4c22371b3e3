// Bulk density of the soil texture classes, the basis of the soil porosity
// that the nutrient and pesticide routines use.
#pragma once

namespace stormcalc {

struct Run;

inline constexpr double kParticleDensity = 2.65;  // g/cm3, mineral soil particles

// `BULK_DENS`: bulk density (g/cm3) of a soil texture, 1 sand 1.6, 2 silt
// 1.3, 3 clay 1.4, 4 peat 1.2; water and any other code 0.0. Traced under
// routine switch C1.
double bulk_dens(Run& run, int soil_id);

// Porosity of a soil of bulk density `bulk_density` (g/cm3).
inline double porosity(double bulk_density) {
  return 1.0 - bulk_density / kParticleDensity;
}

}  // namespace stormcalc
