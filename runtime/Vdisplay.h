#pragma once
#include <cstdint>

#include "runtime/CountedArray.h"
#include "runtime/Object.h"
#include "runtime/String.h"

// What a whole-file read found.
enum class FileRead {
    Whole,      // every byte asked for was read (a longer file is not a failure)
    Short,      // the file ended first; the bytes it had were read
    Missing,    // nothing of that name (a dangling link is not missing: it is Unreadable)
    Unreadable, // something is there but cannot be read: no permission, a folder,
                // a FIFO or device (never opened for reading), an I/O error, or no
                // memory for the bytes
};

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
    // Writes all of bytes to `name`. The data goes to a new temporary file beside
    // it (created exclusively, never through a link), is synced to the disk and
    // renamed over the old file, and the folder is synced: a failed write never
    // loses the old contents, never leaves the temporary file behind, and a link
    // at the name is replaced, never written through. True only when every byte
    // was written and the file replaced; *whyNot (when given) says why not.
    bool writeFile(const char* name, ByteArray bytes, const char** whyNot = nullptr);
    // The same, for the saved state's folder (see setSaveFolder); the read tells
    // a missing file from one that is there but cannot be read.
    FileRead readSaveFile(const char* name, ByteArray bytes, const char** whyNot = nullptr);
    bool writeSaveFile(const char* name, ByteArray bytes, const char** whyNot = nullptr);

    // The reads and writes above on a whole path. *whyNot says why a read was
    // not whole (Short, Missing and Unreadable) or why a write failed.
    static FileRead readPath(const char* path, ByteArray bytes, const char** whyNot = nullptr);
    static bool writePath(const char* path, ByteArray bytes, const char** whyNot = nullptr);
};
