#pragma once

#include <cstdint>
#include <string>

// How the game reads a battlefield fill colour 0x00RRGGBB: the ground class comes from which
// channels are non-zero, the height byte (1/8 world unit) from the low byte if it is non-zero,
// else byte 1, else byte 2.

enum GroundClass : int {
    GroundWater = 0,
    GroundMarsh = 1,
    GroundGrass = 2,
    GroundHeath = 3,
    GroundField = 4,
    GroundRoad = 5,
    GroundWheat = 6,
};

int groundClassOf(uint32_t colour);
int heightByteOf(uint32_t colour);

// The colour of a ground class with a height byte (1..255): the height goes into the channel
// the game reads it from, the class's other channels get a fixed tint. Returns 0 for a class
// outside 0..6 or a height byte outside 1..255.
uint32_t colourForClass(int groundClass, int heightByte);

// The class named by word (water, marsh, grass, heath, field, road, wheat), or -1.
int groundClassNamed(const std::string& word);
const char* groundClassName(int groundClass);
