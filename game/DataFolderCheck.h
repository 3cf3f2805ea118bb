#pragma once
#include <cstdint>

#include "runtime/Ref.h"
#include "runtime/StringBuffer.h"

// The start-up check of the data folder, run before anything else of the game:
// every file the game reads must be there as a readable regular file. These are
// the picture archive's parts (as many as app0.bin's entry table says the
// archive is long), the model package p3d.bin, the fonts f10.bin and f13.bin,
// the battlefield drawing "layout", help.txt and the nine waves.
//
// The readers would carry on without a file (no tanks without p3d.bin, grey
// pictures without app1.bin, silence without a wave), so a player who deleted or
// broke one would only see a strange game; this check names the file instead.
// It opens each file the way the readers do (without blocking, regular files
// only) and reads nothing but app0.bin's entry table.

// The names of the files the check requires besides the archive parts, in the
// order it checks them.
extern const char* const kRequiredDataFiles[];
extern const int32_t kRequiredDataFileCount;

// Checks `folder` (a path of its own: the program folder need not be set yet).
// Returns the problems, one line each, "korvane: data file PATH: reason",
// separated by '\n' without a final one; an empty text when every file can be
// used. A folder that holds no game data at all (it or its app0.bin does not
// exist) gives only the line "korvane: no game data in FOLDER (build it, or
// point --data at it)", the usual mistake being --data pointing elsewhere.
Ref<StringBuffer> checkDataFolder(const char* folder);

// Runs checkDataFolder and, on any problem, writes its lines and shows them
// through the fatal message hook (the window's dialog), then ends the program
// with status 2. Returns when the folder is usable.
void requireUsableDataFolder(const char* folder);

// A fingerprint of the data the game reads from `folder`, so a replay can tell
// the data it was recorded on: 64-bit FNV-1a over each file in turn (app0.bin,
// app1.bin, ... up to the first part that is not there, then the files of
// kRequiredDataFiles in order): its name and a zero byte, its length (8 bytes,
// lowest first) and its bytes. A file that cannot be read counts as its name
// and a length of all ones.
uint64_t dataFolderFingerprint(const char* folder);
