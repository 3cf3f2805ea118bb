#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <tuple>
#include <vector>

#include "render3d/TriangleRasterizer.h"

namespace {

constexpr int32_t kWidth = 96;
constexpr int32_t kHeight = 80;
constexpr int32_t kBackground = static_cast<int32_t>(0xFF000000u); // farthest depth, black
constexpr fixed kOne = 0x8000;

// A frame with its depth buffer and a rasterizer drawing into it. The
// projection maps camera z 8.0 to 32 pixels per world unit exactly, so that a
// vertex can be placed on any 1/1024 of a pixel.
struct Frame {
    std::vector<int32_t> pixels;
    std::vector<int16_t> depth;
    TriangleRasterizer raster;

    explicit Frame(int32_t background = kBackground)
        : pixels(kWidth * kHeight, background), depth(kWidth * kHeight, 0x7FFF) {
        raster.setTarget(pixels.data(), depth.data(), kWidth, kHeight);
        raster.setProjection(256, 0, 0);
        raster.setFlatColour(0x406080);
    }
    int32_t at(int32_t x, int32_t y) const { return pixels[y * kWidth + x]; }
    bool drawn(int32_t x, int32_t y) const { return at(x, y) != kBackground; }
    int count() const {
        int n = 0;
        for (int32_t p : pixels) n += p != kBackground;
        return n;
    }
};

// A camera-space vertex at depth 8.0 that projects to (px, py) pixels.
ScreenVertex onScreen(const Frame& f, double px, double py, fixed s = 0, fixed t = 0, int32_t shade = 0) {
    ScreenVertex v;
    v.x = static_cast<fixed>(px * 1024);
    v.y = static_cast<fixed>(-py * 1024);
    v.z = 8 * kOne;
    v.s = s;
    v.t = t;
    v.shade = shade;
    ProjectedPoint p = f.raster.project(v.x, v.y, v.z);
    v.sx = p.sx;
    v.sy = p.sy;
    v.invZ = p.invZ;
    return v;
}

// A camera-space vertex projected as the 3D view does.
ScreenVertex inCamera(const TriangleRasterizer& r, fixed x, fixed y, fixed z, fixed s, fixed t,
                      int32_t shade) {
    ScreenVertex v{x, y, z, s, t, 0, 0, 0, shade};
    ProjectedPoint p = r.project(x, y, z);
    v.sx = p.sx;
    v.sy = p.sy;
    v.invZ = p.invZ;
    return v;
}

FillVertex fillAt(double px, double py, fixed z, fixed s = 0, fixed t = 0, int32_t shade = 0) {
    return {static_cast<fixed>(px * kOne), static_cast<fixed>(py * kOne), z, s, t, shade};
}

TEST(Rasterizer, ProjectKeepsBits30To61OfTheProduct) {
    TriangleRasterizer r;
    r.setProjection(1680, 480 * kOne, 640 * kOne);
    std::mt19937 rng(7);
    for (int i = 0; i < 2000; ++i) {
        fixed x = static_cast<int32_t>(rng()), y = static_cast<int32_t>(rng());
        fixed z = 0x10000 + static_cast<int32_t>(rng() % 0x7FFF0000u);
        ProjectedPoint p = r.project(x, y, z);
        int64_t invZ = (int64_t{1} << 45) / z;
        __int128 k = static_cast<__int128>(1680) * invZ;
        auto bits = [&](fixed v) {
            return static_cast<uint32_t>(static_cast<unsigned __int128>(v * k) >> 30);
        };
        ASSERT_EQ(p.invZ, invZ);
        ASSERT_EQ(static_cast<uint32_t>(p.sx), static_cast<uint32_t>(480 * kOne) + bits(x));
        ASSERT_EQ(static_cast<uint32_t>(p.sy), static_cast<uint32_t>(640 * kOne) - bits(y));
    }
    ProjectedPoint near = r.project(kOne, kOne, 0xFFFF);
    EXPECT_EQ(near.invZ, kUnprojected);
    EXPECT_EQ(near.sx, 0);
    EXPECT_EQ(near.sy, 0);
}

TEST(Rasterizer, BackFacesDrawNothingAndTheReversedOrderDraws) {
    struct Case {
        double x1, y1, x2, y2, x3, y3;
    };
    const Case cases[] = {
        {10, 10, 40, 12, 20, 40},    // clockwise on screen
        {5.5, 60, 50, 2, 30.25, 70}, // clockwise, fractional
        {70, 70, 90, 75, 80, 79},
    };
    for (const Case& c : cases) {
        Frame front, back;
        front.raster.drawTriangle(onScreen(front, c.x1, c.y1), onScreen(front, c.x2, c.y2),
                                  onScreen(front, c.x3, c.y3));
        back.raster.drawTriangle(onScreen(back, c.x1, c.y1), onScreen(back, c.x3, c.y3),
                                 onScreen(back, c.x2, c.y2));
        EXPECT_GT(front.count(), 0);
        EXPECT_EQ(back.count(), 0);
    }
    Frame flat; // zero area
    flat.raster.drawTriangle(onScreen(flat, 10, 10), onScreen(flat, 20, 20), onScreen(flat, 30, 30));
    EXPECT_EQ(flat.count(), 0);
}

TEST(Rasterizer, TrianglesUpTo64PixelsAreFilledWholeAndLargerOnesSplit) {
    struct Case {
        double width, height;
        uint64_t fills;
    };
    // Vertices on sample points: colHi - colLo is the width in pixels.
    const Case cases[] = {{64, 64, 1}, {65, 10, 4}, {10, 65, 4}, {64, 65, 4}, {65, 65, 4}};
    for (const Case& c : cases) {
        Frame f;
        f.raster.drawTriangle(onScreen(f, 1, 1), onScreen(f, 1 + c.width, 1), onScreen(f, 1, 1 + c.height));
        EXPECT_EQ(f.raster.fillCount(), c.fills) << c.width << "x" << c.height;
    }
}

TEST(Rasterizer, CoverageFollowsTheTopLeftRule) {
    // Top edge on row 5 from x 10 to 30, left edge vertical at x 10, hypotenuse to (10, 25).
    Frame f;
    f.raster.drawTriangle(onScreen(f, 10, 5), onScreen(f, 30, 5), onScreen(f, 10, 25));
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x) {
            bool inside = y >= 5 && y < 25 && x >= 10 && x < 30 - (y - 5);
            ASSERT_EQ(f.drawn(x, y), inside) << x << "," << y;
        }

