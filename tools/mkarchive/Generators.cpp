/*
 * Draws pictures from a generator name and a set of text parameters. runGenerator passes names
 * known to the content painters on to them; for other names it finds a function in kGenerators and
 * gives it a Params object. Each of these functions reads all its parameters first, returns if one
 * was bad, and only then creates the image and draws, with later layers covering earlier ones.
 * Shapes go through paintShape, which measures coverage, and paint, which blends. Randomness comes
 * from seeded integer arithmetic, so equal parameters choose equal noise.
 */
#include "tools/mkarchive/Generators.h"

#include "tools/common/ContentPainters.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

// Channels are on the 0..255 scale but kept as doubles, so shading can go above 255 in between;
// paint rounds and clamps when it stores them.
struct Rgb {
    double r = 0, g = 0, b = 0;
};

Rgb mix(Rgb a, Rgb b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}
Rgb scaled(Rgb a, double k) {
    return {a.r * k, a.g * k, a.b * k};
}

// Composites a colour of coverage alpha (0..1) over pixel (x, y), straight alpha.
void paint(RgbaImage& image, int x, int y, Rgb colour, double alpha) {
    // Pixels outside the image are dropped here, so callers need not clip. Leaving at alpha <= 0
    // also keeps out above zero for the division below.
    if (x < 0 || y < 0 || x >= image.width || y >= image.height || alpha <= 0) return;
    alpha = std::min(1.0, alpha);
    uint8_t* p = image.at(x, y);
    double below = p[3] / 255.0;
    // The resulting coverage: alpha 0.5 over a pixel of alpha 0.5 gives 0.5 + 0.5 * 0.5 = 0.75.
    double out = alpha + below * (1 - alpha);
    // Weights both colours by their share of the coverage and divides by the total, as straight
    // alpha needs. Source 200 at alpha 0.5 over an opaque 100 gives 150; over a transparent pixel
    // it stays 200, so the hidden black does not darken edges.
    auto channel = [&](double source, uint8_t dest) {
        double v = (source * alpha + dest * below * (1 - alpha)) / out;
        return uint8_t(std::clamp(std::lround(v), 0L, 255L));
    };
    p[0] = channel(colour.r, p[0]);
    p[1] = channel(colour.g, p[1]);
    p[2] = channel(colour.b, p[2]);
    p[3] = uint8_t(std::lround(out * 255));
}

// Covers each pixel by the fraction of 4 x 4 sample points inside(x, y) accepts.
void paintShape(RgbaImage& image, Rgb colour, double alpha,
                const std::function<bool(double, double)>& inside) {
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            int hits = 0;
            // Samples sit at 0.125, 0.375, 0.625 and 0.875 within the pixel. If 8 of the 16 are
            // inside, the colour is painted at half its alpha. The test runs 16 times for every
            // pixel of the image, however small the shape, so inside should be cheap.
            for (int sy = 0; sy < 4; ++sy)
                for (int sx = 0; sx < 4; ++sx) hits += inside(x + (sx + 0.5) / 4, y + (sy + 0.5) / 4);
            if (hits) paint(image, x, y, colour, alpha * hits / 16.0);
        }
}

// Even-odd test: counts the edges that a ray from (x, y) towards larger x crosses. j trails i by
// one and starts at the last point, which closes the outline without repeating a point.
bool insidePolygon(const std::vector<std::pair<double, double>>& points, double x, double y) {
    bool inside = false;
    for (size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
        auto [xi, yi] = points[i];
        auto [xj, yj] = points[j];
        // Comparing with > on both ends counts a shared corner consistently and skips horizontal
        // edges, so yj - yi is never zero in the division.
        if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) inside = !inside;
    }
    return inside;
}

std::vector<std::pair<double, double>> star(double cx, double cy, double outer, double inner, int tips) {
    std::vector<std::pair<double, double>> points;
    for (int i = 0; i < 2 * tips; ++i) {
        // Starts at -90 degrees, which is up because y grows downwards, so the first point is an
        // outer tip. With 5 tips the 10 points are 36 degrees apart and switch between outer and
        // inner radius.
        double angle = -kPi / 2 + i * kPi / tips;
        double radius = i % 2 ? inner : outer;
        points.emplace_back(cx + radius * std::cos(angle), cy + radius * std::sin(angle));
    }
    return points;
}

