// The model builder: OBJ and table parsing, vertex and alias construction, winding, the
// bounding box, texture units, the limits, and the written bytes read back by a reader of
// this test's own.

#include "tools/content/ModelBuilder.h"

#include "tests/tools/ArchiveReference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <numbers>
#include <set>

namespace {

// ---- A reader of the package bytes, written from the file layout alone ----

struct Bytes {
    const std::vector<uint8_t>& data;
    size_t pos = 0;
    bool ok = true;

    int u8() {
        if (pos >= data.size()) {
            ok = false;
            return 0;
        }
        return data[pos++];
    }
    int u16() { return (u8() << 8) | u8(); }
    int16_t s16() { return int16_t(u16()); }
    int32_t s32() { return int32_t((uint32_t(u16()) << 16) | uint32_t(u16())); }
    std::string string() {
        int length = u16();
        std::string text;
        for (int i = 0; i < length && ok; i++) text.push_back(char(u8()));
        return text;
    }
    std::vector<int16_t> shorts(int n) {
        std::vector<int16_t> values;
        for (int i = 0; i < n && ok; i++) values.push_back(s16());
        return values;
    }
};

// Reads a whole package; false unless the bytes hold exactly one package with its end mark.
bool readPackage(const std::vector<uint8_t>& data, ModelPackage& package) {
    Bytes in{data};
    package = ModelPackage();
    int materialCount = in.u8();
    for (int i = 0; i < materialCount && in.ok; i++) {
        PackageMaterial m;
        m.name = in.string();
        m.textureName = in.string();
        if (m.textureName.empty()) {
            m.colour = uint32_t(in.s32());
        } else {
            m.upLit = in.u8() == 1;
            m.coordShift = uint8_t(in.u8());
        }
        package.materials.push_back(m);
    }
    while (in.ok) {
        PackageModel m;
        m.name = in.string();
        if (m.name.empty()) break;
        m.scale = in.s32();
        m.offsetX = in.s32();
        m.offsetY = in.s32();
        m.offsetZ = in.s32();
        int n = in.u16();
        for (auto* array : {&m.x, &m.y, &m.z, &m.s, &m.t}) *array = in.shorts(n);
        m.alias = in.shorts(in.u16());
        int f = in.u16();
        for (auto* array : {&m.corner1, &m.corner2, &m.corner3}) *array = in.shorts(f);
        for (int i = 0; i < f && in.ok; i++) m.material.push_back(uint8_t(in.u8()));
        package.models.push_back(m);
    }
    return in.ok && in.pos == data.size();
}

// ---- Building from text ----

const char* kTable = "material skin texture skin\n"
                     "material grey colour 0x808080\n";

struct Built {
    bool ok = false;
    std::string error;
    ModelPackage package;
};

// Builds a package from table text and OBJ texts; with addModelLines the table gets a
// "model NAME scale 1073741824" line for every object found.
Built build(const std::string& tableText, const std::vector<std::string>& objTexts,
            bool addModelLines = true) {
    Built result;
    std::vector<ObjFile> files;
    std::string table = tableText;
    for (size_t i = 0; i < objTexts.size(); i++) {
        files.emplace_back();
        if (!parseObj(objTexts[i], "test" + std::to_string(i) + ".obj", files.back(), result.error))
            return result;
        if (addModelLines)
            for (const ObjObject& object : files.back().objects)
                table += "model " + object.name + " scale 1073741824\n";
    }
    ModelTable parsed;
    if (!parseModelTable(table, "test.table", parsed, result.error)) return result;
    result.ok = buildModelPackage(parsed, files, result.package, result.error);
    return result;
}

// A corner's resolved vertex: its position and texture coordinates.
std::array<int, 5> resolved(const PackageModel& m, int number) {
    int v = number >= m.positionCount() ? m.alias[size_t(number - m.positionCount())] : number;
    return {m.x[size_t(v)], m.y[size_t(v)], m.z[size_t(v)], m.s[size_t(v)], m.t[size_t(v)]};
}

std::array<int, 3> corners(const PackageModel& m, int face) {
    return {m.corner1[size_t(face)], m.corner2[size_t(face)], m.corner3[size_t(face)]};
}

// A unit cube from 0 to 1, faces counter-clockwise seen from outside, as an OBJ exporter
// writes it, with the whole texture on each face and the position indices given in both
// positive and negative form.
const char* kCubeObj = R"(
o cube
usemtl skin
s off
v 0 0 0
v 1 0 0
v 1 0 1
v 0 0 1
v 0 1 0
v 1 1 0
v 1 1 1
v 0 1 1
vt 0 0
vt 1 0
vt 1 1
vt 0 1
f 2/1 1/2 5/3 6/4
f 4/1/1 3/2/1 7/3/1 8/4/1
f -6/-4 -7/-3 -3/-2 -2/-1
f 1/1 4/2 8/3 5/4
f 8/1 7/2 6/3 5/4
f 1/1 2/2 3/3 4/4
)";

} // namespace

TEST(ObjFile, ReadsTheSubsetWithNegativeIndicesAndAllCornerForms) {
    ObjFile obj;
    std::string error;
    ASSERT_TRUE(parseObj("# comment\r\nmtllib x.mtl\nv 1 2 3\nv 4 5 6 1\nv -7 +8 9e-1\nvt 0.5\nvn 0 1 0\n"
                         "o first part\nusemtl m\ns 3\nf 1 2/1 3//1\ng ignored\nf -3/-1/-1 -2 -1\n"
                         "o second\ns off\nf 3 2 1\n",
                         "a.obj", obj, error))
        << error;
    ASSERT_EQ(obj.positions.size(), 3u);
    EXPECT_EQ(obj.positions[2], (std::array<double, 3>{-7, 8, 0.9}));
    EXPECT_EQ(obj.texcoords[0], (std::array<double, 2>{0.5, 0}));
    ASSERT_EQ(obj.objects.size(), 2u);
    EXPECT_EQ(obj.objects[0].name, "first part");
    const auto& faces = obj.objects[0].faces;
    ASSERT_EQ(faces.size(), 2u);
    for (const ObjFace& face : faces) {
        EXPECT_EQ(face.material, "m");
        EXPECT_EQ(face.smoothing, 3);
        for (int i = 0; i < 3; i++) EXPECT_EQ(face.corners[size_t(i)].position, i);
    }
    EXPECT_EQ(faces[0].corners[0].texcoord, -1);
    EXPECT_EQ(faces[0].corners[1].texcoord, 0);
    EXPECT_EQ(faces[0].corners[2].texcoord, -1);
    EXPECT_EQ(faces[1].corners[0].texcoord, 0);
    EXPECT_EQ(obj.objects[1].faces[0].smoothing, 0);
    EXPECT_EQ(obj.objects[1].faces[0].material, "m"); // usemtl carries over, as in OBJ
}

