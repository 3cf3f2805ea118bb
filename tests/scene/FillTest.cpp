#include <gtest/gtest.h>

#include <cstdint>

#include "scene/Vsprite.h"

namespace {

// A w x h store filled with `background`.
IntArray store(int32_t w, int32_t h, uint32_t background) {
    IntArray pixels = IntArray::create(w * h);
    for (int32_t i = 0; i < w * h; ++i) pixels[i] = static_cast<int32_t>(background);
    return pixels;
}

uint32_t at(const IntArray& pixels, int32_t w, int32_t x, int32_t y) {
    return static_cast<uint32_t>(pixels[y * w + x]);
}

TEST(VspriteFill, EachAlphaFormGivesItsExactPixel) {
    struct Case {
        uint32_t colour;
        int32_t alpha;
        uint32_t background, expected;
    };
    const Case cases[] = {
        {0xFFC08040, 0, 0xFF204080, 0xFF204080},     // nothing
        {0xABC08040, 255, 0xFF204080, 0xABC08040},   // opaque: the whole word, top byte included
        {0xFFC08040, 128, 0xFF204080, 0x00706060},   // the shift-and-mask average
        {0x00C08040, 64, 0xFF204080, 0x00474F6F},    // premultiplied blend
        {0x00FFFFFF, 0x140, 0x00000000, 0x003F3F3F}, // only the low byte of alpha counts (64)
    };
    for (const Case& k : cases) {
        Ref<Vsprite> node(new Vsprite);
        IntArray pixels = store(4, 3, k.background);
        node->fillRect(pixels, 4, 3, 1, 1, 3, 3, k.colour, k.alpha);
        EXPECT_EQ(at(pixels, 4, 1, 1), k.expected) << std::hex << k.colour << " alpha " << k.alpha;
        EXPECT_EQ(at(pixels, 4, 2, 2), k.expected);
        EXPECT_EQ(at(pixels, 4, 0, 1), k.background); // outside the rectangle
        EXPECT_EQ(at(pixels, 4, 3, 2), k.background);
        EXPECT_EQ(at(pixels, 4, 1, 0), k.background);
    }
}

TEST(VspriteFill, OpaqueSpanWritesOneRowAndRectanglesStayInTheStore) {
    Ref<Vsprite> node(new Vsprite);
    IntArray pixels = store(5, 4, 0);
    node->fillSpan(pixels, 5, 4, 0, 2, 5, 0xFF123456, 255);
    for (int32_t y = 0; y < 4; ++y) EXPECT_EQ(at(pixels, 5, 3, y), y == 2 ? 0xFF123456u : 0u) << y;

    // A rectangle larger than the store is cut at its edges.
    node->fillRect(pixels, 5, 4, -10, -10, 100, 100, 0xFF00FF00, 255);
    for (int32_t i = 0; i < 20; ++i) EXPECT_EQ(static_cast<uint32_t>(pixels[i]), 0xFF00FF00u);
    node->fillRect(pixels, 5, 4, -10, -10, 100, 100, 0xFF000000, 128);
    EXPECT_EQ(at(pixels, 5, 4, 3), 0x00007F00u);
}

TEST(VspriteFill, GradientRowsRiseByTheRowStep) {
    Ref<Vsprite> node(new Vsprite);
    node->setFillColour(0xFF000000);
    node->setGradientColour(0xFFFFFFFF);
    node->setBounds(0, 0, 2, 256);
    IntArray pixels = store(2, 256, 0x12345678);
    node->draw(pixels, 2, 256, 0, 0, 2, 256);
    // r = 0x8000 / 256 = 128: row y has channel (255 x 128 y) >> 15.
    for (int32_t y : {0, 1, 2, 100, 128, 255}) {
        uint32_t c = static_cast<uint32_t>((255 * 128 * y) >> 15);
        EXPECT_EQ(at(pixels, 2, 1, y), 0xFF000000u | c * 0x010101u) << y;
    }
    EXPECT_EQ(at(pixels, 2, 0, 0), 0xFF000000u);

    // Rows are measured from the node's top, whatever part is drawn; channels go down too.
    node->setFillColour(0xFF8040C0);
    node->setGradientColour(0x80004000);
    node->setBounds(0, 100, 2, 164);
    IntArray part = store(2, 256, 0);
    node->draw(part, 2, 256, 0, 132, 2, 133); // row 32 of 64: t = 512 x 32 = 0x4000
    // Channels c1 + ((c2 - c1) x t >> 15): 0x80 - 0x40, 0x40 + 0 and 0xC0 - 0x60; alpha 0x80 averages onto 0.
    EXPECT_EQ(at(part, 2, 0, 132), (0xFF404060u >> 1) & 0x7F7F7Fu);
    EXPECT_EQ(at(part, 2, 0, 131), 0u);

    // Equal colours fill with the colour itself.
    node->setFillColour(0xFF112233);
    node->setGradientColour(0xFF112233);
    node->draw(part, 2, 256, 0, 100, 2, 164);
    EXPECT_EQ(at(part, 2, 1, 163), 0xFF112233u);
}

TEST(VspriteFill, DrawFillsThenDrawsChildrenClippedInOrder) {
    Ref<Vsprite> root(new Vsprite);
    root->setFillColour(0xFF000010);
    root->setBounds(0, 0, 8, 8);
    Ref<Vsprite> a(new Vsprite), b(new Vsprite), group(new Vsprite), c(new Vsprite);
    a->setFillColour(0xFF0000AA);
    a->setBounds(0, 0, 4, 4);
    b->setFillColour(0xFF0000BB);
    b->setBounds(2, 2, 6, 6);
    c->setFillColour(0xFF0000CC);
    c->setBounds(5, 5, 20, 20); // larger than the rectangle: clipped
    root->addChild(a.get());
    root->addChild(b.get());
    root->addChild(group.get());
    group->addChild(c.get());
    IntArray pixels = store(8, 8, 0);
    root->draw(pixels, 8, 8, 0, 0, 7, 7);
    EXPECT_EQ(at(pixels, 8, 1, 1), 0xFF0000AAu);
    EXPECT_EQ(at(pixels, 8, 3, 3), 0xFF0000BBu); // the later sibling covers the earlier one
    EXPECT_EQ(at(pixels, 8, 6, 6), 0xFF0000CCu);
    EXPECT_EQ(at(pixels, 8, 7, 7), 0u); // outside the clip rectangle
    EXPECT_EQ(at(pixels, 8, 6, 1), 0xFF000010u);
    root->destroyTree();
}

} // namespace