// Smooth value noise that repeats every `period` lattice cells.
class TileNoise {
public:
    TileNoise(int period, uint32_t seed)
        : m_period(std::max(1, period)), m_values(size_t(m_period * m_period)) {
        // Unsigned arithmetic wraps at 32 bits by definition, so a seed gives the same table on
        // every platform. Dropping the low 8 bits leaves 24, and dividing by 2^24 keeps the values
        // below 1.
        uint32_t state = seed * 2654435761u + 12345u;
        for (double& v : m_values) {
            state = state * 1664525u + 1013904223u;
            v = (state >> 8) / double(1u << 24);
        }
    }
    // Noise at lattice coordinates (u, v), in 0..1.
    double at(double u, double v) const {
        int x0 = int(std::floor(u)), y0 = int(std::floor(v));
        double fx = u - x0, fy = v - y0;
        // Eases the fraction so that the slope is zero at lattice points and cells join without
        // creases: 0.25 becomes 0.15625, while 0.5 stays 0.5.
        fx = fx * fx * (3 - 2 * fx);
        fy = fy * fy * (3 - 2 * fy);
        auto value = [&](int x, int y) {
            // Adding m_period after the first remainder brings negative coordinates into range
            // too. With period 8, -1 becomes 7 and 8 becomes 0, so the right edge blends into the
            // left one.
            x = ((x % m_period) + m_period) % m_period;
            y = ((y % m_period) + m_period) % m_period;
            return m_values[size_t(y * m_period + x)];
        };
        double top = value(x0, y0) + (value(x0 + 1, y0) - value(x0, y0)) * fx;
        double bottom = value(x0, y0 + 1) + (value(x0 + 1, y0 + 1) - value(x0, y0 + 1)) * fx;
        return top + (bottom - top) * fy;
    }

private:
    // Must stay declared before m_values: members are initialised in this order, and the table's
    // size is computed from m_period.
    int m_period;
    std::vector<double> m_values;
};

// Parameter access with error reporting.
class Params {
public:
    Params(const GeneratorParams& params, std::string& error) : m_params(params), m_error(error) {}
    bool ok() const { return m_error.empty(); }

    // Splits at the first 'x', so "64x32" gives 64 and 32, while "64x32x8" fails on the rest
    // "32x8". After a failure width and height may be unset, so they must not be used before ok()
    // has been checked.
    void size(int& width, int& height) {
        std::string text = get("size", "");
        size_t x = text.find('x');
        if (x == std::string::npos || !number(text.substr(0, x), width) ||
            !number(text.substr(x + 1), height) || width < 1 || height < 1)
            fail("size=WxH is required");
    }
    Rgb colour(const std::string& key, const std::string& fallback) {
        std::string text = get(key, fallback);
        char* end = nullptr;
        unsigned long v = std::strtoul(text.c_str(), &end, 16);
        // end must have reached the terminator, so "12345g" is refused even though strtoul reads
        // its first five digits. Fallbacks pass the same test and must be six digits as well.
        if (text.size() != 6 || *end) fail(key + " must be a colour RRGGBB");
        return {double((v >> 16) & 255), double((v >> 8) & 255), double(v & 255)};
    }
    int integer(const std::string& key, int fallback) {
        // The fallback is turned into text and parsed like a given value, so it too must lie
        // within number's limits of -100000 to 100000.
        std::string text = get(key, std::to_string(fallback));
        int v = 0;
        if (!number(text, v)) fail(key + " must be a whole number");
        return v;
    }
    std::string text(const std::string& key, const std::string& fallback) { return get(key, fallback); }

private:
    std::string get(const std::string& key, const std::string& fallback) {
        auto it = m_params.find(key);
        return it == m_params.end() ? fallback : it->second;
    }
    static bool number(const std::string& text, int& value) {
        char* end = nullptr;
        long v = std::strtol(text.c_str(), &end, 10);
        if (text.empty() || *end || v < -100000 || v > 100000) return false;
        value = int(v);
        return true;
    }
    void fail(const std::string& what) {
        // Keeps the first problem; later ones, which may only follow from it, do not replace it.
        if (m_error.empty()) m_error = what;
    }
    const GeneratorParams& m_params;
    std::string& m_error;
};

