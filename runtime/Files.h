#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

#include "runtime/String.h"

// Data files are named relative to the program folder (the game's data folder).

inline constexpr int kMaxPath = 260; // bytes, terminator included

// Sets the program folder; a separator is added when it lacks one. Returns false
// (and keeps the old folder) when the folder alone would not fit kMaxPath.
bool setProgramFolder(const char* folder);
const char* programFolder();

// Writes folder + name (a leading '/' of name dropped) into out[kMaxPath].
// Returns false, writing nothing usable, when the whole path would not fit:
// a too-long path is refused, never truncated.
bool resolvePath(const char* name, char* out);

// The folder of the saved state: the program folder unless set otherwise (an
// installed game whose data folder cannot be written keeps it elsewhere). An
// empty folder goes back to the program folder.
bool setSaveFolder(const char* folder);
// Leaves the saved state without a folder: the run neither reads nor writes
// one, and resolveSavePath fails until setSaveFolder is called again.
void setNoSaveFolder();
// The saved state's folder, ending in a separator; null when it has none.
const char* saveFolder();
// As resolvePath, against the saved state's folder; false when it has none.
bool resolveSavePath(const char* name, char* out);

// Opens `path` for reading in byte mode, if it is a regular file (or a link to
// one). A FIFO, a device or a folder is refused without blocking and without
// reading from it, so no data file can hang the game or feed it without end.
// Null when refused or not opened; *whyNot (when given) then says why in a few
// words ("no such file", "not a regular file", ...). An open that fails for want
// of memory ends the program with fatalOutOfMemory instead: the file is not at
// fault, and a reader told "no file" would go on as if the data were missing.
std::FILE* openRegularFile(const char* path, const char** whyNot = nullptr);

// Opens `path` for writing in byte mode, creating it (mode 0666 less the umask)
// or emptying it, if it is a regular file (or a link to one) or does not exist
// yet. A FIFO, a device or a folder is refused without blocking and left as it
// was. Null when refused or not opened; *whyNot (when given) then says why.
std::FILE* createRegularFile(const char* path, const char** whyNot = nullptr);

// Ends the program with fatalOutOfMemory when `error` (an errno value) is ENOMEM.
void stopIfOutOfMemory(int error);

// openRegularFile of a resolved name, or for another mode than "rb" fopen of it;
// null when the path does not fit or the file cannot be opened (out of memory
// ends the program, as above).
std::FILE* openDataFile(const char* name, const char* mode, const char** whyNot = nullptr);

// Why the last failed call of the C library failed, in a few words (strerror).
const char* systemReason(int error);

// The bytes from the file's read position to its end, the position kept; -1 when
// the file cannot tell. Readers cap the lengths a file claims by it.
long bytesLeft(std::FILE* file);

// Reads the whole file at `path`, opened as openRegularFile opens it, into `bytes`
// when it holds at most `limit` bytes. False otherwise, with `whyNot` the reason:
// openRegularFile's, "cannot tell its size", `tooLarge` for a file over the
// limit, or the read's system error.
bool readRegularFile(const char* path, long limit, const char* tooLarge, std::string& bytes,
                     std::string& whyNot);
