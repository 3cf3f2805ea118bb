/*
 * Converts parsed OBJ objects into the integer models of a package, with the model table deciding
 * which objects are built, their order, origin and units. buildModelPackage first matches objects
 * and table entries in both directions, then has buildModel turn each object into vertices,
 * aliases and triangles, and finally checks the whole package. Corners are welded by their rounded
 * values; a vertex used by several smoothing groups gets aliases, extra numbers that refer to the
 * same vertex. Errors name a file and, except in the final check, a line, and leave the output
 * partly filled.
 */
#include "tools/content/ModelBuilder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

namespace {

using VertexKey = std::array<int16_t, 5>; // x, y, z, s, t

bool toInt16(double value, int16_t& out) {
    double rounded = std::round(value);
    if (!(rounded >= INT16_MIN && rounded <= INT16_MAX)) return false;
    out = int16_t(rounded);
    return true;
}

// A face corner before numbering: the vertex, and which of its smoothing groups (0 = the
// vertex itself, k > 0 = its alias k - 1 among those made for it).
struct CornerRef {
    // Stays the real vertex even when an alias is set, because the area test and the alias list
    // need its index.
    int vertex = 0;
    int alias = -1; // index into the model's alias list, -1 for the vertex itself
};

// The smoothing groups met so far at one vertex. The first entry has alias -1 and uses the vertex
// itself; each later one owns an alias.
struct VertexGroups {
    std::vector<std::pair<int64_t, int>> groups; // smoothing key -> alias index (-1: direct)
};

} // namespace

// One texture repeat is 2^(9 - coordShift) units: 0.5 becomes 256 at shift 0 and 64 at shift 2. A
// larger shift gives coarser steps but lets coordinates run further before they leave 16 bits.
bool textureUnits(double value, int coordShift, int16_t& units) {
    return toInt16(std::ldexp(value, 9 - coordShift), units);
}