// ground: a tiling texture of base and accent colours mixed by noise, with
// optional stripes (furrows) and speckles (stones, floes, reeds).
void ground(Params& p, RgbaImage& image) {
    int w, h;
    p.size(w, h);
    Rgb base = p.colour("base", "608040"), accent = p.colour("accent", "405828"),
        fleck = p.colour("fleck", "808080");
    int cells = p.integer("cells", 8), stripes = p.integer("stripes", 0), specks = p.integer("specks", 0);
    uint32_t seed = uint32_t(p.integer("seed", 1));
    if (!p.ok()) return;
    image = RgbaImage(w, h);
    // The fine lattice has four times the cells and is sampled over four times the range, so both
    // layers complete a whole number of periods across the image and opposite edges match.
    TileNoise coarse(cells, seed), fine(cells * 4, seed + 7);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double u = double(x) / w, v = double(y) / h;
            // The weights add up to 1, so t stays within 0..1. Below, t up to 0.3 gives pure base
            // and t from 0.925 gives pure accent.
            double t = 0.7 * coarse.at(u * cells, v * cells) + 0.3 * fine.at(u * cells * 4, v * cells * 4);
            // A whole number of waves over the height keeps the texture tiling. The noise in the
            // phase bends the stripes, and half of the plain noise stays mixed in.
            if (stripes) t = 0.5 * t + 0.5 * (0.5 + 0.5 * std::sin(2 * kPi * stripes * v + 2 * t));
            Rgb c = mix(base, accent, std::clamp((t - 0.3) * 1.6, 0.0, 1.0));
            image.set(x, y, 0);
            paint(image, x, y, c, 1);
        }
    uint32_t state = seed * 747796405u + 1u;
    for (int i = 0; i < specks; ++i) {
        // Takes the position from the upper bits, as the low bits of such a generator repeat after
        // short cycles. Each speck uses two steps, x before y; changing that moves all specks for
        // a given seed.
        state = state * 1664525u + 1013904223u;
        int x = int((state >> 8) % uint32_t(w));
        state = state * 1664525u + 1013904223u;
        int y = int((state >> 8) % uint32_t(h));
        paint(image, x, y, fleck, 0.8);
        // The fainter right half wraps round to column 0, so a speck on the right edge continues
        // on the neighbouring tile.
        paint(image, (x + 1) % w, y, fleck, 0.4);
    }
}

// button: a bevelled plate with rounded (anti-aliased, transparent) corners and rivets.
void button(Params& p, RgbaImage& image) {
    int w, h;
    p.size(w, h);
    Rgb plate = p.colour("colour", "556b2f"), rivet = p.colour("rivet", "c8c8a0");
    int radius = p.integer("radius", 5);
    if (!p.ok()) return;
    image = RgbaImage(w, h);
    double r = radius;
    // Tells whether a point lies in the plate shrunk by inset. dx and dy are the distances beyond
    // the corner centres and are 0 along the straight sides, so the circle test matters only at
    // corners. With radius 5 and inset 0, (1, 1) has dx = dy = 4, and 32 > 25 puts it outside.
    auto inRounded = [&](double x, double y, double inset) {
        double l = inset + r, t = inset + r, rr = w - inset - r, b = h - inset - r;
        double dx = x < l ? l - x : (x > rr ? x - rr : 0), dy = y < t ? t - y : (y > b ? y - b : 0);
        return x >= inset && y >= inset && x <= w - inset && y <= h - inset && dx * dx + dy * dy <= r * r;
    };
    paintShape(image, scaled(plate, 0.55), 1, [&](double x, double y) { return inRounded(x, y, 0); });
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Pixels the silhouette above did not touch stay transparent, which leaves the corners
            // cut out.
            if (image.at(x, y)[3] == 0) continue;
            // Light falls from the top left: the factor is 1.5 at that corner and nears 0.7 at the
            // bottom right. It shades the 2.5-pixel rim; the face inside only runs from 0.75 at
            // the top towards 0.6.
            double light = 1.0 + 0.5 * (1.0 - double(y) / h) - 0.3 * double(x) / w;
            if (!inRounded(x + 0.5, y + 0.5, 2.5))
                paint(image, x, y, scaled(plate, std::min(1.6, light)), 1);
            else
                paint(image, x, y, scaled(plate, 0.6 + 0.15 * (1.0 - double(y) / h)), 1);
        }
    for (double cx : {4.0, w - 4.0})
        for (double cy : {4.0, h - 4.0})
            paintShape(image, rivet, 1,
                       [&](double x, double y) { return std::hypot(x - cx, y - cy) <= 1.3; });
}

