// Conversion factors and fixed engine settings shared by every routine.
#pragma once

namespace stormcalc {

inline constexpr double kSqFtPerAcre = 43560.0;          // square feet per acre
inline constexpr double kCuFtPerAcreInch = 3630.0;       // cubic feet per acre-inch
inline constexpr double kAcresPerSqMile = 640.0;         // acres per square mile
inline constexpr double kInchesPerFoot = 12.0;           // inches per foot
inline constexpr double kSecondsPerHour = 3600.0;        // seconds per hour
inline constexpr double kPoundsPerTon = 2000.0;          // pounds per short ton
inline constexpr double kWaterLbPerCuFt = 62.4;          // pounds per cubic foot of water
inline constexpr double kWaterLbPerAcreInch = 226512.0;  // pounds of water per acre-inch
inline constexpr double kLbPerAcreToKgPerHa = 1.1206;    // lb/acre -> kg/ha
inline constexpr double kMmPerInch = 25.4;               // millimetres per inch
inline constexpr double kManningConstant = 1.49;         // Manning's equation, English units
inline constexpr double kPercent = 100.0;                // percent in a whole (slopes, shares)
inline constexpr double kPartsPerMillion = 1.0e6;        // ppm in a whole (concentrations)
// Peak rate factor of the triangular hydrograph = rising fraction x 1290.6 (twice 645.3).
inline constexpr double kPeakRateFactorPerRisingFraction = 1290.6;

// The erosion formula the engine runs with (1 Desmet-Govers L, 2 Kinnell L,
// 3 USLE-M lite, 4 USLE-M).
inline constexpr int kErosionMethod = 3;

}  // namespace stormcalc