TEST(ObjFile, RejectsMalformedLinesWithTheirLineNumber) {
    const std::pair<const char*, const char*> cases[] = {
        {"v 1 2 3\nf 1 1 1\n", "a.obj:2: face before the first object"},
        {"o a\nv 1 2 3\nf 1 1 2\n", "a.obj:3: position index '2' is outside the 1 positions"},
        {"o a\nv 1 2 3\nf 0 1 1\n", "a.obj:3: position index '0'"},
        {"o a\nv 1 2 3\nf -2 1 1\n", "a.obj:3: position index '-2'"},
        {"o a\nv 1 2 3\nf 1/1 1 1\n", "a.obj:3: texture coordinate index '1'"},
        {"o a\nv 1 2 3\nf 1 1\n", "a.obj:3: a face needs at least 3 corners"},
        {"v 1 2\n", "a.obj:1: v needs 3 numbers"},
        {"v 1 2 x3\n", "a.obj:1: 'x3' is not a number"},
        {"v 1 2 nan\n", "a.obj:1: 'nan' is not a number"},
        {"o a\no a\n", "a.obj:2: object 'a' appears twice"},
        {"o\n", "a.obj:1: an object needs a name"},
        {"s on\n", "a.obj:1: 'on' is not a smoothing group"},
        {"usemtl\n", "a.obj:1: usemtl needs a material name"},
        {"curv 0 1 1 2\n", "a.obj:1: unsupported statement 'curv'"},
    };
    for (const auto& [text, message] : cases) {
        ObjFile obj;
        std::string error;
        EXPECT_FALSE(parseObj(text, "a.obj", obj, error)) << text;
        EXPECT_EQ(error.rfind(message, 0), 0u) << text << " gave: " << error;
    }
}

TEST(ModelTable, ReadsMaterialsAndModels) {
    ModelTable table;
    std::string error;
    ASSERT_TRUE(parseModelTable("source a.obj # the shapes\n"
                                "material hull texture sherman shift 2 uplit\n"
                                "material flat colour 0xFF00FF80\n"
                                "model gun scale 45812985 offset 0 116 -51.5 origin 0 2.5 -1 units 512\n"
                                "model body scale -1\n",
                                "t.table", table, error))
        << error;
    EXPECT_EQ(table.sources, std::vector<std::string>{"a.obj"});
    ASSERT_EQ(table.materials.size(), 2u);
    EXPECT_EQ(table.materials[0].textureName, "sherman");
    EXPECT_TRUE(table.materials[0].upLit);
    EXPECT_EQ(table.materials[0].coordShift, 2);
    EXPECT_TRUE(table.materials[1].textureName.empty());
    EXPECT_EQ(table.materials[1].colour, 0xFF00FF80u);
    ASSERT_EQ(table.models.size(), 2u);
    const TableModel& gun = table.models[0];
    EXPECT_EQ(gun.scale, 45812985);
    EXPECT_EQ(gun.offset[1], 3801088); // 116.0 as a fixed value
    EXPECT_EQ(gun.offset[2], -1687552);
    EXPECT_EQ(gun.origin[1], 2.5);
    EXPECT_EQ(gun.units, 512);
    EXPECT_EQ(table.models[1].scale, -1);
    EXPECT_EQ(table.models[1].units, 1024);
}

TEST(ModelTable, RejectsBadStatementsAndValues) {
    const std::pair<const char*, const char*> cases[] = {
        {"materiel a colour 1\n", "t:1: unknown statement 'materiel'"},
        {"material a texture t shift 16\n", "t:1: shift needs a coordShift from 0 to 15"},
        {"material a texture t shine\n", "t:1: unknown material option 'shine'"},
        {"material a colour 0x100000000\n", "t:1: colour needs one 32-bit value"},
        {"material a paint red\n", "t:1: material needs 'texture NAME' or 'colour VALUE'"},
        {"material a colour 1\nmaterial a colour 2\n", "t:2: material 'a' is defined twice"},
        {"model a scale 2147483648\n", "t:1: scale needs a signed 32-bit Q30 integer"},
        {"model a scale 1.0\n", "t:1: scale needs a signed 32-bit Q30 integer"},
        {"model a\n", "t:1: model needs a name and 'scale Q30'"},
        {"model a scale 1 offset 0 70000 0\n", "t:1: offset 70000 is beyond the fixed range"},
        {"model a scale 1 offset 0 1\n", "t:1: offset needs three numbers"},
        {"model a scale 1 units 0\n", "t:1: units needs a positive number"},
        {"model a scale 1 rotate 90\n", "t:1: unknown model option 'rotate'"},
        {"model a scale 1\nmodel a scale 2\n", "t:2: model 'a' is defined twice"},
    };
    for (const auto& [text, message] : cases) {
        ModelTable table;
        std::string error;
        EXPECT_FALSE(parseModelTable(text, "t", table, error)) << text;
        EXPECT_EQ(error.rfind(message, 0), 0u) << text << " gave: " << error;
    }
}

TEST(ModelBuilder, MakesOneVertexPerDistinctPositionAndTextureCoordinate) {
    // Two quads share the edge x = 1; the shared corners repeat their positions as separate
    // v lines, and the second quad gives one of them a different texture coordinate.
    Built b = build(kTable, {"o strip\nusemtl skin\ns 1\n"
                             "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nv 1 0 0\nv 2 0 0\nv 2 1 0\nv 1 1 0\n"
                             "vt 0 0\nvt 0.5 0\nvt 0.5 1\nvt 0 1\nvt 1 0\nvt 1 1\nvt 0.25 1\n"
                             "f 1/1 2/2 3/3 4/4\nf 5/2 6/5 7/6 8/7\n"});
    ASSERT_TRUE(b.ok) << b.error;
    const PackageModel& m = b.package.models[0];
    // 4 + 4 corners, of which (1,0,0) with (0.5,0) is shared; (1,1,0) has two coordinates.
    EXPECT_EQ(m.positionCount(), 7);
    EXPECT_TRUE(m.alias.empty()); // one smoothing group
    ASSERT_EQ(m.faceCount(), 4);
    std::set<int> used;
    for (int f = 0; f < 4; f++)
        for (int v : corners(m, f)) used.insert(v);
    EXPECT_EQ(used.size(), 7u);
    // Model units: 1024 per OBJ unit; s/t: 512 per texture repeat.
    EXPECT_EQ(resolved(m, m.corner1[2]), (std::array<int, 5>{1024, 0, 0, 256, 0}));
    std::set<std::array<int, 5>> distinct;
    for (int v = 0; v < m.positionCount(); v++) distinct.insert(resolved(m, v));
    EXPECT_TRUE(distinct.count({1024, 1024, 0, 256, 512}));
    EXPECT_TRUE(distinct.count({1024, 1024, 0, 128, 512}));
}