// blast: frame 0..12 of a burst: a white-yellow ball growing into orange flame,
// then grey smoke thinning out; soft translucent edges.
void blast(Params& p, RgbaImage& image) {
    int w, h;
    p.size(w, h);
    int frame = std::clamp(p.integer("frame", 0), 0, 12);
    if (!p.ok()) return;
    image = RgbaImage(w, h);
    double t = frame / 12.0;
    // The square root makes the ball grow fast at first: the radius goes from 0.18 of the shorter
    // side at frame 0 through 0.33 at frame 3 to 0.48 at frame 12.
    double radius = std::min(w, h) * (0.18 + 0.3 * std::sqrt(t));
    Rgb hot{255, 250, 200}, flame{250, 140, 30}, smoke{110, 105, 100};
    Rgb core =
        frame < 4 ? mix(hot, flame, frame / 4.0) : (frame < 8 ? mix(flame, smoke, (frame - 4) / 4.0) : smoke);
    // Solid up to frame 8, then a fifth less per frame: 0.6 at frame 10 and 0.2 at frame 12, so
    // the last frame is still visible.
    double strength = frame < 8 ? 1.0 : 1.0 - (frame - 8) / 5.0;
    TileNoise puff(6, uint32_t(frame + 3));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double dx = x + 0.5 - w / 2.0, dy = y + 0.5 - h / 2.0;
            double d = std::hypot(dx, dy) / radius;
            // Noise stretches or shrinks the distance by up to 15 percent, which makes the outline
            // uneven. Coverage is full up to ragged = 0.4 and falls to nothing at 1.4. The noise
            // seed depends on the frame, so the outline changes from one to the next.
            double ragged = d * (0.85 + 0.3 * puff.at(6.0 * x / w, 6.0 * y / h));
            double alpha = std::clamp(1.4 - ragged, 0.0, 1.0) * strength;
            Rgb c = mix(core, scaled(core, 0.7), std::clamp(ragged, 0.0, 1.0));
            if (frame < 3) c = mix(hot, c, std::clamp(ragged * 1.5, 0.0, 1.0));
            paint(image, x, y, c, alpha);
        }
}

// marker: a map emblem: cross (black with white outline), star (red with a
// yellow rim) or roundel (white star on a blue disc).
void marker(Params& p, RgbaImage& image) {
    int w, h;
    p.size(w, h);
    std::string shape = p.text("shape", "star");
    if (!p.ok()) return;
    image = RgbaImage(w, h);
    double cx = w / 2.0, cy = h / 2.0, s = std::min(w, h) / 2.0;
    if (shape == "cross") {
        // Returns a test for a cross with the given half-length and half-thickness. The inner
        // lambda must copy with [=], since arm and thick are gone by the time paintShape calls it.
        auto cross = [&](double arm, double thick) {
            return [=](double x, double y) {
                double dx = std::abs(x - cx), dy = std::abs(y - cy);
                return (dx <= arm && dy <= thick) || (dy <= arm && dx <= thick);
            };
        };
        paintShape(image, {255, 255, 255}, 1, cross(s * 0.95, s * 0.38));
        paintShape(image, {20, 20, 20}, 1, cross(s * 0.8, s * 0.22));
    } else if (shape == "roundel") {
        paintShape(image, {40, 70, 170}, 1,
                   [&](double x, double y) { return std::hypot(x - cx, y - cy) <= s * 0.95; });
        auto points = star(cx, cy, s * 0.75, s * 0.3, 5);
        paintShape(image, {245, 245, 245}, 1,
                   [&](double x, double y) { return insidePolygon(points, x, y); });
    } else {
        // A star with its tip up reaches 1.0 s above its centre but only about 0.81 s below it, so
        // the centre sits 0.05 s lower. Any shape name other than cross and roundel ends up here.
        auto rim = star(cx, cy + s * 0.05, s * 1.0, s * 0.45, 5),
             body = star(cx, cy + s * 0.05, s * 0.75, s * 0.32, 5);
        paintShape(image, {250, 210, 40}, 1, [&](double x, double y) { return insidePolygon(rim, x, y); });
        paintShape(image, {200, 30, 30}, 1, [&](double x, double y) { return insidePolygon(body, x, y); });
    }
}