    // A top vertex just below a row starts one row later.
    Frame g;
    g.raster.drawTriangle(onScreen(g, 10, 5 + 1.0 / 1024), onScreen(g, 30, 5 + 1.0 / 1024),
                          onScreen(g, 10, 25));
    EXPECT_FALSE(g.drawn(10, 5));
    EXPECT_TRUE(g.drawn(10, 6));
}

TEST(Rasterizer, NearTrianglesAreDroppedOnlyWhenLarge) {
    struct Case {
        fixed z;
        fixed size; // world units across
        bool drawn;
    };
    // 256 / 2.5 = 102.4 pixels per world unit.
    const Case cases[] = {
        {0x14000, kOne, false},        // 102 px, all between 2.0 and 3.0
        {0x14000, kOne / 2, true},     // 51 px
        {0x18000, kOne, false},        // exactly 3.0 counts as near
        {0x18001, kOne * 3 / 2, true}, // just beyond: split and drawn
        {0x1FFFF, kOne * 3 / 2, true},
        {0x10000, kOne / 4, false}, // 32 px, but at exactly 2.0 every vertex reads as unprojected
        {0x10001, kOne / 4, true},
    };
    for (const Case& c : cases) {
        Frame f;
        TriangleRasterizer& r = f.raster;
        r.setProjection(256, 10 * kOne, 10 * kOne);
        r.drawTriangle(inCamera(r, 0, 0, c.z, 0, 0, 0), inCamera(r, c.size, 0, c.z, 0, 0, 0),
                       inCamera(r, 0, -c.size, c.z, 0, 0, 0));
        EXPECT_EQ(f.count() > 0, c.drawn) << c.z << " " << c.size;
    }
}

