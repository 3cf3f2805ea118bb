#pragma once
#include <cstdint>
#include <string>

#include "shell/core/ReplayFile.h"

// What a recording and a replay need around the game, in the window and
// headless alike: the header of a new recording, the checks of a replay's
// header against this build and its data, the private folder a replay saves
// in, and the copy of the final saved state (--save-out).

// What the command line asks of a session, in the window and headless alike.
struct SessionOptions {
    std::string recordPath;      // the replay file the session is recorded to; empty for none
    std::string replayPath;      // the replay file played instead of the player's input; empty for none
    bool force = false;          // play a replay of another version or other data, with a warning
    std::string frameHashesPath; // where each frame's hash goes; empty for none
    std::string checkPath;       // with a replay: the hashes its frames must have
    std::string saveOutPath;     // where the final saved state is copied; empty for none
};

// The header of a session starting now: this build's version, the data
// folder's fingerprint and the saved state as it stands in the save folder
// (the runtime's, which must be set). optionBits: the assists in force (Assists::bits).
ReplayHeader recordingHeader(const std::string& dataFolder, uint32_t startTick, int32_t width, int32_t height,
                             const char* deviceName, bool mute, uint32_t optionBits);

// Why the replay at `path` may not play on this build and `dataFolder` (empty
// when it may): its game version and data fingerprint must be this build's and
// folder's, and its option bits assists this build knows. With `force` a
// different version or data is one warning line on stderr, naming the file,
// and the replay plays.
std::string replayRefusal(const std::string& path, const ReplayHeader& header, const std::string& dataFolder,
                          bool force);

// A private temporary folder holding the saved state a replay starts from;
// the runtime's save folder while it lives. Removed with its contents when it goes.
class ReplaySaveFolder {
public:
    ReplaySaveFolder() = default;
    ~ReplaySaveFolder();
    ReplaySaveFolder(const ReplaySaveFolder&) = delete;
    ReplaySaveFolder& operator=(const ReplaySaveFolder&) = delete;

    // Makes the folder, writes the header's saved state into it and makes it the
    // save folder; false, with `why`, when that cannot be done.
    bool make(const ReplayHeader& header, std::string& why);

private:
    std::string m_path;
};

// Copies the saved state from the save folder to `path` (written whole, never
// through a link); false after one line on stderr naming `path` when there is
// none or it cannot be written.
bool writeSaveOut(const std::string& path);