// arrow: a white arrow with a dark outline pointing up, down, left or right.
void arrow(Params& p, RgbaImage& image) {
    int w, h;
    p.size(w, h);
    std::string direction = p.text("direction", "up");
    Rgb colour = p.colour("colour", "f0f0e0");
    if (!p.ok()) return;
    image = RgbaImage(w, h);
    // An up arrow in unit coordinates, turned for the other directions.
    std::vector<std::pair<double, double>> unit = {{0.5, 0.06},  {0.94, 0.5}, {0.68, 0.5}, {0.68, 0.94},
                                                   {0.32, 0.94}, {0.32, 0.5}, {0.06, 0.5}};
    // Scales the arrow about its centre, turns it and stretches it to the image. The tip (0.5,
    // 0.06) goes to (0.06, 0.5) for left and (0.94, 0.5) for right; an unknown direction leaves it
    // pointing up. The body at 0.78 lets the full-size outline show round it.
    auto place = [&](double grow) {
        std::vector<std::pair<double, double>> points;
        for (auto [u, v] : unit) {
            u = 0.5 + (u - 0.5) * grow;
            v = 0.5 + (v - 0.5) * grow;
            double x = u, y = v;
            if (direction == "down") y = 1 - v;
            if (direction == "left") x = v, y = u;
            if (direction == "right") x = 1 - v, y = u;
            points.emplace_back(x * w, y * h);
        }
        return points;
    };
    auto outline = place(1.0), body = place(0.78);
    paintShape(image, {30, 30, 30}, 1, [&](double x, double y) { return insidePolygon(outline, x, y); });
    paintShape(image, colour, 1, [&](double x, double y) { return insidePolygon(body, x, y); });
}

// map: a stylised map: sea gradient, land masses as noisy blobs, rivers, and a
// light dot in each of the cells given by cities=col,row;col,row...
void map(Params& p, RgbaImage& image) {
    int w, h;
    p.size(w, h);
    Rgb sea = p.colour("sea", "29506e"), land = p.colour("land", "7a8a50"), high = p.colour("high", "a89a70");
    std::string cities = p.text("cities", "");
    int cell = p.integer("cell", 20);
    if (!p.ok()) return;
    image = RgbaImage(w, h);
    // The seeds are fixed and the noise is sampled by relative position, so maps share one
    // coastline whatever their size or colours.
    TileNoise coarse(5, 11), fine(20, 12);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double u = double(x) / w, v = double(y) / h;
            double n = 0.65 * coarse.at(u * 5, v * 5) + 0.35 * fine.at(u * 20, v * 20);
            // Land grows from the east and the south; the north-west stays sea.
            double landness = n + 0.55 * u + 0.25 * v - 0.55 - 0.35 * (1 - u) * (1 - v);
            Rgb c = landness > 0 ? mix(land, high, std::clamp(landness * 2.5, 0.0, 1.0))
                                 : mix(sea, scaled(sea, 0.75), std::clamp(-landness * 3, 0.0, 1.0));
            image.set(x, y, 0);
            paint(image, x, y, c, 1);
        }
    for (int river = 0; river < 3; ++river) {
        double x0 = w * (0.3 + 0.25 * river);
        // Each river is about 2 pixels wide and swings 12 pixels to either side of x0; adding
        // river to the phase keeps the three from running parallel.
        paintShape(image, scaled(sea, 1.2), 0.8, [&](double x, double y) {
            return std::abs(x - (x0 + 12 * std::sin(y / 23.0 + river))) < 1.0;
        });
    }
    for (size_t at = 0; at < cities.size();) {
        size_t end = cities.find(';', at);
        if (end == std::string::npos) end = cities.size();
        std::string pair = cities.substr(at, end - at);
        // atoi stops at the comma, so "3,4" gives col 3 and row 4, and with cell 20 the dot is
        // centred at (70, 90). Without a comma, npos + 1 wraps to 0 and row reads the same number
        // as col.
        int col = std::atoi(pair.c_str()),
            row = std::atoi(pair.c_str() + std::min(pair.size(), pair.find(',') + 1));
        double cx = (col + 0.5) * cell, cy = (row + 0.5) * cell;
        paintShape(image, {240, 230, 200}, 1,
                   [&](double x, double y) { return std::hypot(x - cx, y - cy) <= 3.5; });
        paintShape(image, {150, 30, 30}, 1,
                   [&](double x, double y) { return std::hypot(x - cx, y - cy) <= 2.0; });
        at = end + 1;
    }
}

