/*
 * Paints images in floating point and turns them into bytes only at the end. Shapes pass through
 * shadedShape, which measures each pixel's coverage and hands the colour to blend; layered
 * canvases and text masks end in blend too, so its compositing rule decides how everything but set
 * and fill lands. The noise and cell generators draw their lattices from a seeded PaintRandom when
 * built and are read-only afterwards, so equal seeds and sizes give equal textures. For lettering,
 * setText must first produce the mask that drawTextMask then composites.
 */
#include "tools/content/PaintCanvas.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>

const char* const kTitleFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

Colour colourOf(uint32_t rgb) {
    return {float((rgb >> 16) & 255), float((rgb >> 8) & 255), float(rgb & 255)};
}
Colour lerp(Colour a, Colour b, float t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}
Colour operator*(Colour c, float k) {
    return {c.r * k, c.g * k, c.b * k};
}
Colour operator+(Colour a, Colour b) {
    return {a.r + b.r, a.g + b.g, a.b + b.b};
}

bool insidePolygon(const Polygon& polygon, float x, float y) {
    bool inside = false;
    // j trails i and starts at the last point, so the closing edge is tested without repeating the
    // first point. An empty polygon never enters the loop and contains nothing.
    for (size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
        auto [xi, yi] = polygon[i];
        auto [xj, yj] = polygon[j];
        // The first test takes only edges with one end above y and the other not, so a corner
        // lying exactly on the row is not counted twice, and horizontal edges drop out before the
        // division by yj - yi.
        if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) inside = !inside;
    }
    return inside;
}

float segmentDistance(float x, float y, Point a, Point b) {
    float dx = b.first - a.first, dy = b.second - a.second;
    float length = dx * dx + dy * dy;
    // length holds the squared length, which is what the projection divides by. Clamping t to 0..1
    // makes points beyond an end measure to that end; a segment of zero length measures to a.
    float t = length > 0 ? std::clamp(((x - a.first) * dx + (y - a.second) * dy) / length, 0.0f, 1.0f) : 0;
    return std::hypot(x - a.first - t * dx, y - a.second - t * dy);
}

float polylineDistance(float x, float y, const Polygon& line) {
    // A line of fewer than two points has no segment and returns this huge distance, so it counts
    // as far from everything.
    float best = 1e9f;
    for (size_t i = 1; i < line.size(); ++i)
        best = std::min(best, segmentDistance(x, y, line[i - 1], line[i]));
    return best;
}

Polygon starPolygon(float cx, float cy, float outer, float inner, int tips) {
    Polygon points;
    const float pi = 3.14159265f;
    for (int i = 0; i < 2 * tips; ++i) {
        // Rows grow downwards, so -pi/2 points up. Outer and inner points alternate: 5 tips give
        // 10 points 36 degrees apart, the even ones on the outer radius.
        float angle = -pi / 2 + float(i) * pi / float(tips);
        float radius = i % 2 ? inner : outer;
        points.emplace_back(cx + radius * std::cos(angle), cy + radius * std::sin(angle));
    }
    return points;
}

PaintCanvas::PaintCanvas(int width, int height)
    : m_width(width), m_height(height), m_pixels(size_t(width) * size_t(height) * 4, 0.0f) {}

// Unlike set and blend, the two readers do no bounds check; x and y must lie on the canvas.
Colour PaintCanvas::colour(int x, int y) const {
    const float* p = &m_pixels[(size_t(y) * size_t(m_width) + size_t(x)) * 4];
    return {p[0], p[1], p[2]};
}

float PaintCanvas::alpha(int x, int y) const {
    return m_pixels[(size_t(y) * size_t(m_width) + size_t(x)) * 4 + 3];
}

void PaintCanvas::set(int x, int y, Colour c, float alpha) {
    if (x < 0 || y < 0 || x >= m_width || y >= m_height) return;
    float* p = &m_pixels[(size_t(y) * size_t(m_width) + size_t(x)) * 4];
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
    p[3] = alpha;
}

