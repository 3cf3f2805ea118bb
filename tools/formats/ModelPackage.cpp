/*
 * Checks a model package against the format's limits and serialises it in big-endian order.
 * writeModelPackage runs checkModelPackage before writing anything, and its narrow count fields
 * depend on that, since they are written without further range checks. The checks stop at the
 * first fault and return its message, with an empty string meaning none. Bytes are gathered in a
 * local buffer and reach the caller only when complete.
 */
#include "tools/formats/ModelPackage.h"

#include "tools/formats/BigEndianWriter.h"

#include <algorithm>

namespace {

// An empty name cannot be allowed for a model, because an empty name marks the end of the model
// list. Long names are cut to 40 bytes in the message.
std::string checkName(const std::string& what, const std::string& name) {
    if (name.empty()) return what + " has an empty name";
    if (name.size() > size_t(kMaxCount))
        return what + " '" + name.substr(0, 40) + "...' has a name over 65535 bytes";
    return {};
}

// The order of the checks matters: equal lengths and the minimum of 8 vertices come first, because
// the later steps index all arrays by one count and step back 8 from the end.
std::string checkModel(const PackageModel& m, int materialCount) {
    std::string where = "model '" + m.name + "'";
    size_t n = m.x.size();
    if (m.y.size() != n || m.z.size() != n || m.s.size() != n || m.t.size() != n)
        return where + ": vertex arrays differ in length";
    if (n < 8) return where + ": fewer than 8 vertices (the last 8 are the bounding-box corners)";
    if (n > size_t(kMaxCount)) return where + ": " + std::to_string(n) + " vertices, at most 65535 allowed";
    if (m.alias.size() > size_t(kMaxCount))
        return where + ": " + std::to_string(m.alias.size()) + " aliases, at most 65535 allowed";
    size_t f = m.corner1.size();
    if (m.corner2.size() != f || m.corner3.size() != f || m.material.size() != f)
        return where + ": face arrays differ in length";
    if (f == 0) return where + ": no faces (the renderer takes the model's lighting from face 0)";
    if (f > size_t(kMaxCount)) return where + ": " + std::to_string(f) + " faces, at most 65535 allowed";

    int positions = m.positionCount();
    for (size_t i = 0; i < m.alias.size(); i++)
        if (m.alias[i] < 0 || m.alias[i] >= positions)
            return where + ": alias " + std::to_string(i) + " names vertex " + std::to_string(m.alias[i]) +
                   ", not a position vertex (0.." + std::to_string(positions - 1) + ")";

    // Face vertex numbers run through the positions and then the aliases. With 20 vertices and 3
    // aliases, 0..11 are positions and 12..14 aliases, so a face cannot name a box corner.
    int numbers = positions + int(m.alias.size());
    std::vector<int> uses(size_t(numbers), 0);
    // With 5 materials the highest index is 4, with 200 it is 127. Without materials the limit is
    // 0 and every face is refused.
    int materialLimit = std::min(materialCount, kMaxFaceMaterial + 1);
    for (size_t i = 0; i < f; i++) {
        for (int v : {m.corner1[i], m.corner2[i], m.corner3[i]}) {
            // Must come before the count below, which uses v as an index.
            if (v < 0 || v >= numbers || v > kMaxFaceVertex)
                return where + ": face " + std::to_string(i) + " uses vertex number " + std::to_string(v) +
                       ", outside 0.." + std::to_string(std::min(numbers - 1, kMaxFaceVertex));
            // Counts corners, so a face that names one vertex twice adds 2. An alias is counted
            // apart from the vertex it copies, so a crowded vertex can be split by giving some
            // faces an alias.
            if (++uses[size_t(v)] > kMaxFacesPerVertex)
                return where + ": vertex number " + std::to_string(v) + " is used by more than " +
                       std::to_string(kMaxFacesPerVertex) + " faces";
        }
        if (m.material[i] >= materialLimit)
            return where + ": face " + std::to_string(i) + " uses material " + std::to_string(m.material[i]) +
                   ", at most " + std::to_string(materialLimit - 1) + " allowed";
    }

    // The renderer culls and sorts a model by the box of its last eight vertices alone.
    auto [xLo, xHi] = std::minmax_element(m.x.end() - 8, m.x.end());
    auto [yLo, yHi] = std::minmax_element(m.y.end() - 8, m.y.end());
    auto [zLo, zHi] = std::minmax_element(m.z.end() - 8, m.z.end());
    // The box is taken as the lowest and highest value on each axis, so the corners may come in
    // any order. Positions exactly on its sides pass.
    for (int v = 0; v < positions; v++)
        if (m.x[v] < *xLo || m.x[v] > *xHi || m.y[v] < *yLo || m.y[v] > *yHi || m.z[v] < *zLo ||
            m.z[v] > *zHi)
            return where + ": vertex " + std::to_string(v) + " lies outside the box of the last 8 vertices";
    return {};
}

// Writes no length; the caller must write the count first.
void writeShorts(BigEndianWriter& w, const std::vector<int16_t>& values) {
    for (int16_t v : values) w.s16(v);
}

} // namespace