// scene: a full-screen picture: sky gradient, a sun disc, a hill and dark tank
// silhouettes on it.
void scene(Params& p, RgbaImage& image) {
    int w, h;
    p.size(w, h);
    Rgb top = p.colour("top", "203060"), horizon = p.colour("horizon", "e09050"),
        hill = p.colour("hill", "30301c"), sun = p.colour("sun", "fff0b0");
    int tanks = p.integer("tanks", 3);
    if (!p.ok()) return;
    image = RgbaImage(w, h);
    double horizonY = h * 0.55;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            image.set(x, y, 0);
            paint(image, x, y, mix(top, horizon, std::min(1.0, y / horizonY)), 1);
        }
    paintShape(image, sun, 1,
               [&](double x, double y) { return std::hypot(x - w * 0.7, y - horizonY * 0.8) <= w * 0.09; });
    // Gives the ground line's y for a column. Hill and tanks both use it, so the tanks stay on the
    // ground if the curve is changed.
    auto hillTop = [&](double x) { return horizonY + h * 0.05 * std::cos((x / w - 0.45) * kPi * 1.6); };
    paintShape(image, hill, 1, [&](double x, double y) { return y >= hillTop(x); });
    for (int i = 0; i < tanks; ++i) {
        // The first three tanks stand at 1/4, 1/2 and 3/4 of the width; a fourth is centred on the
        // right edge and further ones fall outside. The extra pixel sinks the hull slightly into
        // the hill so that no gap shows.
        double cx = w * (0.25 + 0.25 * i), base = hillTop(cx) + 1, size = w * 0.06;
        Rgb dark = scaled(hill, 0.4);
        paintShape(image, dark, 1, [&](double x, double y) {
            bool hull = std::abs(x - cx) <= size * 1.4 && y <= base && y >= base - size * 0.7;
            bool turret = std::abs(x - cx) <= size * 0.6 && y <= base - size * 0.6 && y >= base - size * 1.1;
            bool gun = x >= cx && x <= cx + size * 1.6 && std::abs(y - (base - size * 0.9)) <= size * 0.1;
            return hull || turret || gun;
        });
    }
}

// banner: a mostly transparent overlay: a gold band with a medal disc above it.
void banner(Params& p, RgbaImage& image) {
    int w, h;
    p.size(w, h);
    Rgb gold = p.colour("colour", "e0b030"), ribbon = p.colour("ribbon", "a02020");
    if (!p.ok()) return;
    image = RgbaImage(w, h);
    double cx = w / 2.0, bandY = h * 0.38;
    paintShape(image, ribbon, 0.85, [&](double x, double y) {
        return std::abs(y - bandY) <= h * 0.05 && x > w * 0.08 && x < w * 0.92;
    });
    // Thinner and shorter than the ribbon beneath, so the ribbon shows as a border along the band
    // and at both ends.
    paintShape(image, gold, 1, [&](double x, double y) {
        return std::abs(y - bandY) <= h * 0.035 && x > w * 0.12 && x < w * 0.88;
    });
    paintShape(image, gold, 1,
               [&](double x, double y) { return std::hypot(x - cx, y - h * 0.2) <= w * 0.12; });
    auto points = star(cx, h * 0.2, w * 0.09, w * 0.04, 5);
    paintShape(image, scaled(gold, 0.6), 1, [&](double x, double y) { return insidePolygon(points, x, y); });
}

// camo: a square texture: base colour with blotches of two darker shades; tread
// adds the cross bars of a track.
void camo(Params& p, RgbaImage& image) {
    int w, h;
    p.size(w, h);
    Rgb base = p.colour("base", "6b7040"), accent = p.colour("accent", "3c4024");
    int cells = p.integer("cells", 4), seed = p.integer("seed", 1), tread = p.integer("tread", 0);
    if (!p.ok()) return;
    image = RgbaImage(w, h);
    // The grain has eight times the cells and is sampled at eight times the coordinates, so it
    // tiles along with the blotches.
    TileNoise blotch(cells, uint32_t(seed)), grain(cells * 8, uint32_t(seed + 1));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double u = double(x) / w * cells, v = double(y) / h * cells;
            double n = blotch.at(u, v);
            Rgb c = n > 0.62 ? accent : (n < 0.3 ? scaled(base, 0.8) : base);
            c = scaled(c, 0.9 + 0.2 * grain.at(u * 8, v * 8));
            // Integer division makes the bars: with h = 64 and tread = 8 the tests are y / 8 even
            // and y / 4 even, so rows 0 to 3 of every 16 are darkened, four bars in all.
            if (tread && (y * tread / h) % 2 == 0 && (y * tread * 2 / h) % 2 == 0) c = scaled(c, 0.55);
            image.set(x, y, 0);
            paint(image, x, y, c, 1);
        }
}