TEST(ModelBuilder, TurnsSmoothingGroupBoundariesIntoAliases) {
    // Three triangles around the shared vertex 1 (same texture coordinate everywhere).
    const std::string geometry = "v 0 0 0\nv 1 0 0\nv 0 1 0\nv -1 0 0\nv 0 -1 0\nvt 0 0\n";
    struct Case {
        const char* groups[3];
        int aliases;
    };
    const Case cases[] = {
        {{"s 1", "s 1", "s 1"}, 0}, // one smooth surface
        {{"s 1", "s 2", "s 1"}, 3}, // the middle face meets group 1 at all its three vertices
        {{"s off", "s off", "s off"}, 4},
        {{"s 0", "s 4", "s 0"}, 4},
    };
    for (const Case& c : cases) {
        std::string obj = "o fan\nusemtl skin\n" + geometry;
        const char* faces[3] = {"f 1/1 2/1 3/1\n", "f 1/1 3/1 4/1\n", "f 1/1 4/1 5/1\n"};
        for (int i = 0; i < 3; i++) obj += std::string(c.groups[i]) + "\n" + faces[i];
        Built b = build(kTable, {obj});
        ASSERT_TRUE(b.ok) << b.error;
        const PackageModel& m = b.package.models[0];
        SCOPED_TRACE(std::string(c.groups[0]) + "/" + c.groups[1] + "/" + c.groups[2]);
        EXPECT_EQ(m.positionCount(), 5);
        EXPECT_EQ(int(m.alias.size()), c.aliases);
        // Every face keeps its geometry whichever numbers it uses.
        for (int f = 0; f < 3; f++)
            EXPECT_EQ(resolved(m, m.corner1[size_t(f)]), (std::array<int, 5>{0, 0, 0, 0, 0})) << "face " << f;
        // Faces of the same group share numbers, faces of different groups never do.
        for (int f = 0; f < 3; f++)
            for (int g = f + 1; g < 3; g++) {
                bool sameGroup =
                    std::string(c.groups[f]) == c.groups[g] && c.groups[f][2] != 'o' && c.groups[f][2] != '0';
                auto a = corners(m, f), b2 = corners(m, g);
                bool share = false;
                for (int x : a)
                    for (int y : b2) share |= x == y;
                EXPECT_EQ(share, sameGroup) << "faces " << f << " and " << g;
            }
    }
    // Within one polygon the fan triangles of a flat quad share their numbers.
    Built quad = build(kTable, {"o q\nusemtl skin\ns off\n" + geometry + "f 2/1 3/1 4/1 5/1\n"});
    ASSERT_TRUE(quad.ok) << quad.error;
    EXPECT_TRUE(quad.package.models[0].alias.empty());
    EXPECT_EQ(quad.package.models[0].faceCount(), 2);
}

TEST(ModelBuilder, CubeFacesAreClockwiseSeenFromOutside) {
    Built b = build(kTable, {kCubeObj});
    ASSERT_TRUE(b.ok) << b.error;
    const PackageModel& m = b.package.models[0];
    ASSERT_EQ(m.faceCount(), 12);
    // Look at each triangle from a point outside the cube on its side, and from the cube's
    // centre, and apply the rasterizer's culling test to the projected corners: a front face
    // has (sx1 - sx2)(sy3 - sy2) - (sy1 - sy2)(sx3 - sx2) < 0 on screen, y down.
    const double centre[3] = {512, 512, 512};
    for (int f = 0; f < m.faceCount(); f++) {
        double p[3][3], mid[3] = {0, 0, 0};
        for (int k = 0; k < 3; k++) {
            auto v = resolved(m, corners(m, f)[size_t(k)]);
            for (int i = 0; i < 3; i++) {
                p[k][i] = v[size_t(i)];
                mid[i] += v[size_t(i)] / 3.0;
            }
        }
        double out[3]; // the axis of the cube side the face lies on
        for (int i = 0; i < 3; i++)
            out[i] = std::abs(mid[i] - centre[i]) > 511 ? (mid[i] > centre[i] ? 1 : -1) : 0;
        for (int side = 0; side < 2; side++) {
            // Camera looking along forward = -out from outside, or along +out from the centre.
            double forward[3] = {side == 0 ? -out[0] : out[0], side == 0 ? -out[1] : out[1],
                                 side == 0 ? -out[2] : out[2]};
            double eye[3];
            for (int i = 0; i < 3; i++) eye[i] = side == 0 ? mid[i] + out[i] * 4096 : centre[i];
            double upGuess[3] = {0, 1, 0};
            if (std::abs(forward[1]) > 0.5) upGuess[1] = 0, upGuess[2] = 1;
            // right = forward x up, up = right x forward (camera x right, y up, z ahead).
            double right[3] = {forward[1] * upGuess[2] - forward[2] * upGuess[1],
                               forward[2] * upGuess[0] - forward[0] * upGuess[2],
                               forward[0] * upGuess[1] - forward[1] * upGuess[0]};
            double up[3] = {right[1] * forward[2] - right[2] * forward[1],
                            right[2] * forward[0] - right[0] * forward[2],
                            right[0] * forward[1] - right[1] * forward[0]};
            double sx[3], sy[3];
            for (int k = 0; k < 3; k++) {
                double d[3] = {p[k][0] - eye[0], p[k][1] - eye[1], p[k][2] - eye[2]};
                double cx = d[0] * right[0] + d[1] * right[1] + d[2] * right[2];
                double cy = d[0] * up[0] + d[1] * up[1] + d[2] * up[2];
                double cz = d[0] * forward[0] + d[1] * forward[1] + d[2] * forward[2];
                ASSERT_GT(cz, 0);
                sx[k] = 120 + 420 * cx / cz;
                sy[k] = 160 - 420 * cy / cz;
            }
            double cross = (sx[0] - sx[1]) * (sy[2] - sy[1]) - (sy[0] - sy[1]) * (sx[2] - sx[1]);
            if (side == 0)
                EXPECT_LT(cross, 0) << "face " << f << " seen from outside";
            else
                EXPECT_GT(cross, 0) << "face " << f << " seen from inside";
        }
    }
    // Each cube corner lies on three sides, each side flat: two of the three are aliases.
    EXPECT_EQ(m.positionCount() + int(m.alias.size()), 24);
}

