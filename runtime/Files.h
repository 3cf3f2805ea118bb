#pragma once
#include <cstdint>
#include <cstdio>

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

// fopen of a resolved name; null when the path does not fit or the file cannot be opened.
std::FILE* openDataFile(const char* name, const char* mode);

// The bytes from the file's read position to its end, the position kept; -1 when
// the file cannot tell. Readers cap the lengths a file claims by it.
long bytesLeft(std::FILE* file);
