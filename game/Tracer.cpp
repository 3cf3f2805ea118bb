/*
 * Gives a puff its look and place, then fades it by elapsed time.
 */
#include "game/Tracer.h"

#include "game/Pools.h"

#include "PictureNumbers.h"

Tracer::Tracer() {
    m_viewMatrix = new Vmat;
}

Tracer::~Tracer() = default;

void Tracer::start(fixed x, fixed y, fixed z, Vilib* lib, fixed scale) {
    setOpacity(0x7000);
    m_gravity = 0;
    placeAt(x, y, z);
    assignPicture(lib, kPictureBlast01);
    setScale(scale);
}

bool Tracer::update(int32_t t) {
    // With 40 ms steps t is 1280 and each takes off 2560, so the tenth step ends the puff.
    setOpacity(m_opacity - 2 * t);
    if (m_opacity > 4095) return true;
    detach();
    poolTracer(this);
    return false;
}
