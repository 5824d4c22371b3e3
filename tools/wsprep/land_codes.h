#pragma once
// The class codes of land rasters as the national data sets give them: NLCD
// land cover, and hydrologic soil groups of gSSURGO or gNATSGO as codes 1 to 7.

namespace wsprep {

// What the codes of a land-use raster are: the land-use table's own codes, or
// NLCD values (looked up in the table of the NLCD legend, nlcd.csv).
enum class LandUseCodes { kTable, kNlcd };

// What the codes of a soil raster are: the soil table's own codes, or
// hydrologic soil groups 1 to 7 = A, B, C, D, A/D, B/D, C/D (each group looked
// up as the soil row of that name).
enum class SoilCodes { kTable, kHsg };

// The class name of an NLCD value, e.g. "deciduous forest"; nullptr for a
// value that is no class of the legend.
const char* nlcd_class_name(int code);

// The hydrologic soil group of a code 1 to 7; 0 for any other code. A dual
// group (A/D, B/D, C/D) is the soil undrained, with its water table near the
// surface, unless the land is drained: then its first letter.
char hsg_group(int code, bool drained);

}  // namespace wsprep
