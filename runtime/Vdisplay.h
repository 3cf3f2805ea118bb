#pragma once
#include <cstdint>

#include "runtime/CountedArray.h"
#include "runtime/Object.h"
#include "runtime/String.h"

// The platform-services object the shell hands to the game: device name,
// repaint request, whole-file read and write, and wave playback.
//
// The file operations are the same on every platform and live here; the
// shell's backends (desktop window, headless runs, test doubles) supply the rest.
class Vdisplay : public Object {
public:
    // "PocketPC" (tap layout) or "Smartphone" (keypad layout), interned.
    virtual String* deviceName() = 0;
    // Shows the rectangle [x0, x1) x [y0, y1) of the frame `pixels` (stride width)
    // and returns once it is shown or the backend's time limit has passed.
    virtual bool requestPaint(const IntArray& pixels, int32_t width, int32_t height, int32_t x0, int32_t y0,
                              int32_t x1, int32_t y1) = 0;
    // Plays the wave file name + ".wav" from the program folder.
    virtual void playWave(const char* name) = 0;
    // Stops every sound and closes the output.
    virtual void stopSound() {}

    // Reads exactly bytes.length bytes of `name`; true only when all were read.
    bool readFile(const char* name, ByteArray bytes);
    // Writes all of bytes to `name`. The data goes to a temporary file beside it
    // that is renamed over the old file, so a failed write never loses the old
    // contents; true only when every byte was written and the file replaced.
    bool writeFile(const char* name, ByteArray bytes);
    // The same, for the saved state's folder (see setSaveFolder).
    bool readSaveFile(const char* name, ByteArray bytes);
    bool writeSaveFile(const char* name, ByteArray bytes);

private:
    static bool readPath(const char* path, ByteArray bytes);
    static bool writePath(const char* path, ByteArray bytes);
};
