#pragma once
#include <map>
#include <string>

#include "tools/common/RgbaImage.h"

// Built-in painters for placeholder pictures. Each takes its parameters as
// key=value pairs from the manifest (colours as RRGGBB hex, sizes as WxH) and
// fails with a message on a missing or malformed one.
using GeneratorParams = std::map<std::string, std::string>;

// True when name is a built-in generator.
bool isGenerator(const std::string& name);

// Paints picture `name` with params into image.
bool runGenerator(const std::string& name, const GeneratorParams& params, RgbaImage& image,
                  std::string& error);

// One line per generator with its parameters, for the usage text.
const char* generatorHelp();