TEST(ModelBuilder, AppendsTheBoundingBoxCorners) {
    Built b = build(kTable, {"o odd\nusemtl grey\nv -3 2 0.5\nv 7 -1 4\nv 0 9 -6\nv 1 1 1\n"
                             "f 1 2 3\nf 1 3 4\n"});
    ASSERT_TRUE(b.ok) << b.error;
    const PackageModel& m = b.package.models[0];
    ASSERT_EQ(m.vertexCount(), 4 + 8);
    std::set<std::array<int, 3>> box;
    for (int v = m.positionCount(); v < m.vertexCount(); v++)
        box.insert({m.x[size_t(v)], m.y[size_t(v)], m.z[size_t(v)]});
    std::set<std::array<int, 3>> expected;
    for (int x : {-3072, 7168})
        for (int y : {-1024, 9216})
            for (int z : {-6144, 4096}) expected.insert({x, y, z});
    EXPECT_EQ(box, expected);
    // Faces reach the positions directly or through aliases, never the box corners.
    for (int16_t target : m.alias) EXPECT_LT(target, m.positionCount());
}

TEST(ModelBuilder, MapsTextureCoordinatesOntoTheTexelsTheRasterizerFetches) {
    // The rasterizer's fetch for s, t in model units: with k = 24 - coordShift - sizeLog2 the
    // column is ((s << 15) >> k) and the row ((~(t << 15)) >> k), both masked to the size.
    // OBJ's (u, v) for the centre of the texel in column col, image row row (0 = top) must
    // land on that texel. (Once coordShift + sizeLog2 reaches 9 a model unit is a texel or
    // more, and texel centres fall between units.)
    for (int coordShift : {0, 1, 2})
        for (int sizeLog2 : {5, 6, 7}) {
            if (coordShift + sizeLog2 >= 9) continue;
            int size = 1 << sizeLog2, mask = size - 1, k = 24 - coordShift - sizeLog2;
            for (int col : {0, 1, size / 2, size - 1})
                for (int row : {0, 3, size - 1}) {
                    int16_t s = 0, t = 0;
                    ASSERT_TRUE(textureUnits((col + 0.5) / size, coordShift, s));
                    ASSERT_TRUE(textureUnits(1.0 - (row + 0.5) / size, coordShift, t));
                    EXPECT_EQ((int32_t(s) * 32768 >> k) & mask, col) << coordShift << " " << sizeLog2;
                    EXPECT_EQ((~(int32_t(t) * 32768) >> k) & mask, row) << coordShift << " " << sizeLog2;
                }
        }
    int16_t units = 0;
    EXPECT_TRUE(textureUnits(1, 0, units));
    EXPECT_EQ(units, 512);
    EXPECT_TRUE(textureUnits(1, 2, units));
    EXPECT_EQ(units, 128);
    EXPECT_TRUE(textureUnits(-64, 0, units));
    EXPECT_FALSE(textureUnits(64, 0, units));
}

TEST(ModelBuilder, ConvertsPositionsAboutTheOriginWithTheUnitsAndCarriesScaleAndOffset) {
    Built b =
        build("material grey colour 0\nmodel gun scale 45812985 offset 0 116 -51 origin 0 2.5 -1 units 100\n",
              {"o gun\nusemtl grey\nv 0 2.5 -1\nv 0.004 2.5 -4.3759\nv 0.3 3 -1\nf 1 2 3\n"}, false);
    ASSERT_TRUE(b.ok) << b.error;
    const PackageModel& m = b.package.models[0];
    EXPECT_EQ(m.scale, 45812985);
    EXPECT_EQ(m.offsetX, 0);
    EXPECT_EQ(m.offsetY, 3801088);
    EXPECT_EQ(m.offsetZ, -1671168);
    std::set<std::array<int, 5>> vertices;
    for (int v = 0; v < m.positionCount(); v++) vertices.insert(resolved(m, v));
    EXPECT_EQ(vertices,
              (std::set<std::array<int, 5>>{{0, 0, 0, 0, 0}, {0, 0, -338, 0, 0}, {30, 50, 0, 0, 0}}));
}

TEST(ModelBuilder, ReportsEveryLimitWithItsSource) {
    const char* quad = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvt 0 0\n";
    struct Case {
        std::string table, obj, message;
    };
    std::string manyMaterials;
    for (int i = 0; i < 129; i++) manyMaterials += "material m" + std::to_string(i) + " colour 0\n";
    const Case cases[] = {
        {kTable, std::string("o a\nusemtl skin\n") + quad + "v 32 0 0\nf 1/1 2/1 5/1\n",
         "test0.obj:9: position 5 is outside the 16-bit model range"},
        {kTable, std::string("o a\nusemtl skin\n") + quad + "vt 64 0\nf 1/1 2/1 3/2\n",
         "test0.obj:9: texture coordinate 2 is outside the 16-bit range"},
        {kTable, std::string("o a\nusemtl skin\n") + quad + "f 1 2 3\n",
         "test0.obj:8: face with the textured material 'skin' has no texture coordinates"},
        {kTable, std::string("o a\nusemtl paint\n") + quad + "f 1 2 3\n",
         "test0.obj:8: material 'paint' is not in the table"},
        {kTable, std::string("o a\n") + quad + "f 1 2 3\n", "test0.obj:7: face without a material"},
        {kTable, std::string("o a\nusemtl grey\n") + quad + "v 2 0 0\nf 1 2 5\n",
         "test0.obj:9: a triangle of this face has zero area"},
        {kTable, std::string("o a\nusemtl grey\n") + quad + "v 0.0001 0 0\nf 1 5 4\n",
         "test0.obj:9: a triangle of this face has zero area"},
        {kTable, std::string("o a\nusemtl grey\n") + quad, "test0.obj:1: object 'a': no faces"},
        {manyMaterials, std::string("o a\nusemtl m128\n") + quad + "f 1 2 3\n",
         "test0.obj:8: material 'm128' is number 128; faces can use only the first 128 materials"},
    };
    for (const Case& c : cases) {
        Built b = build(c.table, {c.obj});
        EXPECT_FALSE(b.ok) << c.obj;
        EXPECT_EQ(b.error.rfind(c.message, 0), 0u) << c.obj << " gave: " << b.error;
    }
    // A model line without an object, an object without a model line, an object twice.
    Built missing = build(kTable + std::string("model ghost scale 1\n"), {""});
    EXPECT_EQ(missing.error, "test.table:3: model 'ghost' is not an object of any source");
    Built unlisted = build(kTable, {std::string("o a\nusemtl grey\n") + quad + "f 1 2 3\n"}, false);
    EXPECT_EQ(unlisted.error, "test0.obj:1: object 'a' has no model line in test.table");
    Built twice = build(kTable + std::string("model a scale 1\n"),
                        {std::string("o a\nusemtl grey\n") + quad + "f 1 2 3\n",
                         std::string("o a\nusemtl grey\n") + quad + "f 1 2 3\n"},
                        false);
    EXPECT_EQ(twice.error.rfind("test1.obj:1: object 'a' is also in test0.obj", 0), 0u) << twice.error;
}

