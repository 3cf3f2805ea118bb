// libFuzzer target: the headless run's key script reader on arbitrary text; a
// script it takes must give events the run can deliver (fuzz/KeyScriptDriver.h).
#include <cstdlib>

#include "fuzz/KeyScriptDriver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!keyscriptdriver::parsesSoundly(data, size)) std::abort();
    return 0;
}
