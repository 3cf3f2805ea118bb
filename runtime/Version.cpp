/*
 * Returns the version text, which is fixed when this is compiled.
 */
#include "runtime/Version.h"

#ifndef KORVANE_VERSION
#error "KORVANE_VERSION comes from the build (the project's version)"
#endif

const char* gameVersion() {
    return KORVANE_VERSION;
}