TEST(ModelBuilder, LimitsVertexNumbersAndFacesPerVertex) {
    // 11000 separate triangles need 33000 vertex numbers, beyond the signed 16-bit corners.
    std::string obj = "o big\nusemtl grey\n";
    for (int i = 0; i < 11000; i++) {
        double x = i % 100 * 0.3, z = i / 100 * 0.25;
        obj += "v " + std::to_string(x) + " 0 " + std::to_string(z) + "\nv " + std::to_string(x + 0.5) +
               " 0 " + std::to_string(z) + "\nv " + std::to_string(x) + " 0.5 " + std::to_string(z) +
               "\nf -3 -2 -1\n";
    }
    Built big = build(kTable, {obj});
    EXPECT_EQ(big.error, "test0.obj:1: object 'big': 33000 vertices and 0 aliases make face vertex numbers "
                         "beyond 32767");

    // 128 smooth triangles around one centre vertex: one more than the normal averaging counts.
    obj = "o fan\nusemtl grey\ns 1\nv 0 0 0\n";
    for (int i = 0; i <= 128; i++)
        obj +=
            "v " + std::to_string(std::cos(i * 0.049)) + " " + std::to_string(std::sin(i * 0.049)) + " 0\n";
    for (int i = 0; i < 128; i++) obj += "f 1 " + std::to_string(i + 3) + " " + std::to_string(i + 2) + "\n";
    Built fan = build(kTable, {obj});
    EXPECT_EQ(fan.error, "model 'fan': vertex number 0 is used by more than 127 faces");
    obj.erase(obj.rfind("f 1"));
    EXPECT_TRUE(build(kTable, {obj}).ok);
}

TEST(ModelPackage, CheckRejectsWhatTheReaderCannotTake) {
    auto valid = [] {
        ModelPackage p;
        p.materials.push_back({"m", "tex", false, 0, 0});
        PackageModel m;
        m.name = "tri";
        m.x = {0, 10, 0, 0, 10, 0, 10, 0, 10, 0, 10};
        m.y = {0, 0, 10, 0, 0, 10, 10, 0, 0, 10, 10};
        m.z = {0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1};
        m.s = m.t = std::vector<int16_t>(11, 0);
        m.alias = {2};
        m.corner1 = {0};
        m.corner2 = {2};
        m.corner3 = {3}; // alias 0
        m.material = {0};
        p.models.push_back(m);
        return p;
    };
    ASSERT_EQ(checkModelPackage(valid()), "");
    struct Case {
        void (*change)(ModelPackage&);
        const char* message;
    };
    const Case cases[] = {
        {[](ModelPackage& p) { p.models[0].name.clear(); }, "a model has an empty name"},
        {[](ModelPackage& p) { p.materials[0].name.clear(); }, "a material has an empty name"},
        {[](ModelPackage& p) { p.materials.resize(256, p.materials[0]); },
         "256 materials, at most 255 allowed"},
        {[](ModelPackage& p) { p.models[0].t.pop_back(); }, "model 'tri': vertex arrays differ in length"},
        {[](ModelPackage& p) {
             for (auto* a : {&p.models[0].x, &p.models[0].y, &p.models[0].z, &p.models[0].s, &p.models[0].t})
                 a->resize(7);
         },
         "model 'tri': fewer than 8 vertices"},
        {[](ModelPackage& p) {
             for (auto* a : {&p.models[0].x, &p.models[0].y, &p.models[0].z, &p.models[0].s, &p.models[0].t})
                 a->insert(a->begin(), 65536 - 11, 0);
         },
         "model 'tri': 65536 vertices, at most 65535 allowed"},
        {[](ModelPackage& p) { p.models[0].alias = {3}; },
         "model 'tri': alias 0 names vertex 3, not a position"},
        {[](ModelPackage& p) { p.models[0].corner3 = {4}; },
         "model 'tri': face 0 uses vertex number 4, outside 0..3"},
        {[](ModelPackage& p) { p.models[0].corner1 = {-1}; }, "model 'tri': face 0 uses vertex number -1"},
        {[](ModelPackage& p) { p.models[0].material = {1}; },
         "model 'tri': face 0 uses material 1, at most 0 allowed"},
        {[](ModelPackage& p) {
             p.materials.resize(200, p.materials[0]);
             p.models[0].material = {128};
         },
         "model 'tri': face 0 uses material 128, at most 127 allowed"},
        {[](ModelPackage& p) { p.models[0].material.push_back(0); },
         "model 'tri': face arrays differ in length"},
        {[](ModelPackage& p) {
             p.models[0].corner1.clear(), p.models[0].corner2.clear(), p.models[0].corner3.clear();
             p.models[0].material.clear();
         },
         "model 'tri': no faces"},
        {[](ModelPackage& p) { p.models[0].x[1] = 11; }, "model 'tri': vertex 1 lies outside the box"},
    };
    for (const Case& c : cases) {
        ModelPackage p = valid();
        c.change(p);
        std::string fault = checkModelPackage(p);
        EXPECT_EQ(fault.rfind(c.message, 0), 0u) << c.message << " gave: " << fault;
        std::vector<uint8_t> out = {42};
        std::string error;
        EXPECT_FALSE(writeModelPackage(p, out, error));
        EXPECT_EQ(error, fault);
        EXPECT_EQ(out, std::vector<uint8_t>{42});
    }
}