// checker: two colours in square cells.
void checker(Params& p, RgbaImage& image) {
    int w, h;
    p.size(w, h);
    Rgb a = p.colour("a", "c0c0c0"), b = p.colour("b", "404040");
    // At least 1, because the cell size is a divisor below.
    int cell = std::max(1, p.integer("cell", 8));
    if (!p.ok()) return;
    image = RgbaImage(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            image.set(x, y, 0);
            paint(image, x, y, ((x / cell + y / cell) % 2) ? b : a, 1);
        }
}

// solid: one colour, optionally translucent (alpha 0-255).
void solid(Params& p, RgbaImage& image) {
    int w, h;
    p.size(w, h);
    Rgb c = p.colour("colour", "808080");
    int alpha = std::clamp(p.integer("alpha", 255), 0, 255);
    if (!p.ok()) return;
    image = RgbaImage(w, h);
    // Uses set rather than paint, which skips alpha 0: this way the colour is stored even in fully
    // transparent pixels.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.set(x, y, (uint32_t(c.r) << 16) | (uint32_t(c.g) << 8) | uint32_t(c.b), uint8_t(alpha));
}

struct Generator {
    const char* name;
    void (*paint)(Params&, RgbaImage&);
};
// A new generator needs an entry here and a line in builtInHelp, which lists the parameter names
// by hand.
constexpr Generator kGenerators[] = {
    {"ground", ground}, {"button", button},   {"blast", blast}, {"marker", marker},
    {"arrow", arrow},   {"map", map},         {"scene", scene}, {"banner", banner},
    {"camo", camo},     {"checker", checker}, {"solid", solid},
};

} // namespace

bool isGenerator(const std::string& name) {
    // Asked first here and in runGenerator, so a content painter takes precedence over a generator
    // of the same name in the table.
    if (isContentPainter(name)) return true;
    for (const Generator& g : kGenerators)
        if (name == g.name) return true;
    return false;
}

bool runGenerator(const std::string& name, const GeneratorParams& params, RgbaImage& image,
                  std::string& error) {
    if (isContentPainter(name)) return paintContent(name, params, image, error);
    for (const Generator& g : kGenerators)
        if (name == g.name) {
            // Starts empty whatever the caller's error holds, since Params takes any text in it
            // for a failure. On a bad parameter image is left as it was, because the generators
            // return before assigning it.
            std::string problem;
            Params p(params, problem);
            g.paint(p, image);
            if (!problem.empty()) {
                error = name + ": " + problem;
                return false;
            }
            return true;
        }
    error = "no generator named " + name;
    return false;
}

static const char* builtInHelp() {
    return "  ground  size base accent fleck cells stripes specks seed   tiling noise texture\n"
           "  button  size colour rivet radius                           bevelled plate, round corners\n"
           "  blast   size frame(0-12)                                   explosion frame, soft edge\n"
           "  marker  size shape(cross|star|roundel)                     map emblem\n"
           "  arrow   size direction(up|down|left|right) colour          arrow icon\n"
           "  map     size sea land high cell cities(col,row;...)        stylised map\n"
           "  scene   size top horizon hill sun tanks                    sky, sun, hill and tanks\n"
           "  banner  size colour ribbon                                 transparent overlay with medal\n"
           "  camo    size base accent cells seed tread                  square model texture\n"
           "  checker size a b cell                                      checker board\n"
           "  solid   size colour alpha                                  one colour\n";
}

// The game's content painters come first, then the placeholder generators.
const char* generatorHelp() {
    // Built on the first call and kept for the life of the program, so the returned pointer stays
    // valid.
    static const std::string help = std::string(contentPainterHelp()) + builtInHelp();
    return help.c_str();
}
