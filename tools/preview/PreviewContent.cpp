/*
 * Loads a data folder into the display, archive, models and optional ground that the preview modes
 * draw from, and picks a repeatable start place on that ground. Loading runs in a fixed order:
 * files are checked, the program folder is set, the runtime is initialised, then archive, models
 * and ground follow, each needing the one before. The start search reads the map and ground base
 * that loading leaves behind, and finds nothing without a map.
 */
#include "tools/preview/PreviewContent.h"

#include <sys/stat.h>

#include <algorithm>
#include <vector>

#include "game/Battlefield.h"
#include "media/ModelPackage.h"
#include "runtime/Files.h"
#include "runtime/Runtime.h"

namespace {

bool isFile(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

} // namespace

PreviewContent::~PreviewContent() {
    if (map) map->destroyTree();
    // The registries hold the models and textures, which share the archive's pixels.
    initRuntime();
}

bool PreviewContent::load(const std::string& folder, bool ground, int32_t base, std::string& error) {
    std::vector<std::string> needed = {"p3d.bin", "app0.bin"};
    if (ground) needed.push_back(kBattlefieldDrawing);
    // Checked before anything is loaded, so the message can name the exact file that is absent.
    for (const std::string& file : needed) {
        if (!isFile(folder + "/" + file)) {
            error = "missing data file " + folder + "/" + file +
                    " (build the data with scripts/build, or pass --data DIR)";
            return false;
        }
    }
    if (!setProgramFolder(folder.c_str())) {
        error = "data folder path too long: " + folder;
        return false;
    }
    initRuntime();
    display = new HeadlessDisplay();
    library = new Vilib(display, String::fromCString("app"));
    if (library->entryCount <= 0) {
        error = "cannot read the picture archive " + folder + "/app0.bin";
        return false;
    }
    // As at start-up, then as at every mission's set-up: textures bound by name. The
    // preview releases no side's textures, so every vehicle is drawn textured.
    loadModels(String::fromCString("p3d"), library);
    if (!modelList) {
        error = "no models in " + folder + "/p3d.bin";
        return false;
    }
    releaseSpareTextures(nullptr, library.get());
    if (!ground) return true;

    groundBase = base;
    map = loadBattlefieldMap();
    if (map->valueCount <= 1) {
        error = "no ground regions in " + folder + "/" + kBattlefieldDrawing;
        return false;
    }
    dressBattlefield(map.get(), library.get(), groundBase);
    return true;
}

bool PreviewContent::findStart(bool west, fixed& x, fixed& z) const {
    if (!map) return false;
    const int32_t x0 = west ? 41 : 271, centreX = x0 + 100, centreZ = 256;
    struct Place {
        int32_t x, z, d;
    };
    std::vector<Place> places;
    // The grid has 216 rows of 101 places. Rows are odd and the centre is z 256, so in the west
    // strip (141, 255) and (141, 257) tie at distance 1.
    for (int32_t pz = 41; pz <= 471; pz += 2)
        for (int32_t px = x0; px <= x0 + 200; px += 2)
            places.push_back({px, pz, (px - centreX) * (px - centreX) + (pz - centreZ) * (pz - centreZ)});
    // Stable, so ties keep scan order and (141, 255) is tried first on every run.
    std::stable_sort(places.begin(), places.end(), [](const Place& a, const Place& b) { return a.d < b.d; });
    for (const Place& p : places) {
        // Whole units become fixed values with 15 fraction bits: 141 becomes 4620288.
        fixed wx = p.x << 15, wz = p.z << 15;
        if (!isStartPlace(map.get(), groundBase, wx, wz)) continue;
        x = wx;
        z = wz;
        return true;
    }
    return false;
}