TEST(ModelPackage, WritesTheFileLayoutByteForByte) {
    ModelPackage p;
    p.materials.push_back({"ab", "t", true, 3, 0});
    p.materials.push_back({"c", "", false, 0, 0x11223344});
    PackageModel m;
    m.name = "m";
    m.scale = 0x01020304;
    m.offsetX = -1;
    m.offsetY = 0x7FFF;
    m.offsetZ = 0;
    m.x = m.y = m.z = std::vector<int16_t>(11, 0);
    m.x = {1, 2, 3, 1, 3, 1, 3, 1, 3, 1, 3};
    m.y = {0, 5, 0, 0, 0, 5, 5, 0, 0, 5, 5};
    m.s = std::vector<int16_t>(11, 0);
    m.s[0] = -2;
    m.t = std::vector<int16_t>(11, 0);
    m.t[2] = 0x0102;
    m.alias = {1};
    m.corner1 = {0};
    m.corner2 = {3};
    m.corner3 = {2};
    m.material = {1};
    p.models.push_back(m);
    std::vector<uint8_t> out;
    std::string error;
    ASSERT_TRUE(writeModelPackage(p, out, error)) << error;

    std::vector<uint8_t> expected = {
        2, 0, 2,   'a', 'b', 0,    1,    't',  1,    3, // textured: flags, coordShift
        0, 1, 'c', 0,   0,   0x11, 0x22, 0x33, 0x44,    // untextured: colour
        0, 1, 'm', 1,   2,   3,    4,    0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0x7F, 0xFF, 0, 0, 0, 0, 0, 11};
    for (const auto* array : {&m.x, &m.y, &m.z, &m.s, &m.t})
        for (int16_t v : *array) expected.insert(expected.end(), {uint8_t(uint16_t(v) >> 8), uint8_t(v)});
    expected.insert(expected.end(), {0, 1, 0, 1, /* faces */ 0, 1, 0, 0, 0, 3, 0, 2, 1, /* end */ 0, 0});
    EXPECT_EQ(out, expected);

    ModelPackage empty;
    ASSERT_TRUE(writeModelPackage(empty, out, error));
    EXPECT_EQ(out, (std::vector<uint8_t>{0, 0, 0}));
}

TEST(ModelPackage, BuiltPackageReadsBackToTheSameModels) {
    Built b = build("material skin texture skin uplit shift 1\nmaterial grey colour 0xC0C0C0\n",
                    {std::string(kCubeObj) +
                     "o wedge\nusemtl grey\ns 1\nv 0 0 0\nv 2 0 0\nv 0 2 0\nv 0 0 2\n"
                     "f -4 -2 -3\nf -4 -1 -2\ns 2\nf -4 -3 -1\nusemtl skin\nf -3/2 -2/3 -1/4\n"});
    ASSERT_TRUE(b.ok) << b.error;
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(writeModelPackage(b.package, bytes, error)) << error;
    ModelPackage back;
    ASSERT_TRUE(readPackage(bytes, back));
    ASSERT_EQ(back.materials.size(), 2u);
    EXPECT_EQ(back.materials[0].name, "skin");
    EXPECT_EQ(back.materials[0].textureName, "skin");
    EXPECT_TRUE(back.materials[0].upLit);
    EXPECT_EQ(back.materials[0].coordShift, 1);
    EXPECT_EQ(back.materials[1].colour, 0xC0C0C0u);
    ASSERT_EQ(back.models.size(), 2u);
    for (size_t i = 0; i < 2; i++) {
        const PackageModel &a = b.package.models[i], &r = back.models[i];
        EXPECT_EQ(r.name, a.name);
        EXPECT_EQ(r.scale, a.scale);
        EXPECT_EQ(std::make_tuple(r.x, r.y, r.z, r.s, r.t), std::make_tuple(a.x, a.y, a.z, a.s, a.t));
        EXPECT_EQ(r.alias, a.alias);
        EXPECT_EQ(std::make_tuple(r.corner1, r.corner2, r.corner3, r.material),
                  std::make_tuple(a.corner1, a.corner2, a.corner3, a.material));
    }
    const PackageModel& wedge = back.models[1];
    EXPECT_EQ(wedge.positionCount(), 4 + 3); // the textured face's corners have their own s, t
    EXPECT_EQ(wedge.alias.size(), 3u);       // group 2 meets group 1 at all three of its vertices
    EXPECT_EQ(wedge.material, (std::vector<uint8_t>{1, 1, 1, 0}));
    // Truncated bytes never read as a package.
    bytes.pop_back();
    EXPECT_FALSE(readPackage(bytes, back));
}

// ---- The vehicle package the build writes ----

