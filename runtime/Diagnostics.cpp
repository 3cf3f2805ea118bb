/*
 * Turns a problem into a line of text and writes it straight to file descriptor 2. Ordinary
 * reports are formatted on the stack, hashed and looked up in a table, and written only when the
 * hash is new. Fatal ones skip the table: they are written, shown through the hook, and end the
 * process.
 */
#include "runtime/Diagnostics.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unistd.h>

#include "runtime/Files.h"
#include "runtime/Fnv.h"

namespace {

constexpr int32_t kLineSize = 1024;
// Lines remembered for the once-only rule; past this many, new lines are still
// written but no longer remembered.
constexpr int32_t kRemembered = 256;

// Guards g_written and both counts. The write happens after it is released, so a slow standard
// error does not hold up another thread's lookup.
std::mutex g_lock;
uint64_t g_written[kRemembered];
int32_t g_writtenCount = 0;
int32_t g_reportCount = 0;
std::atomic<FatalMessageHook> g_fatalHook{nullptr};
std::atomic<bool> g_inFatal{false};

uint64_t hashOf(const char* text) {
    return fnvBytes(kFnvStart, text, std::strlen(text));
}

// Copies text as far as it fits. Control characters (a name read from a damaged
// file may hold any byte) become '?', so that a problem always stays one line.
void append(char* out, int32_t size, int32_t& n, const char* text) {
    if (!text) return;
    // The room left always includes the terminator: with size 8, "korvane: " is cut to "korvane"
    // and out[7] is 0.
    for (; *text && n < size - 1; ++text) {
        auto c = static_cast<unsigned char>(*text);
        out[n++] = c < 0x20 || c == 0x7F ? '?' : static_cast<char>(c);
    }
    out[n] = 0;
}

void writeLine(const char* line) {
    size_t n = std::strlen(line);
    // One write for the line and its newline, so lines of two threads never mix.
    char buffer[kLineSize + 1];
    if (n > kLineSize - 1) n = kLineSize - 1;
    std::memcpy(buffer, line, n);
    buffer[n++] = '\n';
    const char* p = buffer;
    while (n > 0) {
        // A short write goes on from where it stopped; an error ends the loop, as there is nowhere
        // left to report it.
        ssize_t got = ::write(2, p, n);
        if (got <= 0) break;
        p += got;
        n -= static_cast<size_t>(got);
    }
}

} // namespace

int32_t formatProblem(char* out, int32_t size, const char* what, const char* subject, const char* reason) {
    if (size <= 0) return 0;
    int32_t n = 0;
    out[0] = 0;
    append(out, size, n, "korvane: ");
    append(out, size, n, what);
    if (subject && *subject) {
        if (what && *what) append(out, size, n, " ");
        append(out, size, n, subject);
    }
    if (reason && *reason) {
        append(out, size, n, ": ");
        append(out, size, n, reason);
    }
    return n;
}

bool reportProblem(const char* what, const char* subject, const char* reason) {
    char line[kLineSize];
    formatProblem(line, kLineSize, what, subject, reason);
    uint64_t h = hashOf(line);
    {
        std::lock_guard lock(g_lock);
        for (int32_t i = 0; i < g_writtenCount; ++i)
            if (g_written[i] == h) return false;
        if (g_writtenCount < kRemembered) g_written[g_writtenCount++] = h;
        // Also counts lines the full table could not remember, so it can pass kRemembered.
        ++g_reportCount;
    }
    writeLine(line);
    return true;
}

bool reportDataFile(const char* name, const char* reason) {
    char path[kMaxPath];
    // A path that does not fit is reported under the bare name. Null is tested first because
    // resolvePath reads the name's first character.
    if (!name || !resolvePath(name, path)) return reportProblem("data file", name, reason);
    return reportProblem("data file", path, reason);
}

void fatalLine(int status, const char* line) {
    if (g_inFatal.exchange(true)) std::_Exit(status); // a failure while showing the last one
    char one[kLineSize];
    for (const char* p = line; *p;) {
        const char* end = std::strchr(p, '\n');
        size_t n = end ? static_cast<size_t>(end - p) : std::strlen(p);
        // A part of 1024 characters or more keeps its first 1023; p still moves past all n, so the
        // rest is dropped, not written as another line.
        size_t kept = n < sizeof one ? n : sizeof one - 1;
        std::memcpy(one, p, kept);
        one[kept] = 0;
        writeLine(one);
        p += n;
        if (*p == '\n') ++p;
    }
    FatalMessageHook hook = g_fatalHook.load();
    if (hook) hook(line);
    // _Exit runs no exit handlers, so pending standard output has to be flushed here.
    std::fflush(stdout);
    std::_Exit(status);
}

void fatalProblem(int status, const char* what, const char* subject, const char* reason) {
    char line[kLineSize];
    formatProblem(line, kLineSize, what, subject, reason);
    fatalLine(status, line);
}

FatalMessageHook setFatalMessageHook(FatalMessageHook hook) {
    return g_fatalHook.exchange(hook);
}

void forgetReportedProblems() {
    std::lock_guard lock(g_lock);
    g_writtenCount = 0;
    g_reportCount = 0;
}

int32_t reportedProblemCount() {
    std::lock_guard lock(g_lock);
    return g_reportCount;
}
