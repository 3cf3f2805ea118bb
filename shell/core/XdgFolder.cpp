/*
 * Builds a folder path from the environment alone, adding no separator check to the values it
 * reads.
 */
#include "shell/core/XdgFolder.h"

#include <cstdlib>

std::string xdgFolder(const char* variable, const char* underHome) {
    const char* base = std::getenv(variable);
    if (base && *base) return std::string(base) + "/korvane";
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : ".") + "/" + underHome + "/korvane";
}
