// libFuzzer target: the mixer's wave reader on arbitrary bytes; what it plays must
// be what the file holds (fuzz/WaveDriver.h), or the run aborts.
#include <cstdlib>

#include "fuzz/WaveDriver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!wavedriver::playsAsWritten(data, size)) std::abort();
    return 0;
}
