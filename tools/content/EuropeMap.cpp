/*
 * Paints a relief map of Europe from hand-entered outlines in degrees. europeMapPoint turns
 * longitude and latitude into pixels, and the same projection serves the seas, islands, lakes,
 * rivers, ridges and the marsh, so they stay aligned. paintEuropeMap works in passes that depend
 * on each other: land coverage first, then the distance to the coast derived from it, then relief,
 * then the colour of each pixel from the three, and last the rivers on top. The outside caller can
 * use europeMapPoint to place things on the finished map.
 */
#include "tools/content/EuropeMap.h"

#include <algorithm>
#include <cmath>

namespace {

// Places as (longitude, latitude) in degrees. The coastlines are simplified by
// hand; seas that run off the map are closed well outside it.
using Shape = std::vector<Point>;

// One ring for the North Sea, the Channel and the Baltic: down the English coast, back along the
// continent to the eastern Baltic, then round Sweden. Its ends at latitude 60 lie above the map's
// top edge at 58, and longitude -5 lies left of it, so the closing lines stay out of sight.
const Shape kNorthernSeas = {
    {-5, 60},         {-1.5f, 54.6f},   {-0.1f, 54.1f},   {0.1f, 53.55f},   {0.3f, 53.1f},    {0.5f, 52.95f},
    {1.3f, 52.95f},   {1.75f, 52.6f},   {1.75f, 52.4f},   {1.6f, 52.1f},    {1.3f, 51.95f},   {0.9f, 51.6f},
    {0.6f, 51.5f},    {0.95f, 51.45f},  {1.4f, 51.35f},   {1.4f, 51.12f},   {0.95f, 50.95f},  {0.25f, 50.75f},
    {-0.8f, 50.78f},  {-5, 50.6f},      {-5, 49.2f},      {-1.9f, 49.7f},   {-1.3f, 49.65f},  {-1.2f, 49.35f},
    {-0.3f, 49.3f},   {0.1f, 49.45f},   {0.6f, 49.85f},   {1.1f, 49.92f},   {1.55f, 50.2f},   {1.6f, 50.75f},
    {1.85f, 50.95f},  {2.4f, 51.05f},   {3.0f, 51.25f},   {3.6f, 51.42f},   {3.9f, 51.7f},    {4.1f, 51.98f},
    {4.5f, 52.4f},    {4.75f, 52.95f},  {5.5f, 53.35f},   {6.2f, 53.45f},   {7.0f, 53.6f},    {8.1f, 53.55f},
    {8.7f, 53.87f},   {8.85f, 54.2f},   {8.6f, 54.5f},    {8.65f, 54.9f},   {8.6f, 55.4f},    {8.15f, 55.6f},
    {8.1f, 56.5f},    {8.6f, 57.1f},    {9.6f, 57.45f},   {10.3f, 57.6f},   {10.6f, 57.74f},  {10.45f, 57.3f},
    {10.3f, 56.7f},   {10.9f, 56.45f},  {10.2f, 56.1f},   {9.9f, 55.7f},    {9.6f, 55.4f},    {9.75f, 55.0f},
    {10.0f, 54.7f},   {10.15f, 54.38f}, {10.85f, 54.05f}, {11.45f, 53.95f}, {12.1f, 54.18f},  {12.6f, 54.4f},
    {13.15f, 54.35f}, {13.4f, 54.65f},  {13.65f, 54.55f}, {13.8f, 54.2f},   {14.25f, 53.95f}, {15.6f, 54.18f},
    {16.5f, 54.55f},  {17.5f, 54.77f},  {18.3f, 54.83f},  {18.8f, 54.6f},   {18.65f, 54.4f},  {19.3f, 54.35f},
    {19.9f, 54.6f},   {19.95f, 54.95f}, {20.5f, 54.95f},  {21.1f, 55.25f},  {21.1f, 55.7f},   {21.05f, 56.1f},
    {21.0f, 56.5f},   {21.3f, 57.0f},   {21.6f, 57.4f},   {22.6f, 57.75f},  {23.1f, 57.2f},   {23.6f, 57.0f},
    {24.1f, 57.05f},  {24.35f, 57.5f},  {24.4f, 58.0f},   {24.4f, 60},      {17.0f, 60},      {16.7f, 58.0f},
    {16.6f, 57.75f},  {16.5f, 57.2f},   {16.35f, 56.65f}, {15.9f, 56.2f},   {15.6f, 56.15f},  {14.7f, 56.15f},
    {14.35f, 55.55f}, {13.8f, 55.4f},   {13.0f, 55.4f},   {12.85f, 55.65f}, {12.7f, 56.05f},  {12.5f, 56.3f},
    {12.85f, 56.67f}, {12.0f, 57.3f},   {11.9f, 57.7f},   {11.6f, 58.3f},   {11.2f, 59.1f},   {11.0f, 60},
};
// Closed along latitude 40, below the map's bottom edge at 42, as are the Adriatic and the Black
// Sea.
const Shape kLigurianSea = {
    {3.2f, 42.4f},  {3.05f, 43.0f}, {3.5f, 43.3f},  {4.3f, 43.45f},  {4.8f, 43.35f},
    {5.4f, 43.25f}, {6.0f, 43.05f}, {6.9f, 43.5f},  {7.6f, 43.78f},  {8.4f, 44.2f},
    {8.9f, 44.4f},  {9.8f, 44.05f}, {10.3f, 43.5f}, {10.5f, 42.95f}, {11.1f, 42.4f},
    {11.8f, 42.0f}, {12.6f, 41.4f}, {13.0f, 40.0f}, {2.0f, 40.0f},
};
const Shape kAdriatic = {
    {12.25f, 44.7f}, {12.5f, 44.95f}, {12.3f, 45.4f},  {13.1f, 45.75f}, {13.8f, 45.6f}, {13.6f, 45.1f},
    {14.3f, 45.25f}, {15.0f, 44.5f},  {15.9f, 43.6f},  {16.5f, 43.5f},  {17.4f, 43.0f}, {18.1f, 42.6f},
    {18.6f, 42.4f},  {19.4f, 41.8f},  {19.5f, 40.0f},  {16.5f, 40.0f},  {16.1f, 41.9f}, {15.0f, 42.0f},
    {14.2f, 42.46f}, {13.5f, 43.6f},  {12.6f, 44.05f},
};
// The eastern end at longitude 41.6 falls near column 335 of 320, beyond the right edge.
const Shape kBlackSea = {
    {28.0f, 41.95f}, {27.9f, 42.5f},  {27.9f, 43.2f},  {28.6f, 43.75f}, {28.65f, 44.2f}, {29.0f, 44.75f},
    {29.7f, 45.2f},  {30.2f, 45.85f}, {30.7f, 46.45f}, {31.5f, 46.6f},  {32.0f, 46.5f},  {32.6f, 46.1f},
    {33.6f, 46.1f},  {32.5f, 45.35f}, {33.4f, 45.2f},  {33.5f, 44.6f},  {34.2f, 44.45f}, {35.1f, 44.8f},
    {35.4f, 45.05f}, {36.4f, 45.1f},  {36.6f, 45.3f},  {36.8f, 45.2f},  {37.3f, 44.9f},  {37.8f, 44.7f},
    {39.1f, 44.1f},  {39.7f, 43.6f},  {40.5f, 43.1f},  {41.6f, 42.0f},  {41.6f, 40.0f},  {28.0f, 40.0f},
};
// A ring of its own, so that the land between it and the Black Sea remains.
const Shape kSeaOfAzov = {
    {35.4f, 45.4f},  {35.9f, 45.4f},  {36.6f, 45.45f}, {37.4f, 45.3f},  {38.2f, 46.05f},
    {38.3f, 46.7f},  {38.9f, 47.2f},  {39.3f, 47.2f},  {38.9f, 47.05f}, {37.55f, 47.1f},
    {36.8f, 46.75f}, {35.8f, 46.55f}, {34.8f, 46.2f},  {35.1f, 45.8f},
};
// Land cut back out of the seas, in order: Zealand, Funen, Lolland, Bornholm, Oland, Gotland and
// Corsica. A ring here has an effect only where a sea covers it.
const Shape kIslands[] = {
    {{11.1f, 55.7f},
     {11.8f, 55.95f},
     {12.55f, 56.05f},
     {12.6f, 55.7f},
     {12.3f, 55.3f},
     {12.0f, 55.15f},
     {11.5f, 55.2f},
     {11.15f, 55.35f}},
    {{9.7f, 55.5f}, {10.4f, 55.6f}, {10.8f, 55.3f}, {10.6f, 55.0f}, {10.0f, 55.1f}},
    {{11.0f, 54.8f}, {11.9f, 54.85f}, {12.0f, 54.6f}, {11.3f, 54.65f}},
    {{14.7f, 55.2f}, {15.1f, 55.15f}, {15.1f, 54.98f}, {14.75f, 55.05f}},
    {{16.4f, 56.2f}, {16.65f, 56.6f}, {17.1f, 57.35f}, {16.9f, 57.3f}, {16.45f, 56.6f}},
    {{18.15f, 56.9f}, {18.75f, 57.3f}, {19.0f, 57.85f}, {18.7f, 57.9f}, {18.2f, 57.5f}, {18.1f, 57.1f}},
    {{9.35f, 43.0f}, {9.55f, 42.5f}, {9.4f, 41.5f}, {8.8f, 41.6f}, {8.6f, 42.1f}, {8.7f, 42.6f}},
};
// Water put back after the islands: Balaton and Lake Geneva.
const Shape kLakes[] = {
    {{17.25f, 46.72f}, {17.9f, 47.0f}, {18.1f, 46.95f}, {17.4f, 46.7f}},
    {{6.15f, 46.2f}, {6.9f, 46.4f}, {6.75f, 46.5f}, {6.25f, 46.35f}},
};
// Open lines, not rings. A line may run past the coast, since drawing stops where the land does.
// The Moskva ends on a point of the Oka so the two join; the Oka and the Volga leave the map at
// longitude 41.
const Shape kRivers[] = {
    {{7.6f, 47.6f},
     {7.75f, 48.6f},
     {8.27f, 50.0f},
     {7.6f, 50.4f},
     {6.96f, 50.94f},
     {6.6f, 51.5f},
     {5.9f, 51.85f},
     {4.1f, 51.95f}}, // Rhine
    {{13.7f, 51.05f}, {12.6f, 51.8f}, {11.6f, 52.1f}, {11.9f, 52.9f}, {10.0f, 53.55f}, {8.7f, 53.9f}}, // Elbe
    {{18.3f, 49.8f},
     {17.0f, 51.1f},
     {15.8f, 51.7f},
     {14.55f, 52.35f},
     {14.4f, 53.4f},
     {14.25f, 53.95f}},                                                                 // Oder
    {{19.9f, 50.05f}, {21.6f, 50.9f}, {21.0f, 52.2f}, {19.0f, 53.1f}, {18.7f, 54.38f}}, // Vistula
    {{8.5f, 47.95f},
     {10.0f, 48.4f},
     {12.1f, 49.0f},
     {13.5f, 48.6f},
     {16.4f, 48.2f},
     {17.9f, 47.8f},
     {19.05f, 47.5f},
     {18.9f, 45.9f},
     {20.5f, 44.8f},
     {22.5f, 44.6f},
     {24.0f, 43.7f},
     {26.0f, 43.9f},
     {28.0f, 44.0f},
     {28.2f, 45.2f},
     {29.7f, 45.2f}}, // Danube
    {{32.0f, 54.8f},
     {30.4f, 54.4f},
     {30.4f, 52.5f},
     {30.5f, 50.45f},
     {32.0f, 49.4f},
     {35.0f, 48.45f},
     {35.1f, 47.8f},
     {33.4f, 46.8f},
     {32.0f, 46.5f}},                                                                 // Dnieper
    {{23.2f, 49.5f}, {25.0f, 48.9f}, {27.5f, 48.4f}, {29.5f, 47.4f}, {30.3f, 46.4f}}, // Dniester
    {{39.2f, 51.7f}, {39.6f, 50.6f}, {40.6f, 49.6f}, {40.6f, 48.3f}, {39.7f, 47.3f}, {39.3f, 47.2f}}, // Don
    {{32.9f, 57.25f},
     {34.3f, 56.26f},
     {35.9f, 56.86f},
     {37.2f, 56.75f},
     {38.4f, 57.5f},
     {39.9f, 57.6f},
     {41.0f, 57.7f}}, // Volga
    {{36.1f, 52.97f}, {36.25f, 54.5f}, {37.4f, 54.9f}, {38.8f, 55.1f}, {39.7f, 54.6f}, {41.0f, 55.0f}}, // Oka
    {{36.8f, 55.7f}, {37.6f, 55.75f}, {38.8f, 55.1f}},                                // Moskva
    {{32.6f, 55.8f}, {30.2f, 55.2f}, {28.8f, 55.5f}, {26.5f, 55.9f}, {24.1f, 57.0f}}, // Daugava
    {{26.5f, 53.6f}, {23.8f, 53.7f}, {23.9f, 54.9f}, {21.3f, 55.3f}},                 // Neman
    {{7.65f, 45.05f}, {9.15f, 45.05f}, {11.0f, 45.0f}, {12.4f, 44.95f}},              // Po
    {{6.15f, 46.2f}, {4.85f, 45.76f}, {4.8f, 43.95f}, {4.6f, 43.6f}, {4.7f, 43.4f}},  // Rhone
    {{4.07f, 48.3f}, {2.35f, 48.86f}, {1.1f, 49.44f}, {0.2f, 49.45f}},                // Seine
    {{-1.5f, 51.6f}, {-0.97f, 51.45f}, {-0.13f, 51.5f}, {0.6f, 51.5f}},               // Thames
};
struct Ridge {
    Shape line;
    float width; // pixels either side
    float height;
};
const Ridge kRidges[] = {
    {{{7.0f, 44.2f},
      {6.9f, 45.0f},
      {7.0f, 45.9f},
      {7.9f, 46.0f},
      {9.0f, 46.4f},
      {10.5f, 46.6f},
      {12.0f, 47.0f},
      {13.5f, 47.2f},
      {15.5f, 47.6f}},
     11,
     1.0f},                                    // Alps
    {{{5.8f, 46.3f}, {7.5f, 47.4f}}, 5, 0.5f}, // Jura
    {{{17.3f, 48.5f},
      {19.5f, 49.3f},
      {22.0f, 49.1f},
      {24.5f, 48.0f},
      {25.5f, 47.0f},
      {26.0f, 45.6f},
      {24.0f, 45.4f},
      {22.5f, 45.3f}},
     8,
     0.8f},                                                                      // Carpathians
    {{{12.3f, 50.4f}, {14.0f, 50.7f}, {16.0f, 50.5f}, {17.5f, 49.8f}}, 5, 0.5f}, // Sudetes
    {{{14.3f, 45.6f}, {16.0f, 44.2f}, {18.0f, 43.2f}, {19.5f, 42.5f}, {21.0f, 42.3f}},
     8,
     0.75f},                                                     // Dinaric Alps
    {{{22.3f, 43.4f}, {24.5f, 42.8f}, {26.7f, 42.7f}}, 6, 0.6f}, // Balkan range
    {{{8.5f, 44.45f}, {10.0f, 44.25f}, {11.8f, 43.8f}, {13.0f, 43.0f}, {14.0f, 42.2f}}, 6, 0.6f}, // Apennines
    {{{37.5f, 44.6f}, {39.5f, 43.8f}, {41.5f, 43.0f}}, 9, 0.9f},                                  // Caucasus
    {{{33.8f, 44.6f}, {35.0f, 44.85f}}, 3, 0.4f},                                                 // Crimea
    {{{2.4f, 45.6f}, {3.5f, 44.6f}}, 6, 0.45f}, // Massif Central
    {{{7.0f, 48.0f}, {7.4f, 48.9f}}, 4, 0.4f},
    {{{8.1f, 47.8f}, {8.5f, 48.8f}}, 4, 0.4f}, // Vosges, Black Forest
};

// The projection: rows run linearly in latitude; columns follow a quadratic in
// longitude through the three capitals, which squeezes the east a little as the
// meridians converge.
float columnOf(float lon) {
    // Lagrange interpolation: each term equals its own column at its own longitude and 0 at the
    // other two, so 13.4 gives exactly 130. A degree covers about 9.5 columns near longitude 0 and
    // 6.5 near 37.6. The columns belong to a map 320 wide.
    const float lons[3] = {-0.13f, 13.4f, 37.6f}, xs[3] = {9, 130, 310};
    float x = 0;
    for (int i = 0; i < 3; ++i) {
        float term = xs[i];
        for (int j = 0; j < 3; ++j)
            if (j != i) term *= (lon - lons[j]) / (lons[i] - lons[j]);
        x += term;
    }
    return x;
}

// Keeps the order and number of points, so rings and open lines both survive.
Shape projected(const Shape& shape, int width, int height) {
    Shape out;
    for (auto [lon, lat] : shape) out.push_back(europeMapPoint(lon, lat, width, height));
    return out;
}

// Smoothstep; with edge0 above edge1 it falls as x grows, as in the coast ramps below. The edges
// must differ.
float smooth(float edge0, float edge1, float x) {
    float t = std::clamp((x - edge0) / (edge1 - edge0), 0.0f, 1.0f);
    return t * t * (3 - 2 * t);
}

} // namespace

