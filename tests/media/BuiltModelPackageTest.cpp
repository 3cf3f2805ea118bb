// The model package the build writes, read by the game's own reader: it must hold
// exactly what the builder meant to write from the sources in assets/models, every
// part the game asks for, and only textures the picture archive has, square and a
// power of two in size.

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

#include "media/ModelPackage.h"
#include "runtime/Files.h"
#include "runtime/Runtime.h"
#include "shell/core/HeadlessDisplay.h"
#include "tools/content/ModelBuilder.h"

namespace {

std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// What mkmodels builds from the sources, the same way it reads them.
bool buildExpected(ModelPackage& package, std::string& error) {
    const std::string folder = KORVANE_SOURCE_DIR "/assets/models/";
    ModelTable table;
    if (!parseModelTable(readText(folder + "models.table"), "models.table", table, error)) return false;
    std::vector<ObjFile> files;
    for (const std::string& source : table.sources) {
        files.emplace_back();
        if (!parseObj(readText(folder + source), source, files.back(), error)) return false;
    }
    return buildModelPackage(table, files, package, error);
}

template <typename T> std::vector<int32_t> values(const CountedArray<T>& array) {
    std::vector<int32_t> out;
    for (int32_t i = 0; i < array.length; ++i) out.push_back(array[i]);
    return out;
}
template <typename T> std::vector<int32_t> values(const std::vector<T>& array) {
    return std::vector<int32_t>(array.begin(), array.end());
}

class BuiltPackage : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(buildExpected(expected, error)) << error;
        ASSERT_TRUE(setProgramFolder(KORVANE_DATA_DIR));
        initRuntime();
        library = new Vilib(display, String::fromCString("app"));
        loadModels(String::fromCString("p3d"), library);
        ASSERT_TRUE(modelList) << "the build writes " KORVANE_DATA_DIR "/p3d.bin";
    }
    void TearDown() override { initRuntime(); }

    ModelPackage expected;
    Ref<HeadlessDisplay> display{new HeadlessDisplay()};
    Ref<Vilib> library;
};

TEST_F(BuiltPackage, ReadsBackToWhatTheBuilderMeantToWrite) {
    // The file is the builder's current output, byte for byte.
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(writeModelPackage(expected, bytes, error)) << error;
    std::ifstream in(KORVANE_DATA_DIR "/p3d.bin", std::ios::binary);
    std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t same = 0;
    while (same < file.size() && same < bytes.size() && file[same] == bytes[same]) ++same;
    EXPECT_TRUE(same == file.size() && same == bytes.size())
        << "p3d.bin (" << file.size() << " bytes) is not what the sources build (" << bytes.size()
        << " bytes): they differ from byte " << same;

    ASSERT_EQ(materialTable.length, static_cast<int32_t>(expected.materials.size()) + 1);
    EXPECT_FALSE(materialTable[materialTable.length - 1]);
    for (size_t i = 0; i < expected.materials.size(); ++i) {
        const PackageMaterial& want = expected.materials[i];
        V3dMaterial* got = materialTable[static_cast<int32_t>(i)].get();
        SCOPED_TRACE(want.name);
        ASSERT_TRUE(got);
        EXPECT_STREQ(got->name->text, want.name.c_str());
        if (want.textureName.empty()) {
            EXPECT_FALSE(got->texture);
            EXPECT_EQ(static_cast<uint32_t>(got->colour), want.colour);
        } else {
            ASSERT_TRUE(got->texture);
            EXPECT_STREQ(got->texture->name->text, want.textureName.c_str());
            EXPECT_EQ(got->upLit != 0, want.upLit);
            EXPECT_EQ(got->texture->coordShift, want.coordShift);
        }
    }

    // The list runs from the last model of the file to the first.
    std::vector<V3dModel*> loaded;
    for (V3dModel* m = modelList.get(); m; m = m->next.get()) loaded.insert(loaded.begin(), m);
    ASSERT_EQ(loaded.size(), expected.models.size());
    for (size_t i = 0; i < loaded.size(); ++i) {
        const PackageModel& want = expected.models[i];
        const V3dModel& got = *loaded[i];
        SCOPED_TRACE(want.name);
        EXPECT_STREQ(got.name->text, want.name.c_str());
        EXPECT_EQ(std::make_tuple(got.scale, got.offsetX, got.offsetY, got.offsetZ, got.rescaled),
                  std::make_tuple(want.scale, want.offsetX, want.offsetY, want.offsetZ, uint8_t(0)));
        EXPECT_EQ(got.positionCount, want.positionCount());
        EXPECT_EQ(values(got.vx), values(want.x));
        EXPECT_EQ(values(got.vy), values(want.y));
        EXPECT_EQ(values(got.vz), values(want.z));
        EXPECT_EQ(values(got.vs), values(want.s));
        EXPECT_EQ(values(got.vt), values(want.t));
        EXPECT_EQ(values(got.vertexAlias), values(want.alias));
        // No face was dropped as undrawable.
        EXPECT_EQ(values(got.corner1), values(want.corner1));
        EXPECT_EQ(values(got.corner2), values(want.corner2));
        EXPECT_EQ(values(got.corner3), values(want.corner3));
        EXPECT_EQ(values(got.faceMaterial), values(want.material));
    }
}

TEST_F(BuiltPackage, HoldsEveryPartTheGameAsksFor) {
    // Sherman, Tiger, T-34 (turret, gun, body, tracks; the Tiger's tracks are its body's) and the truck.
    for (const char* part : {"turret_sh", "gun_sh", "body_sh", "tracks_sh", "Turret", "gun_ti", "Tiger_Tank",
                             "Turret2", "Gun2", "T34_Tank", "TRACK2", "atruck"}) {
        Ref<V3dModel> model = findModel(String::fromCString(part));
        ASSERT_TRUE(model) << part;
        EXPECT_GT(model->corner1.length, 0) << part;
    }
}

TEST_F(BuiltPackage, EveryTextureIsAnOpaqueSquarePowerOfTwoPictureOfTheArchive) {
    int32_t textures = 0;
    for (int32_t i = 0; i < materialTable.length; ++i) {
        V3dMaterial* material = materialTable[i].get();
        if (material && material->texture) {
            ++textures;
            EXPECT_GE(library->indexOf(material->texture->name), 0) << material->texture->name->text;
        }
    }
    EXPECT_GT(textures, 0);

    // The mission's binding pass, then its release of one side's textures.
    releaseSpareTextures(nullptr, library.get());
    auto textureState = [](const char* prefix) {
        for (int32_t i = 0; i < materialTable.length; ++i) {
            V3dMaterial* material = materialTable[i].get();
            if (!material || !material->texture) continue;
            V3dTexture* texture = material->texture.get();
            SCOPED_TRACE(texture->name->text);
            if (prefix && std::strncmp(texture->name->text, prefix, std::strlen(prefix)) == 0) {
                EXPECT_FALSE(texture->texels.data);
                continue;
            }
            ASSERT_TRUE(texture->texels.data);
            EXPECT_EQ(texture->width, texture->height);
            ASSERT_GT(texture->sizeLog2, 0);
            EXPECT_EQ(texture->width, 1 << texture->sizeLog2);
            EXPECT_EQ(texture->texels.length, texture->width * texture->height);
            // Only the low 24 bits are drawn: a texel with transparency would show black.
            EXPECT_EQ(texture->transparent, 0);
        }
    };
    textureState(nullptr);
    releaseSpareTextures("t34", library.get());
    textureState("t34");
    releaseSpareTextures("sherman", library.get()); // the next mission, for the other side
    textureState("sherman");
}

} // namespace
