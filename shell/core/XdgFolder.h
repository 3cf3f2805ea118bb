#pragma once
#include <string>

// The game's folder of one kind in the XDG base directory layout:
// $<variable>/korvane, or $HOME/<underHome>/korvane when the variable is unset
// or empty (with "." for an unset or empty HOME). For example the settings'
// ("XDG_CONFIG_HOME", ".config") and the saved state's ("XDG_DATA_HOME",
// ".local/share"). Nothing is made or checked.
std::string xdgFolder(const char* variable, const char* underHome);
