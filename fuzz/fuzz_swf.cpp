// libFuzzer target: the SWF reader on arbitrary bytes, feeding a ground map that is
// then used the way the game uses it (heights built, regions and heights looked up).
#include "fuzz/ReaderDrivers.h"
#include "game/Battlefield.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    initRuntime(); // the sine table the turned drawings need
    readerdrivers::writeFile(kBattlefieldDrawing, data, size);
    Ref<VpolyTerrain> map(new VpolyTerrain());
    readBattlefieldDrawing(map.get(), kBattlefieldDrawing, size > 0 ? static_cast<angle>(data[0] << 7) : 0);
    map->buildHeights();
    int32_t sum = 0;
    for (fixed z = -0x100000; z < (520 << 15); z += 0x1B3A01)
        for (fixed x = -0x100000; x < (520 << 15); x += 0x130F07) {
            sum += map->regionAt(x, z) + map->pictureAt(x, z);
            sum += heightAt(map.get(), x, z) + cellHeightAt(map.get(), x, z);
        }
    map->crater(100 << 15, 3 << 15, 100 << 15, 5 << 15);
    map->destroyTree();
    return sum == 0x7FFFFFFF;
}
