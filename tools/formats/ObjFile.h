#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

// The subset of the Wavefront OBJ format the model builder reads:
//   o NAME            starts a new object (one object is one game model)
//   v X Y Z [...]     a position (further numbers, such as w or a colour, are ignored)
//   vt U [V [W]]      a texture coordinate (V defaults to 0, W is ignored)
//   f A B C [...]     a polygon; each corner is V, V/VT, V/VT/VN or V//VN, 1-based,
//                     negative numbers counting back from the last one defined; VN is ignored
//   usemtl NAME       the material of the following faces
//   s N | s off | s 0 the smoothing group of the following faces (off: every face flat)
//   # ...             a comment
// mtllib, g, vn and l lines are accepted and ignored; anything else is an error. Positions and
// texture coordinates are numbered over the whole file, as in OBJ, not per object.

struct ObjCorner {
    int position = 0;  // 0-based index into ObjFile::positions
    int texcoord = -1; // 0-based index into ObjFile::texcoords, -1 when the corner has none
};

struct ObjFace {
    std::vector<ObjCorner> corners; // at least 3, counter-clockwise seen from outside
    std::string material;           // empty when no usemtl came before the face
    int smoothing = 0;              // group number, 0 = off
    int line = 0;
};

struct ObjObject {
    std::string name;
    std::vector<ObjFace> faces;
    int line = 0;
};

struct ObjFile {
    std::string fileName;
    std::vector<std::array<double, 3>> positions;
    std::vector<std::array<double, 2>> texcoords;
    std::vector<ObjObject> objects;
};

// Parses OBJ text. fileName is used in messages only. Returns false with "file:line: message"
// in error on the first fault: an unknown statement, a malformed number, a face with fewer than
// three corners or an index outside the vertices defined so far, a face before the first
// "o" line, an empty or repeated object name.
bool parseObj(std::string_view text, const std::string& fileName, ObjFile& obj, std::string& error);
