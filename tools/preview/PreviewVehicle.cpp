#include "tools/preview/PreviewVehicle.h"

#include <algorithm>

#include "game/Tank.h"
#include "media/ModelPackage.h"
#include "media/V3dModel.h"

const VehicleType* findVehicleType(const std::string& name) {
    for (const VehicleType& type : kVehicleTypes)
        if (name == type.name) return &type;
    return nullptr;
}

const VehicleType* vehicleTypeOfPart(const std::string& modelName) {
    for (const VehicleType& type : kVehicleTypes)
        for (const char* part : type.kind->parts)
            if (part && modelName == part) return &type;
    return nullptr;
}

bool PreviewVehicle::addPart(const std::string& modelName, fixed scale) {
    Ref<V3dModel> model = findModel(String::fromCString(modelName.c_str()));
    if (!model) return false;
    if (scale != 0 && !model->rescaled) model->rescale(scale);
    Ref<Vsprite> part(new Vsprite(model.get()));
    if (const VehicleType* type = vehicleTypeOfPart(modelName)) {
        const char* const* parts = type->kind->parts;
        if (modelName == parts[0]) turret = part;
        if (parts[1] && modelName == parts[1]) {
            gun = part;
            gunPivot = type->kind->gunPivot;
        }
    }
    addChild(part.get());
    return true;
}

void PreviewVehicle::rebuildMatrices() {
    setIdentity();
    rotateZ(m_roll);
    rotateX(m_pitch);
    rotateY(m_yaw);
    if (turret) {
        turret->m_yaw = turretAngle;
        turret->setIdentity();
        turret->rotateY(turretAngle);
    }
    if (gun) {
        gun->m_pitch = gunPitch;
        gun->setIdentity();
        gun->rotateX(gunPitch);
        if (gunPivot != 0) {
            gun->translate(0, 0, -gunPivot);
            gun->rotateY(turretAngle);
            gun->translate(0, 0, gunPivot);
        } else {
            gun->rotateY(turretAngle);
        }
    }
}

void PreviewVehicle::standOnGround(const VpolyTerrain* map, fixed x, fixed z) {
    m_x = x;
    m_z = z;
    m_pitch = 0;
    m_roll = 0;
    // Twice: the second pass probes with the body already tilted.
    for (int pass = 0; pass < 2; ++pass) {
        rebuildMatrices();
        static constexpr fixed kProbes[4][2] = {
            {-kCornerX, -kCornerZ}, {kCornerX, -kCornerZ}, {-kCornerX, kCornerZ}, {kCornerX, kCornerZ}};
        fixed h[4];
        for (int i = 0; i < 4; ++i) {
            fixed px = kProbes[i][0], pz = kProbes[i][1];
            fixed wx = x + fmul(px, m0) + fmul(pz, m8);
            fixed wz = z + fmul(px, m2) + fmul(pz, m10);
            h[i] = heightAt(map, wx, wz);
        }
        angle roll = asinRatio(h[0] - h[1], kSpanAcross);
        angle pitch = -asinRatio(h[0] - h[2], kSpanAlong);
        angle roll2 = asinRatio(h[2] - h[3], kSpanAcross);
        angle pitch2 = -asinRatio(h[1] - h[3], kSpanAlong);
        m_roll = (roll + roll2) >> 1;
        m_pitch = (pitch + pitch2) >> 1;
        m_y = (h[1] + h[2]) / 2;
    }
    rebuildMatrices();
}

void PreviewVehicle::bounds(fixed low[3], fixed high[3]) const {
    for (int k = 0; k < 3; ++k) {
        low[k] = 0x7FFFFFFF;
        high[k] = static_cast<fixed>(0x80000000u);
    }
    for (Vsprite* part = m_firstChild.get(); part; part = part->m_next.get()) {
        V3dModel* model = part->m_model.get();
        if (!model || model->vx.length < 8) continue;
        const fixed offset[3] = {part->m_x, part->m_y, part->m_z};
        for (int32_t v = model->vx.length - 8; v < model->vx.length; ++v) {
            const int32_t units[3] = {model->vx[v], model->vy[v], model->vz[v]};
            for (int k = 0; k < 3; ++k) {
                fixed w =
                    static_cast<fixed>((static_cast<int64_t>(units[k]) * model->scale) >> 15) + offset[k];
                low[k] = std::min(low[k], w);
                high[k] = std::max(high[k], w);
            }
        }
    }
    if (low[0] > high[0])
        for (int k = 0; k < 3; ++k) low[k] = high[k] = 0;
}

Ref<PreviewVehicle> buildVehicle(const VehicleType& type, std::string& error) {
    Ref<PreviewVehicle> vehicle(new PreviewVehicle());
    for (const char* part : type.kind->parts) {
        if (part && !vehicle->addPart(part, type.kind->scale)) {
            error = std::string("the model package has no part \"") + part + "\" of the " + type.name;
            vehicle->destroyTree();
            return nullptr;
        }
    }
    vehicle->rebuildMatrices();
    return vehicle;
}
