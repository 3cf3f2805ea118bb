#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// The frame hashes of a run (--frame-hashes) and the check of a replay against
// the hashes of an earlier run (--check). A run's frames are counted from 1, one
// for every wait of the game's frame pacing, the same way in the window and
// headless; each frame's line is "<frame> <hash as 16 lower-case hex digits>"
// (frameHash of the screen as shown at that wait).
class FrameHashes {
public:
    FrameHashes() = default;
    ~FrameHashes();
    FrameHashes(const FrameHashes&) = delete;
    FrameHashes& operator=(const FrameHashes&) = delete;

    // What a run asks for (an empty path asks for nothing): the hashes of
    // `checkPath` to check against (loadExpected), then the output `outputPath`
    // (openOutput). False, with the path that failed in `failedPath` and `why`,
    // at the first that cannot be had.
    bool open(const std::string& checkPath, const std::string& outputPath, std::string& failedPath,
              std::string& why);
    // Whether anything is asked of the frames.
    bool active() const { return m_output || m_checking; }

    // Frame `frame` (1, 2, ...) showed `hash`: writes its line and checks it.
    // False when the check failed on this frame (said once: "korvane: replay
    // REPLAY: frame N differs from HASHES"); the caller stops the run.
    bool frame(int32_t frame, uint64_t hash, const std::string& replayPath);
    // The run ended after `frames` frames: a check whose file holds more frames
    // fails at the first one not played. Closes the output. Returns the status
    // the frames give the run: 0, 1 for a failed check, 2 for a failed write.
    int finish(int32_t frames, const std::string& replayPath);
    bool checkFailed() const { return m_checkFailed; }

    // Reads hash lines from `text`: false with `why` (naming the line) when a
    // line is not "<frame> <16 hex digits>" with the frames 1, 2, 3, ... in order.
    static bool parse(const std::string& text, std::vector<uint64_t>& hashes, std::string& why);

private:
    // Makes the hash file (a regular file or none yet, emptied); false, with
    // `why`, when it cannot be made.
    bool openOutput(const std::string& path, std::string& why);
    // Reads the hashes to check against; false, with `why` (its first bad line,
    // or why it cannot be read), when they cannot be had.
    bool loadExpected(const std::string& path, std::string& why);

    void differs(int32_t frame, const std::string& replayPath);

    std::string m_outputPath, m_expectedPath;
    std::FILE* m_output = nullptr;
    bool m_writeFailed = false;
    bool m_checking = false;
    bool m_checkFailed = false;
    std::vector<uint64_t> m_expected;
};
