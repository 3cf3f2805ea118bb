#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The battlefield source: regions of solid colour, each one closed contour of straight and
// quadratic-curve edges. Coordinates are kept in twips, 16 to a map unit, measured from the
// map's top-left corner (x east, y = world z south); the 512-unit map is the frame 0..8192.
// The ground map holds crossings only at x < 512.0, so x = 512 is stored as 8191 twips.

constexpr int layoutMapUnits = 512;
constexpr int layoutTwipsPerUnit = 16;
constexpr int layoutFrameTwips = layoutMapUnits * layoutTwipsPerUnit;
constexpr int layoutMaxXTwips = layoutFrameTwips - 1;
constexpr int layoutMaxColours = 63;

struct LayoutPoint {
    int32_t x = 0, y = 0;
    bool operator==(const LayoutPoint& o) const { return x == o.x && y == o.y; }
};

// An edge from the previous point to `to`; a curve bends towards `control`.
struct LayoutSegment {
    bool curved = false;
    LayoutPoint control;
    LayoutPoint to;
};

// One region: a closed contour (the last segment ends at `start`) filled with `colour`.
struct LayoutRegion {
    std::string name;
    uint32_t colour = 0;
    int line = 0; // source line of the region statement, for messages
    LayoutPoint start;
    std::vector<LayoutSegment> segments;
};

struct Layout {
    std::vector<LayoutRegion> regions; // in drawing order: a later region lies on an earlier one
};

// Parses the text format described in tools/mklayout/README.md. On failure returns false
// and sets error to "line N: what is wrong".
bool parseLayout(const std::string& text, Layout& layout, std::string& error);

// The distinct colours of the layout in order of first use.
std::vector<uint32_t> layoutColours(const Layout& layout);