namespace {

struct TankType {
    const char* label;
    int typeScale, muzzleHeight, gunPivot;
    const char *turret, *gun, *body, *tracks;
    // How far the outer edge of the tracks or wheels may lie inside the corner probes.
    double probeMargin;
};

// The types the game builds, with their parts in its order (turret, gun, body, tracks).
const TankType kTankTypes[] = {
    {"Sherman", 750, 87000, 38250, "turret_sh", "gun_sh", "body_sh", "tracks_sh", 0.1},
    {"tiger", 649, 72688, 46079, "Turret", "gun_ti", "Tiger_Tank", nullptr, 0.1},
    {"t34", 561, 77418, 37587, "Turret2", "Gun2", "T34_Tank", "TRACK2", 0.1},
    {"truck", 586, 0, 0, "atruck", nullptr, nullptr, nullptr, 0.4},
};

// The corners the game probes for the ground, in world units: +-1.833 across, +-2.667 along.
const double kProbeX = 60071 / 32768.0, kProbeZ = 87376 / 32768.0;
// The vertical reach of a tank in collisions and shell hits.
const double kReach = 109220 / 32768.0;
// Where the game starts a shell, measured ahead of the turret axis at the gun's height.
const double kMuzzle = 148889 / 32768.0;

int fmul(int a, int b) {
    return int((int64_t(a) * b) >> 15);
}

// A model coordinate in world units after the game's rescale by the type scale.
double world(const PackageModel& m, int typeScale, int units) {
    return units * (double(fmul(m.scale, typeScale)) / 1073741824.0);
}

std::vector<uint8_t> readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The entries of the picture archive the build makes, by name.
std::map<std::string, archive_reference::Entry> builtArchive() {
    std::vector<uint8_t> stream;
    for (int part = 0;; ++part) {
        std::vector<uint8_t> bytes = readBytes(KORVANE_DATA_DIR "/app" + std::to_string(part) + ".bin");
        if (bytes.empty()) break;
        stream.insert(stream.end(), bytes.begin(), bytes.end());
    }
    archive_reference::Archive archive;
    std::map<std::string, archive_reference::Entry> byName;
    if (!archive_reference::readArchive(stream, archive)) return byName;
    for (const archive_reference::Entry& e : archive.entries) byName.emplace(e.name, e);
    return byName;
}

// Extents of the positions a model's faces use, in world units after the type's rescale.
struct Extent {
    double lo[3] = {1e9, 1e9, 1e9}, hi[3] = {-1e9, -1e9, -1e9};
    void add(double x, double y, double z) {
        const double v[3] = {x, y, z};
        for (int i = 0; i < 3; i++) {
            lo[i] = std::min(lo[i], v[i]);
            hi[i] = std::max(hi[i], v[i]);
        }
    }
};

Extent extentOf(const PackageModel& m, int typeScale) {
    Extent e;
    for (int v = 0; v < m.positionCount(); v++)
        e.add(world(m, typeScale, m.x[size_t(v)]), world(m, typeScale, m.y[size_t(v)]),
              world(m, typeScale, m.z[size_t(v)]));
    return e;
}

// Reads and checks the package the build writes.
::testing::AssertionResult readBuiltPackage(ModelPackage& package) {
    std::vector<uint8_t> bytes = readBytes(KORVANE_DATA_DIR "/p3d.bin");
    if (bytes.empty())
        return ::testing::AssertionFailure() << "the build writes " KORVANE_DATA_DIR "/p3d.bin";
    if (!readPackage(bytes, package)) return ::testing::AssertionFailure() << "p3d.bin does not read back";
    std::string fault = checkModelPackage(package);
    if (!fault.empty()) return ::testing::AssertionFailure() << fault;
    return ::testing::AssertionSuccess();
}

// The highest point of a model's faces straight above or below (x, z), in world units after
// the type's rescale; false when no face covers it.
bool heightAt(const PackageModel& m, int typeScale, double x, double z, double& height) {
    bool found = false;
    for (int f = 0; f < m.faceCount(); f++) {
        double px[3], py[3], pz[3];
        for (int k = 0; k < 3; k++) {
            auto r = resolved(m, corners(m, f)[size_t(k)]);
            px[k] = world(m, typeScale, r[0]);
            py[k] = world(m, typeScale, r[1]);
            pz[k] = world(m, typeScale, r[2]);
        }
        double d = (px[1] - px[0]) * (pz[2] - pz[0]) - (px[2] - px[0]) * (pz[1] - pz[0]);
        if (std::fabs(d) < 1e-9) continue; // a vertical face
        double u = ((x - px[0]) * (pz[2] - pz[0]) - (px[2] - px[0]) * (z - pz[0])) / d;
        double v = ((px[1] - px[0]) * (z - pz[0]) - (x - px[0]) * (pz[1] - pz[0])) / d;
        if (u < 0 || v < 0 || u + v > 1) continue;
        double y = py[0] + u * (py[1] - py[0]) + v * (py[2] - py[0]);
        height = found ? std::max(height, y) : y;
        found = true;
    }
    return found;
}

} // namespace

