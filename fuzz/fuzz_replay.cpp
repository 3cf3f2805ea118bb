// libFuzzer target: the replay file's reader on arbitrary bytes, and the replay
// driver on whatever it takes (fuzz/ReplayDriver.h).
#include <cstdlib>

#include "fuzz/ReplayDriver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!replaydriver::readsSoundly(data, size)) std::abort();
    return 0;
}