TEST(Rasterizer, DepthTestIsStrictAndEndsAt256) {
    struct Case {
        int32_t backgroundTop; // top byte of the pixel
        int16_t backgroundLow; // depth entry
        fixed z;
        bool written;
    };
    const Case cases[] = {
        {0xFF, 0x7FFF, 0x800000, false}, // 256.0 never passes, even over the farthest background
        {0xFF, 0x7FFF, 0x7FFFFF, false}, // equal to the stored depth
        {0xFF, 0x7FFF, 0x7FFFFE, true},  {0x7F, 0x7FFF, 0x3FFFFF, false}, // top byte 127: stored 0x3FFFFF
        {0x7F, 0x7FFF, 0x3FFFFE, true},  {0x10, 0x0000, 0x080000, false}, // equal: 16.0
        {0x10, 0x0001, 0x080000, true},  {0x10, 0x0000, 0x07FFFF, true},
        {0x00, 0x0000, -1, true}, // behind nothing
    };
    for (const Case& c : cases) {
        Frame f(static_cast<int32_t>(static_cast<uint32_t>(c.backgroundTop) << 24));
        std::fill(f.depth.begin(), f.depth.end(), c.backgroundLow);
        f.raster.setFlatColour(0x123456);
        f.raster.fillTriangle(fillAt(2, 2, c.z), fillAt(2, 10, c.z), fillAt(10, 2, c.z));
        int32_t p = f.at(3, 3);
        EXPECT_EQ((p & 0xFFFFFF) == 0x123456, c.written) << std::hex << c.z;
        if (c.written) {
            EXPECT_EQ(static_cast<uint32_t>(p) >> 24, (static_cast<uint32_t>(c.z) >> 15) & 0xFF);
            EXPECT_EQ(f.depth[3 * kWidth + 3], c.z & 0x7FFF);
        }
    }
}

TEST(Rasterizer, EqualDepthKeepsTheFirstFace) {
    Frame f;
    f.raster.setFlatColour(0x111111);
    f.raster.drawTriangle(onScreen(f, 10, 10), onScreen(f, 40, 12), onScreen(f, 20, 40));
    f.raster.setFlatColour(0x222222);
    f.raster.drawTriangle(onScreen(f, 10, 10), onScreen(f, 40, 12), onScreen(f, 20, 40));
    EXPECT_EQ(f.at(20, 20) & 0xFFFFFF, 0x111111);
}

TEST(Rasterizer, ShadeAtOrBelowMinus8192IsHalfBrightness) {
    struct Case {
        int32_t shade; // before the x256
        int32_t colour;
    };
    const Case cases[] = {
        {-8192, 0x7F3F10}, {-8193, 0x7F3F10}, {-16384, 0x7F3F10}, {-8191, 0xFE7F21}, {0, 0xFE7F21}};
    for (const Case& c : cases) {
        for (bool textured : {false, true}) {
            Frame f;
            const int32_t texel = static_cast<int32_t>(0xAAFE7F21u); // top byte ignored
            if (textured)
                f.raster.setTexture(&texel, 0, 0);
            else
                f.raster.setFlatColour(0xFE7F21);
            int32_t h = c.shade * 256;
            f.raster.fillTriangle(fillAt(2, 2, kOne, 0, 0, h), fillAt(2, 10, kOne, 0, 0, h),
                                  fillAt(10, 2, kOne, 0, 0, h));
            EXPECT_EQ(f.at(3, 3) & 0xFFFFFF, c.colour) << c.shade;
        }
    }

    // Between vertices the interpolated value decides per pixel: the shade
    // falls by 256 (1.0 before scaling) per pixel from x = 2, reaching -8192 at x = 6.
    Frame f;
    f.raster.setFlatColour(0xFE7F21);
    int32_t h0 = -8188 * 256;
    f.raster.fillTriangle(fillAt(2, 2, kOne, 0, 0, h0), fillAt(2, 10, kOne, 0, 0, h0),
                          fillAt(10, 2, kOne, 0, 0, h0 - 8 * 256));
    for (int32_t x = 2; x < 9; ++x) EXPECT_EQ(f.at(x, 3) & 0xFFFFFF, x < 6 ? 0xFE7F21 : 0x7F3F10) << x;
}

