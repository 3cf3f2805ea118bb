#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The table that completes the OBJ sources with what OBJ cannot say. One statement a line,
// '#' starts a comment:
//   source FILE.obj
//       an OBJ file to read, relative to the table's folder; every object in it must be a model
//   material NAME texture TEXTURE [uplit] [shift N]
//       a textured material: the picture named TEXTURE, lit from above whatever its normals
//       when "uplit" is given, N = coordShift (0..15, default 0)
//   material NAME colour VALUE
//       an untextured material with the 32-bit colour VALUE (decimal or 0x hexadecimal)
//   model NAME scale Q30 [offset X Y Z] [origin X Y Z] [units U]
//       the OBJ object NAME as a model: Q30 scale (an integer, 0x40000000 = 1.0); the mounting
//       offset as fixed values written as decimals (116.0 is raw 3801088); origin, in OBJ
//       units, is the point that becomes the model's (0, 0, 0) (default 0 0 0); U model units
//       per OBJ unit (default 1024)
// Materials are numbered in the order of their lines, models are written in the order of theirs.

struct TableMaterial {
    std::string name;
    std::string textureName; // empty for a colour material
    bool upLit = false;
    int coordShift = 0;
    uint32_t colour = 0;
    int line = 0;
};

struct TableModel {
    std::string name;
    int32_t scale = 0x40000000;
    int32_t offset[3] = {0, 0, 0}; // raw fixed values
    double origin[3] = {0, 0, 0};
    double units = 1024;
    int line = 0;
};

struct ModelTable {
    std::string fileName;
    std::vector<std::string> sources;
    std::vector<TableMaterial> materials;
    std::vector<TableModel> models;
};

constexpr int kMaxCoordShift = 15;

// Parses table text; fileName is used in messages only. Returns false with "file:line:
// message" in error on the first fault: an unknown statement or option, a missing or
// malformed value, a value out of range (scale and offsets beyond 32 bits, coordShift beyond
// 15, units not positive), a material or model named twice.
bool parseModelTable(std::string_view text, const std::string& fileName, ModelTable& table,
                     std::string& error);