// Works in two passes. The first welds corners and collects triangles as CornerRef pairs, because
// alias numbers start after the last vertex and that count is not known until all faces are read.
// The second checks the limits and writes the final arrays.
bool buildModel(const ObjFile& file, const ObjObject& object, const TableModel& entry,
                const ModelTable& table, PackageModel& model, std::string& error) {
    model = PackageModel();
    model.name = entry.name;
    model.scale = entry.scale;
    model.offsetX = entry.offset[0];
    model.offsetY = entry.offset[1];
    model.offsetZ = entry.offset[2];

    std::map<std::string, int, std::less<>> materialIndex;
    for (size_t i = 0; i < table.materials.size(); i++) materialIndex[table.materials[i].name] = int(i);

    std::map<VertexKey, int> vertexIndex;
    std::vector<VertexKey> vertices;
    std::vector<VertexGroups> groups;
    std::vector<int16_t> aliasTarget;
    std::vector<std::array<CornerRef, 3>> triangles;

    for (size_t polygon = 0; polygon < object.faces.size(); polygon++) {
        const ObjFace& face = object.faces[polygon];
        auto fail = [&](const std::string& message) {
            error = file.fileName + ":" + std::to_string(face.line) + ": " + message;
            return false;
        };
        if (face.material.empty()) return fail("face without a material (add a usemtl line)");
        auto found = materialIndex.find(face.material);
        if (found == materialIndex.end()) return fail("material '" + face.material + "' is not in the table");
        if (found->second > kMaxFaceMaterial)
            return fail("material '" + face.material + "' is number " + std::to_string(found->second) +
                        "; faces can use only the first 128 materials");
        const TableMaterial& material = table.materials[size_t(found->second)];
        bool textured = !material.textureName.empty();
        int shift = textured ? material.coordShift : 0;
        // Faces with a positive smoothing number share a key. The others get a negative key of
        // their own, -1 for polygon 0 and -6 for polygon 5, so they share no group with a
        // neighbour and cannot collide with a positive number.
        int64_t smoothKey = face.smoothing > 0 ? face.smoothing : -int64_t(polygon) - 1;

        std::vector<CornerRef> refs;
        for (const ObjCorner& corner : face.corners) {
            // Starts as zeros, so corners without texture coordinates have s = t = 0 and still
            // weld by position.
            VertexKey key{};
            const auto& p = file.positions[size_t(corner.position)];
            for (int k = 0; k < 3; k++)
                if (!toInt16((p[k] - entry.origin[k]) * entry.units, key[size_t(k)]))
                    return fail("position " + std::to_string(corner.position + 1) +
                                " is outside the 16-bit model range (-32768..32767 model units, " +
                                std::to_string(entry.units) + " per OBJ unit)");
            if (corner.texcoord >= 0) {
                const auto& uv = file.texcoords[size_t(corner.texcoord)];
                if (!textureUnits(uv[0], shift, key[3]) || !textureUnits(uv[1], shift, key[4]))
                    return fail("texture coordinate " + std::to_string(corner.texcoord + 1) +
                                " is outside the 16-bit range of s and t");
            } else if (textured) {
                return fail("face with the textured material '" + material.name +
                            "' has no texture coordinates");
            }
            // Equality is tested after rounding, so corners closer than a model unit can become
            // one vertex, while a different s or t at the same place makes a new one.
            auto [it, added] = vertexIndex.try_emplace(key, int(vertices.size()));
            if (added) {
                vertices.push_back(key);
                groups.emplace_back();
            }
            CornerRef ref{it->second, -1};
            auto& vertexGroups = groups[size_t(ref.vertex)].groups;
            auto group = std::find_if(vertexGroups.begin(), vertexGroups.end(),
                                      [&](const auto& g) { return g.first == smoothKey; });
            if (group != vertexGroups.end()) {
                ref.alias = group->second;
            } else {
                // For a cube corner with equal s and t in three unsmoothed faces, the first face
                // uses the vertex and the other two add one alias each.
                if (!vertexGroups.empty()) {
                    ref.alias = int(aliasTarget.size());
                    aliasTarget.push_back(int16_t(ref.vertex)); // vertex < 32768 is checked below
                }
                vertexGroups.emplace_back(smoothKey, ref.alias);
            }
            refs.push_back(ref);
        }

        for (size_t i = 1; i + 1 < refs.size(); i++) {
            // Splits the polygon into a fan around its first corner and reverses the winding: a
            // quad 0 1 2 3 becomes 0 2 1 and 0 3 2.
            std::array<CornerRef, 3> triangle{refs[0], refs[i + 1], refs[i]};
            const VertexKey& a = vertices[size_t(triangle[0].vertex)];
            const VertexKey& b = vertices[size_t(triangle[1].vertex)];
            const VertexKey& c = vertices[size_t(triangle[2].vertex)];
            // Differences of 16-bit values reach 65535 and their products exceed 32 bits, so the
            // cross product is computed in 64 bits and its zero test is exact.
            int64_t e1[3], e2[3];
            for (int k = 0; k < 3; k++) {
                e1[k] = int64_t(b[size_t(k)]) - a[size_t(k)];
                e2[k] = int64_t(c[size_t(k)]) - a[size_t(k)];
            }
            if (e1[1] * e2[2] - e1[2] * e2[1] == 0 && e1[2] * e2[0] - e1[0] * e2[2] == 0 &&
                e1[0] * e2[1] - e1[1] * e2[0] == 0)
                return fail("a triangle of this face has zero area in model units");
            triangles.push_back(triangle);
            // Pushed together with the triangle, so the material at index i belongs to triangle i.
            model.material.push_back(uint8_t(found->second));
        }
    }

    auto fail = [&](const std::string& message) {
        error =
            file.fileName + ":" + std::to_string(object.line) + ": object '" + object.name + "': " + message;
        return false;
    };
    if (triangles.empty()) return fail("no faces");
    int positions = int(vertices.size());
    int numbers = positions + int(aliasTarget.size());
    // Eight places are kept for the bounding box corners appended below.
    if (positions + 8 > kMaxCount)
        return fail(std::to_string(positions) + " vertices, at most " + std::to_string(kMaxCount - 8) +
                    " allowed");
    // Faces number vertices and aliases in one sequence, so the limit applies to their sum; the
    // box corners take no part in it.
    if (numbers - 1 > kMaxFaceVertex)
        return fail(std::to_string(positions) + " vertices and " + std::to_string(aliasTarget.size()) +
                    " aliases make face vertex numbers beyond " + std::to_string(kMaxFaceVertex));

    for (const VertexKey& v : vertices) {
        model.x.push_back(v[0]);
        model.y.push_back(v[1]);
        model.z.push_back(v[2]);
        model.s.push_back(v[3]);
        model.t.push_back(v[4]);
    }
    // There is at least one vertex here, since an object without triangles has already been
    // refused.
    VertexKey lo = vertices[0], hi = vertices[0];
    for (const VertexKey& v : vertices)
        for (size_t k = 0; k < 3; k++) {
            lo[k] = std::min(lo[k], v[k]);
            hi[k] = std::max(hi[k], v[k]);
        }
    // The bits of the counter pick the low or high side of each axis: corner 5, binary 101, is
    // high x, low y, high z. These points must follow the real vertices, whose indices are already
    // fixed.
    for (int corner = 0; corner < 8; corner++) {
        model.x.push_back(corner & 1 ? hi[0] : lo[0]);
        model.y.push_back(corner & 2 ? hi[1] : lo[1]);
        model.z.push_back(corner & 4 ? hi[2] : lo[2]);
        model.s.push_back(0);
        model.t.push_back(0);
    }
    model.alias = std::move(aliasTarget);

    // With 100 vertices, alias 0 becomes face number 100. The first box corner also sits at index
    // 100 of x, y and z, so a face number from 100 up must be looked up in the alias list, not in
    // the coordinates.
    auto number = [&](const CornerRef& ref) {
        return int16_t(ref.alias < 0 ? ref.vertex : positions + ref.alias);
    };
    for (const auto& triangle : triangles) {
        model.corner1.push_back(number(triangle[0]));
        model.corner2.push_back(number(triangle[1]));
        model.corner3.push_back(number(triangle[2]));
    }
    return true;
}