TEST(Rasterizer, TexelAddressing) {
    // 4 x 4 texels numbered by row and column; one repeat spans 512 model units at coordShift 0.
    int32_t texels[16];
    for (int i = 0; i < 16; ++i) texels[i] = 0x100 * (i / 4) + (i % 4);
    struct Case {
        int32_t coordShift;
        int32_t s, t; // model units
        int32_t row, column;
    };
    const Case cases[] = {
        {0, 0, 0, 3, 0}, // t = 0 is the last row
        {0, 0, 127, 3, 0},  {0, 0, 128, 2, 0}, {0, 0, 511, 0, 0}, {0, 0, 512, 3, 0},
        {0, 128, 0, 3, 1},  {0, 511, 0, 3, 3}, {0, -1, 0, 3, 3}, // wraps
        {1, 64, 64, 2, 1},                                       // 256 units per repeat
        {2, 32, 200, 1, 1}, // 128 units per repeat: t 200 is 72 into the second repeat
    };
    for (const Case& c : cases) {
        Frame f;
        f.raster.setTexture(texels, 2, c.coordShift);
        fixed s = c.s * kOne, t = c.t * kOne;
        f.raster.fillTriangle(fillAt(2, 2, kOne, s, t), fillAt(2, 10, kOne, s, t), fillAt(10, 2, kOne, s, t));
        EXPECT_EQ(f.at(3, 3) & 0xFFFFFF, 0x100 * c.row + c.column)
            << c.s << "," << c.t << " shift " << c.coordShift;
    }
}

TEST(Rasterizer, FacesWithoutUsableTexturesAreFlat) {
    int32_t texels[4] = {0x010203, 0x040506, 0x070809, 0x0A0B0C};
    struct Case {
        const int32_t* texels;
        int32_t sizeLog2, coordShift;
        int32_t colour;
    };
    const Case cases[] = {
        {nullptr, 1, 0, kMissingTextureColour},
        {texels, 1, 24, kMissingTextureColour}, // no texel address fits the coordinates
        {texels, 16, 0, kMissingTextureColour},
        {texels, 1, 23, 0x070809},
    };
    for (const Case& c : cases) {
        Frame f;
        f.raster.setTexture(c.texels, c.sizeLog2, c.coordShift);
        f.raster.fillTriangle(fillAt(2, 2, kOne), fillAt(2, 10, kOne), fillAt(10, 2, kOne));
        EXPECT_EQ(f.at(3, 3) & 0xFFFFFF, c.colour);
    }
    Frame f; // a material colour goes through the shade rule
    f.raster.setFlatColour(0x8040FF);
    int32_t h = -9000 * 256;
    f.raster.fillTriangle(fillAt(2, 2, kOne, 0, 0, h), fillAt(2, 10, kOne, 0, 0, h),
                          fillAt(10, 2, kOne, 0, 0, h));
    EXPECT_EQ(f.at(3, 3) & 0xFFFFFF, 0x40207F);
}

// Seeded random frames drawn by the fast and the plain path must be identical.
class FastMatchesReference : public ::testing::Test {
protected:
    std::mt19937 rng{20261222};
    std::vector<int32_t> texels;
    // Two copies of one random frame: the fast path draws into the first, the plain path into the second.
    int32_t width = 0;
    std::vector<int32_t> fastPixels, refPixels;
    std::vector<int16_t> fastDepth, refDepth;
    TriangleRasterizer fast, ref;

