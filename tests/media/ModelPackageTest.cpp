/*
 * Builds model packages in memory, writes them as p3d.bin into a data folder and checks what the
 * game's reader puts into the shared materialTable and modelList. Both are global state, so the
 * fixture empties them after its tests, and a load replaces what an earlier load left. On sound
 * files the tests check materials, vertices, aliases, normals and lookup by name. On damaged ones
 * they check which models survive and the one message the reader prints. The last tests cover
 * texture sizes and the binding of textures to pictures of an archive, which happens after
 * loading, in releaseSpareTextures.
 */
#include <gtest/gtest.h>

#include "TestFiles.h"
#include "math/Vector.h"
#include "media/ModelPackage.h"
#include "runtime/Diagnostics.h"
#include "runtime/Runtime.h"

namespace {

using namespace testfiles;
using Face = PackageWriter::Face;

Ref<String> str(const char* s) {
    return String::fromCString(s);
}

// Counts by walking the next links, so two models of equal name count as two, which findModel
// could not show.
int modelCount() {
    int n = 0;
    for (V3dModel* m = modelList.get(); m; m = m->next.get()) ++n;
    return n;
}

class ModelFiles : public ::testing::Test {
protected:
    void load(const Bytes& bytes) {
        folder.write("p3d.bin", bytes);
        // No picture library is given: texture names, flags and coordinate shifts come from the
        // package alone.
        loadModels(str("p3d"), nullptr);
    }
    void TearDown() override { initRuntime(); } // empties the registries
    DataFolder folder;
};

// Three materials (textured up-lit, coloured, textured with flags 2) and a small model.
PackageWriter sampleFile() {
    // The end mark is left to the caller, so that tests can append models, cut the bytes or leave
    // the mark out.
    PackageWriter w;
    w.u8(3);
    w.textured("skin", "t34body", 1, 2);
    w.coloured("grey", 0x123456);
    w.textured("dull", "shermanbody", 2, 0);
    // The five positions are followed by eight box corners, 13 vertices in all. Faces number the
    // aliases from the position count on, so vertex 5 of the second face is alias 0, which stands
    // for position 2.
    w.model("hull", {{0, 0, 0}, {100, 0, 0}, {0, 0, 100}, {0, 100, 0}, {7, 7, 7}}, {2},
            {{0, 1, 2, 1}, {5, 0, 3, 1}});
    return w;
}

TEST_F(ModelFiles, MaterialsAndModel) {
    PackageWriter w = sampleFile();
    w.end();
    load(w.out);
    // One slot more than the three materials; the extra last one stays empty.
    ASSERT_EQ(materialTable.length, 4);
    EXPECT_EQ(materialTable[3], nullptr);
    EXPECT_TRUE(materialTable[0]->upLit);
    EXPECT_STREQ(materialTable[0]->texture->name->text, "t34body");
    EXPECT_EQ(materialTable[0]->texture->coordShift, 2);
    EXPECT_EQ(materialTable[1]->texture, nullptr);
    EXPECT_EQ(materialTable[1]->colour, 0x123456);
    EXPECT_FALSE(materialTable[2]->upLit); // a flags byte of 2
    EXPECT_STREQ(materialTable[2]->name->text, "dull");

    Ref<V3dModel> hull = findModel(str("hull"));
    ASSERT_NE(hull, nullptr);
    EXPECT_EQ(hull->scale, 0x40000000);
    // 0x8000 does not fit a signed 16-bit number, so this fails if the offsets are ever read at
    // that width.
    EXPECT_EQ(hull->offsetX, 0x8000);
    EXPECT_EQ(hull->offsetY, -0x8000);
    EXPECT_EQ(hull->offsetZ, 3);
    EXPECT_EQ(hull->positionCount, 5);
    ASSERT_EQ(hull->vx.length, 13);
    EXPECT_EQ(hull->vx[1], 100);
    EXPECT_EQ(hull->vy[3], 100);
    EXPECT_EQ(hull->vz[12], 100); // last box corner
    EXPECT_EQ(hull->vs[1], 3);
    EXPECT_EQ(hull->vt[0], 39);
    ASSERT_EQ(hull->vertexAlias.length, 1);
    EXPECT_EQ(hull->vertexAlias[0], 2);
    ASSERT_EQ(hull->corner1.length, 2);
    // Corners keep the number the file gives: 5 is not resolved to position 2, because the alias
    // has a normal of its own.
    EXPECT_EQ(hull->corner1[1], 5);
    EXPECT_EQ(hull->corner3[1], 3);
    EXPECT_EQ(hull->faceMaterial[1], 1);
    EXPECT_EQ(findModel(str("turret")), nullptr);
}

TEST_F(ModelFiles, NormalsWithAliases) {
    PackageWriter w = sampleFile();
    w.end();
    load(w.out);
    Ref<V3dModel> hull = findModel(str("hull"));
    computeNormals(hull.get());
    // One normal for each of the five positions plus one for the alias; the box corners get none.
    ASSERT_EQ(hull->nx.length, 6);
    ASSERT_EQ(hull->shades.length, 6);
    auto normal = [&](int k) { return std::array<int, 3>{hull->nx[k], hull->ny[k], hull->nz[k]}; };
    auto near = [](std::array<int, 3> a, std::array<int, 3> b) {
        for (int c = 0; c < 3; ++c)
            if (std::abs(a[c] - b[c]) > 2) return false;
        return true;
    };
    // Face 0 lies in y = 0 facing +y; face 1 (through the alias of vertex 2) in x = 0 facing -x.
    EXPECT_TRUE(near(normal(1), {0, 32767, 0}));
    EXPECT_TRUE(near(normal(2), {0, 32767, 0}));  // the position: face 0 only
    EXPECT_TRUE(near(normal(5), {-32768, 0, 0})); // the alias: its own normal, from face 1
    EXPECT_TRUE(near(normal(3), {-32768, 0, 0}));
    EXPECT_TRUE(near(normal(0), {-23170, 23170, 0}));         // shared: the average
    EXPECT_EQ(normal(4), (std::array<int, 3>{0, 0x7FFF, 0})); // used by no face
}

TEST_F(ModelFiles, UpLitFirstFacePointsEveryNormalUp) {
    PackageWriter w;
    w.u8(1);
    w.textured("skin", "t", 1, 0);
    // The triangle lies in z = 0, so a normal worked out from its corners would point along z.
    // Straight up can only come from the up-lit material of the first face.
    w.model("flat", {{0, 0, 0}, {100, 0, 0}, {0, 100, 0}}, {}, {{0, 1, 2, 0}});
    w.end();
    load(w.out);
    Ref<V3dModel> flat = findModel(str("flat"));
    computeNormals(flat.get());
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(flat->nx[k], 0);
        EXPECT_EQ(flat->ny[k], 0x7FFF);
        EXPECT_EQ(flat->nz[k], 0);
    }
}

