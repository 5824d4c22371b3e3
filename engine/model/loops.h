// The two passes over the cells that come before routing. Loop 1a works out
// each cell's unit-plot erosion and runoff and walks the overland flow path
// to collect, for every cell, the overland area and runoff arriving from
// upslope. Loop 1b then runs the per-cell chain: erosion with the
// slope-length factor, overland duration, gullies, nutrients, impoundments,
// feedlots and the pesticide.
#pragma once

namespace stormcalc {

struct Run;
class ReceivingMap;

// Loop 1a over cells 1..num_cells ("flow paths").
void loop_1a(Run& run);

// Loop 1b over cells 1..num_cells ("erosion in cells"); loop 1a must have run.
void loop_1b(Run& run);

// The same loops on a receiving map built beforehand: the cell and receiving
// references do not change in the loops, so one map serves both.
void loop_1a(Run& run, const ReceivingMap& map);
void loop_1b(Run& run, const ReceivingMap& map);

// The overland walk of loop 1a for cell `cell`, whose runoff is `runoff` and
// bare-soil runoff `bare_runoff` (inches): the cell's area and runoff volumes
// are added to every cell downslope that its flow reaches through cells
// without a discernible channel. Re-maps each cell it passes from `map`.
void overland_walk(Run& run, int cell, const ReceivingMap& map, double runoff, double bare_runoff);

}  // namespace stormcalc
