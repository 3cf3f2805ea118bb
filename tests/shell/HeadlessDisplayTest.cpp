/*
 * Exercises a display that keeps its screen in memory, so that painting, sound calls and PNG
 * output can be checked without a window. Frames go in through requestPaint, which copies the
 * asked rectangle to the screen and records it; the tests then read back the screen, the paint
 * count and the recorded rectangles and wave names. The PNG test closes the loop by decoding the
 * written file with libpng and comparing it with the source pixels. Each test makes its own
 * display, so no records carry over between them.
 */
#include <gtest/gtest.h>

#include <png.h>

#include <cstdio>
#include <string>
#include <vector>

#include "runtime/String.h"
#include "shell/core/HeadlessDisplay.h"
#include "shell/core/PngWriter.h"
#include "support/TempFolder.h"

namespace {

// Reads an 8-bit RGB PNG back with libpng; empty on failure.
std::vector<uint8_t> readPng(const std::string& path, uint32_t* width, uint32_t* height) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return {};
    // Set between the two read calls: the first fills in the file's own format, and this one makes
    // libpng convert to three bytes a pixel. PNG_IMAGE_SIZE depends on it, so a 3x2 image needs 18
    // bytes.
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return {};
    *width = image.width;
    *height = image.height;
    return pixels;
}

TEST(HeadlessDisplay, DeviceNameIsInternedAndSettable) {
    Ref<HeadlessDisplay> display(new HeadlessDisplay);
    EXPECT_EQ(display->deviceName(), intern("PocketPC"));
    display->setDeviceName("Smartphone");
    EXPECT_EQ(display->deviceName(), intern("Smartphone"));
}

TEST(HeadlessDisplay, PresentsOnlyTheRequestedRectangle) {
    Ref<HeadlessDisplay> display(new HeadlessDisplay);
    IntArray frame = IntArray::create(4 * 3);
    for (int32_t i = 0; i < 12; ++i) frame[i] = 0x01000000 * i + i;
    EXPECT_TRUE(display->requestPaint(frame, 4, 3, 1, 1, 3, 9)); // cut at the frame's bottom
    ASSERT_EQ(display->paintCount(), 1);
    EXPECT_EQ(display->paints()[0], (HeadlessDisplay::PaintRect{1, 1, 3, 3}));
    std::vector<uint32_t> screen = display->screen();
    ASSERT_EQ(screen.size(), 12u);
    // Pixel i lies at column i % 4, row i / 4. So 5 is (1,1) and 10 is (2,2), both inside, while 0
    // is outside and 7 is (3,1), just past the exclusive right edge.
    EXPECT_EQ(screen[0], 0u);
    EXPECT_EQ(screen[5], static_cast<uint32_t>(frame[5]));
    EXPECT_EQ(screen[10], static_cast<uint32_t>(frame[10]));
    EXPECT_EQ(screen[7], 0u);
    // Empty or outside rectangles, and frames without their pixels, change nothing.
    display->requestPaint(frame, 4, 3, 5, 0, 9, 3);
    display->requestPaint(IntArray(), 400, 300, 0, 0, 400, 300);
    EXPECT_EQ(display->screen(), screen);
    // The two requests that drew nothing are still counted.
    EXPECT_EQ(display->paintCount(), 3);

    display->playWave("hit");
    display->stopSound();
    EXPECT_EQ(display->waves(), std::vector<std::string>{"hit"});
    EXPECT_EQ(display->stopCount(), 1);
}

// The records keep only the most recent entries, so a long run's memory stays
// flat; the paint count still counts every rectangle.
TEST(HeadlessDisplay, KeepsOnlyTheMostRecentRecords) {
    Ref<HeadlessDisplay> display(new HeadlessDisplay);
    IntArray frame = IntArray::create(4 * 4);
    const int32_t extra = 10;
    const int32_t total = static_cast<int32_t>(HeadlessDisplay::kRecordLimit) + extra;
    for (int32_t i = 0; i < total; ++i) {
        // The right edge cycles through 1 to 4, so neighbouring records differ and a shift by one
        // would show. With the first 10 dropped, the oldest one kept has 1 + 10 % 4 = 3.
        display->requestPaint(frame, 4, 4, 0, 0, 1 + i % 4, 1);
        display->playWave(std::to_string(i).c_str());
    }
    EXPECT_EQ(display->paintCount(), total);
    std::vector<HeadlessDisplay::PaintRect> paints = display->paints();
    ASSERT_EQ(paints.size(), HeadlessDisplay::kRecordLimit);
    EXPECT_EQ(paints.front().x1, 1 + extra % 4);
    EXPECT_EQ(paints.back().x1, 1 + (total - 1) % 4);
    std::vector<std::string> waves = display->waves();
    ASSERT_EQ(waves.size(), HeadlessDisplay::kRecordLimit);
    EXPECT_EQ(waves.front(), std::to_string(extra));
    EXPECT_EQ(waves.back(), std::to_string(total - 1));
    display->clearRecords();
    EXPECT_EQ(display->paintCount(), 0);
    EXPECT_TRUE(display->paints().empty());
}

TEST(HeadlessDisplay, WritesTheScreenAsRgbPng) {
    Ref<HeadlessDisplay> display(new HeadlessDisplay);
    TempFolder temp("korvane-screen");
    const std::string path = (temp / "screen.png").string();
    EXPECT_FALSE(display->writeScreenPng(path.c_str())); // nothing presented yet

    IntArray frame = IntArray::create(3 * 2);
    // The top byte varies on purpose: it must not reach the file, so 0x00FFFFFF reads back as
    // white and 0x7F000000 as black.
    const uint32_t colours[] = {0xFF102030, 0x00FFFFFF, 0x7F000000, 0x12ABCDEF, 0, 0xFFFF0000};
    for (int32_t i = 0; i < 6; ++i) frame[i] = static_cast<int32_t>(colours[i]);
    display->requestPaint(frame, 3, 2, 0, 0, 3, 2);
    ASSERT_TRUE(display->writeScreenPng(path.c_str()));
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> rgb = readPng(path, &width, &height);
    ASSERT_EQ(width, 3u);
    ASSERT_EQ(height, 2u);
    for (int32_t i = 0; i < 6; ++i) {
        EXPECT_EQ(rgb[3 * i], (colours[i] >> 16) & 0xFF) << i;
        EXPECT_EQ(rgb[3 * i + 1], (colours[i] >> 8) & 0xFF) << i;
        EXPECT_EQ(rgb[3 * i + 2], colours[i] & 0xFF) << i;
    }

    EXPECT_FALSE(writePng("/nonexistent-folder/x.png", colours, 3, 2, 3));
    // The path is writable here, so the zero width alone has to make it fail.
    EXPECT_FALSE(writePng(path.c_str(), colours, 0, 2, 3));
}

} // namespace