// An empty texture name is valid here, as it marks an untextured material, while an empty material
// name is a fault.
std::string checkModelPackage(const ModelPackage& package) {
    if (package.materials.size() > size_t(kMaxMaterials))
        return std::to_string(package.materials.size()) + " materials, at most 255 allowed";
    for (const PackageMaterial& material : package.materials) {
        if (std::string fault = checkName("a material", material.name); !fault.empty()) return fault;
        if (material.textureName.size() > size_t(kMaxCount))
            return "material '" + material.name + "' has a texture name over 65535 bytes";
    }
    for (const PackageModel& model : package.models) {
        if (std::string fault = checkName("a model", model.name); !fault.empty()) return fault;
        if (std::string fault = checkModel(model, int(package.materials.size())); !fault.empty())
            return fault;
    }
    return {};
}

bool writeModelPackage(const ModelPackage& package, std::vector<uint8_t>& out, std::string& error) {
    error = checkModelPackage(package);
    if (!error.empty()) return false;

    std::vector<uint8_t> bytes;
    BigEndianWriter w(bytes);
    // The count has a single byte, which the limit of 255 checked above is there to fit.
    w.u8(uint32_t(package.materials.size()));
    for (const PackageMaterial& material : package.materials) {
        w.string(material.name);
        w.string(material.textureName);
        // The empty texture name just written is what tells the two forms apart: a 32-bit colour
        // follows it, otherwise two single bytes. The test must stay in step with the name.
        if (material.textureName.empty()) {
            w.u32(material.colour);
        } else {
            w.u8(material.upLit ? 1 : 0);
            w.u8(material.coordShift);
        }
    }
    for (const PackageModel& m : package.models) {
        w.string(m.name);
        w.s32(m.scale);
        w.s32(m.offsetX);
        w.s32(m.offsetY);
        w.s32(m.offsetZ);
        // This count includes the eight box corners, not just the positions.
        w.u16(uint32_t(m.x.size()));
        // Each array is written whole before the next, not vertex by vertex, so the order of this
        // list is part of the format.
        for (const auto* array : {&m.x, &m.y, &m.z, &m.s, &m.t}) writeShorts(w, *array);
        w.u16(uint32_t(m.alias.size()));
        writeShorts(w, m.alias);
        // One count serves the three corner arrays and the material bytes, which is why checkModel
        // insists on equal lengths.
        w.u16(uint32_t(m.corner1.size()));
        for (const auto* array : {&m.corner1, &m.corner2, &m.corner3}) writeShorts(w, *array);
        for (uint8_t material : m.material) w.u8(material);
    }
    w.u16(0); // the empty name that ends the model list
    out = std::move(bytes);
    return true;
}