void PaintCanvas::blend(int x, int y, Colour c, float alpha) {
    if (x < 0 || y < 0 || x >= m_width || y >= m_height || alpha <= 0) return;
    alpha = std::min(alpha, 1.0f);
    float* p = &m_pixels[(size_t(y) * size_t(m_width) + size_t(x)) * 4];
    // Colours are not premultiplied, so each is weighted by its share of the resulting alpha.
    // Alpha 0.5 over a pixel of alpha 0.5 gives below = 0.25 and out = 0.75: two thirds new
    // colour, one third old. The early return for alpha <= 0 keeps out above zero.
    float below = p[3] * (1 - alpha), out = alpha + below;
    p[0] = (c.r * alpha + p[0] * below) / out;
    p[1] = (c.g * alpha + p[1] * below) / out;
    p[2] = (c.b * alpha + p[2] * below) / out;
    p[3] = out;
}

void PaintCanvas::fill(const std::function<Colour(float, float)>& shade) {
    for (int y = 0; y < m_height; ++y)
        for (int x = 0; x < m_width; ++x) set(x, y, shade(float(x) + 0.5f, float(y) + 0.5f));
}

void PaintCanvas::shape(Colour c, float alpha, const std::function<bool(float, float)>& inside,
                        PaintBox box) {
    shadedShape([c](float, float) { return c; }, alpha, inside, box);
}

float pixelCoverage(int x, int y, const std::function<bool(float, float)>& inside) {
    int hits = 0;
    for (int sy = 0; sy < 4; ++sy)
        for (int sx = 0; sx < 4; ++sx)
            hits += inside(float(x) + (float(sx) + 0.5f) / 4, float(y) + (float(sy) + 0.5f) / 4);
    return float(hits) / 16.0f;
}

void PaintCanvas::shadedShape(const std::function<Colour(float, float)>& shade, float alpha,
                              const std::function<bool(float, float)>& inside, PaintBox box) {
    // The box grows outwards to whole pixels, 2.3..5.1 becoming 2..6, and is then cut to the
    // canvas. A box wholly outside ends with its last column or row before its first, so the loops
    // do nothing.
    int x0 = int(std::max(0.0f, std::floor(box.x0))), y0 = int(std::max(0.0f, std::floor(box.y0)));
    int x1 = int(std::min(float(m_width - 1), std::ceil(box.x1)));
    int y1 = int(std::min(float(m_height - 1), std::ceil(box.y1)));
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            float covered = pixelCoverage(x, y, inside);
            if (covered > 0) blend(x, y, shade(float(x) + 0.5f, float(y) + 0.5f), alpha * covered);
        }
}

void PaintCanvas::fade(float k) {
    // Starts at the first alpha and steps by whole pixels; with straight alpha the colours need no
    // scaling.
    for (size_t i = 3; i < m_pixels.size(); i += 4) m_pixels[i] *= k;
}

void PaintCanvas::over(const PaintCanvas& top) {
    for (int y = 0; y < std::min(m_height, top.m_height); ++y)
        for (int x = 0; x < std::min(m_width, top.m_width); ++x)
            blend(x, y, top.colour(x, y), top.alpha(x, y));
}

RgbaImage PaintCanvas::image() const {
    RgbaImage out(m_width, m_height);
    // Rounds before clamping, so 300 is stored as 255. Colours are already in 0..255, while alpha
    // runs 0..1 and is scaled below: 0.5 becomes 128.
    auto byte = [](float v) { return uint8_t(std::clamp(std::lround(v), 0L, 255L)); };
    for (size_t i = 0; i < m_pixels.size(); i += 4) {
        out.rgba[i] = byte(m_pixels[i]);
        out.rgba[i + 1] = byte(m_pixels[i + 1]);
        out.rgba[i + 2] = byte(m_pixels[i + 2]);
        out.rgba[i + 3] = byte(m_pixels[i + 3] * 255);
    }
    return out;
}

// The state is both the result and the seed of the next call, so changing a shift, or the number
// of draws made by a caller, changes every texture built from a seed.
uint32_t PaintRandom::next() {
    m_state ^= m_state << 13;
    m_state ^= m_state >> 17;
    m_state ^= m_state << 5;
    return m_state;
}

float PaintRandom::unit() {
    // Keeps 24 bits, as many as a float holds exactly; converting all 32 could round up to 1.
    return float(next() >> 8) / float(1u << 24);
}