    void startTwins(int32_t w, int32_t h) {
        width = w;
        fastPixels.assign(w * h, 0);
        fastDepth.assign(w * h, 0);
        randomBackground(fastPixels, fastDepth);
        refPixels = fastPixels;
        refDepth = fastDepth;
        fast = TriangleRasterizer();
        ref = TriangleRasterizer();
        fast.setTarget(fastPixels.data(), fastDepth.data(), w, h);
        ref.setTarget(refPixels.data(), refDepth.data(), w, h);
    }

    void expectIdenticalFrames() {
        for (size_t i = 0; i < fastPixels.size(); ++i) {
            ASSERT_EQ(fastPixels[i], refPixels[i]) << "pixel " << i % width << "," << i / width;
            ASSERT_EQ(fastDepth[i], refDepth[i]) << "depth " << i % width << "," << i / width;
        }
    }

    int32_t any() { return static_cast<int32_t>(rng()); }
    int32_t range(int32_t lo, int32_t hi) { return lo + static_cast<int32_t>(rng() % uint32_t(hi - lo + 1)); }

    // A background as the terrain leaves it: any colour and top byte, any depth entries.
    void randomBackground(std::vector<int32_t>& pixels, std::vector<int16_t>& depth) {
        for (auto& p : pixels) p = any();
        for (auto& d : depth) d = static_cast<int16_t>(rng() & 0x7FFF);
        if (rng() % 4 == 0)
            for (auto& d : depth) d = static_cast<int16_t>(any());
    }

    void randomLook(TriangleRasterizer& a, TriangleRasterizer& b) {
        if (rng() % 3 == 0) {
            int32_t colour = any();
            a.setFlatColour(colour);
            b.setFlatColour(colour);
            return;
        }
        int32_t log2 = range(0, 9), shift = range(0, 24 - log2);
        texels.resize(size_t{1} << (2 * log2));
        for (auto& t : texels) t = any();
        a.setTexture(texels.data(), log2, shift);
        b.setTexture(texels.data(), log2, shift);
    }

    void randomClip(TriangleRasterizer& a, TriangleRasterizer& b, int32_t w, int32_t h) {
        int32_t l = 0, t = 0, r = w, btm = h;
        if (rng() % 2) {
            l = range(0, w - 1);
            r = range(l, w);
            t = range(0, h - 1);
            btm = range(t, h);
        }
        a.setClip(l, t, r, btm);
        b.setClip(l, t, r, btm);
    }

    int32_t shade() {
        switch (rng() % 4) {
        case 0:
            return range(-16384, 0) * 256;
        case 1:
            return range(-8200, -8184) * 256;
        case 2:
            return kHalfShade + range(-1, 1);
        default:
            return any();
        }
    }

    // A camera-space vertex of one of several kinds: ordinary, near, behind, far, huge.
    ScreenVertex vertex(const TriangleRasterizer& r, fixed cx, fixed cy, fixed cz, fixed spread) {
        fixed x = cx + range(-spread, spread), y = cy + range(-spread, spread),
              z = cz + range(-spread, spread);
        fixed s = static_cast<int16_t>(any()) * kOne, t = static_cast<int16_t>(any()) * kOne;
        return inCamera(r, x, y, z, s, t, shade());
    }

