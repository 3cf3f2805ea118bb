#pragma once
#include "tools/content/PaintCanvas.h"

// The briefing map: Europe from about 42 N to 58 N and 1 W to 40 E, drawn from
// coastline, river and mountain coordinates written down in EuropeMap.cpp, in a
// projection that puts London in the 20-pixel cell (0, 4), Berlin in (6, 4) and
// Moscow in (15, 1) of a 320 x 240 map. No lettering: the game writes the names.
RgbaImage paintEuropeMap(int width, int height);

// Where a place at longitude lon and latitude lat (degrees, east and north
// positive) lies on a map of width x height pixels.
Point europeMapPoint(float lon, float lat, int width, int height);
