/*
 * Works out how nested map regions are drawn as outlines with a fill colour on either side, and
 * tests that this gives the intended ground map. planLayout finds each region's direction and
 * parent; scanLayout uses that plan to colour rows from edge crossings, while paintLayout fills
 * the regions in order, later over earlier, and checkLayout compares the two maps. The polylines
 * are in twips with y growing down the map, and both maps sample cell centres. The plan must come
 * from the same layout, since shapes and regions share indices.
 */
#include "tools/formats/LayoutPlan.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

struct Vertex {
    double x, y;
};

// The contour as a closed polyline in twips (the last vertex repeats the first), curves cut
// into pieces far finer than a map unit.
std::vector<Vertex> flatten(const LayoutRegion& region) {
    const int pieces = 16;
    std::vector<Vertex> out;
    Vertex pen{double(region.start.x), double(region.start.y)};
    out.push_back(pen);
    for (const LayoutSegment& s : region.segments) {
        Vertex to{double(s.to.x), double(s.to.y)};
        if (s.curved) {
            Vertex c{double(s.control.x), double(s.control.y)};
            // The end point is left to the push after the loop, so it is exact and not repeated.
            for (int i = 1; i < pieces; ++i) {
                double t = double(i) / pieces, u = 1 - t;
                out.push_back({u * u * pen.x + 2 * u * t * c.x + t * t * to.x,
                               u * u * pen.y + 2 * u * t * c.y + t * t * to.y});
            }
        }
        out.push_back(to);
        pen = to;
    }
    return out;
}

// Shoelace sum. With y growing downwards a positive area means the contour runs clockwise on the
// map: 0 0, 1 0, 1 1, 0 1 and back gives 1.
double signedArea(const std::vector<Vertex>& poly) {
    double sum = 0;
    for (size_t i = 0; i + 1 < poly.size(); ++i) sum += poly[i].x * poly[i + 1].y - poly[i + 1].x * poly[i].y;
    return sum / 2;
}

// Where the polyline's edges cross the horizontal line at y, edges taken half-open in y.
void crossingsAt(const std::vector<Vertex>& poly, double y, std::vector<double>& xs) {
    xs.clear();
    for (size_t i = 0; i + 1 < poly.size(); ++i) {
        const Vertex &a = poly[i], &b = poly[i + 1];
        // The half-open test counts a vertex on the line once where the contour passes through it
        // and skips level edges, so b.y - a.y is never zero here and a closed contour gives an
        // even number of crossings.
        if ((a.y <= y) != (b.y <= y)) xs.push_back(a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y));
    }
}

bool onBoundary(const std::vector<Vertex>& poly, Vertex p) {
    for (size_t i = 0; i + 1 < poly.size(); ++i) {
        const Vertex &a = poly[i], &b = poly[i + 1];
        double ex = b.x - a.x, ey = b.y - a.y, len2 = ex * ex + ey * ey;
        // An edge of no length is treated as its single point, which avoids dividing by zero.
        double t = len2 > 0 ? std::clamp(((p.x - a.x) * ex + (p.y - a.y) * ey) / len2, 0.0, 1.0) : 0;
        double dx = a.x + t * ex - p.x, dy = a.y + t * ey - p.y;
        // Squared distances are compared, so 0.25 allows half a twip.
        if (dx * dx + dy * dy <= 0.25) return true;
    }
    return false;
}

bool inside(const std::vector<Vertex>& poly, Vertex p) {
    bool in = false;
    for (size_t i = 0; i + 1 < poly.size(); ++i) {
        const Vertex &a = poly[i], &b = poly[i + 1];
        if ((a.y <= p.y) != (b.y <= p.y) && p.x < a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y)) in = !in;
    }
    return in;
}

double rowCentre(int row) {
    return (row + 0.5) * layoutTwipsPerUnit;
}

// The first map column whose centre lies at or right of x (twips).
int firstColumnFrom(double x) {
    // Column c has its centre at c + 0.5 units, so x = 1.5 units gives column 1 and 1.6 units
    // gives 2; the clamp lets a contour reach beyond the map.
    return std::clamp(int(std::ceil(x / layoutTwipsPerUnit - 0.5)), 0, layoutMapUnits);
}

} // namespace

LayoutPlan planLayout(const Layout& layout) {
    LayoutPlan plan;
    std::vector<std::vector<Vertex>> polys;
    for (const LayoutRegion& r : layout.regions) polys.push_back(flatten(r));
    for (size_t i = 0; i < polys.size(); ++i) {
        LayoutShapePlan s;
        s.insideOnRight = signedArea(polys[i]) > 0;
        // Searches backwards so that, of the earlier regions around this one, the latest becomes
        // the parent: its colour is the one drawn last beneath.
        for (int j = int(i) - 1; j >= 0 && s.parent < 0; --j) {
            bool holds = true;
            // Points on the other region's border count as held, since inside can answer either
            // way there and a region may share an edge with its parent.
            for (const Vertex& v : polys[i])
                holds = holds && (inside(polys[j], v) || onBoundary(polys[j], v));
            if (holds) s.parent = j;
        }
        plan.shapes.push_back(s);
    }
    return plan;
}