    // A face of one of several kinds: small, across the near planes, huge, beyond the
    // depth range, tiny or degenerate, or anywhere; either winding.
    void randomFace(ScreenVertex (&p)[3]) {
        fixed cx, cy, cz, spread;
        switch (rng() % 6) {
        case 0: // small, in view
            cz = range(3 * kOne, 60 * kOne), cx = range(-cz / 2, cz / 2), cy = range(-cz / 2, cz / 2);
            spread = range(kOne / 64, kOne);
            break;
        case 1: // across the near planes
            cz = range(kOne, 4 * kOne), cx = range(-kOne, kOne), cy = range(-kOne, kOne);
            spread = range(kOne / 8, 2 * kOne);
            break;
        case 2: // huge
            cz = range(2 * kOne, 300 * kOne), cx = range(-50 * kOne, 50 * kOne),
            cy = range(-50 * kOne, 50 * kOne);
            spread = range(10 * kOne, 200 * kOne);
            break;
        case 3: // beyond the depth range
            cz = range(200 * kOne, 400 * kOne), cx = range(-50 * kOne, 50 * kOne), cy = 0;
            spread = range(kOne, 20 * kOne);
            break;
        case 4: // tiny or degenerate
            cz = range(3 * kOne, 30 * kOne), cx = range(-kOne, kOne), cy = range(-kOne, kOne);
            spread = range(0, 64);
            break;
        default: // anywhere, off screen included
            cz = range(-10 * kOne, 250 * kOne), cx = range(-400 * kOne, 400 * kOne),
            cy = range(-400 * kOne, 400 * kOne);
            spread = range(kOne, 40 * kOne);
            break;
        }
        for (ScreenVertex& v : p) v = vertex(fast, cx, cy, cz, spread);
        if (rng() % 2) std::swap(p[1], p[2]); // both windings
    }

    // A random face, with a random look and clip for both twins.
    void randomFaceLookAndClip(ScreenVertex (&p)[3], int32_t w, int32_t h) {
        randomLook(fast, ref);
        randomClip(fast, ref, w, h);
        randomFace(p);
    }

    // Twins with the 3D view's projection for a w x h frame.
    void startProjectedTwins(int32_t w, int32_t h) {
        startTwins(w, h);
        int32_t focal = ((std::min(w, h) >> 1) * 0x1C000) >> 15;
        fast.setProjection(focal, w << 14, h * 0x4000);
        ref.setProjection(focal, w << 14, h * 0x4000);
    }

    void compareFrames(int32_t w, int32_t h, int triangles) {
        startProjectedTwins(w, h);
        for (int i = 0; i < triangles; ++i) {
            ScreenVertex p[3];
            randomFaceLookAndClip(p, w, h);
            fast.drawTriangle(p[0], p[1], p[2]);
            ref.drawTriangleReference(p[0], p[1], p[2]);
        }
        ASSERT_EQ(fast.fillCount(), ref.fillCount());
        ASSERT_GT(fast.fillCount(), 0u);
        expectIdenticalFrames();
    }

    // Draws the face whole with the first twin and band by band with the second (both
    // through the fast path): the clip's rows cut at a few seeded rows.
    void drawWholeAndInBands(const ScreenVertex (&p)[3], int32_t h) {
        fast.drawTriangle(p[0], p[1], p[2]);
        std::vector<int32_t> cuts = {ref.clipTop(), ref.clipBottom()};
        for (int32_t k = range(0, 6); k > 0; --k) cuts.push_back(range(ref.clipTop(), ref.clipBottom()));
        std::sort(cuts.begin(), cuts.end());
        for (size_t b = 0; b + 1 < cuts.size(); ++b) {
            ref.setRowBand(cuts[b], cuts[b + 1]);
            ref.drawTriangle(p[0], p[1], p[2]);
        }
        ref.setRowBand(0, h);
    }
};

TEST_F(FastMatchesReference, OnRandomFaces) {
    compareFrames(240, 320, 3000);
    compareFrames(97, 61, 3000);
    compareFrames(960, 1280, 300);
}

TEST_F(FastMatchesReference, OnFacesNearThe32BitLimits) {
    // Midpoint sums and screen positions wrap here: splitting must still end
    // (within its limits), stay inside the frame and agree between the paths.
    startTwins(240, 320);
    fast.setProjection(420, 120 * kOne, 160 * kOne);
    ref.setProjection(420, 120 * kOne, 160 * kOne);
    for (int i = 0; i < 40; ++i) {
        randomLook(fast, ref);
        ScreenVertex v[3];
        for (ScreenVertex& p : v) {
            fixed z = i % 2 ? any() : range(2 * kOne, 40 * kOne);
            p = inCamera(fast, any(), any(), z, 0, 0, shade());
        }
        fast.drawTriangle(v[0], v[1], v[2]);
        ref.drawTriangleReference(v[0], v[1], v[2]);
    }
    ASSERT_EQ(fast.splitCount(), ref.splitCount());
    expectIdenticalFrames();
}