PeriodicNoise::PeriodicNoise(int period, uint32_t seed)
    : m_period(std::max(1, period)), m_values(size_t(m_period) * size_t(m_period)) {
    PaintRandom random(seed);
    for (float& v : m_values) v = random.unit();
}

float PeriodicNoise::at(float u, float v) const {
    float fu = std::floor(u), fv = std::floor(v);
    int x0 = int(fu), y0 = int(fv);
    float tx = u - fu, ty = v - fv;
    // Eases the fraction with zero slope at 0 and 1, so cell borders show no crease: 0.25 becomes
    // about 0.10 and 0.5 stays 0.5.
    tx = tx * tx * tx * (tx * (tx * 6 - 15) + 10);
    ty = ty * ty * ty * (ty * (ty * 6 - 15) + 10);
    auto value = [&](int x, int y) {
        // The remainder of a negative number is negative in C++, hence the second step: with
        // period 4, -1 gives -1, then 3.
        x = ((x % m_period) + m_period) % m_period;
        y = ((y % m_period) + m_period) % m_period;
        return m_values[size_t(y * m_period + x)];
    };
    float top = value(x0, y0) + (value(x0 + 1, y0) - value(x0, y0)) * tx;
    float bottom = value(x0, y0 + 1) + (value(x0 + 1, y0 + 1) - value(x0, y0 + 1)) * tx;
    return top + (bottom - top) * ty;
}

float PeriodicNoise::fractal(const std::vector<PeriodicNoise>& octaves, float u, float v) {
    float sum = 0, weight = 1, total = 0;
    for (const PeriodicNoise& n : octaves) {
        // Scaling by each octave's own period makes all of them wrap at u = 1 and v = 1. Three
        // octaves weigh 1, 0.5 and 0.25, and the sum is divided by 1.75.
        sum += weight * n.at(u * float(n.period()), v * float(n.period()));
        total += weight;
        weight *= 0.5f;
    }
    return total > 0 ? sum / total : 0;
}

std::vector<PeriodicNoise> noiseOctaves(int basePeriod, int count, uint32_t seed) {
    std::vector<PeriodicNoise> octaves;
    for (int i = 0; i < count; ++i) octaves.emplace_back(basePeriod << i, seed * 31u + uint32_t(i));
    return octaves;
}

PeriodicCells::PeriodicCells(int cells, uint32_t seed) : m_cells(std::max(1, cells)) {
    PaintRandom random(seed);
    // Points are stored as fractions of their cell, and both lists grow together so that one index
    // serves a cell's point and its id.
    for (int i = 0; i < m_cells * m_cells; ++i) {
        m_points.emplace_back(random.unit(), random.unit());
        m_ids.push_back(random.next());
    }
}

PeriodicCells::Hit PeriodicCells::at(float u, float v) const {
    float x = u * float(m_cells), y = v * float(m_cells);
    int cx = int(std::floor(x)), cy = int(std::floor(y));
    Hit hit{1e9f, 1e9f, 0};
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            int gx = cx + dx, gy = cy + dy;
            int wx = ((gx % m_cells) + m_cells) % m_cells, wy = ((gy % m_cells) + m_cells) % m_cells;
            size_t k = size_t(wy * m_cells + wx);
            // The point is looked up in the wrapped cell but placed in the unwrapped one. With 4
            // cells, cell -1 borrows the point of cell 3 yet lies just left of 0, so distances run
            // on across the seam.
            float px = float(gx) + m_points[k].first, py = float(gy) + m_points[k].second;
            float d = std::hypot(x - px, y - py);
            if (d < hit.nearest) {
                hit.second = hit.nearest;
                hit.nearest = d;
                hit.id = m_ids[k];
            } else if (d < hit.second) {
                hit.second = d;
            }
        }
    return hit;
}

