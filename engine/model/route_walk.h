// Routing from the outlet: every cell is worked after all the cells that
// drain into it (post-order over the source-cell lists), first the tree of
// the outlet, then the tree of every sinkhole. For each cell PREP_ROUTE
// gathers what its source cells deliver and cellcalc works the cell.
#pragma once

#include <vector>

namespace stormcalc {

struct Run;

// Routes the tree above `top` and then `top`, upstream first, with an
// explicit stack. `from_outlet` is passed on to cellcalc. Cells already
// routed (`routed`, one flag per table position) are not routed again.
void route_tree(Run& run, int top, bool from_outlet, std::vector<char>& routed);

// Routes the watershed: the outlet's tree, the sinkhole trees, then the
// trees of any other cell that drains outside the watershed; names on the
// console the cells no tree reaches.
void ROUTING(Run& run, int outlet);

}  // namespace stormcalc
