/*
 * Draws the game's small pictures from named recipes: ground textures, buttons, explosion frames,
 * map markers, arrows and larger artwork. A name is looked up in the kPainters table, and the
 * matching function gets a Reader for its parameters and the image to fill. Each painter reads its
 * parameters first and returns early when p.ok() is false, so nothing is painted from bad values.
 * Plate, fireball, emblem and pointer compose shapes on a PaintCanvas, back to front, and copy its
 * image out at the end; the others hand the work to their own modules.
 */
#include "tools/content/ContentPainters.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "tools/content/EuropeMap.h"
#include "tools/content/GroundPainter.h"
#include "tools/content/PaintCanvas.h"
#include "tools/content/RecipeParams.h"
#include "tools/content/TitleArt.h"

namespace {

// Reads the painters' parameters; the first problem is kept in `error`.
using Reader = RecipeParams;

// Smoothstep from 0 at edge0 to 1 at edge1. The edges may be given in falling order, which many
// calls here use for a ramp that decreases with x: smooth(4, 2.5, 3.25) has t = 0.5 and returns
// 0.5. They must not be equal, as their difference is the divisor.
float smooth(float edge0, float edge1, float x) {
    float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

// Distance outside a rounded rectangle (negative inside).
float roundedBoxDistance(float x, float y, float left, float top, float right, float bottom, float radius) {
    // The nearest point of the box shrunk by radius; inside that inner box the distance is 0, so
    // the result bottoms out at -radius. The box must be at least 2 * radius each way, because
    // std::clamp needs ordered bounds.
    float cx = std::clamp(x, left + radius, right - radius),
          cy = std::clamp(y, top + radius, bottom - radius);
    return std::hypot(x - cx, y - cy) - radius;
}

// plate: the button background, an olive steel plate with a bevelled rim, rounded
// (transparent) corners and rivets at the ends; the middle is kept darker and
// even so white labels read on it.
void plate(Reader& p, RgbaImage& image) {
    int w, h;
    p.size(w, h, 120, 24);
    if (!p.ok()) return;
    PaintCanvas canvas(w, h);
    std::vector<PeriodicNoise> brush = noiseOctaves(4, 3, 5);
    const float radius = 4, rim = 2.5f;
    canvas.shadedShape(
        [&](float x, float y) {
            float u = x / float(w), v = y / float(h);
            // The low factor on u and the high one on v stretch the noise sideways, so the streaks
            // run along the button.
            float streak = PeriodicNoise::fractal(brush, u * 0.25f, v * 3);
            Colour steel = lerp(colourOf(0x3c4426), colourOf(0x4e5830), streak);
            float inner = -roundedBoxDistance(x, y, 0, 0, float(w), float(h), radius);
            // The lit value stays within -0.95..0.95, so it can serve as a blend weight. On a 120
            // x 24 plate the point (2, 2) gets 0.6 + 0.35 = 0.95, and the bottom right corner the
            // opposite. Dividing by 4 fades the vertical part to nothing at mid-height, so the two
            // halves meet without a step.
            if (inner < rim) {
                // Light from the top left: top and left rims bright, bottom and right dark.
                float lit =
                    (y < float(h) / 2 ? 0.6f : -0.6f) * std::min(1.0f, std::abs(y - float(h) / 2) / 4) +
                    (x < float(h) / 2 ? 0.35f : 0) - (x > float(w) - float(h) / 2 ? 0.35f : 0);
                return lit > 0 ? lerp(colourOf(0x5e6a3a), colourOf(0x9aa468), lit)
                               : lerp(colourOf(0x5e6a3a), colourOf(0x262a16), -lit);
            }
            // Darkest right at the rim (inner 2.5) and gone at inner 4, which is the largest value
            // the distance function gives for radius 4. The flat middle therefore has no groove.
            float groove = smooth(rim + 1.5f, rim, inner);
            Colour c = steel * (1 - 0.35f * groove);
            // A soft sheen across the upper half.
            return c * (1.0f + 0.12f * smooth(0.6f, 0.0f, v));
        },
        1, [&](float x, float y) { return roundedBoxDistance(x, y, 0, 0, float(w), float(h), radius) <= 0; });
    // Rivets at both ends, clear of a centred label; a button too narrow to keep
    // them clear (the key-hint bars' labels fill it) has none.
    const float inset = 5;
    if (w >= 60)
        for (float cx : {inset, float(w) - inset}) {
            float cy = float(h) / 2;
            // The shadow disc is larger and 0.6 pixels down and right; it goes first so the rivet
            // covers all but its edge.
            canvas.shape({20, 22, 12}, 0.6f,
                         [&](float x, float y) { return std::hypot(x - cx - 0.6f, y - cy - 0.6f) <= 1.9f; });
            canvas.shadedShape(
                [&](float x, float y) {
                    // Brightness falls along the diagonal, from full where the offsets sum to -1.2
                    // to none at 1.8, which puts the highlight up and left of the centre.
                    float light = smooth(1.8f, -1.2f, (x - cx) + (y - cy));
                    return lerp(colourOf(0x4a5230), colourOf(0xc8cc9a), light);
                },
                1, [&](float x, float y) { return std::hypot(x - cx, y - cy) <= 1.7f; });
        }
    image = canvas.image();
}

// fireball: frame 0 is a small white-yellow ball with an orange halo (the shell,
// its trail puffs and the first frame of bursts and flashes); frames 1-3 a growing
// fireball, 4-7 flame breaking into dark smoke, 8-12 grey smoke thinning out.
void fireball(Reader& p, RgbaImage& image) {
    int w, h;
    p.size(w, h, 32, 32);
    int frame = p.whole("frame", 0);
    // 12 is the last index of the two 13-entry tables below.
    if (frame > 12) p.fail("frame must be 0..12");
    if (!p.ok()) return;
    PaintCanvas canvas(w, h);
    // Radii and drifts are given for a 32 pixel picture: at 64 x 64 the scale is 2, and frame 3's
    // radius of 12.5 becomes 25.
    const float scale = float(std::min(w, h)) / 32;
    const float cx = float(w) / 2, cy = float(h) / 2;
    // Indexed by frame. Fire and smoke overlap in frames 2 to 8; before that there is only fire,
    // after it only smoke.
    const float fireRadius[13] = {4.5f, 7.5f, 10.5f, 12.5f, 10, 7, 4.5f, 2.5f, 1, 0, 0, 0, 0};
    const float smokeAlpha[13] = {0, 0, 0.25f, 0.6f, 0.9f, 1, 1, 0.95f, 0.88f, 0.76f, 0.6f, 0.42f, 0.2f};
    PeriodicNoise ragged(6, 77), curl(12, 78);
    // The smoke: a cluster of puffs drifting out and up from the centre, the same
    // puffs in every frame so the animation holds together.
    if (smokeAlpha[frame] > 0) {
        // Age is 0 up to frame 3 and reaches 1 at frame 12; frame 7 gives 4/9. It drives the
        // smoke's colour, spread, rise and puff size together.
        float age = std::max(0.0f, float(frame - 3) / 9);
        Colour smoke = lerp(colourOf(0x24201c), colourOf(0x9a9894), std::min(1.0f, age * 1.1f));
        PaintRandom random(91);
        struct Puff {
            float x, y, r;
        };
        std::vector<Puff> puffs;
        for (int i = 0; i < 8; ++i) {
            // Each puff draws its angle, distance and radius in this order. An added or reordered
            // draw changes the puffs that follow.
            float a = random.range(0, 6.283f), d = random.range(0.2f, 1.0f);
            float spread = (4 + 4 * age) * scale, rise = 3 * age * scale;
            puffs.push_back({cx + std::cos(a) * d * spread, cy + std::sin(a) * d * spread * 0.8f - rise,
                             (7 + 4 * age) * scale * random.range(0.75f, 1.1f)});
        }
        canvas.shadedShape(
            [&](float x, float y) {
                float n = curl.at(x / float(w) * 12, y / float(h) * 12);
                return smoke * (0.8f + 0.4f * n) * (1 - 0.25f * smooth(0, float(h), y));
            },
            1, [&](float, float) { return true; });
        // Density decides the alpha; the colour pass above only set the shade.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                float density = 0;
                for (const Puff& q : puffs) {
                    float d = std::hypot(float(x) + 0.5f - q.x, float(y) + 0.5f - q.y) / q.r;
                    // Taking the densest puff instead of a sum lets overlapping puffs merge
                    // without piling up. A puff is solid out to 0.3 of its radius and fades to
                    // nothing at its rim.
                    density = std::max(density, smooth(1.0f, 0.3f, d));
                }
                density *= 0.75f + 0.5f * ragged.at(float(x) / float(w) * 6, float(y) / float(h) * 6);
                canvas.set(x, y, canvas.colour(x, y), std::clamp(density, 0.0f, 1.0f) * smokeAlpha[frame]);
            }
    }
    float r = fireRadius[frame] * scale;
    // Also guards the division by r below.
    if (r > 0) {
        // The fire needs its own canvas because set replaces a pixel; over then blends the
        // translucent halo onto the smoke.
        PaintCanvas fire(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                float dx = float(x) + 0.5f - cx, dy = float(y) + 0.5f - cy;
                float n = ragged.at(float(x) / float(w) * 6 + float(frame), float(y) / float(h) * 6);
                // Distance in ball radii, roughened by noise, with 1 as the ball's edge. Frame 0
                // keeps only 0.3 of the noise so the small ball stays round.
                float d = std::hypot(dx, dy) / r * (0.85f + 0.35f * n * (frame ? 1 : 0.3f));
                if (d >= 1.6f) continue;
                // Heat is 1 at the centre and 0 from the edge outwards. From frame 5 on it drops
                // by 0.12 a frame: frame 8 peaks at 0.52, below the hottest colour band.
                float heat =
                    std::clamp(1 - d, 0.0f, 1.0f) * (frame < 5 ? 1.0f : 1.0f - 0.12f * float(frame - 4));
                // Neighbouring bands share their end colours, so the gradient has no jumps at 0.6
                // and 0.25. The halo has heat 0 and takes the darkest red.
                Colour c = heat > 0.6f ? lerp(colourOf(0xffd060), colourOf(0xfff8d8), (heat - 0.6f) / 0.4f)
                           : heat > 0.25f
                               ? lerp(colourOf(0xf08a28), colourOf(0xffd060), (heat - 0.25f) / 0.35f)
                               : lerp(colourOf(0xa83818), colourOf(0xf08a28), heat / 0.25f);
                // The halo: a soft glow beyond the ball's edge.
                float alpha = d < 1 ? 1 : smooth(1.6f, 1.0f, d) * (frame < 4 ? 0.6f : 0.3f);
                fire.set(x, y, c, alpha);
            }
        canvas.over(fire);
    }
    image = canvas.image();
}

// emblem: a briefing map marker: black cross with a white outline, red star with a
// yellow rim, or white star on a blue disc.
void emblem(Reader& p, RgbaImage& image) {
    int w, h;
    p.size(w, h, 20, 20);
    std::string shape = p.text("shape", "");
    if (shape != "cross" && shape != "redstar" && shape != "roundel")
        p.fail("shape must be cross, redstar or roundel");
    if (!p.ok()) return;
    PaintCanvas canvas(w, h);
    float cx = float(w) / 2, cy = float(h) / 2, s = float(std::min(w, h)) / 2;
    // Testing at (x - 1, y - 1) moves the same outline one pixel right and down for the shadow,
    // which is laid before the shape itself.
    auto shadowed = [&](Colour c, const std::function<bool(float, float)>& inside) {
        canvas.shape({0, 0, 0}, 0.45f, [&](float x, float y) { return inside(x - 1, y - 1); });
        canvas.shape(c, 1, inside);
    };
    if (shape == "cross") {
        auto cross = [&](float arm, float thick) {
            // Captures by copy, since the returned test outlives arm and thick.
            return [=](float x, float y) {
                float dx = std::abs(x - cx), dy = std::abs(y - cy);
                return (dx <= arm && dy <= thick) || (dy <= arm && dx <= thick);
            };
        };
        // At 20 x 20, s is 10: the white cross reaches 8.6 with half-thickness 3.6, the black one
        // 7.2 and 2, leaving a white border of about 1.5 pixels.
        shadowed({240, 240, 236}, cross(s * 0.86f, s * 0.36f));
        canvas.shape({18, 18, 18}, 1, cross(s * 0.72f, s * 0.2f));
    } else if (shape == "redstar") {
        Polygon rim = starPolygon(cx, cy + s * 0.06f, s * 0.98f, s * 0.42f, 5),
                body = starPolygon(cx, cy + s * 0.06f, s * 0.74f, s * 0.3f, 5);
        shadowed({250, 206, 40}, [&](float x, float y) { return insidePolygon(rim, x, y); });
        canvas.shadedShape([&](float x, float) { return x < cx ? colourOf(0xe02828) : colourOf(0xb01818); },
                           1, [&](float x, float y) { return insidePolygon(body, x, y); });
    } else {
        shadowed({236, 236, 236}, [&](float x, float y) { return std::hypot(x - cx, y - cy) <= s * 0.94f; });
        canvas.shape({36, 64, 150}, 1,
                     [&](float x, float y) { return std::hypot(x - cx, y - cy) <= s * 0.8f; });
        Polygon star = starPolygon(cx, cy + s * 0.05f, s * 0.68f, s * 0.27f, 5);
        canvas.shape({246, 246, 246}, 1, [&](float x, float y) { return insidePolygon(star, x, y); });
    }
    image = canvas.image();
}

// pointer: a key-hint arrow, light with a dark outline and a shadow, pointing
// up, down, left or right.
void pointer(Reader& p, RgbaImage& image) {
    int w, h;
    p.size(w, h, 16, 16);
    std::string direction = p.text("direction", "");
    if (direction != "up" && direction != "down" && direction != "left" && direction != "right")
        p.fail("direction must be up, down, left or right");
    if (!p.ok()) return;
    PaintCanvas canvas(w, h);
    // The arrow pointing up in a unit square, y downwards, with its tip at (0.5, 0.06); place
    // turns it for the other directions.
    const Polygon unit = {{0.5f, 0.06f},  {0.94f, 0.52f}, {0.66f, 0.52f}, {0.66f, 0.92f},
                          {0.34f, 0.92f}, {0.34f, 0.52f}, {0.06f, 0.52f}};
    auto place = [&](float grow, float shift) {
        Polygon points;
        // The binding copies each point, so changing u and v leaves unit intact for the next call.
        for (auto [u, v] : unit) {
            u = 0.5f + (u - 0.5f) * grow;
            v = 0.5f + (v - 0.5f) * grow;
            float x = u, y = v;
            if (direction == "down") y = 1 - v;
            // Swapping the axes lays the arrow on its side: the tip goes to (0.06, 0.5) for left,
            // and mirrored to (0.94, 0.5) for right.
            if (direction == "left") x = v, y = u;
            if (direction == "right") x = 1 - v, y = u;
            points.emplace_back(x * float(w) + shift, y * float(h) + shift);
        }
        return points;
    };
    // The body is the outline shrunk about the centre to 0.74, so the dark outline shows round it.
    Polygon shadow = place(1.0f, 1), outline = place(1.0f, 0), body = place(0.74f, 0);
    canvas.shape({0, 0, 0}, 0.4f, [&](float x, float y) { return insidePolygon(shadow, x, y); });
    canvas.shape({26, 28, 18}, 1, [&](float x, float y) { return insidePolygon(outline, x, y); });
    canvas.shadedShape(
        [&](float, float y) { return lerp(colourOf(0xfcfcf0), colourOf(0xc8ccb0), y / float(h)); }, 1,
        [&](float x, float y) { return insidePolygon(body, x, y); });
    image = canvas.image();
}

void terrain(Reader& p, RgbaImage& image) {
    int size = p.whole("size", 64);
    std::string style = p.text("style", "");
    uint32_t seed = uint32_t(p.whole("seed", 1));
    if (size < 8) p.fail("size must be at least 8");
    if (!p.ok()) return;
    std::string error;
    if (!paintGround(style, seed, size, image, error)) p.fail(error);
}

void europe(Reader& p, RgbaImage& image) {
    int w, h;
    p.size(w, h, 320, 240);
    if (!p.ok()) return;
    image = paintEuropeMap(w, h);
}

// The font falls back to kTitleFont. A failure inside paintTitleArt is passed on through p.fail.
void artwork(Reader& p, RgbaImage& image) {
    int w, h;
    p.size(w, h, 240, 320);
    std::string scene = p.text("scene", ""), font = p.text("font", kTitleFont);
    if (!p.ok()) return;
    std::string error;
    if (!paintTitleArt(scene, w, h, font, image, error)) p.fail(error);
}

struct Painter {
    const char* name;
    void (*paint)(Reader&, RgbaImage&);
};
// Both the name check and the dispatch search this table, so a new painter is registered by one
// entry. The help text below is separate and needs its own line.
constexpr Painter kPainters[] = {
    {"terrain", terrain}, {"plate", plate},   {"fireball", fireball}, {"emblem", emblem},
    {"pointer", pointer}, {"europe", europe}, {"artwork", artwork},
};

} // namespace

bool isContentPainter(const std::string& name) {
    for (const Painter& p : kPainters)
        if (name == p.name) return true;
    return false;
}

// The lambda binds image, so runNamedRecipe needs to know only the table entry and the reader. A
// painter that stops on a bad parameter leaves image as the caller passed it.
bool paintContent(const std::string& name, const PainterParams& params, RgbaImage& image,
                  std::string& error) {
    return runNamedRecipe(kPainters, "painter", name, params, error,
                          [&](const Painter& p, Reader& reader) { p.paint(reader, image); });
}

// Returns a string literal, which the caller must not free.
const char* contentPainterHelp() {
    return "  terrain  style seed [size]                       tiling ground texture\n"
           "  plate    size                                    olive steel button\n"
           "  fireball frame(0-12) [size]                      explosion and flash frame\n"
           "  emblem   shape(cross|redstar|roundel) [size]     briefing map marker\n"
           "  pointer  direction(up|down|left|right) [size]    key-hint arrow\n"
           "  europe   [size]                                  briefing map of Europe\n"
           "  artwork  scene(title|warover|victory) [size] [font]   full-screen art\n";
}