bool setText(const std::string& fontPath, int pixelSize, const std::string& text, int tracking,
             TextMask& mask, std::string& error) {
    FT_Library library;
    if (FT_Init_FreeType(&library)) {
        error = "FreeType does not start";
        return false;
    }
    FT_Face face;
    // Closing the library also releases a face that opened but refused the size.
    if (FT_New_Face(library, fontPath.c_str(), 0, &face) || FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixelSize))) {
        FT_Done_FreeType(library);
        error = "cannot read the face " + fontPath;
        return false;
    }
    struct Glyph {
        int x, top, width, rows;
        std::vector<uint8_t> levels;
    };
    std::vector<Glyph> glyphs;
    // top and bottom start crossed and stay so unless some glyph has rows, which is how text
    // without ink is recognised below.
    int pen = 0, top = 1 << 20, bottom = -(1 << 20), right = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        // Each byte is its own character code, 0..255; the cast keeps bytes above 127 from turning
        // negative. A character that fails to load is skipped without moving the pen.
        if (FT_Load_Char(face, FT_ULong(uint8_t(text[i])), FT_LOAD_RENDER)) continue;
        FT_GlyphSlot slot = face->glyph;
        Glyph g{
            pen + slot->bitmap_left, -slot->bitmap_top, int(slot->bitmap.width), int(slot->bitmap.rows), {}};
        // The levels are copied because the next FT_Load_Char reuses the slot.
        for (int y = 0; y < g.rows; ++y)
            for (int x = 0; x < g.width; ++x)
                g.levels.push_back(slot->bitmap.buffer[y * slot->bitmap.pitch + x]);
        if (g.rows > 0) {
            top = std::min(top, g.top);
            bottom = std::max(bottom, g.top + g.rows);
            right = std::max(right, g.x + g.width);
        }
        // The advance is in 64ths of a pixel, so adding 32 rounds to the nearest: 680 becomes 11.
        // Spaces have no rows but still move the pen.
        pen += int((slot->advance.x + 32) >> 6) + (i + 1 < text.size() ? tracking : 0);
        glyphs.push_back(std::move(g));
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    if (bottom <= top) {
        error = "no ink in \"" + text + "\"";
        return false;
    }
    mask.width = right;
    mask.height = bottom - top;
    mask.coverage.assign(size_t(mask.width) * size_t(mask.height), 0);
    for (const Glyph& g : glyphs)
        for (int y = 0; y < g.rows; ++y)
            for (int x = 0; x < g.width; ++x) {
                int mx = g.x + x, my = g.top - top + y;
                if (mx < 0 || mx >= mask.width) continue;
                float& c = mask.coverage[size_t(my * mask.width + mx)];
                // Where neighbouring glyphs overlap, the stronger coverage wins, so the mask stays
                // within 0..1.
                c = std::max(c, float(g.levels[size_t(y * g.width + x)]) / 255.0f);
            }
    return true;
}

void drawTextMask(PaintCanvas& canvas, const TextMask& mask, int x, int y, Colour outline, float outlineWidth,
                  int shadow, const std::function<Colour(float)>& fill) {
    int reach = int(std::ceil(outlineWidth)) + 1;
    // The outline: the mask grown by a disc of outlineWidth.
    auto grown = [&](int mx, int my) {
        float best = 0;
        for (int dy = -reach; dy <= reach; ++dy)
            for (int dx = -reach; dx <= reach; ++dx) {
                float d = std::hypot(float(dx), float(dy));
                if (d > outlineWidth + 0.5f) continue;
                // The rim fades over one pixel: with width 2, a distance of 1.5 counts fully, 2 by
                // half and 2.5 not at all.
                float edge = std::clamp(outlineWidth + 0.5f - d, 0.0f, 1.0f);
                best = std::max(best, mask.at(mx + dx, my + dy) * edge);
            }
        return best;
    };
    // The shadow gets a full pass of its own first, otherwise it would darken outline and face
    // pixels already drawn.
    for (int my = -reach; my < mask.height + reach; ++my)
        for (int mx = -reach; mx < mask.width + reach; ++mx) {
            float g = grown(mx, my);
            if (shadow) canvas.blend(x + mx + shadow, y + my + shadow, {0, 0, 0}, 0.55f * g);
        }
    for (int my = -reach; my < mask.height + reach; ++my)
        for (int mx = -reach; mx < mask.width + reach; ++mx) {
            // The outline is also laid beneath the face, so the face's partly covered edge pixels
            // mix with the outline colour, not the background.
            canvas.blend(x + mx, y + my, outline, grown(mx, my));
            float c = mask.at(mx, my);
            if (c > 0) canvas.blend(x + mx, y + my, fill(float(my) / float(std::max(1, mask.height - 1))), c);
        }
}
