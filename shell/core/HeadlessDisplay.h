#pragma once
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "runtime/Vdisplay.h"
#include "shell/core/PresentedScreen.h"

// The display of headless runs and tests: no window and no sound device.
//
// requestPaint returns at once. It records each rectangle presented and copies
// it into a screen image of the frame's size (a new size starts a black screen),
// so the screen holds exactly what a window would show. playWave records the
// names asked for. Records may be read from another thread than the one
// presenting (each accessor takes a copy under a lock).
//
// The records are a log of the most recent kRecordLimit rectangles and as many
// wave names: older ones are dropped, so that a run of any length keeps its
// memory flat. Tests that look at more than that clear the records between looks.
class HeadlessDisplay : public Vdisplay {
public:
    // One presented rectangle, half-open.
    struct PaintRect {
        int32_t x0, y0, x1, y1;
        bool operator==(const PaintRect&) const = default;
    };

    // Rectangles and wave names kept, each.
    static constexpr size_t kRecordLimit = 65536;

    // "PocketPC" by default.
    HeadlessDisplay();

    String* deviceName() override;
    // The device kind reported from now on ("PocketPC" or "Smartphone"); the name is interned.
    void setDeviceName(const char* name);
    // Records the rectangle (clipped to the frame) and copies it to the screen, unless the
    // pixels do not cover width x height (then the screen is left as it is); returns true.
    bool requestPaint(const IntArray& pixels, int32_t width, int32_t height, int32_t x0, int32_t y0,
                      int32_t x1, int32_t y1) override;
    // Records the wave name.
    void playWave(const char* name) override;
    // Counts the call.
    void stopSound() override;

    // Rectangles presented since the last clearRecords, all of them (even those
    // no longer kept).
    int32_t paintCount();
    // The rectangles kept (the most recent kRecordLimit), oldest first.
    std::vector<PaintRect> paints();
    // The wave names kept (the most recent kRecordLimit), oldest first.
    std::vector<std::string> waves();
    int32_t stopCount();
    // Forgets the rectangles and waves recorded so far (the screen stays).
    void clearRecords();

    // The screen: what has been presented so far, row-major, stride screenWidth().
    std::vector<uint32_t> screen();
    int32_t screenWidth();
    int32_t screenHeight();
    // frameHash of the screen.
    uint64_t screenHash();
    // Writes the screen as a PNG; false when nothing was presented yet or the write fails.
    bool writeScreenPng(const char* path);

private:
    std::mutex m_lock;
    String* m_deviceName = nullptr;
    std::deque<PaintRect> m_paints;
    std::deque<std::string> m_waves;
    int32_t m_paintCount = 0;
    int32_t m_stopCount = 0;
    PresentedScreen m_screen;
};