bool buildModelPackage(const ModelTable& table, const std::vector<ObjFile>& files, ModelPackage& package,
                       std::string& error) {
    package = ModelPackage();
    for (const TableMaterial& m : table.materials)
        package.materials.push_back(
            PackageMaterial{m.name, m.textureName, m.upLit, uint8_t(m.coordShift), m.colour});

    // Holds pointers into `files`, which must not change while the map is in use.
    std::map<std::string, std::pair<const ObjFile*, const ObjObject*>, std::less<>> objects;
    for (const ObjFile& file : files)
        for (const ObjObject& object : file.objects) {
            // try_emplace keeps the first object on a duplicate name, so the message can still
            // name the file it came from.
            if (!objects.try_emplace(object.name, &file, &object).second) {
                error = file.fileName + ":" + std::to_string(object.line) + ": object '" + object.name +
                        "' is also in " + objects[object.name].first->fileName;
                return false;
            }
        }
    std::map<std::string, int, std::less<>> entries;
    for (const TableModel& entry : table.models) entries[entry.name] = entry.line;
    for (const auto& [name, source] : objects)
        if (!entries.count(name)) {
            error = source.first->fileName + ":" + std::to_string(source.second->line) + ": object '" + name +
                    "' has no model line in " + table.fileName;
            return false;
        }

    // Models are added in table order, whatever the order of the source files.
    for (const TableModel& entry : table.models) {
        auto found = objects.find(entry.name);
        if (found == objects.end()) {
            error = table.fileName + ":" + std::to_string(entry.line) + ": model '" + entry.name +
                    "' is not an object of any source";
            return false;
        }
        PackageModel model;
        if (!buildModel(*found->second.first, *found->second.second, entry, table, model, error))
            return false;
        package.models.push_back(std::move(model));
    }
    // An empty message means the package passed; the result is derived from it so that the two
    // cannot disagree.
    error = checkModelPackage(package);
    return error.empty();
}
