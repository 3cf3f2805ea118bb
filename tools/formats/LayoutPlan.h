#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/formats/LayoutSource.h"

// How each region is written so that the game's scanline ground map reads it right.
//
// The ground map keeps, for every row, the boundary crossings sorted by x, each naming the
// region to its right: the fill on the east side of the edge (fill style 0 for an edge
// running down the map, fill style 1 for one running up). The last crossing left of a point
// decides its region; nothing is stacked. So every region is written as its own shape whose
// edges carry the region's colour on the inside and, on the outside, the colour of the region
// it lies in (its parent). Regions must therefore nest: each lies wholly inside the latest
// earlier region that holds it, and regions with the same parent do not overlap.
struct LayoutShapePlan {
    int parent = -1;           // index of the enclosing region, -1 for none
    bool insideOnRight = true; // clockwise on screen: the inside is right of travel (fill style 1)
};

struct LayoutPlan {
    std::vector<LayoutShapePlan> shapes; // one per region, in the layout's order
};

// Finds each region's parent (the latest earlier region whose contour holds every point of its
// own) and the direction of its contour.
LayoutPlan planLayout(const Layout& layout);

// The colour at the centre of every map unit (512 x 512, row by row) with later regions painted
// over earlier ones; points outside every region get the first region's colour, as the game
// gives its background region the first colour of the drawing.
std::vector<uint32_t> paintLayout(const Layout& layout);

// The colour at the centre of every map unit as a scanline reader sees the drawing written by
// the plan: the last crossing left of a point names its region, "no fill" is the background.
std::vector<uint32_t> scanLayout(const Layout& layout, const LayoutPlan& plan);

// Checks that the first region covers the whole map (so every row starts with a boundary at
// x = 0) and that the scanned map equals the painted one. On failure returns false and names
// the first point where they differ and the regions involved.
bool checkLayout(const Layout& layout, const LayoutPlan& plan, std::string& error);
