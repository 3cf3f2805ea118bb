#pragma once
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "runtime/Vdisplay.h"
#include "shell/core/PresentedScreen.h"
#include "shell/core/SoundMixer.h"
#include "shell/sdl/SdlWaveOutput.h"

// The desktop's display object. The game thread's requestPaint hands the
// rectangle to the UI thread and waits until it has been copied for showing, or
// 500 ms have passed; the UI thread takes it with takePaint. Sounds go through
// the mixer on SDL audio; when no audio device can be opened, sound is off for
// the run.
class SdlDisplay : public Vdisplay {
public:
    SdlDisplay(const char* deviceName, bool mute);
    ~SdlDisplay() override;

    String* deviceName() override { return m_deviceName; }
    bool requestPaint(const IntArray& pixels, int32_t width, int32_t height, int32_t x0, int32_t y0,
                      int32_t x1, int32_t y1) override;
    void playWave(const char* name) override;
    void stopSound() override;

    // UI thread: copies a pending rectangle into `frame` (resized to the frame's
    // size, pixels opaque 0xFFRRGGBB) and releases the waiting game thread.
    // False when nothing was pending.
    bool takePaint(std::vector<uint32_t>& frame, int32_t& width, int32_t& height);
    // UI thread, when the game ends: lets any waiting paint go.
    void releasePaints();

    // From now on keeps the picture presented, for the frame hashes (the
    // headless display's screen, built the same way).
    void keepScreen() { m_keepScreen = true; }
    // frameHash of the picture kept.
    uint64_t screenHash();

    // The SDL event type that announces a pending paint.
    static uint32_t paintEventType();

private:
    String* m_deviceName;
    bool m_mute;
    std::mutex m_lock;
    std::condition_variable m_painted;
    const int32_t* m_pixels = nullptr;
    int32_t m_width = 0, m_height = 0;
    int32_t m_x0 = 0, m_y0 = 0, m_x1 = 0, m_y1 = 0;
    bool m_pending = false;
    bool m_closing = false;
    bool m_keepScreen = false;
    PresentedScreen m_screen;
    std::unique_ptr<SdlWaveOutput> m_output;
    std::unique_ptr<SoundMixer> m_mixer;
};
