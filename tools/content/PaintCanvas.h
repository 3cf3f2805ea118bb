#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tools/formats/RgbaImage.h"

// Drawing helpers of the content painters: a floating-point RGBA canvas with
// anti-aliased shapes, periodic noise for tiling textures, and text set in a
// TrueType face.

// A colour with channels 0..255 (values outside are clamped when stored).
struct Colour {
    float r = 0, g = 0, b = 0;
};
Colour colourOf(uint32_t rgb);
Colour lerp(Colour a, Colour b, float t);
Colour operator*(Colour c, float k);
Colour operator+(Colour a, Colour b);

using Point = std::pair<float, float>;
using Polygon = std::vector<Point>;

// Even-odd test of (x, y) against a closed polygon.
bool insidePolygon(const Polygon& polygon, float x, float y);
// Distance from (x, y) to the segment a-b.
float segmentDistance(float x, float y, Point a, Point b);
// Distance from (x, y) to an open polyline.
float polylineDistance(float x, float y, const Polygon& line);
// The points of a star with `tips` tips, the first pointing up.
Polygon starPolygon(float cx, float cy, float outer, float inner, int tips);

// The pixels a shape may touch: columns x0..x1 and rows y0..y1 (inclusive,
// clipped to the canvas); the default is the whole canvas.
struct PaintBox {
    float x0 = -1e9f, y0 = -1e9f, x1 = 1e9f, y1 = 1e9f;
    // The square of half-size r around (cx, cy).
    static PaintBox around(float cx, float cy, float r) { return {cx - r, cy - r, cx + r, cy + r}; }
};

// The share of 4 x 4 sample points of pixel (x, y) that inside(x, y) accepts.
float pixelCoverage(int x, int y, const std::function<bool(float, float)>& inside);

// Straight-alpha RGBA pixels in floating point, composited with "over".
class PaintCanvas {
public:
    PaintCanvas(int width, int height);
    int width() const { return m_width; }
    int height() const { return m_height; }

    Colour colour(int x, int y) const;
    float alpha(int x, int y) const;
    // Sets a pixel outright.
    void set(int x, int y, Colour c, float alpha = 1);
    // Composites c at coverage alpha (0..1) over the pixel; outside pixels are ignored.
    void blend(int x, int y, Colour c, float alpha);
    // Fills every pixel from shade(x, y) (pixel centres), opaque.
    void fill(const std::function<Colour(float, float)>& shade);
    // Composites the colour over every pixel of box by the share of its 4 x 4
    // sample points inside(x, y) accepts, times alpha.
    void shape(Colour c, float alpha, const std::function<bool(float, float)>& inside, PaintBox box = {});
    // Like shape, with the colour taken per sample point's pixel centre from shade.
    void shadedShape(const std::function<Colour(float, float)>& shade, float alpha,
                     const std::function<bool(float, float)>& inside, PaintBox box = {});
    // Multiplies every alpha by k.
    void fade(float k);
    // Composites another canvas of the same size over this one.
    void over(const PaintCanvas& top);

    RgbaImage image() const;

private:
    int m_width, m_height;
    std::vector<float> m_pixels; // r, g, b, a per pixel
};

// Value noise on a lattice of period x period cells that wraps around, so a
// texture sampling it at u, v in 0..period tiles seamlessly.
class PeriodicNoise {
public:
    PeriodicNoise(int period, uint32_t seed);
    // Smooth noise in 0..1 at lattice coordinates (u, v).
    float at(float u, float v) const;
    // Octaves of noise with periods period, 2 period, ... summed with halving weight,
    // normalised to 0..1; (u, v) in 0..1 covers one tile.
    static float fractal(const std::vector<PeriodicNoise>& octaves, float u, float v);
    int period() const { return m_period; }

private:
    int m_period;
    std::vector<float> m_values;
};
// Octaves for PeriodicNoise::fractal: periods base, 2 base, 4 base ...
std::vector<PeriodicNoise> noiseOctaves(int basePeriod, int count, uint32_t seed);

// Cellular noise: one random feature point per cell of a cells x cells grid over
// a wrapping unit square.
class PeriodicCells {
public:
    PeriodicCells(int cells, uint32_t seed);
    struct Hit {
        float nearest = 0, second = 0; // distances in cell units
        uint32_t id = 0;               // a random number of the nearest cell
    };
    // The two nearest feature points of (u, v), u and v in 0..1.
    Hit at(float u, float v) const;

private:
    int m_cells;
    std::vector<Point> m_points;
    std::vector<uint32_t> m_ids;
};

// A small deterministic random source.
class PaintRandom {
public:
    explicit PaintRandom(uint32_t seed) : m_state(seed * 2654435761u + 0x9E3779B9u) {}
    uint32_t next();
    // Uniform in [0, 1).
    float unit();
    // Uniform in [low, high).
    float range(float low, float high) { return low + (high - low) * unit(); }

private:
    uint32_t m_state;
};

// A line of text rasterised from a TrueType face: coverage 0..1 per pixel.
struct TextMask {
    int width = 0, height = 0;
    std::vector<float> coverage;
    float at(int x, int y) const {
        return x < 0 || y < 0 || x >= width || y >= height ? 0 : coverage[size_t(y * width + x)];
    }
};
// Sets text at pixelSize (em) with letter spacing `tracking` pixels between
// glyphs; the mask is exactly as tall as the ink. False with a message when the
// face cannot be read.
bool setText(const std::string& fontPath, int pixelSize, const std::string& text, int tracking,
             TextMask& mask, std::string& error);
// Draws a mask with its top-left at (x, y): a soft shadow offset by `shadow`, an
// outline of `outline` pixels, then the face shaded by fill(row fraction 0..1).
void drawTextMask(PaintCanvas& canvas, const TextMask& mask, int x, int y, Colour outline, float outlineWidth,
                  int shadow, const std::function<Colour(float)>& fill);

// The face the title lettering is set in unless a painter is given font=.
extern const char* const kTitleFont;