TEST(VehiclePackage, HoldsEveryPartSizedAndPlacedForTheGame) {
    ModelPackage package;
    ASSERT_TRUE(readBuiltPackage(package));
    std::map<std::string, const PackageModel*> models;
    for (const PackageModel& m : package.models) models[m.name] = &m;
    ASSERT_TRUE(models.count("cube"));

    // Every part is made of closed solids: listed the game's way round (clockwise seen from
    // outside) their triangles enclose a negative signed volume, sum of v1 . (v2 x v3).
    for (const PackageModel& m : package.models) {
        int64_t volume = 0;
        for (int f = 0; f < m.faceCount(); f++) {
            std::array<int64_t, 3> v[3];
            for (int k = 0; k < 3; k++) {
                auto r = resolved(m, corners(m, f)[size_t(k)]);
                v[k] = {r[0], r[1], r[2]};
            }
            volume += v[0][0] * (v[1][1] * v[2][2] - v[1][2] * v[2][1]) +
                      v[0][1] * (v[1][2] * v[2][0] - v[1][0] * v[2][2]) +
                      v[0][2] * (v[1][0] * v[2][1] - v[1][1] * v[2][0]);
        }
        EXPECT_LT(volume, 0) << m.name;
    }

    // Every texture is a picture of the archive, square and a power of two: the game binds it
    // by name and tiles only such pictures.
    std::map<std::string, archive_reference::Entry> archive = builtArchive();
    ASSERT_FALSE(archive.empty()) << "the build writes " KORVANE_DATA_DIR "/app0.bin";
    for (const PackageMaterial& material : package.materials) {
        SCOPED_TRACE(material.name);
        ASSERT_TRUE(archive.count(material.textureName)) << material.textureName;
        const archive_reference::Entry& picture = archive[material.textureName];
        EXPECT_EQ(picture.width, picture.height);
        EXPECT_GE(picture.width, 16u);
        EXPECT_EQ(picture.width & (picture.width - 1), 0u);
        // Only the colour of a texel is drawn: a transparent one would show black.
        EXPECT_TRUE(picture.kind == 'o' || (picture.kind == 'j' && picture.alphaLength == 0));
    }

    for (const TankType& type : kTankTypes) {
        SCOPED_TRACE(type.label);
        Extent ground; // body and tracks together
        for (const char* part : {type.turret, type.gun, type.body, type.tracks}) {
            if (!part) continue;
            SCOPED_TRACE(part);
            ASSERT_TRUE(models.count(part));
            const PackageModel& m = *models[part];
            // After rescale one model unit is exactly 1/1024 world unit.
            EXPECT_EQ(fmul(m.scale, type.typeScale), 1 << 20);
            // Every texture of a tank type carries that type's prefix, and no other texture
            // carries either: a mission releases the other side's textures by prefix.
            bool sherman = type.typeScale == 750, t34 = type.typeScale == 561;
            for (uint8_t index : m.material) {
                const std::string& texture = package.materials[index].textureName;
                EXPECT_EQ(texture.rfind("sherman", 0) == 0, sherman) << texture;
                EXPECT_EQ(texture.rfind("t34", 0) == 0, t34) << texture;
            }
            Extent e = extentOf(m, type.typeScale);
            if (part == type.gun) {
                // The gun's origin is its trunnion: it sits there, and its tip, 4.544 ahead
                // of the turret axis at the trunnion's height, is where the shell starts.
                EXPECT_EQ(fmul(m.offsetX, type.typeScale), 0);
                EXPECT_EQ(fmul(m.offsetY, type.typeScale), type.muzzleHeight);
                EXPECT_EQ(fmul(m.offsetZ, type.typeScale), -type.gunPivot);
                double tipX = 0, tipY = 0;
                int tipCount = 0;
                for (int v = 0; v < m.positionCount(); v++) {
                    if (world(m, type.typeScale, m.z[size_t(v)]) > e.lo[2] + 0.005) continue;
                    tipX += world(m, type.typeScale, m.x[size_t(v)]);
                    tipY += world(m, type.typeScale, m.y[size_t(v)]);
                    tipCount++;
                }
                ASSERT_GT(tipCount, 2);
                EXPECT_NEAR(e.lo[2] - type.gunPivot / 32768.0, -kMuzzle, 0.02);
                EXPECT_NEAR(tipX / tipCount, 0, 0.02);
                EXPECT_NEAR(tipY / tipCount, 0, 0.02);
                // The muzzle is the front of the gun and the trunnion inside it.
                EXPECT_LT(e.lo[0], 0);
                EXPECT_GT(e.hi[0], 0);
                EXPECT_LE(e.hi[2], 0.5);
                EXPECT_TRUE(package.materials[m.material[0]].upLit);
                continue;
            }
            EXPECT_EQ(m.offsetX, 0);
            EXPECT_EQ(m.offsetZ, 0);
            // Within the collision box: up to the reach of shells and other tanks, and at most
            // as wide and long as the box the game sweeps.
            EXPECT_GE(e.lo[1], 0);
            EXPECT_LE(e.hi[1] + world(m, type.typeScale, m.offsetY), kReach + 0.001);
            EXPECT_LE(std::max(-e.lo[0], e.hi[0]), kProbeX + 0.001);
            EXPECT_LE(std::max(-e.lo[2], e.hi[2]), kReach + 0.001);
            if (part == type.turret && type.gun) {
                // Turned about its origin: the turret stands round the tank's vertical axis.
                EXPECT_EQ(m.offsetY, 0);
                EXPECT_NEAR(e.lo[0], -e.hi[0], 0.02);
                EXPECT_LT(e.lo[2], -0.6);
                EXPECT_GT(e.hi[2], 0.6);
                EXPECT_LT(e.lo[0], -0.6);
                // Its top below the reach and above the trunnion it carries.
                EXPECT_GT(e.hi[1], type.muzzleHeight / 32768.0 + 0.2);
                EXPECT_FALSE(package.materials[m.material[0]].upLit);
            } else {
                ground.add(e.lo[0], e.lo[1], e.lo[2]);
                ground.add(e.hi[0], e.hi[1], e.hi[2]);
            }
            if (part == type.tracks) {
                EXPECT_TRUE(package.materials[m.material[0]].upLit);
            }
        }
        // The footprint over the corner probes: the tracks or wheels stand on the ground
        // (y = 0 at their bottom), their outer edges just inside the probes across, and they
        // reach past the probes along.
        EXPECT_NEAR(ground.lo[1], 0, 0.001);
        EXPECT_GE(std::min(-ground.lo[0], ground.hi[0]), kProbeX - type.probeMargin);
        EXPECT_LE(ground.lo[2], -kProbeZ);
        EXPECT_GE(ground.hi[2], kProbeZ);
    }
    // The hull of every tank and the truck is lit in two levels: their first face is not
    // lit from above. The Tiger's body carries its tracks and so shades them too.
    for (const char* name : {"body_sh", "Tiger_Tank", "T34_Tank", "atruck"})
        EXPECT_FALSE(package.materials[models[name]->material[0]].upLit) << name;
}

// The gun turns with the turret and pitches about its trunnion from raised 16 degrees
// (-1456) to lowered 10 degrees (910): at every turret angle its barrel and mantlet stay
// above the hull and the tracks.
TEST(VehiclePackage, GunsClearTheHullOverTheirWholeRange) {
    ModelPackage package;
    ASSERT_TRUE(readBuiltPackage(package));
    std::map<std::string, const PackageModel*> models;
    for (const PackageModel& m : package.models) models[m.name] = &m;
    for (const TankType& type : kTankTypes) {
        if (!type.gun) continue;
        SCOPED_TRACE(type.label);
        ASSERT_TRUE(models.count(type.gun) && models.count(type.body));
        const PackageModel& gun = *models[type.gun];
        std::vector<const PackageModel*> hull = {models[type.body]};
        if (type.tracks) hull.push_back(models[type.tracks]);
        double trunnionY = type.muzzleHeight / 32768.0, pivot = type.gunPivot / 32768.0;
        for (int pitch : {-1456, 0, 910}) {
            double a = pitch * 2 * std::numbers::pi / 32768; // positive lowers the gun
            for (int turn = 0; turn < 16; turn++) {
                double t = turn * 2 * std::numbers::pi / 16;
                for (int v = 0; v < gun.positionCount(); v++) {
                    double x = world(gun, type.typeScale, gun.x[size_t(v)]);
                    double y = world(gun, type.typeScale, gun.y[size_t(v)]);
                    double z = world(gun, type.typeScale, gun.z[size_t(v)]);
                    // Pitch about the trunnion, then swing about the turret axis.
                    double y1 = y * std::cos(a) + z * std::sin(a), z1 = z * std::cos(a) - y * std::sin(a);
                    double z2 = z1 - pivot;
                    double wx = x * std::cos(t) + z2 * std::sin(t), wz = z2 * std::cos(t) - x * std::sin(t);
                    double wy = trunnionY + y1;
                    for (const PackageModel* part : hull) {
                        double top = 0;
                        if (heightAt(*part, type.typeScale, wx, wz, top)) {
                            EXPECT_GT(wy, top + 0.01) << part->name << " at pitch " << pitch << ", turn "
                                                      << turn << "/16, gun vertex " << v;
                        }
                    }
                }
            }
        }
    }
}
