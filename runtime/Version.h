#pragma once

// The game's version, "1.0.0": the build's project version. Replays and saved
// files that care about the version record it; --version prints it.
const char* gameVersion();
