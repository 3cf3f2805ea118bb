/*
 * The location goes into a fixed stack buffer, needing no heap; an overlong path is cut.
 */
#include "runtime/Assert.h"

#include <cstdio>
#include <cstdlib>

#include "runtime/Diagnostics.h"

void assertionFailed(const char* condition, const char* file, int line) {
    char where[512];
    std::snprintf(where, sizeof where, "%s:%d", file, line);
    reportProblem("assertion failed", where, condition);
    std::abort();
}
