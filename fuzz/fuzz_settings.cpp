// libFuzzer target: the desktop settings reader on arbitrary text; the settings
// and key bindings it makes must stay within their promises (fuzz/SettingsDriver.h).
#include <cstdlib>

#include "fuzz/SettingsDriver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!settingsdriver::parsesSoundly(data, size)) std::abort();
    return 0;
}
