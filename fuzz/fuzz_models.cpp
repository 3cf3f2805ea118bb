// libFuzzer target: the model package reader on arbitrary bytes.
#include "fuzz/ReaderDrivers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    readerdrivers::exerciseModels(data, size);
    return 0;
}
