#pragma once
// Hillshade: how brightly the sun lights each raster of an elevation grid, to lay under the colours
// of a relief plot so that ridges and valleys read as shapes. Slope and aspect follow Horn's
// third-order finite differences over the 3 x 3 block; the sun stands in the north-west (azimuth
// 315 degrees) at 45 degrees above the horizon, the usual cartographic light.

#include "raster/float_grid.h"

namespace rillview {

// Factor multiplying a colour where the ground is level: the light of the lit ground stays
// as the colour is, slopes facing the sun get brighter and those facing away darker.
inline constexpr double kShadeAmbient = 0.35;  // light that reaches even a slope facing away

// The shade factor of every raster of z (columns 1..cols, rows 1..rows, elevations in metres;
// rows grow southwards) for rasters of cellsize_m metres: kShadeAmbient + (1 - kShadeAmbient) x
// the lit share relative to level ground, so that level ground gives 1. A neighbour outside the
// grid or without data (NaN) takes the centre's elevation; a centre without data gives 1. False,
// out empty, when its memory cannot be had.
bool hillshade(const FloatGrid& z, int rows, int cols, double cellsize_m, FloatGrid& out);

}  // namespace rillview
