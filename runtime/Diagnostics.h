#pragma once
#include <cstdint>

// The one way the program tells its user about a problem: a single line on
// standard error,
//
//   korvane: <what> <subject>: <reason>
//
// for example "korvane: data file /usr/share/korvane/p3d.bin: not a regular file".
// The subject (a file or an option) and the reason may be null or empty; their
// parts of the line are left out then. A line that was written once is not
// written again in the same run, so a reader that meets the same damage on every
// frame says so only once. Nothing here allocates: it works when memory is out.
// Safe to call from any thread.

// Writes the line unless it was written before. Returns true when it was written.
bool reportProblem(const char* what, const char* subject, const char* reason);

// Reports damage or a read failure in the data file `name` (relative to the
// program folder, as the readers name it); the line names the whole path.
bool reportDataFile(const char* name, const char* reason);

// Writes the line (even if it was written before), shows it through the fatal
// message hook, and ends the program with `status` (2: bad input or
// environment, 70: out of memory). Never returns.
[[noreturn]] void fatalProblem(int status, const char* what, const char* subject, const char* reason);

// Shows a fatal line to a user who may not see standard error (the window
// shell's message box). Called at most once, on the thread that failed; a
// second fatal problem inside the hook ends the program at once.
using FatalMessageHook = void (*)(const char* line);
FatalMessageHook setFatalMessageHook(FatalMessageHook hook);

// Writes a line that was prepared elsewhere as it stands ("korvane: " is not added),
// through the fatal message hook too, and ends the program with `status`. The text
// may hold several lines separated by '\n' (the problems found in the data folder):
// each is written as a line of its own, and the hook is shown the whole text once.
[[noreturn]] void fatalLine(int status, const char* line);

// Formats the line into out[size] (always terminated; cut short when it does
// not fit) and returns its length; control characters in the parts become '?'.
// The diagnostics and their tests share it.
int32_t formatProblem(char* out, int32_t size, const char* what, const char* subject, const char* reason);

// Forgets which lines were written (tests), and how many lines were written so far.
void forgetReportedProblems();
int32_t reportedProblemCount();
