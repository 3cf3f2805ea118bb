#pragma once
// What the fuzz targets and the replay of kept inputs do with one input: hand the
// bytes to a reader as its file(s) in a scratch data folder, then use everything
// the reader produced the way the game does.
#include <cstdint>
#include <string>

#include "fuzz/ScratchFiles.h"
#include "media/ModelPackage.h"
#include "media/Vilib.h"
#include "render3d/VpolyTerrain.h"
#include "runtime/Runtime.h"

namespace readerdrivers {

// The most crossings the maps of the ground-map targets hold (the game's bound is
// VpolyTerrain::kEdgeRecordLimit, 2^18). The game's battlefield has about 8500;
// a drawing that fills a store of the game's bound cost a run some forty times
// what a run of the game's drawing does, and most of a target's time.
inline constexpr int32_t kEdgeRecordLimit = 16384;

// The ground map of the ground-map targets: one for the whole run (never
// destroyed), emptied and built again from each input by the reader's initMap, so
// that its arrays and lookup tables are made once rather than for every input,
// as the game keeps one map from mission to mission. Callers set its edge limit.
inline VpolyTerrain* groundMap() {
    static const Ref<VpolyTerrain>* map = new Ref<VpolyTerrain>(new VpolyTerrain());
    return map->get();
}

// The most pixels a picture of the picture-archive target may have (the game's
// bound is Vilib::kMaxPicturePixels, 2^22; the game's largest picture has under
// 2^17). A picture at the game's bound costs a run far more than a whole part
// of the game's archive does: 16 MB made, zeroed and unmapped, and every decoded
// row packed.
inline constexpr int32_t kPicturePixelLimit = 1 << 18;

// The bytes become the archive "fz" (parts of 32768 bytes), whose pictures may
// have at most pixelLimit pixels; every picture is decoded and drawn, at full and
// half size, into a small frame.
inline void exerciseArchive(const uint8_t* data, size_t size, int32_t pixelLimit = kPicturePixelLimit) {
    static size_t previousParts = 0;
    size_t parts = (size + 32767) / 32768;
    if (parts == 0) parts = 1;
    for (size_t k = 0; k < parts; ++k) {
        size_t from = k * 32768, n = size - from < 32768 ? size - from : 32768;
        writeFile("fz" + std::to_string(k) + ".bin", data + from, size ? n : 0);
    }
    for (size_t k = parts; k < previousParts; ++k)
        std::remove((scratchFolder() + "/fz" + std::to_string(k) + ".bin").c_str());
    previousParts = parts;

    Ref<Vilib> library(new Vilib(nullptr, String::fromCString("fz")));
    library->setPixelLimit(pixelLimit);
    IntArray frame = IntArray::create(64 * 64);
    for (int32_t i = 0; i < library->entryCount; ++i) {
        Ref<Vpicture> picture = library->getPicture(i);
        if (!picture) continue;
        int32_t w = picture->width < 64 ? picture->width : 64,
                h = picture->height < 64 ? picture->height : 64;
        if (w <= 0 || h <= 0) continue;
        library->drawPicture(i, frame, 64, 64, 0, 0, w, h, 0, 0, 0x8000, 10, 0x8000);
        library->drawPicture(i, frame, 64, 64, 0, 0, (w + 1) / 2, (h + 1) / 2, 0, 0, 0x4000, -1, 0x4000);
    }
    library->freeCache(1 << 30);
}

// The bytes become the model package "fz.bin"; every model's normals are built.
inline void exerciseModels(const uint8_t* data, size_t size) {
    writeFile("fz.bin", data, size);
    loadModels(String::fromCString("fz"), nullptr);
    for (V3dModel* model = modelList.get(); model; model = model->next.get()) computeNormals(model);
    initRuntime();
}

} // namespace readerdrivers
