#pragma once

#include "tools/formats/ModelPackage.h"
#include "tools/formats/ModelTable.h"
#include "tools/formats/ObjFile.h"

#include <string>
#include <vector>

// Turns OBJ objects and their table entries into package models:
// - each distinct (position, texture coordinate) pair, after conversion to model units and
//   s/t units, becomes one vertex, numbered in order of first use;
// - a vertex that faces of several smoothing groups share gets one face vertex number per
//   group: the first group uses the vertex itself, every further group an alias of it, so the
//   renderer's per-number normal averaging gives hard edges between groups; with smoothing off
//   every polygon is a group of its own;
// - polygons are split into fans from their first corner, and each triangle's corners are
//   listed in reverse, because OBJ lists front faces counter-clockwise seen from outside and
//   the renderer draws those that appear clockwise;
// - the eight corners of the bounding box of the positions follow the position vertices.
// Conversions: model unit = round((OBJ position - origin) * units); s = round(u * 2^(9 - c)),
// t = round(v * 2^(9 - c)) with c the material's coordShift (0 for colour materials), so one
// repeat of the texture spans 0..1 as in OBJ. OBJ puts v = 0 on the bottom row of the image,
// which is where the renderer puts t = 0, so t keeps the direction of v.

// Converts one texture coordinate component (u or v) to s/t units; false when it is beyond
// the signed 16-bit range.
bool textureUnits(double value, int coordShift, int16_t& units);

// Builds one model from object (of file) with its table entry; table supplies the materials.
// Returns false with a message naming the source line on the first fault: an unknown or
// missing material, a textured face without texture coordinates, a coordinate outside the
// 16-bit range after conversion, a triangle of zero area in model units, more than 65527
// vertices or face vertex numbers beyond 32767.
bool buildModel(const ObjFile& file, const ObjObject& object, const TableModel& entry,
                const ModelTable& table, PackageModel& model, std::string& error);

// Builds the whole package: the table's materials in order, then its models in order, each
// from the OBJ object of the same name in files. Every object must have a model line and
// every model line an object. The result passes checkModelPackage, or false is returned with
// the first fault in error.
bool buildModelPackage(const ModelTable& table, const std::vector<ObjFile>& files, ModelPackage& package,
                       std::string& error);
