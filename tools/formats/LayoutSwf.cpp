/*
 * Turns a layout and its plan into SWF bytes and records what was written. writeLayoutSwf has
 * shapeOf convert each region, then adds the encoded shape and its placement in layout order. The
 * plan must come from the same layout, because regions and shape plans are matched by index. The
 * summary is filled along the way, and its text form prints it for comparison.
 */
#include "tools/formats/LayoutSwf.h"

#include <algorithm>
#include <cstdio>

namespace {

SwfShape shapeOf(const Layout& layout, const LayoutPlan& plan, size_t i, LayoutShapeSummary& summary) {
    const LayoutRegion& r = layout.regions[i];
    const LayoutShapePlan& s = plan.shapes[i];
    SwfShape shape;
    shape.id = i + 1;
    shape.fillColours.push_back(r.colour);
    // Fill numbers count from 1, so 0 means no fill and 2 is the parent's colour, the second one
    // pushed.
    int outer = 0;
    if (s.parent >= 0) {
        shape.fillColours.push_back(layout.regions[s.parent].colour);
        outer = 2;
    }
    // The box starts at the first point rather than at zero, which would stretch it to the map's
    // corner.
    SwfRect& b = shape.bounds;
    b.xMin = b.xMax = r.start.x;
    b.yMin = b.yMax = r.start.y;
    auto grow = [&b](const LayoutPoint& p) {
        b.xMin = std::min(b.xMin, p.x), b.xMax = std::max(b.xMax, p.x);
        b.yMin = std::min(b.yMin, p.y), b.yMax = std::max(b.yMax, p.y);
    };
    // The third argument is the fill on the left of travel, the fourth the one on the right. A
    // clockwise region with a parent gets 2 and 1, a counter-clockwise one 1 and 2.
    shape.records.push_back(SwfShapeRecord::moveTo(r.start.x, r.start.y, s.insideOnRight ? outer : 1,
                                                   s.insideOnRight ? 1 : outer));
    summary.styleChanges = 1;
    LayoutPoint pen = r.start;
    for (const LayoutSegment& seg : r.segments) {
        // A curve that returns to the pen by way of a distant control point is still written.
        if (seg.to == pen && (!seg.curved || seg.control == pen)) continue; // writes nothing
        if (seg.curved) {
            // A quadratic curve stays inside the triangle of its ends and control point, so
            // including the control gives a box that may be too large but not too small.
            grow(seg.control);
            // The control is relative to the pen and the end relative to the control: pen (0,0),
            // control (16,0), end (16,16) gives 16, 0, 0, 16.
            shape.records.push_back(SwfShapeRecord::curve(seg.control.x - pen.x, seg.control.y - pen.y,
                                                          seg.to.x - seg.control.x,
                                                          seg.to.y - seg.control.y));
            ++summary.curvedEdges;
        } else {
            shape.records.push_back(SwfShapeRecord::line(seg.to.x - pen.x, seg.to.y - pen.y));
            ++summary.straightEdges;
        }
        grow(seg.to);
        pen = seg.to;
    }
    summary.id = shape.id;
    summary.fills = shape.fillColours;
    summary.inside = r.colour;
    return shape;
}

void appendHex(std::string& out, uint32_t colour) {
    char text[16];
    std::snprintf(text, sizeof text, " 0x%06X", colour);
    out += text;
}

} // namespace

// Needs at least one region: at(0) throws on an empty layout. The summary may be null.
std::vector<uint8_t> writeLayoutSwf(const Layout& layout, const LayoutPlan& plan, LayoutSwfSummary* summary) {
    const int shapeVersion = 1;
    LayoutSwfSummary sum;
    sum.frame = {0, layoutFrameTwips, 0, layoutFrameTwips};
    SwfFile file(8, sum.frame, 12 << 8, 1);
    // Tags go through here so that the summary's list matches the file's order.
    auto add = [&](int code, const std::vector<uint8_t>& body) {
        file.addTag(code, body);
        sum.tags.push_back(code);
    };

    uint32_t background = layout.regions.at(0).colour;
    add(SwfTagSetBackgroundColor, {uint8_t(background >> 16), uint8_t(background >> 8), uint8_t(background)});
    for (size_t i = 0; i < layout.regions.size(); ++i) {
        LayoutShapeSummary shapeSummary;
        shapeSummary.tagCode = swfShapeTagCode(shapeVersion);
        SwfShape shape = shapeOf(layout, plan, i, shapeSummary);
        add(shapeSummary.tagCode, encodeSwfShape(shape, shapeVersion));
        sum.shapes.push_back(shapeSummary);
        // PlaceObject2 with a character: flags, depth, character id.
        add(SwfTagPlaceObject2,
            {0x02, uint8_t(shape.id), uint8_t(shape.id >> 8), uint8_t(shape.id), uint8_t(shape.id >> 8)});
    }
    add(SwfTagShowFrame, {});
    add(SwfTagEnd, {});
    std::vector<uint8_t> bytes = file.finish();
    sum.fileLength = bytes.size();
    if (summary) *summary = sum;
    return bytes;
}

std::string LayoutSwfSummary::text() const {
    std::string out = "file " + std::to_string(fileLength) + "\n";
    out += "frame " + std::to_string(frame.xMin) + " " + std::to_string(frame.xMax) + " " +
           std::to_string(frame.yMin) + " " + std::to_string(frame.yMax) + "\n";
    out += "tags";
    for (int code : tags) out += " " + std::to_string(code);
    out += "\n";
    for (const LayoutShapeSummary& s : shapes) {
        out += "shape " + std::to_string(s.id) + " " + std::to_string(s.tagCode) + " fills";
        // appendHex writes its own leading space, so the labels before it end without one.
        for (uint32_t c : s.fills) appendHex(out, c);
        out += " inside";
        appendHex(out, s.inside);
        out += " changes " + std::to_string(s.styleChanges) + " straight " + std::to_string(s.straightEdges) +
               " curved " + std::to_string(s.curvedEdges) + "\n";
    }
    return out;
}
