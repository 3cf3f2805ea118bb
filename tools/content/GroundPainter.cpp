/*
 * Paints square ground tiles in layers: a style first fills the canvas from noise and sine waves,
 * then some styles scatter strokes or cell-shaped blobs on top. paintGround looks the style up in
 * kStyles and hands its painter a new canvas and a Ground, which holds the noise, cells and random
 * source derived from the seed. The tile repeats without a seam only as long as each sine makes a
 * whole number of waves per tile and strokes wrap at the edges, so new styles must keep to both.
 */
#include "tools/content/GroundPainter.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kTwoPi = 6.28318531f;

// Sample points of one tile: every feature is a periodic function of (u, v) in
// 0..1, so the texture continues across its edges. Colours stay between about
// 25 and 205 per channel: the terrain view's slope shading brightens a texel by
// up to a quarter and darkens it to a half.
struct Ground {
    // Tile side in pixels; the painters divide by it to get u and v.
    float size;
    std::vector<PeriodicNoise> broad, fine;
    PeriodicCells coarseCells, smallCells;
    // Drawing a number advances its state, which is why the painters take a mutable Ground.
    // Changing the number of strokes or draws changes everything drawn after them.
    PaintRandom random;
    Ground(uint32_t seed, int pixels)
        : size(float(pixels)), broad(noiseOctaves(2, 4, seed)), fine(noiseOctaves(8, 3, seed + 101)),
          coarseCells(6, seed + 7), smallCells(14, seed + 13), random(seed + 29) {}
    float lowNoise(float u, float v) const { return PeriodicNoise::fractal(broad, u, v); }
    float grain(float u, float v) const { return PeriodicNoise::fractal(fine, u, v); }
};