TEST_F(FastMatchesReference, AFaceDrawnInBandsCoversWhatItCoversWhole) {
    for (auto [w, h, faces] : {std::tuple{240, 320, 3000}, std::tuple{960, 1280, 300}}) {
        startProjectedTwins(w, h);
        for (int i = 0; i < faces; ++i) {
            ScreenVertex p[3];
            randomFaceLookAndClip(p, w, h);
            drawWholeAndInBands(p, h);
        }
        // Faces near the 32-bit limits, which use up their splits: the same pieces too.
        fast.setClip(0, 0, w, h);
        ref.setClip(0, 0, w, h);
        for (int i = 0; i < 40; ++i) {
            randomLook(fast, ref);
            ScreenVertex p[3];
            for (ScreenVertex& v : p)
                v = inCamera(fast, any(), any(), i % 2 ? any() : range(2 * kOne, 40 * kOne), 0, 0, shade());
            drawWholeAndInBands(p, h);
        }
        expectIdenticalFrames();
    }
}

TEST_F(FastMatchesReference, AFaceThatMissesTheClipDrawsNothingInAnyBand) {
    // The 3D view leaves such faces out of the list its bands go over: drawn anyway,
    // whole or band by band, they neither fill nor split anything.
    startProjectedTwins(240, 320);
    int32_t missed = 0;
    for (int i = 0; i < 4000; ++i) {
        ScreenVertex p[3];
        randomFaceLookAndClip(p, 240, 320);
        if (!fast.missesClip(p[0], p[1], p[2])) continue;
        ++missed;
        const uint64_t fills = fast.fillCount() + ref.fillCount(),
                       splits = fast.splitCount() + ref.splitCount();
        drawWholeAndInBands(p, 320);
        ASSERT_EQ(fast.fillCount() + ref.fillCount(), fills) << "face " << i;
        ASSERT_EQ(fast.splitCount() + ref.splitCount(), splits) << "face " << i;
    }
    EXPECT_GT(missed, 400);
}

TEST_F(FastMatchesReference, AFaceLeavesNothingInABandClearOfTheRowsItReaches) {
    // The 3D view's bands skip a face whose reach misses their rows: drawn there
    // anyway, it neither fills nor splits anything.
    for (auto [w, h] : {std::pair{240, 320}, std::pair{960, 1280}}) {
        startProjectedTwins(w, h);
        int32_t checked = 0, unbounded = 0;
        for (int i = 0; i < 4000; ++i) {
            ScreenVertex p[3];
            randomFaceLookAndClip(p, w, h);
            int32_t top = 0, bottom = 0;
            if (!fast.bandReach(p[0], p[1], p[2], top, bottom)) {
                ++unbounded;
                continue;
            }
            ASSERT_LT(top, bottom);
            // A band above the reach, or below it, inside the clip and not all of it.
            const bool above = rng() % 2 == 0;
            const int32_t lo = above ? fast.clipTop() : std::max(bottom - 1, fast.clipTop()) + 1;
            const int32_t hi = above ? std::min(top + 1, fast.clipBottom()) - 1 : fast.clipBottom();
            if (lo >= hi) continue;
            const int32_t bandTop = range(lo, hi - 1), bandBottom = above ? range(bandTop + 1, hi) : hi;
            if (bandTop <= fast.clipTop() && bandBottom >= fast.clipBottom()) continue;
            ASSERT_TRUE(bandBottom <= top || bandTop >= bottom);
            ++checked;
            const uint64_t fills = fast.fillCount(), splits = fast.splitCount();
            fast.setRowBand(bandTop, bandBottom);
            fast.drawTriangle(p[0], p[1], p[2]);
            fast.setRowBand(0, h);
            ASSERT_EQ(fast.fillCount(), fills) << "face " << i << " in rows " << bandTop << "-" << bandBottom;
            ASSERT_EQ(fast.splitCount(), splits) << "face " << i;
        }
        EXPECT_GT(checked, 400);
        EXPECT_GT(unbounded, 100); // faces cut by the near plane, or too large to be tame
        // Nothing drawn in a band clear of its face: the frame is untouched.
        expectIdenticalFrames();
    }
}

