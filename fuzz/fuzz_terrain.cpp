// libFuzzer target: the terrain's fast column march against the reference march on
// any ground the SWF reader makes of the bytes (fuzz/TerrainDriver.h); a difference
// aborts.
#include <cstdlib>

#include "fuzz/TerrainDriver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!terraindriver::pathsAgree(data, size)) std::abort();
    return 0;
}