std::vector<uint32_t> paintLayout(const Layout& layout) {
    // at(0) throws when the layout has no regions.
    std::vector<uint32_t> map(layoutMapUnits * layoutMapUnits, layout.regions.at(0).colour);
    std::vector<double> xs;
    for (const LayoutRegion& r : layout.regions) {
        std::vector<Vertex> poly = flatten(r);
        for (int row = 0; row < layoutMapUnits; ++row) {
            crossingsAt(poly, rowCentre(row), xs);
            std::sort(xs.begin(), xs.end());
            // Sorted crossings pair up as entry and exit. The end column is left out, so regions
            // that meet at an x do not both claim a cell.
            for (size_t k = 0; k + 1 < xs.size(); k += 2)
                for (int c = firstColumnFrom(xs[k]), end = firstColumnFrom(xs[k + 1]); c < end; ++c)
                    map[row * layoutMapUnits + c] = r.colour;
        }
    }
    return map;
}

std::vector<uint32_t> scanLayout(const Layout& layout, const LayoutPlan& plan) {
    struct Crossing {
        double x;
        uint32_t colour; // 0: no fill
    };
    const uint32_t background = layout.regions.at(0).colour;
    std::vector<uint32_t> map(layoutMapUnits * layoutMapUnits, background);
    std::vector<std::vector<Vertex>> polys;
    for (const LayoutRegion& r : layout.regions) polys.push_back(flatten(r));
    std::vector<Crossing> row;
    for (int y = 0; y < layoutMapUnits; ++y) {
        double cy = rowCentre(y);
        row.clear();
        for (size_t i = 0; i < polys.size(); ++i) {
            const LayoutShapePlan& s = plan.shapes[i];
            uint32_t own = layout.regions[i].colour,
                     outer = s.parent < 0 ? 0 : layout.regions[s.parent].colour;
            // Fill 0 lies left of the drawing direction, fill 1 right. On a clockwise square the
            // west edge runs up, so east of it is fill 1, the region's own colour; the east edge
            // runs down, giving fill 0, the parent's.
            uint32_t fill0 = s.insideOnRight ? outer : own, fill1 = s.insideOnRight ? own : outer;
            const std::vector<Vertex>& poly = polys[i];
            for (size_t k = 0; k + 1 < poly.size(); ++k) {
                const Vertex &a = poly[k], &b = poly[k + 1];
                if ((a.y <= cy) == (b.y <= cy)) continue;
                // East of an edge running down the map lies fill style 0, of one running up fill style 1.
                row.push_back({a.x + (cy - a.y) * (b.x - a.x) / (b.y - a.y), b.y > a.y ? fill0 : fill1});
            }
        }
        // Crossings at the same x keep their drawing order: the later one is the one to the right.
        std::stable_sort(row.begin(), row.end(),
                         [](const Crossing& a, const Crossing& b) { return a.x < b.x; });
        uint32_t current = background;
        size_t k = 0;
        for (int c = 0; c < layoutMapUnits; ++c) {
            double px = (c + 0.5) * layoutTwipsPerUnit;
            // A crossing exactly at a cell centre already counts for that cell, as in
            // firstColumnFrom; with another rule the two maps would differ on such ties.
            for (; k < row.size() && row[k].x <= px; ++k)
                current = row[k].colour ? row[k].colour : background;
            map[y * layoutMapUnits + c] = current;
        }
    }
    return map;
}

bool checkLayout(const Layout& layout, const LayoutPlan& plan, std::string& error) {
    const LayoutRegion& base = layout.regions.at(0);
    int32_t xMin = base.start.x, xMax = xMin, yMin = base.start.y, yMax = yMin;
    for (const LayoutSegment& s : base.segments) {
        xMin = std::min(xMin, s.to.x), xMax = std::max(xMax, s.to.x);
        yMin = std::min(yMin, s.to.y), yMax = std::max(yMax, s.to.y);
    }
    // Both maps start out filled with this region's colour, so it has to span the whole map.
    if (xMin != 0 || yMin != 0 || xMax != layoutMaxXTwips || yMax != layoutFrameTwips ||
        base.segments.size() != 4) {
        error =
            "line " + std::to_string(base.line) + ": the first region must be the whole map, 0 0 to 512 512";
        return false;
    }
    std::vector<uint32_t> painted = paintLayout(layout), scanned = scanLayout(layout, plan);
    for (size_t i = 0; i < painted.size(); ++i) {
        if (painted[i] == scanned[i]) continue;
        int x = i % layoutMapUnits, z = i / layoutMapUnits;
        std::string under;
        for (const LayoutRegion& r : layout.regions) {
            std::vector<Vertex> poly = flatten(r);
            // Collects the regions covering the cell centre, in drawing order, to show which ones
            // meet there.
            if (inside(poly, {(x + 0.5) * layoutTwipsPerUnit, rowCentre(z)})) under += " " + r.name;
        }
        char colours[64];
        std::snprintf(colours, sizeof colours, "0x%06X where 0x%06X is drawn", scanned[i], painted[i]);
        error = "at " + std::to_string(x) + " " + std::to_string(z) + " the ground map would read " +
                colours + " (regions there:" + under +
                "); regions must nest: each wholly inside one earlier region, none crossing another";
        return false;
    }
    return true;
}