TEST_F(FastMatchesReference, OnRandomFillsWithAnyVertexOrder) {
    // fillTriangle itself, including orders drawTriangle never passes and steep or sliver shapes.
    const int32_t w = 80, h = 70;
    startTwins(w, h);
    for (int i = 0; i < 8000; ++i) {
        randomLook(fast, ref);
        randomClip(fast, ref, w, h);
        FillVertex v[3];
        auto coordinates = [&] { return static_cast<int16_t>(any()) * kOne; };
        switch (rng() % 8) {
        case 0: // anywhere in the 32-bit range
            for (FillVertex& p : v) p = {any(), any(), any(), coordinates(), coordinates(), shade()};
            v[0].sx = INT32_MAX - range(0, 0x7FFF); // where rounding up wraps
            v[1].sy = INT32_MAX - range(0, 0x7FFF);
            break;
        case 1:
        case 2:
        case 3: { // right triangles on whole pixels with power-of-two legs, shades near the threshold
            fixed ox = range(-4, w + 4) * kOne, oy = range(-4, h + 4) * kOne, leg = kOne << range(0, 5);
            int32_t base = kHalfShade / 256 + range(-4, 4);
            auto near = [&] { return rng() % 2 ? base * 256 : (base + range(-8, 8)) * 256; };
            fixed z = range(0, 300 * kOne);
            v[0] = {ox, oy, z, coordinates(), coordinates(), near()};
            v[1] = {ox, oy + leg, z + range(-kOne, kOne), coordinates(), coordinates(), near()};
            v[2] = {ox + leg, oy, z + range(-kOne, kOne), coordinates(), coordinates(), near()};
            break;
        }
        default: {
            fixed ox = range(-10 * kOne, (w + 10) * kOne), oy = range(-10 * kOne, (h + 10) * kOne);
            fixed reach = rng() % 2 ? 64 * kOne : range(1, 3 * kOne);
            for (FillVertex& p : v)
                p = {ox + range(-reach, reach),
                     oy + range(-reach, reach),
                     range(-kOne, 300 * kOne),
                     coordinates(),
                     coordinates(),
                     shade()};
            break;
        }
        }
        std::shuffle(std::begin(v), std::end(v), rng);
        if (rng() % 4 == 0) v[1].sy = v[0].sy;
        if (rng() % 4 == 0) v[2].sy = v[1].sy;
        fast.fillTriangle(v[0], v[1], v[2]);
        ref.fillTriangleReference(v[0], v[1], v[2]);
    }
    expectIdenticalFrames();
}

TEST(Rasterizer, NothingIsDrawnOutsideTheClip) {
    std::mt19937 rng(99);
    Frame f;
    f.raster.setProjection(420, 48 * kOne, 40 * kOne);
    f.raster.setClip(20, 15, 70, 60);
    for (int i = 0; i < 2000; ++i) {
        auto coord = [&](int32_t lo, int32_t hi) {
            return lo + static_cast<int32_t>(rng() % uint32_t(hi - lo));
        };
        ScreenVertex v[3];
        for (ScreenVertex& p : v)
            p = inCamera(f.raster, coord(-20 * kOne, 20 * kOne), coord(-20 * kOne, 20 * kOne),
                         coord(kOne, 40 * kOne), 0, 0, 0);
        f.raster.drawTriangle(v[0], v[1], v[2]);
        f.raster.drawTriangleReference(v[0], v[1], v[2]);
    }
    int inside = 0;
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x) {
            bool in = x >= 20 && x < 70 && y >= 15 && y < 60;
            if (!in) {
                ASSERT_FALSE(f.drawn(x, y)) << x << "," << y;
            }
            inside += in && f.drawn(x, y);
        }
    EXPECT_GT(inside, 0);
}

} // namespace
