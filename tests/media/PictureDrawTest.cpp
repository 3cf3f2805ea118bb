#include <gtest/gtest.h>

#include <random>

#include "media/Vpicture.h"

namespace {

Ref<Vpicture> makePicture(int w, int h, std::initializer_list<uint32_t> words = {}) {
    Ref<Vpicture> p(new Vpicture());
    p->width = static_cast<int16_t>(w);
    p->height = static_cast<int16_t>(h);
    p->pixels = IntArray::create(w * h);
    int k = 0;
    for (uint32_t word : words) p->pixels[k++] = static_cast<int32_t>(word);
    return p;
}

IntArray makeFrame(int n, uint32_t fill) {
    IntArray frame = IntArray::create(n);
    for (int k = 0; k < n; ++k) frame[k] = static_cast<int32_t>(fill);
    return frame;
}

uint32_t at(const IntArray& a, int k) {
    return static_cast<uint32_t>(a[k]);
}

// One opaque picture pixel drawn over one frame pixel through the general path.
uint32_t drawOne(uint32_t frameWord, int32_t depth, fixed fade = 0x8000) {
    Ref<Vpicture> p = makePicture(1, 1, {0xE0123456});
    IntArray frame = makeFrame(1, frameWord);
    EXPECT_EQ(p->draw(frame, 1, 1, 0, 0, 1, 1, 0, 0, 0x8000, depth, fade), 0);
    return at(frame, 0);
}

TEST(PictureDraw, DepthTestAndStore) {
    struct Case {
        uint32_t frame;
        int32_t depth;
        uint32_t expected;
    } cases[] = {
        {0x09AAAAAA, 10, 0x09AAAAAA}, // the frame pixel is nearer: kept
        {0x0AAAAAAA, 10, 0x0A123456}, // equal depth: drawn, depth stored
        {0xC8AAAAAA, 10, 0x0A123456}, // farther (top byte read unsigned): drawn
        {0x00AAAAAA, -1, 0xFF123456}, // negative depth passes and stores its low 8 bits
        {0xFFAAAAAA, -1000, 0x18123456}, {0xFEAAAAAA, 300, 0xFEAAAAAA}, // above 255 counts as 255
        {0xFFAAAAAA, 300, 0xFF123456},
    };
    for (const Case& c : cases)
        EXPECT_EQ(drawOne(c.frame, c.depth), c.expected) << c.depth << " over " << std::hex << c.frame;
}

TEST(PictureDraw, FadeRules) {
    // 0x4000: 3/8 of the picture colour plus 5/8 of the background.
    uint32_t colour = 0xE0123456 & 0xFFFFFF, background = 0xFF808080;
    uint32_t expected = ((colour >> 2 & 0x3F3F3F) + (colour >> 3 & 0x1F1F1F)) | (5u << 24);
    expected += (background >> 1 & 0x7F7F7F) + (background >> 3 & 0x1F1F1F);
    EXPECT_EQ(drawOne(background, 5, 0x4000), expected);
    EXPECT_EQ(drawOne(background, 5, 0x1000), background); // fades to nothing
    // 0x7000 and up: 3/4 of the colour over a quarter of the background.
    expected = ((colour >> 1 & 0x7F7F7F) + (colour >> 2 & 0x3F3F3F)) | (5u << 24);
    EXPECT_EQ(drawOne(background, 5, 0x7800), expected + (background >> 2 & 0x3F3F3F));
}

TEST(PictureDraw, ScaleZeroDrawsNothing) {
    Ref<Vpicture> p = makePicture(1, 1, {0xE0123456});
    IntArray frame = makeFrame(1, 7);
    EXPECT_EQ(p->draw(frame, 1, 1, 0, 0, 1, 1, 0, 0, 0, 0, 0x8000), 1);
    EXPECT_EQ(at(frame, 0), 7u);
}

TEST(PictureDraw, FastPathCopiesWholeWordsWithoutDepthTest) {
    Ref<Vpicture> p =
        makePicture(3, 2, {0xFF000001, 0xFF000002, 0xFF000003, 0xFF000004, 0xFF000005, 0xFF000006});
    p->opaque = 1;
    IntArray frame = makeFrame(5 * 4, 0x01000000);
    // Top-left corner at (1.5, 0.25): the picture starts at pixel (2, 1).
    p->draw(frame, 5, 4, 2, 1, 5, 3, 0xC000, 0x2000, 0x8000, 200, 0x8000);
    EXPECT_EQ(at(frame, 1 * 5 + 2), 0xFF000001u);
    EXPECT_EQ(at(frame, 1 * 5 + 4), 0xFF000003u);
    EXPECT_EQ(at(frame, 2 * 5 + 3), 0xFF000005u);
    EXPECT_EQ(at(frame, 1 * 5 + 1), 0x01000000u);
}

TEST(PictureDraw, HalfScaleSkipsHalfTheTransparentRun) {
    // A transparent run of 8 (run counts 7..0), then opaque pixels.
    Ref<Vpicture> p = makePicture(12, 1);
    for (int k = 0; k < 8; ++k) p->pixels[k] = (7 - k) << 24;
    for (int k = 8; k < 12; ++k)
        p->pixels[k] = static_cast<int32_t>(0xE0000000u | (11 - k) << 24 | (0x100 * k));
    IntArray frame = makeFrame(8, 0xFF000000);
    p->draw(frame, 8, 1, 0, 0, 6, 1, 0, 0, 0x4000, 0, 0x8000);
    // Screen pixel 0 reads the run's head (count 7): 3 more screen pixels are skipped,
    // so pixel 4 reads source 8, the first opaque one.
    for (int x = 0; x < 4; ++x) EXPECT_EQ(at(frame, x), 0xFF000000u) << x;
    EXPECT_EQ(at(frame, 4), 0x00000800u);
    EXPECT_EQ(at(frame, 5), 0x00000A00u);
}

TEST(PictureDraw, NoPixelsDrawsNothing) {
    Ref<Vpicture> p(new Vpicture());
    p->width = 4;
    p->height = 4;
    IntArray frame = makeFrame(16, 3);
    EXPECT_EQ(p->draw(frame, 4, 4, 0, 0, 4, 4, 0, 0, 0x8000, 0, 0x8000), 0);
    EXPECT_EQ(at(frame, 5), 3u);
}

// The optimised draw against the plain one, on random pictures, frames and arguments.
TEST(PictureDraw, MatchesReferenceOnSeededInputs) {
    std::mt19937 random(1234);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
    const fixed scales[] = {0x8000, 0x4000, 0x10000, 0x6000, 0x13333};
    const fixed fades[] = {0x8000, 0x4000, 0x1000, 0x7800, 0x2345, 0x8800, 0};
    for (int round = 0; round < 400; ++round) {
        int w = pick(1, 24), h = pick(1, 24);
        Ref<Vpicture> p = makePicture(w, h);
        bool opaque = pick(0, 3) == 0;
        p->opaque = opaque ? 1 : 0;
        for (int k = 0; k < w * h; ++k) {
            uint32_t mode = opaque ? 7 : static_cast<uint32_t>(pick(0, 7));
            p->pixels[k] = static_cast<int32_t>(mode << 29 | static_cast<uint32_t>(pick(0, 31)) << 24 |
                                                (random() & 0xFFFFFF));
        }
        fixed scale = pick(0, 2) ? scales[pick(0, 4)] : pick(0x3000, 0x20000);
        fixed fade = fades[pick(0, 6)];
        int32_t depth = pick(-20, 300);
        int stride = 40, rows = 40;
        IntArray a = IntArray::create(stride * rows), b = IntArray::create(stride * rows);
        for (int k = 0; k < stride * rows; ++k) a[k] = b[k] = static_cast<int32_t>(random());
        fixed px = pick(-0x20000, 0x80000), py = pick(-0x20000, 0x80000);
        // The screen area the picture covers, cut to the frame.
        int64_t right = px + static_cast<int64_t>(w) * scale, bottom = py + static_cast<int64_t>(h) * scale;
        auto cell = [](int64_t v) { return static_cast<int32_t>((v + 0x7FFF) >> 15); };
        int x0 = std::max(0, cell(px)), y0 = std::max(0, cell(py));
        int x1 = std::min(stride, cell(right)), y1 = std::min(rows, cell(bottom));
        int ra = p->draw(a, stride, rows, x0, y0, x1, y1, px, py, scale, depth, fade);
        int rb = p->drawReference(b, stride, rows, x0, y0, x1, y1, px, py, scale, depth, fade);
        ASSERT_EQ(ra, rb);
        for (int k = 0; k < stride * rows; ++k)
            ASSERT_EQ(a[k], b[k]) << "round " << round << " pixel " << k << " scale " << scale << " fade "
                                  << fade;
    }
}

} // namespace
