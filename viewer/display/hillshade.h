#pragma once
// Hillshade: how brightly the sun lights each raster of an elevation grid, to lay under the colours
// of a relief plot so that ridges and valleys read as shapes. Slope and aspect follow Horn's
// third-order finite differences over the 3 x 3 block; the sun stands in the north-west (azimuth
// 315 degrees) at 45 degrees above the horizon, the usual cartographic light.

#include "raster/float_grid.h"

namespace rillview {

// A colour is multiplied by its raster's factor: 1 on level ground, more on slopes facing the sun,
// less on those facing away. Over a colour ramp the light alone reads weakly, so its departure from
// that of level ground counts twice; the factor stays between the two bounds.
inline constexpr double kShadeContrast = 2;
inline constexpr double kShadeAmbient = 0.35;  // the least: light that reaches any slope
inline constexpr double kShadeBrightest = 1.6;

// The shade factor of every raster of z (columns 1..cols, rows 1..rows, elevations in metres, rows
// growing southwards) for rasters of cellsize_m metres: 1 + kShadeContrast x (lit - level) / level,
// lit being the share of the sun's light the slope takes and level that of level ground. A
// neighbour outside the grid or without data (NaN) takes the centre's elevation; a centre without
// data gives 1. False, out empty, when its memory cannot be had.
bool hillshade(const FloatGrid& z, int rows, int cols, double cellsize_m, FloatGrid& out);

}  // namespace rillview
