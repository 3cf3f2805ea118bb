/*
 * Builds a Layout from text in one pass, one statement per line. parseLayout cuts comments, splits
 * each line into words and hands them to Parser::statement, which accepts colour and region
 * outside a region, and contour commands and end inside one. A region grows in current and joins
 * the layout only when finishRegion accepts it, so a name must be defined on a line above its use.
 * The first failure stops the pass, with the message already in error. Limits on the whole layout
 * are checked after the last line.
 */
#include "tools/formats/LayoutSource.h"

#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>

#include "tools/formats/LayoutColour.h"

namespace {

struct Parser {
    Parser(Layout& layout, std::string& error) : layout(layout), error(error) {}

    Layout& layout;
    std::string& error;
    int line = 0;
    std::map<std::string, uint32_t> colours;
    bool inRegion = false; // between a region statement and its end
    LayoutRegion current;
    bool started = false; // its contour has a start point
    bool closedByEllipse = false;

    // Returns false in every case so that callers can write return fail(...). The message takes
    // its number from line, so line must already name the statement to blame.
    bool fail(const std::string& message) {
        error = "line " + std::to_string(line) + ": " + message;
        return false;
    }

    // The whole word must be consumed, so "12x" fails, as do "nan" and "1e999". The empty test is
    // needed because strtod stops at the terminator of an empty word, which would otherwise pass
    // as 0; a spec such as "NAME:" gets here that way.
    bool number(const std::string& word, double& value) {
        char* end = nullptr;
        value = std::strtod(word.c_str(), &end);
        return !word.empty() && *end == 0 && std::isfinite(value);
    }

    // Converts map units to the nearest twip: 10.5 becomes 168. The range is tested before
    // rounding, in map units.
    bool coordinate(const std::string& word, bool isX, int32_t& twips) {
        double v = 0;
        if (!number(word, v)) return fail("not a number: " + word);
        if (v < 0 || v > layoutMapUnits) return fail("coordinate outside 0..512: " + word);
        twips = static_cast<int32_t>(std::lround(v * layoutTwipsPerUnit));
        // Rounding can reach 8192 from below as well: x = 511.99 gives 8191.84, which rounds to
        // 8192 and is stored as 8191. y keeps 8192.
        if (isX && twips > layoutMaxXTwips) twips = layoutMaxXTwips;
        return true;
    }

    // Reads words at and at + 1 without a bounds check, so callers test the word count first.
    bool point(const std::vector<std::string>& words, size_t at, LayoutPoint& p) {
        return coordinate(words[at], true, p.x) && coordinate(words[at + 1], false, p.y);
    }

    // Tries the three forms in a fixed order: hex, class:height, then a defined name. A name that
    // contains a colon or starts with 0x and more can therefore be defined but not looked up.
    bool colourSpec(const std::string& spec, uint32_t& colour) {
        if (spec.size() > 2 && (spec.compare(0, 2, "0x") == 0 || spec.compare(0, 2, "0X") == 0)) {
            char* end = nullptr;
            unsigned long v = std::strtoul(spec.c_str() + 2, &end, 16);
            if (*end != 0 || v > 0xFFFFFF) return fail("not a colour 0xRRGGBB: " + spec);
            colour = v;
        } else if (size_t colon = spec.find(':'); colon != std::string::npos) {
            int groundClass = groundClassNamed(spec.substr(0, colon));
            if (groundClass < 0) return fail("unknown ground class: " + spec.substr(0, colon));
            double height = 0;
            if (!number(spec.substr(colon + 1), height)) return fail("not a height: " + spec);
            // Heights are held in eighths of a unit and the limits apply to the rounded byte: 2.5
            // gives 20, while 0.05 gives 0.4, rounds to 0 and is refused.
            long heightByte = std::lround(height * 8);
            if (heightByte < 1 || heightByte > 255)
                return fail("height must lie between 0.125 and 31.875: " + spec);
            colour = colourForClass(groundClass, heightByte);
        } else {
            auto it = colours.find(spec);
            if (it == colours.end()) return fail("unknown colour: " + spec);
            colour = it->second;
        }
        // Tested after all three forms, so black is refused however it is spelled, and in colour
        // definitions too.
        if (colour == 0) return fail("black is the background and cannot fill a region");
        return true;
    }

    void addEllipse(double cx, double cy, double rx, double ry) {
        // Eight quadratic arcs, clockwise on screen (y grows downwards); each control point
        // lies where the tangents at the arc's ends meet.
        const double pi = 3.14159265358979323846, step = pi / 4, reach = 1 / std::cos(step / 2);
        // Gives the point at angle a, with scale 1 for points on the ellipse and reach for control
        // points. With radius 100 the first control is at 22.5 degrees and 1.0824 times the
        // radius, which is (100, 41.4) from the centre.
        auto at = [&](double a, double scale) {
            LayoutPoint p;
            p.x = static_cast<int32_t>(std::lround((cx + rx * scale * std::cos(a)) * layoutTwipsPerUnit));
            p.y = static_cast<int32_t>(std::lround((cy + ry * scale * std::sin(a)) * layoutTwipsPerUnit));
            return p;
        };
        current.start = at(0, 1);
        for (int i = 0; i < 8; ++i) {
            LayoutSegment s;
            s.curved = true;
            s.control = at(step * (i + 0.5), reach);
            // The last arc reuses the stored start instead of computing the angle of a full turn,
            // so rounding cannot leave the contour open.
            s.to = i == 7 ? current.start : at(step * (i + 1), 1);
            current.segments.push_back(s);
        }
    }

    LayoutPoint lastPoint() const {
        return current.segments.empty() ? current.start : current.segments.back().to;
    }

