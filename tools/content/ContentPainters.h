#pragma once
#include <map>
#include <string>

#include "tools/formats/RgbaImage.h"

// The painters of the game's own pictures, named as a picture's source in the
// archive manifest (parameters as key=value pairs):
//   terrain  style seed [size]        tiling ground texture (GroundPainter.h)
//   plate    size                     olive steel button with bevel and rivets
//   fireball frame(0-12) [size]       explosion and muzzle-flash frame
//   emblem   shape(cross|redstar|roundel) [size]   briefing map marker
//   pointer  direction(up|down|left|right) [size]  key-hint arrow icon
//   europe   [size]                   the briefing map (EuropeMap.h)
//   artwork  scene(title|warover|victory) [size] [font]   full-screen art (TitleArt.h)
using PainterParams = std::map<std::string, std::string>;

// True when name is one of the painters above.
bool isContentPainter(const std::string& name);

// Paints picture `name` into image; false with a message on an unknown painter or
// a missing or malformed parameter.
bool paintContent(const std::string& name, const PainterParams& params, RgbaImage& image, std::string& error);

// One line per painter with its parameters, for a tool's usage text.
const char* contentPainterHelp();
