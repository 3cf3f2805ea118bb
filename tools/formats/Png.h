#pragma once
#include <string>

#include "tools/formats/RgbaImage.h"

// PNG files through libpng. Any PNG colour type is read as 8-bit RGBA.

// Reads path into image. On failure returns false and says why in error.
bool readPng(const std::string& path, RgbaImage& image, std::string& error);

// Writes image as an 8-bit RGBA PNG. On failure returns false and says why in error.
bool writePng(const std::string& path, const RgbaImage& image, std::string& error);