    // Closes an open contour with a straight edge before counting edges, so M with two further
    // points makes a valid triangle. Points are compared in twips, so ends that round to the same
    // twip count as closed.
    bool finishRegion() {
        if (!started) return fail("region " + current.name + " has no contour");
        if (!closedByEllipse && !(lastPoint() == current.start)) {
            LayoutSegment close;
            close.to = current.start;
            current.segments.push_back(close);
        }
        bool curved = false;
        for (const LayoutSegment& s : current.segments) curved = curved || s.curved;
        // Two straight edges only run out and back along one line. A curve can enclose an area
        // with fewer edges, so any curve passes.
        if (current.segments.size() < 3 && !curved)
            return fail("region " + current.name + " encloses nothing");
        layout.regions.push_back(current);
        inRegion = false;
        return true;
    }

    // Expects at least one word; parseLayout skips blank lines before calling it.
    bool statement(const std::vector<std::string>& w) {
        const std::string& op = w[0];
        if (!inRegion) {
            if (op == "colour" || op == "color") {
                if (w.size() != 3) return fail("expected: colour NAME SPEC");
                uint32_t c = 0;
                if (!colourSpec(w[2], c)) return false;
                // A repeated name replaces the old colour for later lines only, because regions
                // store the colour value and not the name.
                colours[w[1]] = c;
                return true;
            }
            if (op == "region") {
                if (w.size() != 3) return fail("expected: region NAME COLOUR");
                // A fresh region keeps the start point and edges of the previous one from leaking
                // into this contour.
                LayoutRegion r;
                r.name = w[1];
                r.line = line;
                if (!colourSpec(w[2], r.colour)) return false;
                current = r;
                inRegion = true;
                started = closedByEllipse = false;
                return true;
            }
            return fail("expected colour or region, found " + op);
        }
        if (op == "end") {
            if (w.size() != 1) return fail("end takes nothing");
            return finishRegion();
        }
        // Placed after the test for end, which must stay possible once an ellipse is complete.
        if (closedByEllipse) return fail("an ellipse is a whole contour: nothing may follow it");
        if (op == "M") {
            if (started) return fail("a region has one contour: only one M");
            if (w.size() != 3) return fail("expected: M x y");
            if (!point(w, 1, current.start)) return false;
            started = true;
            return true;
        }
        if (op == "L" || op == "Q") {
            if (!started) return fail(op + " before M");
            // One command may carry several groups: Q with 8 numbers makes 9 words, so the loop
            // starts at words 1 and 5 and adds two curves. The minimum size is tested separately
            // because a bare L has 0 words left over and would pass the remainder test.
            size_t group = op == "L" ? 2 : 4;
            if (w.size() < 1 + group || (w.size() - 1) % group != 0)
                return fail(op == "L" ? "expected: L x y [x y ...]"
                                      : "expected: Q cx cy x y [cx cy x y ...]");
            for (size_t i = 1; i < w.size(); i += group) {
                LayoutSegment s;
                s.curved = op == "Q";
                if (s.curved && !point(w, i, s.control)) return false;
                // The end point is the last pair of the group: word i for L, word i + 2 for Q.
                if (!point(w, i + group - 2, s.to)) return false;
                current.segments.push_back(s);
            }
            return true;
        }
        if (op == "ellipse") {
            if (started) return fail("an ellipse is a whole contour: no M before it");
            if (w.size() != 5) return fail("expected: ellipse cx cy rx ry");
            double v[4];
            for (int i = 0; i < 4; ++i)
                if (!number(w[i + 1], v[i])) return fail("not a number: " + w[i + 1]);
            if (v[2] <= 0 || v[3] <= 0) return fail("ellipse radii must be positive");
            if (v[0] - v[2] < 0 || v[0] + v[2] > layoutMapUnits || v[1] - v[3] < 0 ||
                v[1] + v[3] > layoutMapUnits)
                return fail("ellipse reaches outside the map");
            addEllipse(v[0], v[1], v[2], v[3]);
            // Setting both flags lets finishRegion accept the region without an M and skip the
            // closing edge.
            started = closedByEllipse = true;
            return true;
        }
        return fail("unknown command in a region: " + op);
    }
};

} // namespace

// Clears the layout first. After a failure it still holds the regions finished before the bad
// line, so callers should use it only when this returns true.
bool parseLayout(const std::string& text, Layout& layout, std::string& error) {
    layout = Layout();
    Parser p(layout, error);
    std::istringstream in(text);
    std::string raw;
    while (std::getline(in, raw)) {
        ++p.line;
        if (size_t hash = raw.find('#'); hash != std::string::npos) raw.erase(hash);
        std::istringstream words(raw);
        std::vector<std::string> w;
        for (std::string word; words >> word;) w.push_back(word);
        if (w.empty()) continue;
        if (!p.statement(w)) return false;
    }
    if (p.inRegion) return p.fail("region " + p.current.name + " is missing its end");
    if (layout.regions.empty()) return p.fail("no regions");
    std::vector<uint32_t> colours = layoutColours(layout);
    if (colours.size() > static_cast<size_t>(layoutMaxColours)) {
        // Colours are in order of first use, so colours[63] is the first one over the limit, and
        // the first region with that colour is the line to report.
        for (const LayoutRegion& r : layout.regions)
            if (r.colour == colours[layoutMaxColours]) {
                p.line = r.line;
                break;
            }
        return p.fail("more than 63 colours: the ground map holds no more");
    }
    return true;
}

// The order matters to parseLayout, which finds the first surplus colour by its index.
std::vector<uint32_t> layoutColours(const Layout& layout) {
    std::vector<uint32_t> colours;
    for (const LayoutRegion& r : layout.regions) {
        bool seen = false;
        for (uint32_t c : colours) seen = seen || c == r.colour;
        if (!seen) colours.push_back(r.colour);
    }
    return colours;
}
