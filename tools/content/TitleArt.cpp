/*
 * Paints the title, war-over and victory pictures and the round game icon from shapes, gradients
 * and noise. paintTitleArt checks the font, makes the canvas and hands it to one scene painter. A
 * scene is painted from back to front, with later shapes covering earlier ones, so the order of
 * the calls is part of the picture. Positions are written in units of a 240-wide layout (64 for
 * the icon) and multiplied by s, the scale taken from the canvas width. y grows downwards, so a
 * smaller y is higher up.
 */
#include "tools/content/TitleArt.h"

#include <algorithm>
#include <cmath>

namespace {

// Eases from 0 at edge0 to 1 at edge1, flat at both ends; a quarter of the way gives 0.156. edge0
// may be the larger, which makes the result rise as x falls. The edges must differ, as their
// distance is the divisor.
float smooth(float edge0, float edge1, float x) {
    float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

// A vertical gradient through colour stops at row fractions.
Colour gradient(const std::vector<std::pair<float, Colour>>& stops, float t) {
    // stops must not be empty and must be in ascending order; values beyond either end take the
    // end colour. The first stop at or past t is the upper neighbour: in the title's sky t = 0.425
    // lies halfway from 0.35 to 0.5 and mixes those two colours equally.
    if (t <= stops.front().first) return stops.front().second;
    for (size_t i = 1; i < stops.size(); ++i)
        if (t <= stops[i].first)
            return lerp(stops[i - 1].second, stops[i].second,
                        (t - stops[i - 1].first) / (stops[i].first - stops[i - 1].first));
    return stops.back().second;
}

enum class TankShape { sherman, tiger, t34 };

// A tank seen from the side, standing on the ground at (x, ground), `length`
// pixels long, facing right when facing is 1 and left when -1. The body takes
// `body`; edges turned towards the light at (lightX, lightY) get `rim`.
void drawTank(PaintCanvas& canvas, float x, float ground, float length, int facing, TankShape shape,
              Colour body, Colour rim, float lightX, float lightY) {
    float f = float(facing);
    // Unit shapes: x along the hull (front at +0.5), y up from the ground (negative).
    float turretHeight = shape == TankShape::tiger ? 0.17f : 0.15f;
    float gunLength = shape == TankShape::tiger ? 0.72f : (shape == TankShape::t34 ? 0.62f : 0.55f);
    float turretX = shape == TankShape::t34 ? 0.08f : 0.0f;
    Polygon hull = {{-0.5f, -0.08f}, {0.5f, -0.08f},   {0.52f, -0.2f},
                    {0.44f, -0.34f}, {-0.44f, -0.34f}, {-0.52f, -0.22f}};
    if (shape == TankShape::tiger) hull = {{-0.5f, -0.06f}, {0.5f, -0.06f}, {0.5f, -0.33f}, {-0.5f, -0.33f}};
    Polygon turret = {{turretX - 0.22f, -0.33f},
                      {turretX + 0.2f, -0.33f},
                      {turretX + 0.15f, -0.33f - turretHeight},
                      {turretX - 0.18f, -0.33f - turretHeight}};
    float gunY = -0.33f - turretHeight * 0.55f;
    // world turns hull units into canvas pixels, and inUnit does the reverse before asking a test.
    // The factor f mirrors u, so one set of shapes serves both directions. x is the middle of the
    // hull, not of the tank with its gun.
    auto world = [&](float u, float v) { return Point{x + f * u * length, ground + v * length}; };
    auto inUnit = [&](float px, float py, auto&& test) {
        float u = (px - x) / (f * length), v = (py - ground) / length;
        return test(u, v);
    };
    auto solid = [&](float u, float v) {
        // The track is a bar with rounded upper corners: near an end and above -0.07 the hypot
        // term measures the distance from a corner's centre in units of its radius. The lower
        // corners stay square on the ground.
        bool tracks = u > -0.5f && u < 0.5f && v > -0.14f && v <= 0 &&
                      std::hypot(std::max(0.0f, std::abs(u) - 0.43f) / 0.07f,
                                 std::max(0.0f, -0.07f - v) / 0.07f) <= 1.0f;
        bool gun = u > turretX && u < turretX + gunLength && std::abs(v - gunY) < 0.022f;
        bool brake = shape != TankShape::sherman && u > turretX + gunLength - 0.05f &&
                     u < turretX + gunLength && std::abs(v - gunY) < 0.035f;
        // The commander's cupola on the turret roof and a whip antenna at the back.
        float roof = -0.33f - turretHeight;
        bool cupola = std::abs(u - (turretX - 0.07f)) < 0.06f && v < roof + 0.01f && v > roof - 0.045f;
        bool antenna = shape != TankShape::tiger &&
                       std::abs(u - (turretX - 0.16f - 0.12f * (roof - v))) < 0.014f && v < roof &&
                       v > roof - 0.3f;
        return tracks || gun || brake || cupola || antenna || insidePolygon(hull, u, v) ||
               insidePolygon(turret, u, v);
    };
    // Light direction in picture space, for the rim: the pixels of the body whose
    // neighbour towards the light is outside the tank.
    float lx = lightX - x, ly = lightY - (ground - 0.3f * length);
    // The floor of 1 avoids a division by zero when the light sits on the tank's reference point.
    float ll = std::max(1.0f, std::hypot(lx, ly));
    lx /= ll;
    ly /= ll;
    // The box at the end of this call has to hold the whole silhouette. The muzzle reaches at most
    // 0.72 lengths from x and the antenna tip 0.78 above the ground, within the 1.3 and 0.9
    // allowed.
    canvas.shadedShape(
        [&](float px, float py) {
            // Steps 1.6 pixels towards the light and asks whether the tank is still there. The rim
            // is therefore about that wide at every scale, and edges inside the silhouette get
            // none.
            bool edge = !inUnit(px + 1.6f * lx, py + 1.6f * ly, solid);
            return edge ? rim : body;
        },
        1, [&](float px, float py) { return inUnit(px, py, solid); },
        {x - 1.3f * length, ground - 0.9f * length, x + 1.3f * length, ground + 1});
    // Road wheels, a shade lighter than the body.
    int wheels = shape == TankShape::tiger ? 8 : (shape == TankShape::t34 ? 5 : 6);
    for (int i = 0; i < wheels; ++i) {
        // The wheels are spread evenly from -0.38 to 0.38 with one on each mark, so the division
        // needs at least two. The test below keeps the ring outside 0.55 r, and the body shows
        // through as the hub.
        Point c = world(-0.38f + 0.76f * float(i) / float(wheels - 1), -0.065f);
        float r = length * (shape == TankShape::t34 ? 0.075f : 0.055f);
        canvas.shape(
            body * 1.5f + colourOf(0x080808), 0.6f,
            [&](float px, float py) {
                float d = std::hypot(px - c.first, py - c.second);
                return d <= r && d >= r * 0.55f;
            },
            PaintBox::around(c.first, c.second, r + 1));
    }
}

// Soft horizontal cloud bands from noise.
void clouds(PaintCanvas& canvas, float top, float bottom, Colour colour, float strength, uint32_t seed) {
    std::vector<PeriodicNoise> noise = noiseOctaves(3, 4, seed);
    for (int y = int(top); y < int(bottom); ++y)
        for (int x = 0; x < canvas.width(); ++x) {
            float u = float(x) / float(canvas.width()), v = float(y) / float(canvas.height());
            // The noise runs over 6 units down the canvas but 0.7 across it, which stretches its
            // patches into flat bands. band is 1 midway and falls to 0 at top and bottom, so the
            // layer has no hard edge.
            float n = PeriodicNoise::fractal(noise, u * 0.7f, v * 6);
            float band =
                smooth(top, (top + bottom) / 2, float(y)) * smooth(bottom, (top + bottom) / 2, float(y));
            canvas.blend(x, y, colour, smooth(0.5f, 0.8f, n) * band * strength);
        }
}

// A line of hills: the ground below crest(x) filled with shade(x, y).
void hills(PaintCanvas& canvas, const std::function<float(float)>& crest,
           const std::function<Colour(float, float)>& shade) {
    // Fills down to the bottom of the canvas, so nearer hills must be drawn after farther ones.
    canvas.shadedShape(shade, 1, [&](float x, float y) { return y >= crest(x); });
}

bool lettering(PaintCanvas& canvas, const std::string& font, const std::string& text, int size, float centreX,
               float top, int maxWidth, Colour outline, const std::function<Colour(float)>& fill,
               std::string& error) {
    TextMask mask;
    // Tries the wanted size first and shrinks one pixel at a time until the text fits maxWidth. At
    // 8 pixels it stops shrinking, and the text is drawn even when still too wide. mask holds the
    // last size tried, which is what gets drawn.
    for (int px = size; px >= 8; --px) {
        if (!setText(font, px, text, std::max(1, px / 14), mask, error)) return false;
        if (mask.width <= maxWidth) break;
    }
    drawTextMask(canvas, mask, int(std::lround(centreX - float(mask.width) / 2)), int(top), outline,
                 std::max(1.0f, float(size) / 18), std::max(1, size / 16), fill);
    return true;
}

Colour gold(float t) {
    return gradient({{0.0f, colourOf(0xfff4c0)},
                     {0.45f, colourOf(0xf0c050)},
                     {0.55f, colourOf(0xb07818)},
                     {1.0f, colourOf(0xe8b040)}},
                    t);
}

bool title(PaintCanvas& canvas, const std::string& font, std::string& error) {
    // Positions scale with s, while the sky gradient follows h. On 240 by 320 the horizon at 200
    // is 0.625 of the height, close to the last sky stop at 0.63; a canvas of other proportions
    // moves the two apart.
    const float w = float(canvas.width()), h = float(canvas.height()), s = w / 240;
    const float horizon = 200 * s;
    const Point sun = {150 * s, 192 * s};
    canvas.fill([&](float x, float y) {
        Colour sky = gradient({{0.0f, colourOf(0x1a2450)},
                               {0.35f, colourOf(0x3c3c78)},
                               {0.5f, colourOf(0x8a5a80)},
                               {0.58f, colourOf(0xd88070)},
                               {0.63f, colourOf(0xf6b060)}},
                              y / h);
        float glow = std::exp(-std::hypot(x - sun.first, (y - sun.second) * 1.6f) / (60 * s));
        return lerp(sky, colourOf(0xffe0a0), glow * 0.8f);
    });
    clouds(canvas, 90 * s, 175 * s, colourOf(0xf0a090), 0.55f, 41);
    clouds(canvas, 120 * s, 180 * s, colourOf(0x6a4a70), 0.5f, 42);
    // The sun is drawn before the ridges, which then cover its lower part.
    canvas.shape(colourOf(0xfff2c8), 1, [&](float x, float y) {
        return std::hypot(x - sun.first, y - sun.second) <= 17 * s && y < horizon + 4 * s;
    });
    // Far ridges, bluish in the haze; then the hill the tanks stand on.
    hills(
        canvas,
        [&](float x) {
            return horizon - 8 * s + 5 * s * std::sin(x / (23 * s)) + 3 * s * std::sin(x / (9 * s));
        },
        [&](float, float) { return colourOf(0x7a5a78); });
    hills(
        canvas, [&](float x) { return horizon + 4 * s + 4 * s * std::sin(x / (31 * s) + 2); },
        [&](float, float) { return colourOf(0x4e3c52); });
    // A bell-shaped hill with its top at 206 units where x is 125, sinking towards 232 at the
    // sides. The tanks below take their ground height from it, so reshaping the hill carries them
    // along; the 1 or 2 units added set them slightly into the soil.
    auto crest = [&](float x) {
        return 232 * s - 26 * s * std::exp(-std::pow((x - 125 * s) / (95 * s), 2.0f));
    };
    hills(canvas, crest, [&](float x, float y) {
        float lit = smooth(crest(x) + 6 * s, crest(x), y) * 0.5f;
        return lerp(colourOf(0x241c22), colourOf(0x6a4a40), lit) * (1 - 0.4f * smooth(240 * s, h, y));
    });
    // Grass and furrows in the foreground, caught by the low sun.
    PaintRandom random(7);
    // The count grows with the area, 500 blades at s = 1 and 2000 at s = 2, which keeps the
    // density equal. x must be drawn before y, since y starts below the crest at that x.
    for (int i = 0; i < int(500 * s * s); ++i) {
        float x = random.range(0, w), y = random.range(crest(x) + 2, h);
        float l = random.range(2, 6) * s;
        canvas.shape(colourOf(0x5a4030), 0.5f,
                     [&](float px, float py) { return std::abs(px - x) < 0.5f && py <= y && py >= y - l; },
                     {x - 1, y - l - 1, x + 1, y + 1});
    }
    const Colour body = colourOf(0x1c181c), rim = colourOf(0xe8a060);
    drawTank(canvas, 50 * s, crest(50 * s) + 2 * s, 42 * s, 1, TankShape::sherman, body, rim, sun.first,
             sun.second);
    drawTank(canvas, 194 * s, crest(194 * s) + 2 * s, 42 * s, -1, TankShape::t34, body, rim, sun.first,
             sun.second);
    drawTank(canvas, 118 * s, crest(118 * s) + 1 * s, 54 * s, 1, TankShape::tiger, body, rim, sun.first,
             sun.second);
    // The title over the sky.
    if (!lettering(canvas, font, "KORVANE", int(46 * s), w / 2, 34 * s, int(w - 20 * s), colourOf(0x20140c),
                   gold, error))
        return false;
    canvas.shape(colourOf(0xf0c050), 0.9f, [&](float x, float y) {
        return std::abs(y - 96 * s) < 1.0f * s && std::abs(x - w / 2) < 80 * s;
    });
    for (float side : {-1.0f, 1.0f}) {
        Polygon star = starPolygon(w / 2 + side * 92 * s, 96 * s, 5 * s, 2 * s, 5);
        canvas.shape(colourOf(0xf0c050), 1, [&](float x, float y) { return insidePolygon(star, x, y); });
    }
    return true;
}

bool warOver(PaintCanvas& canvas, const std::string& font, std::string& error) {
    const float w = float(canvas.width()), h = float(canvas.height()), s = w / 240;
    const float horizon = 182 * s;
    canvas.fill([&](float, float y) {
        return gradient({{0.0f, colourOf(0x1a1a22)},
                         {0.3f, colourOf(0x3a2e32)},
                         {0.5f, colourOf(0x7a4a36)},
                         {0.57f, colourOf(0xb86a3a)}},
                        y / h);
    });
    // Smoke columns rising from fires along the horizon, leaning with the wind.
    std::vector<PeriodicNoise> billow = noiseOctaves(3, 4, 51);
    const float fires[] = {30, 96, 150, 212};
    for (float fx : fires) {
        float base = horizon + 2 * s;
        canvas.shadedShape(
            [&](float x, float y) {
                float n = PeriodicNoise::fractal(billow, x / w * 2, y / h * 3);
                return lerp(colourOf(0x141214), colourOf(0x4a4044), n);
            },
            0.85f,
            [&](float x, float y) {
                if (y > base) return false;
                // rise goes from 0 at the fire to 1 at the top edge of the canvas. Squaring it
                // bends the column more the higher it gets: halfway up the centre has moved 17.5
                // units, and the half-width is 25 before the noise scales it.
                float rise = (base - y) / (base);
                float centre = fx * s + rise * rise * 70 * s;
                float width = (5 + 40 * rise) * s;
                // The same noise and scale as in the colour above, so the smoke bulges outwards
                // where it is lightest.
                float n = PeriodicNoise::fractal(billow, x / w * 2, y / h * 3);
                return std::abs(x - centre) < width * (0.6f + 0.8f * n);
            },
            {fx * s - 70 * s, 0, fx * s + 140 * s, base});
        canvas.shadedShape(
            [&](float, float y) {
                return lerp(colourOf(0xffd070), colourOf(0xe05020), (base - y) / (8 * s));
            },
            0.9f,
            [&](float x, float y) {
                return y <= base && y >= base - 8 * s && std::abs(x - fx * s) < (8 * s - (base - y)) * 0.7f;
            },
            PaintBox::around(fx * s, base, 9 * s));
    }
    hills(
        canvas, [&](float x) { return horizon + 3 * s * std::sin(x / (17 * s)); },
        [&](float, float y) { return lerp(colourOf(0x2a2020), colourOf(0x100c0c), smooth(horizon, h, y)); });
    // Craters in the scorched field.
    PaintRandom random(8);
    for (int i = 0; i < 9; ++i) {
        float cx = random.range(0, w), cy = random.range(horizon + 30 * s, h - 20 * s),
              r = random.range(8, 18) * s;
        canvas.shape(
            colourOf(0x3a2c26), 0.7f,
            [&](float x, float y) { return std::hypot((x - cx) / r, (y - cy) / (0.35f * r)) <= 1; },
            PaintBox::around(cx, cy, r + 1));
        // The dark inside sits 0.05 r lower than the outer ellipse, which leaves a rim of 0.15 r
        // at the far side and 0.05 r at the near one, as if seen from a low angle.
        canvas.shape(
            colourOf(0x0c0a0a), 0.8f,
            [&](float x, float y) {
                return std::hypot((x - cx) / (0.75f * r), (y - cy - 0.05f * r) / (0.25f * r)) <= 1;
            },
            PaintBox::around(cx, cy, r + 1));
    }
    // The light is placed at x = 212 on the horizon, where the last of the fires burns, so the
    // tank's rim glows on that side. Change the two together.
    drawTank(canvas, 92 * s, 240 * s, 70 * s, 1, TankShape::sherman, colourOf(0x0e0c0e), colourOf(0xa0583a),
             212 * s, horizon);
    auto ash = [](float t) { return lerp(colourOf(0xf0e8d8), colourOf(0xb0a898), t); };
    // The two lines are fitted to the width separately, so they come out in different sizes if one
    // has to shrink further.
    if (!lettering(canvas, font, "THE WAR", int(40 * s), w / 2, 22 * s, int(w - 22 * s), colourOf(0x100808),
                   ash, error) ||
        !lettering(canvas, font, "IS OVER", int(40 * s), w / 2, 70 * s, int(w - 22 * s), colourOf(0x100808),
                   ash, error))
        return false;
    return true;
}

bool victory(PaintCanvas& canvas, const std::string& font, std::string& error) {
    const float w = float(canvas.width()), s = w / 240;
    const Point medal = {w / 2, 132 * s};
    // The laurel wreath: two arcs of leaves open at the top.
    for (float side : {-1.0f, 1.0f})
        for (int i = 0; i < 9; ++i) {
            // a is measured from the top of the circle: 1.6 is about level with the medal's
            // centre, and the last leaf, at 2.84, lies near the bottom, 9 units off the middle.
            float a = 1.6f + float(i) * 0.155f; // from the bottom up each side
            float r = 31 * s;
            float lx = medal.first + side * r * std::sin(a), ly = medal.second - r * std::cos(a);
            float along = a + 1.57f, leafLength = 8.5f * s, leafWidth = 3.2f * s;
            float dx = side * std::cos(along), dy = std::sin(along);
            canvas.shadedShape(
                [&](float, float y) {
                    return lerp(colourOf(0xc8d070), colourOf(0x5a7a28),
                                (y - ly + leafWidth) / (2 * leafWidth));
                },
                1,
                [&](float x, float y) {
                    // u runs along the radius and v across it, so the test is an ellipse with its
                    // long axis pointing at the medal. A leaf covers 22.5 to 39.5 units from the
                    // centre, just clear of the disc of radius 22.
                    float u = (x - lx) * dx + (y - ly) * dy, v = -(x - lx) * dy + (y - ly) * dx;
                    return std::pow(u / leafLength, 2.0f) + std::pow(v / leafWidth, 2.0f) <= 1;
                },
                PaintBox::around(lx, ly, leafLength + 1));
        }
    // The medal: a gold disc with a rim and a red star.
    canvas.shape({0, 0, 0}, 0.4f, [&](float x, float y) {
        return std::hypot(x - medal.first - 2 * s, y - medal.second - 2 * s) <= 22 * s;
    });
    canvas.shadedShape(
        [&](float x, float y) {
            return gold(std::clamp(
                (y - medal.second + 22 * s) / (44 * s) + 0.2f * (x - medal.first) / (22 * s), 0.0f, 1.0f));
        },
        1, [&](float x, float y) { return std::hypot(x - medal.first, y - medal.second) <= 22 * s; });
    canvas.shape(colourOf(0x8a5a10), 1, [&](float x, float y) {
        float d = std::hypot(x - medal.first, y - medal.second);
        return d <= 18.5f * s && d >= 17 * s;
    });
    Polygon star = starPolygon(medal.first, medal.second + 1 * s, 14 * s, 5.5f * s, 5);
    canvas.shadedShape(
        [&](float x, float y) {
            // Embossed, lit from the top left: a medal for every side.
            return (x - medal.first) + (y - medal.second) < 0 ? colourOf(0xfff0b0) : colourOf(0x9a6a14);
        },
        1, [&](float x, float y) { return insidePolygon(star, x, y); });
    // The ribbon with folded ends, the word on it.
    const float top = 166 * s, bottom = 198 * s, left = 14 * s, right = w - 14 * s;
    for (float side : {-1.0f, 1.0f}) {
        float inner = side < 0 ? left + 18 * s : right - 18 * s,
              outer = side < 0 ? left - 8 * s : right + 8 * s;
        // The tails are drawn before the ribbon and run 18 units under it, so no seam shows. side
        // * -8 pulls the middle point of the outer edge inwards on both sides, cutting the notch.
        Polygon tail = {{inner, top + 8 * s},
                        {outer, top + 8 * s},
                        {outer + side * -8 * s, (top + bottom) / 2 + 8 * s},
                        {outer, bottom + 8 * s},
                        {inner, bottom + 8 * s}};
        canvas.shape(colourOf(0x6a1010), 1, [&](float x, float y) { return insidePolygon(tail, x, y); });
    }
    canvas.shape({0, 0, 0}, 0.35f, [&](float x, float y) {
        return x >= left + 2 * s && x <= right + 2 * s && y >= top + 3 * s && y <= bottom + 3 * s;
    });
    canvas.shadedShape(
        [&](float, float y) {
            return gradient(
                {{0.0f, colourOf(0xc83030)}, {0.5f, colourOf(0xa01c1c)}, {1.0f, colourOf(0x701010)}},
                (y - top) / (bottom - top));
        },
        1, [&](float x, float y) { return x >= left && x <= right && y >= top && y <= bottom; });
    canvas.shape(colourOf(0xf0c050), 1, [&](float x, float y) {
        return x >= left && x <= right &&
               ((y >= top + 2 * s && y <= top + 3 * s) || (y >= bottom - 3 * s && y <= bottom - 2 * s));
    });
    return lettering(canvas, font, "VICTORY", int(28 * s), w / 2, top + 6 * s, int(right - left - 16 * s),
                     colourOf(0x3a0808), gold, error);
}

// The game's icon: the title's sunrise in a round badge with a gold rim, a tank
// on the crest of the hill before the sun. Transparent outside the badge; drawn
// at every size from the same shapes, so even 16 pixels show a tank on a hill.
bool icon(PaintCanvas& canvas) {
    const float w = float(canvas.width()), s = w / 64;
    const Point centre = {w / 2, w / 2};
    // The band around the scene stays at least one pixel wide: on a 16-pixel icon s is 0.25, and
    // 3.2 * s would be 0.8.
    const float outer = 31.5f * s, inner = outer - std::max(1.0f, 3.2f * s);
    auto within = [&](float r) {
        // Copies r and the centre, because r is gone once within returns.
        return [=](float x, float y) { return std::hypot(x - centre.first, y - centre.second) <= r; };
    };
    const Point sun = {46 * s, 23 * s};
    // The scene gets a canvas of its own, since sky, hill and sun know nothing of the circle. The
    // part inside inner is copied over at the end, leaving the corners of canvas untouched.
    PaintCanvas badge(canvas.width(), canvas.height());
    badge.fill([&](float x, float y) {
        Colour sky = gradient({{0.0f, colourOf(0x1a2450)},
                               {0.35f, colourOf(0x3c3c78)},
                               {0.55f, colourOf(0xb06a78)},
                               {0.7f, colourOf(0xf6b060)}},
                              y / w);
        float glow = std::exp(-std::hypot(x - sun.first, (y - sun.second) * 1.4f) / (14 * s));
        return lerp(sky, colourOf(0xffe0a0), glow * 0.8f);
    });
    badge.shape(colourOf(0xfff2c8), 1,
                [&](float x, float y) { return std::hypot(x - sun.first, y - sun.second) <= 7.5f * s; });
    auto crest = [&](float x) { return 47 * s - 6 * s * std::exp(-std::pow((x - 27 * s) / (22 * s), 2.0f)); };
    hills(badge, crest, [&](float x, float y) {
        float lit = smooth(crest(x) + 2 * s, crest(x), y) * 0.5f;
        return lerp(colourOf(0x241c22), colourOf(0x6a4a40), lit);
    });
    drawTank(badge, 27 * s, crest(27 * s) + 1 * s, 31 * s, 1, TankShape::tiger, colourOf(0x1c181c),
             colourOf(0xe8a060), sun.first, sun.second);
    // The rim: a dark edge, then gold lit from the top left.
    canvas.shape(colourOf(0x20140c), 1, within(outer));
    canvas.shadedShape(
        [&](float x, float y) {
            return gold(
                std::clamp(0.5f + 0.5f * ((x - centre.first) + (y - centre.second)) / outer, 0.0f, 1.0f));
        },
        1, within(outer - std::max(0.6f, 0.8f * s)));
    canvas.shadedShape([&](float x, float y) { return badge.colour(int(x), int(y)); }, 1, within(inner));
    return true;
}

} // namespace

bool paintTitleArt(const std::string& scene, int width, int height, const std::string& fontPath,
                   RgbaImage& image, std::string& error) {
    TextMask probe; // a missing face fails before any painting (the icon has no lettering)
    if (scene != "icon" && !setText(fontPath, 12, "K", 0, probe, error)) return false;
    PaintCanvas canvas(width, height);
    bool ok;
    if (scene == "title")
        ok = title(canvas, fontPath, error);
    else if (scene == "warover")
        ok = warOver(canvas, fontPath, error);
    else if (scene == "victory")
        ok = victory(canvas, fontPath, error);
    else if (scene == "icon")
        ok = icon(canvas);
    else {
        error = "scene must be title, warover, victory or icon";
        return false;
    }
    // image is replaced after a complete painting alone, so a failed scene leaves the caller's
    // image as it was.
    if (ok) image = canvas.image();
    return ok;
}