// Latitude 58 is row 0 and 42 the bottom row's edge, 15 rows a degree at height 240: latitude 52
// gives row 90. Width and height scale separately, so proportions other than 4:3 stretch the map.
// Points off the map are returned unclamped, which the sea outlines rely on.
Point europeMapPoint(float lon, float lat, int width, int height) {
    return {columnOf(lon) * float(width) / 320, (58.0f - lat) * 15 * float(height) / 240};
}

RgbaImage paintEuropeMap(int width, int height) {
    const int w = width, h = height;
    // Scales ridge widths, the marsh and river strokes. The coast effects do not use it and keep
    // their size in pixels.
    const float k = float(w) / 320;
    std::vector<Shape> seas = {projected(kNorthernSeas, w, h), projected(kLigurianSea, w, h),
                               projected(kAdriatic, w, h), projected(kBlackSea, w, h),
                               projected(kSeaOfAzov, w, h)};
    std::vector<Shape> islands, lakes, rivers;
    for (const Shape& s : kIslands) islands.push_back(projected(s, w, h));
    for (const Shape& s : kLakes) lakes.push_back(projected(s, w, h));
    for (const Shape& s : kRivers) rivers.push_back(projected(s, w, h));

    // Land coverage per pixel from 4 x 4 samples.
    std::vector<float> land(size_t(w) * size_t(h));
    // The order decides: seas make water, islands turn it back into land, lakes make water again.
    // The river pass reuses this test.
    auto landAt = [&](float x, float y) {
        bool sea = false;
        for (const Shape& s : seas) sea = sea || insidePolygon(s, x, y);
        for (const Shape& s : islands) sea = sea && !insidePolygon(s, x, y);
        for (const Shape& s : lakes) sea = sea || insidePolygon(s, x, y);
        return !sea;
    };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) land[size_t(y * w + x)] = pixelCoverage(x, y, landAt);
    // Distance to the coast in pixels (up to 8), for the shallows and the shore line.
    const int reach = 8;
    // Searches a 17 x 17 window round each pixel for the nearest one on the other side of half
    // coverage. If none is nearer, the cap of 8 stays. A neighbour on the other side is at least 1
    // away, so the values run from 1 to 8. Cost grows with the square of reach.
    std::vector<float> coast(land.size(), float(reach));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            bool here = land[size_t(y * w + x)] >= 0.5f;
            float best = float(reach);
            for (int dy = -reach; dy <= reach; ++dy)
                for (int dx = -reach; dx <= reach; ++dx) {
                    int nx = x + dx, ny = y + dy;
                    // Skipping neighbours off the map keeps its border from counting as a coast.
                    if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
                    if ((land[size_t(ny * w + nx)] >= 0.5f) != here)
                        best = std::min(best, std::hypot(float(dx), float(dy)));
                }
            coast[size_t(y * w + x)] = best;
        }
    // Relief: mountain ridges plus gentle rolling noise, lit from the north-west.
    std::vector<PeriodicNoise> rolling = noiseOctaves(4, 5, 21), patches = noiseOctaves(6, 4, 22);
    std::vector<float> relief(land.size());
    std::vector<Shape> ridges;
    for (const Ridge& ridge : kRidges) ridges.push_back(projected(ridge.line, w, h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float px = float(x) + 0.5f, py = float(y) + 0.5f, u = px / float(w), v = py / float(h);
            float r = 0.15f * PeriodicNoise::fractal(rolling, u, v);
            for (size_t j = 0; j < ridges.size(); ++j) {
                // ridges was filled in the order of kRidges, so one index serves both.
                const Ridge& ridge = kRidges[j];
                float d = polylineDistance(px, py, ridges[j]) / (ridge.width * k);
                // At 2.5 widths the bell has fallen to about 0.002, so the cut-off leaves no
                // visible edge and saves the noise lookup. The noise factor breaks the chain into
                // uneven peaks.
                if (d < 2.5f)
                    r += ridge.height * std::exp(-d * d) *
                         (0.55f + 0.9f * PeriodicNoise::fractal(rolling, u * 2, v * 2));
            }
            relief[size_t(y * w + x)] = r;
        }
    // Longitude 27, latitude 52: about (237, 90) on a 320 x 240 map.
    const Point marshCentre = europeMapPoint(27.0f, 52.0f, w, h);
    PaintCanvas canvas(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            size_t i = size_t(y * w + x);
            float u = (float(x) + 0.5f) / float(w), v = (float(y) + 0.5f) / float(h);
            float patch = PeriodicNoise::fractal(patches, u, v);
            // Land: olive lowland, darker forest in patches (thicker to the north-east),
            // yellower steppe towards the south-east, brown mountains.
            Colour lowland = lerp(colourOf(0x6e7648), colourOf(0x7e8250), patch);
            // The narrow step from 0.5 to 0.58 gives woods a clear edge. u - v grows towards the
            // top right: a patch value of 0.5 is almost full forest at u 0.8, v 0.2 (0.572) and
            // none at u 0.2, v 0.8 (0.428).
            float forest = smooth(0.5f, 0.58f, patch + 0.12f * (u - v));
            Colour c = lerp(lowland, colourOf(0x4c5e36), forest * 0.85f);
            // A product, so a pixel must lie both far east and far south to turn yellow.
            float steppe = smooth(0.55f, 0.85f, u) * smooth(0.45f, 0.75f, v);
            c = lerp(c, colourOf(0x948a56), steppe * 0.8f);
            // Brown begins at 0.25, above the 0.15 weight of the rolling noise, so it takes a
            // ridge to reach it. The next blend adds pale crests from 0.9.
            float mountain = smooth(0.25f, 0.8f, relief[i]);
            c = lerp(c, colourOf(0x8c7656), mountain);
            c = lerp(c, colourOf(0xb4a88a), smooth(0.9f, 1.3f, relief[i]));
            // A flat ellipse of 34 by 12 pixels at width 320, full within 0.6 of its radius and
            // gone at the rim.
            float marsh = smooth(1.0f, 0.6f,
                                 std::hypot((float(x) - marshCentre.first) / (34 * k),
                                            (float(y) - marshCentre.second) / (12 * k)));
            c = lerp(c, colourOf(0x4e6650), marsh * 0.6f * (0.6f + 0.8f * patch));
            // At the map's border the pixel's own row or column stands in for the missing
            // neighbour.
            int xl = std::max(0, x - 1), yl = std::max(0, y - 1), xr = std::min(w - 1, x + 1),
                yr = std::min(h - 1, y + 1);
            float slope = relief[size_t(yl * w + xl)] - relief[size_t(yr * w + xr)];
            c = c * std::clamp(1.0f + 1.6f * slope, 0.7f, 1.3f);
            // Sea: deep blue, lighter in the shallows along the coast.
            float shallow = smooth(float(reach), 0.0f, coast[i]);
            Colour sea = lerp(colourOf(0x1e3a56), colourOf(0x3a6680), shallow * shallow);
            sea = sea * (0.94f + 0.1f * patch);
            float l = land[i];
            // Fractional coverage blends the two colours, which smooths the coastline.
            Colour pixel = lerp(sea, c, l);
            // The shore line, dark on both sides of the coast.
            float shore = smooth(1.6f, 0.4f, coast[i]);
            pixel = lerp(pixel, colourOf(0x26301e), shore * 0.7f);
            // A soft vignette that frames the map.
            float edge = std::min({u, 1 - u, v, 1 - v});
            // The border is dimmed to 80%, and full brightness returns 12% of the way in.
            pixel = pixel * (0.8f + 0.2f * smooth(0.0f, 0.12f, edge));
            canvas.set(x, y, pixel);
        }
    for (const Shape& river : rivers) {
        // Starts inside out so the first point sets all four sides. The box limits the costly
        // distance test to the river's surroundings.
        PaintBox box{1e9f, 1e9f, -1e9f, -1e9f};
        for (auto [x, y] : river)
            box = {std::min(box.x0, x - 2), std::min(box.y0, y - 2), std::max(box.x1, x + 2),
                   std::max(box.y1, y + 2)};
        canvas.shape(
            colourOf(0x3c6684), 0.9f,
            [&](float x, float y) {
                // The distance test comes first, so landAt runs only for pixels on the stroke. It
                // cuts off the parts of a line that run into a sea or lake. The lower limit of 1
                // on k keeps rivers from thinning out on maps narrower than 320.
                return polylineDistance(x, y, river) <= 0.6f * std::max(1.0f, k) && landAt(x, y);
            },
            box);
    }
    return canvas.image();
}
