#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "tools/content/PaintCanvas.h"

// The ground textures: square, opaque and seamlessly tiling (every feature is a
// periodic function of the tile), mid-bright so the terrain's slope shading has
// room both ways. `style` names the ground: water, marsh, grass, heath, field,
// road, wheat for the western front and icewater, frozenmarsh, snowgrass, slush,
// frozenfield, snowrock, snowsteppe for the eastern front in snow.
bool paintGround(const std::string& style, uint32_t seed, int size, RgbaImage& image, std::string& error);

// Every style paintGround knows, in the order above.
std::vector<std::string> groundStyles();
