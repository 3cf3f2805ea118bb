/*
 * Runs a muzzle flash through its pictures, then detaches it and hands it back to its pool.
 */
#include "game/Flash.h"

#include "game/Pools.h"

#include "PictureNumbers.h"

Flash::Flash() {
    m_scale = 1365;
    m_gravity = 0;
    m_viewMatrix = new Vmat;
}

Flash::~Flash() = default;

bool Flash::update(int32_t t) {
    clock += t;
    if (clock < 1) return true;
    // A long step shows several: from clock 0, t 3000 leaves 952, then -1096, two pictures on.
    do {
        clock -= 2048;
        if (m_pictureIndex == kPictureBlast13) {
            detach();
            poolFlash(this);
            return false;
        }
        setPictureIndex(m_pictureIndex + 1);
    } while (clock >= 1);
    return true;
}