TEST_F(ModelFiles, LastLoadedOfEqualNamesWins) {
    PackageWriter w;
    w.u8(0);
    w.model("gun", {{1, 1, 1}}, {}, {}, 111);
    // Only the scale, 111 or 222, tells the two apart. Models are linked in at the front of the
    // list, so the search meets the later one first.
    w.model("gun", {{1, 1, 1}}, {}, {}, 222);
    w.end();
    load(w.out);
    EXPECT_EQ(materialTable.length, 1);
    EXPECT_EQ(modelCount(), 2);
    EXPECT_EQ(findModel(str("gun"))->scale, 222);
}

TEST_F(ModelFiles, EndRightAfterMaterialsLoadsNoModels) {
    PackageWriter w;
    w.u8(1);
    w.coloured("grey", 1);
    w.end();
    load(w.out);
    EXPECT_EQ(materialTable.length, 2);
    EXPECT_EQ(modelList, nullptr);
}

TEST_F(ModelFiles, MissingFileSaysSoAndLoadsNothing) {
    PackageWriter w = sampleFile();
    w.end();
    // A good load first, so that the empty registries below show that a failed open clears the old
    // contents.
    load(w.out);
    folder.remove("p3d.bin");
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    loadModels(str("p3d"), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "V3dModel open error\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "korvane: data file " + folder.path + "/p3d.bin: no such file\n");
    EXPECT_EQ(materialTable.length, 0);
    EXPECT_EQ(modelList, nullptr);
}

TEST_F(ModelFiles, TruncatedFileKeepsTheCompleteModels) {
    PackageWriter w = sampleFile();
    size_t firstEnd = w.out.size();
    w.model("turret", {{0, 0, 0}, {9, 0, 0}, {0, 9, 0}}, {}, {{0, 1, 2, 0}});
    size_t secondEnd = w.out.size();
    w.end();
    // Tries every length from an empty file to the whole one. A model counts as soon as its last
    // byte is there, even with no end mark: a cut at firstEnd gives 1, and so does any cut before
    // secondEnd.
    for (size_t cut = 0; cut <= w.out.size(); ++cut) {
        load(Bytes(w.out.begin(), w.out.begin() + static_cast<long>(cut)));
        int expected = cut >= secondEnd ? 2 : cut >= firstEnd ? 1 : 0;
        ASSERT_EQ(modelCount(), expected) << "cut at " << cut;
        if (expected) {
            // A model that is kept must have both its faces, not just a name in the list.
            EXPECT_EQ(findModel(str("hull"))->corner1.length, 2);
        }
    }
}

TEST_F(ModelFiles, UndrawableFacesAndTinyModelsAreLeftOut) {
    PackageWriter w;
    w.u8(2);
    w.coloured("a", 1);
    w.coloured("b", 2);
    // positionCount 3, one alias (vertex number 3); vertex numbers 4 and up are outside.
    w.model("broken", {{0, 0, 0}, {9, 0, 0}, {0, 9, 0}}, {9},
            {{0, 1, 2, 0},    // kept
             {0, 1, 4, 0},    // vertex number past the aliases
             {3, 1, 2, 1},    // alias naming a box corner (9): no position
             {0, 1, 2, 2},    // material 2: the table's empty last slot
             {0, 1, 2, 0x80}, // negative material
             {-1, 1, 2, 0},   // negative vertex
             {2, 1, 0, 1}});  // kept
    w.str("tiny");            // seven vertices: not a model
    w.s32(0);
    w.s32(0);
    w.s32(0);
    w.s32(0);
    // Written by hand because the writer's model call adds the eight box corners itself and so
    // cannot make fewer than eight vertices.
    w.u16(7);
    // Five 16-bit values for each of the seven vertices: x, y, z, s and t.
    for (int k = 0; k < 35; ++k) w.u16(0);
    w.u16(0);
    w.u16(0);
    // Found only if the reader steps over exactly the bytes of the model it leaves out.
    w.model("after", {{1, 2, 3}}, {}, {});
    w.end();
    load(w.out);
    Ref<V3dModel> broken = findModel(str("broken"));
    ASSERT_NE(broken, nullptr);
    ASSERT_EQ(broken->corner1.length, 2);
    // Vertex 2 starts the last face of the list, so the five bad ones between were removed and the
    // kept faces moved together in order.
    EXPECT_EQ(broken->corner1[1], 2);
    EXPECT_EQ(broken->faceMaterial[1], 1);
    EXPECT_EQ(findModel(str("tiny")), nullptr);
    EXPECT_NE(findModel(str("after")), nullptr);
}

TEST_F(ModelFiles, TheFirstDamageIsReportedOnceNamingTheFile) {
    struct Case {
        const char* name;
        Bytes bytes;
        std::string reason;
    };
    PackageWriter sound = sampleFile();
    sound.end();
    PackageWriter noEnd = sampleFile();
    PackageWriter cut = sampleFile();
    // The model is the last thing in these bytes, so losing three of them cuts into it.
    cut.out.erase(cut.out.end() - 3, cut.out.end());
    PackageWriter cutMaterials;
    cutMaterials.u8(2);
    cutMaterials.coloured("a", 1);
    // Two materials are announced, but the second stops after its name.
    cutMaterials.str("b");
    // 65535 vertices announced in a few bytes: nothing is made for them.
    PackageWriter claims;
    claims.u8(0);
    claims.str("huge");
    for (int k = 0; k < 4; ++k) claims.s32(0);
    // At five 16-bit values a vertex, this count calls for 655,350 bytes, while only two follow.
    claims.u16(0xFFFF);
    claims.u16(0);
    PackageWriter tiny;
    tiny.u8(0);
    tiny.str("tiny");
    for (int k = 0; k < 4; ++k) tiny.s32(0);
    tiny.u16(1);
    for (int k = 0; k < 5; ++k) tiny.u16(0);
    tiny.u16(0);
    tiny.u16(0);
    tiny.end();
    PackageWriter badFaces;
    badFaces.u8(1);
    badFaces.coloured("a", 1);
    // The table has one material and its empty slot, so material 5 is outside it; vertex 3 is
    // outside too, as there are three positions and no alias. That makes 2 bad faces of 3.
    badFaces.model("odd", {{0, 0, 0}, {9, 0, 0}, {0, 9, 0}}, {}, {{0, 1, 2, 0}, {0, 1, 2, 5}, {0, 1, 3, 0}});
    // Also damaged, but only the first problem of a file is reported, so this name must not
    // appear.
    badFaces.model("odder", {{0, 0, 0}, {9, 0, 0}, {0, 9, 0}}, {}, {{0, 1, 2, 7}});
    badFaces.end();
    const Case cases[] = {
        {"sound", sound.out, ""},
        {"no end mark", noEnd.out, "ends without its end mark"},
        {"cut in a model", cut.out, "cut short in model 'hull'"},
        {"cut in the materials", cutMaterials.out, "cut short in the material table"},
        {"counts past the end", claims.out, "cut short in model 'huge'"},
        {"too few vertices", tiny.out, "model 'tiny' has 1 vertices, fewer than its 8 box corners"},
        {"faces it cannot draw", badFaces.out,
         "model 'odd': 2 of 3 faces name a vertex or material it lacks"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reported problems are remembered between loads and all cases use the same path, so the
        // record is cleared before each one.
        forgetReportedProblems();
        testing::internal::CaptureStderr();
        load(c.bytes);
        load(c.bytes); // a second load says nothing new
        std::string expected =
            c.reason.empty() ? "" : "korvane: data file " + folder.path + "/p3d.bin: " + c.reason + "\n";
        EXPECT_EQ(testing::internal::GetCapturedStderr(), expected);
    }
    forgetReportedProblems();
}

TEST(V3dTexture, SizeLog2OnlyForSquarePowersOfTwo) {
    struct Case {
        int w, h, expected;
    } cases[] = {{64, 64, 6}, {64, 32, 6}, {48, 48, 6}, {1, 1, 0}, {128, 128, 7}, {0, 0, 7}};
    Ref<V3dTexture> texture(new V3dTexture());
    for (const Case& c : cases) {
        IntArray texels = IntArray::create(c.w * c.h);
        texture->setPicture(str("t"), texels, c.w, c.h, 1);
        EXPECT_EQ(texture->sizeLog2, c.expected) << c.w << "x" << c.h;
        EXPECT_EQ(texture->texels.data, texels.data);
        EXPECT_EQ(texture->width, c.w);
    }
}

TEST_F(ModelFiles, SpareTexturesAreReleasedAndOthersBound) {
    Bytes jpeg = encodeJpeg(testImage(8, 8, 1), 8, 8);
    writeParts(folder, "app",
               archiveStream({{"title", jpegEntry(8, 8, jpeg, {}, true)},
                              {"t34body", rawEntry('o', 2, 2, {150, 150, 150, 150})},
                              {"shermanbody", rawEntry('r', 4, 4, {150, 137})}}));
    Ref<Vilib> library(new Vilib(nullptr, str("app")));
    PackageWriter w = sampleFile();
    w.u8(0); // no models: the end mark
    w.u8(0);
    load(w.out);
    V3dTexture* t34 = materialTable[0]->texture.get();
    V3dTexture* sherman = materialTable[2]->texture.get();

    // Textures whose name starts with the prefix lose their texels; the others are bound to the
    // archive picture of the same name.
    releaseSpareTextures("t34", library.get());
    EXPECT_EQ(t34->texels.data, nullptr);
    ASSERT_NE(sherman->texels.data, nullptr);
    EXPECT_EQ(sherman->texels.data, library->getPicture(2)->pixels.data); // shared, not copied
    EXPECT_EQ(sherman->sizeLog2, 2);
    EXPECT_EQ(sherman->transparent, 1);

    // The sides change places: a texture released earlier must be bound again from the archive,
    // here 2x2 texels and so a sizeLog2 of 1.
    releaseSpareTextures("sherman", library.get());
    EXPECT_EQ(sherman->texels.data, nullptr);
    ASSERT_NE(t34->texels.data, nullptr);
    EXPECT_EQ(t34->width, 2);
    EXPECT_EQ(t34->transparent, 0);
    EXPECT_EQ(t34->sizeLog2, 1);
}

} // namespace
