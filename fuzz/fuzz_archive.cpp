// libFuzzer target: the picture archive reader on arbitrary bytes.
#include "fuzz/ReaderDrivers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    readerdrivers::exerciseArchive(data, size);
    return 0;
}