// Eased step from 0 at edge0 to 1 at edge1, flat outside. The edges may be given in falling order:
// smooth(-0.2, -0.6, x) is 0 above -0.2, 0.5 at -0.4 and 1 below -0.6. They must not be equal,
// because their difference is the divisor.
float smooth(float edge0, float edge1, float x) {
    float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

// Short strokes scattered over the tile, wrapping at its edges: blades, reeds,
// stubble. Each is drawn `length` pixels long at the given angle.
void strokes(PaintCanvas& canvas, PaintRandom& random, int count, float length, float angle, float spread,
             Colour light, Colour dark, float alpha) {
    int w = canvas.width(), h = canvas.height();
    for (int i = 0; i < count; ++i) {
        float x = random.range(0, float(w)), y = random.range(0, float(h));
        float a = angle + random.range(-spread, spread);
        Colour c = lerp(dark, light, random.unit());
        float l = length * random.range(0.6f, 1.2f);
        // Half-pixel steps leave no gaps at any angle, but a pixel may be blended more than once,
        // so a stroke comes out denser than alpha alone suggests.
        for (float t = 0; t <= l; t += 0.5f) {
            // Subtracting the sine makes an angle of 1.57 run towards smaller y. Floor, unlike a
            // plain cast, keeps -0.5 out of pixel 0.
            int px = int(std::floor(x + t * std::cos(a))), py = int(std::floor(y - t * std::sin(a)));
            // The remainder of a negative number is negative in C++, so w is added before the
            // second one: -1 on a 64-pixel tile becomes 63. Opacity falls to 60% of alpha at the
            // far end; length must be positive, as the fade divides by l.
            canvas.blend(((px % w) + w) % w, ((py % h) + h) % h, c, alpha * (1 - 0.4f * t / l));
        }
    }
}

// Rounded blobs of `c` on the cells of `cells` whose random number passes
// `share` (0..1), with a darker rim; used for stones, floes and puddles.
void blobs(PaintCanvas& canvas, const PeriodicCells& cells, float share, float size, Colour c, Colour rim,
           const Ground& g, bool angular = false) {
    for (int y = 0; y < canvas.height(); ++y)
        for (int x = 0; x < canvas.width(); ++x) {
            float u = (float(x) + 0.5f) / float(canvas.width()),
                  v = (float(y) + 0.5f) / float(canvas.height());
            PeriodicCells::Hit hit = cells.at(u, v);
            // The test uses the cell's id, not the pixel, so a blob is drawn whole or not at all.
            // An id of 2350 gives 0.35, which passes a share of 0.55 but not one of 0.3.
            if (float(hit.id % 1000) / 1000.0f >= share) continue;
            // Angular blobs are the cells themselves, shrunk: floes and slabs.
            float d = (angular ? size - 0.5f * (hit.second - hit.nearest) : hit.nearest) +
                      0.25f * (g.grain(u, v) - 0.5f);
            // Coverage fades over the last 0.08 before `size`: with size 0.36 it is full up to d =
            // 0.28 and gone at 0.36. The grain added to d roughens the outline.
            float inside = 1 - smooth(size - 0.08f, size, d);
            if (inside <= 0) continue;
            float edge = smooth(size - 0.22f, size - 0.02f, d);
            // Each blob has one brightness, from 0.92 to just under 1.08, taken from other bits of
            // the id than the share test reads directly.
            float tone = 0.92f + 0.16f * float((hit.id >> 10) % 100) / 100.0f;
            canvas.blend(x, y, lerp(c * tone, rim, edge * 0.7f), inside);
        }
}

using Style = void (*)(PaintCanvas&, Ground&);

void water(PaintCanvas& canvas, Ground& g) {
    canvas.fill([&](float x, float y) {
        float u = x / g.size, v = y / g.size;
        float n = g.lowNoise(u, v);
        // The factors of u and v are whole numbers, so the phase at opposite edges differs by full
        // turns and the waves meet. The weights 0.6 and 0.4 keep ripple within -1..1, which the
        // glint limits below rely on.
        float ripple =
            std::sin(kTwoPi * (2 * u + 5 * v) + 4 * n) * 0.6f + std::sin(kTwoPi * (-3 * u + 4 * v)) * 0.4f;
        Colour c = lerp(colourOf(0x1c3e4a), colourOf(0x2c5e6a), n);
        c = c * (1 + 0.08f * ripple);
        float glint = smooth(0.78f, 0.98f, ripple);
        return lerp(c, colourOf(0x5a8c94), glint * 0.6f);
    });
}

void marsh(PaintCanvas& canvas, Ground& g) {
    canvas.fill([&](float x, float y) {
        float u = x / g.size, v = y / g.size;
        float n = g.lowNoise(u, v), f = g.grain(u, v);
        Colour grass = lerp(colourOf(0x33482a), colourOf(0x4e6a36), f);
        float puddle = smooth(0.56f, 0.62f, n);
        Colour wet = lerp(colourOf(0x5a6c76), colourOf(0x6e8490), f);
        Colour c = lerp(grass, wet, puddle);
        // A dark band around each puddle: it rises from n = 0.5 to full at 0.56, then fades as the
        // puddle takes over and is gone at 0.62.
        float shore = smooth(0.5f, 0.56f, n) * (1 - puddle);
        return lerp(c, colourOf(0x2a3424), shore * 0.6f);
    });
    strokes(canvas, g.random, 60, 4, 1.57f, 0.4f, colourOf(0x6a7a40), colourOf(0x2e3a20), 0.8f);
}

void grass(PaintCanvas& canvas, Ground& g) {
    canvas.fill([&](float x, float y) {
        float u = x / g.size, v = y / g.size;
        float n = g.lowNoise(u, v), f = g.grain(u, v);
        PeriodicCells::Hit clump = g.coarseCells.at(u, v);
        // At a cell border the two nearest distances are equal and ridge is 0, so borders are
        // darkened to 0.9 and clump middles raised to 1.02.
        float ridge = smooth(0.0f, 0.35f, clump.second - clump.nearest);
        Colour c = lerp(colourOf(0x3f6a2c), colourOf(0x6a9440), 0.5f * n + 0.5f * f);
        return c * (0.9f + 0.12f * ridge);
    });
    strokes(canvas, g.random, 140, 3, 1.57f, 0.5f, colourOf(0x8aac58), colourOf(0x345a24), 0.7f);
}

void heath(PaintCanvas& canvas, Ground& g) {
    canvas.fill([&](float x, float y) {
        float u = x / g.size, v = y / g.size;
        float n = g.lowNoise(u, v), f = g.grain(u, v);
        Colour heather = lerp(colourOf(0x4e3644), colourOf(0x7a5270), f);
        Colour mud = lerp(colourOf(0x5a4630), colourOf(0x76603e), f);
        return lerp(heather, mud, smooth(0.48f, 0.6f, n));
    });
    // A spread of 1.5 around 1.57 lets the strokes point almost anywhere in the upper half circle,
    // giving a tangle instead of upright blades.
    strokes(canvas, g.random, 90, 2, 1.57f, 1.5f, colourOf(0x9a6a90), colourOf(0x5e3e54), 0.75f);
}

void field(PaintCanvas& canvas, Ground& g) {
    canvas.fill([&](float x, float y) {
        float u = x / g.size, v = y / g.size;
        float n = g.lowNoise(u, v), f = g.grain(u, v);
        // Eight furrows per tile; the noise term bends them without breaking the repeat, as it is
        // periodic too.
        float furrow = std::sin(kTwoPi * 8 * v + 1.5f * n);
        Colour earth = lerp(colourOf(0x5e4228), colourOf(0x86643e), 0.5f + 0.5f * furrow);
        return earth * (0.9f + 0.2f * f);
    });
}

void road(PaintCanvas& canvas, Ground& g) {
    canvas.fill([&](float x, float y) {
        float u = x / g.size, v = y / g.size;
        float n = g.lowNoise(u, v), f = g.grain(u, v);
        return lerp(colourOf(0x5e564a), colourOf(0x7e7464), 0.6f * n + 0.4f * f);
    });
    // Stones go on after the fill, since blobs blends over what the canvas already holds.
    blobs(canvas, g.smallCells, 0.55f, 0.36f, colourOf(0x948a7a), colourOf(0x4a443a), g);
}

void wheat(PaintCanvas& canvas, Ground& g) {
    canvas.fill([&](float x, float y) {
        float u = x / g.size, v = y / g.size;
        float n = g.lowNoise(u, v), f = g.grain(u, v);
        // Twice as many rows as in field, and fainter: the factor below runs only from 0.84 to 1.
        float row = std::sin(kTwoPi * 16 * v + 0.8f * n);
        Colour straw = lerp(colourOf(0x9c8446), colourOf(0xc0a660), 0.5f * f + 0.5f * n);
        return straw * (0.92f + 0.08f * row);
    });
    strokes(canvas, g.random, 220, 2, 1.3f, 0.3f, colourOf(0xd2bc7a), colourOf(0x7a6434), 0.8f);
}

// Snow colour shared by the winter styles. Its brightest channel is 204, which a slope brightening
// of a quarter takes to 255, so a lighter snow would lose its shading.
Colour snow(const Ground& g, float u, float v) {
    return lerp(colourOf(0xa0a8b4), colourOf(0xbcc2cc), g.grain(u, v));
}

void iceWater(PaintCanvas& canvas, Ground& g) {
    canvas.fill([&](float x, float y) {
        float u = x / g.size, v = y / g.size;
        float n = g.lowNoise(u, v);
        return lerp(colourOf(0x1e3440), colourOf(0x2e4c5a), n);
    });
    // Angular blobs follow the cell borders, which leaves channels of dark water between the
    // floes.
    blobs(canvas, g.coarseCells, 0.5f, 0.36f, colourOf(0xb0bcc6), colourOf(0x6a8290), g, true);
}

void frozenMarsh(PaintCanvas& canvas, Ground& g) {
    canvas.fill([&](float x, float y) {
        float u = x / g.size, v = y / g.size;
        float n = g.lowNoise(u, v);
        Colour ice = lerp(colourOf(0x8098a8), colourOf(0x9aaebc), g.grain(u, v));
        return lerp(snow(g, u, v), ice, smooth(0.58f, 0.64f, n));
    });
    strokes(canvas, g.random, 70, 5, 1.57f, 0.35f, colourOf(0x8a7a4e), colourOf(0x4e4430), 0.85f);
}

void snowGrass(PaintCanvas& canvas, Ground& g) {
    canvas.fill([&](float x, float y) {
        float u = x / g.size, v = y / g.size;
        float n = g.lowNoise(u, v), f = g.grain(u, v);
        Colour grass = lerp(colourOf(0x566a46), colourOf(0x70805a), f);
        // Snow lies where the mix of noises is above 0.5 and grass shows below 0.36; the share of
        // fine noise frays the edge between them.
        return lerp(grass, snow(g, u, v), smooth(0.36f, 0.5f, 0.7f * n + 0.3f * f));
    });
    strokes(canvas, g.random, 50, 2, 1.57f, 0.5f, colourOf(0x7a8a60), colourOf(0x4a5a3a), 0.5f);
}

void slush(PaintCanvas& canvas, Ground& g) {
    canvas.fill([&](float x, float y) {
        float u = x / g.size, v = y / g.size;
        float n = g.lowNoise(u, v), f = g.grain(u, v);
        float churn = std::sin(kTwoPi * (3 * u + 2 * v) + 5 * n + 4 * f);
        Colour mud = lerp(colourOf(0x4a3c30), colourOf(0x6a5848), f);
        Colour wet = lerp(colourOf(0x8a8a86), colourOf(0xa4a4a0), f);
        // The product needs both factors: where n is below 0.35 the ground stays mud whatever the
        // churn, and elsewhere the churn draws wet streaks.
        return lerp(mud, wet, smooth(0.3f, 0.8f, churn * 0.5f + 0.5f) * smooth(0.35f, 0.6f, n));
    });
}

void frozenField(PaintCanvas& canvas, Ground& g) {
    canvas.fill([&](float x, float y) {
        float u = x / g.size, v = y / g.size;
        float n = g.lowNoise(u, v), f = g.grain(u, v);
        float furrow = std::sin(kTwoPi * 8 * v + 1.5f * n);
        Colour earth = lerp(colourOf(0x52402e), colourOf(0x6e5840), f);
        // The edges fall, so snow gathers in the furrow troughs, where the sine is below -0.2, and
        // the ridges stay mostly bare.
        return lerp(earth, snow(g, u, v), smooth(-0.2f, -0.6f, furrow) + 0.25f * smooth(0.55f, 0.7f, f));
    });
}

void snowRock(PaintCanvas& canvas, Ground& g) {
    canvas.fill([&](float x, float y) {
        float u = x / g.size, v = y / g.size;
        float n = g.lowNoise(u, v), f = g.grain(u, v);
        // The absolute value doubles the zero crossings, so two waves give about four ruts per
        // tile. Below 0.1 the ground is darkened to 0.78, and from 0.35 on it is untouched.
        float rut = std::abs(std::sin(kTwoPi * 2 * v + 0.6f * n));
        Colour rock = lerp(colourOf(0x62646a), colourOf(0x84868a), f);
        Colour c = lerp(rock, snow(g, u, v), smooth(0.45f, 0.6f, n));
        return lerp(c * 0.78f, c, smooth(0.1f, 0.35f, rut));
    });
    blobs(canvas, g.smallCells, 0.3f, 0.3f, colourOf(0x7a7c80), colourOf(0x46484c), g);
}

void snowSteppe(PaintCanvas& canvas, Ground& g) {
    canvas.fill([&](float x, float y) {
        float u = x / g.size, v = y / g.size;
        float n = g.lowNoise(u, v), f = g.grain(u, v);
        Colour straw = lerp(colourOf(0x8a7c58), colourOf(0xa8986c), f);
        return lerp(straw, snow(g, u, v), smooth(0.4f, 0.62f, 0.6f * n + 0.4f * f));
    });
    strokes(canvas, g.random, 160, 2, 1.3f, 0.35f, colourOf(0xb4a474), colourOf(0x6a5c3a), 0.7f);
}

struct NamedStyle {
    const char* name;
    Style paint;
};
// The one list of styles: paintGround searches it and groundStyles returns its names in this
// order, so a new painter needs only an entry here.
constexpr NamedStyle kStyles[] = {
    {"water", water},         {"marsh", marsh},           {"grass", grass},
    {"heath", heath},         {"field", field},           {"road", road},
    {"wheat", wheat},         {"icewater", iceWater},     {"frozenmarsh", frozenMarsh},
    {"snowgrass", snowGrass}, {"slush", slush},           {"frozenfield", frozenField},
    {"snowrock", snowRock},   {"snowsteppe", snowSteppe},
};

} // namespace

// The name must match exactly, including case. Canvas and Ground are built anew for each call, so
// one tile does not use up random numbers of the next, and image is left alone when the style is
// unknown.
bool paintGround(const std::string& style, uint32_t seed, int size, RgbaImage& image, std::string& error) {
    for (const NamedStyle& s : kStyles)
        if (style == s.name) {
            PaintCanvas canvas(size, size);
            Ground ground(seed, size);
            s.paint(canvas, ground);
            image = canvas.image();
            return true;
        }
    error = "no ground style " + style;
    return false;
}

std::vector<std::string> groundStyles() {
    std::vector<std::string> names;
    for (const NamedStyle& s : kStyles) names.push_back(s.name);
    return names;
}
