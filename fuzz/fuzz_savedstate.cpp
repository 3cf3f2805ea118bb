// libFuzzer target: the whole game played headless from a saved state made of
// arbitrary bytes (fuzz/SavedStateDriver.h); it must end and save.
#include <cstdlib>

#include "fuzz/SavedStateDriver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!savedstatedriver::playsFromSave(data, size, KORVANE_DATA_DIR)) std::abort();
    return 0;
}
