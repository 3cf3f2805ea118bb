/*
 * Builds, poses and measures the vehicles the preview draws. A vehicle comes either whole from the
 * type table or as single models mounted on an empty tank; both end as a Tank, so posing and
 * measuring work alike on them. Posing writes angles and position into the sprites and then
 * rebuilds the matrices, which would otherwise still describe the old pose.
 */
#include "tools/preview/PreviewVehicle.h"

#include <algorithm>

#include "media/ModelPackage.h"
#include "media/V3dModel.h"

const VehicleType* findVehicleType(const std::string& name) {
    for (const VehicleType& type : kVehicleTypes)
        if (name == type.name) return &type;
    return nullptr;
}

// Empty part slots are null and are skipped. If two types shared a part, the earlier one in the
// table would win.
const VehicleType* vehicleTypeOfPart(const std::string& modelName) {
    for (const VehicleType& type : kVehicleTypes)
        for (const char* part : type.kind->parts)
            if (part && modelName == part) return &type;
    return nullptr;
}

Ref<Tank> buildVehicle(const VehicleType& type, std::string& error) {
    // The game leaves a missing part out; a preview of it says so instead.
    for (const char* part : type.kind->parts) {
        if (part && !findModel(String::fromCString(part))) {
            error = std::string("the model package has no part \"") + part + "\" of the " + type.name;
            return nullptr;
        }
    }
    if (type.tankType == 0) return createTruck(nullptr);
    return createTank(nullptr, type.tankType, 2);
}

bool PreviewVehicle::mountModel(const std::string& modelName, fixed scale) {
    Ref<V3dModel> model = findModel(String::fromCString(modelName.c_str()));
    if (!model) return false;
    // A model already marked as rescaled keeps its size, whatever `scale` says.
    if (scale != 0 && !model->rescaled) model->rescale(scale);
    Ref<Vsprite> part(new Vsprite(model.get()));
    if (const VehicleType* type = vehicleTypeOfPart(modelName)) {
        const char* const* parts = type->kind->parts;
        // Slot 0 of a type is its turret and slot 1 its gun, if it has one. Setting these members
        // is what lets aimParts turn the mounted part.
        if (modelName == parts[0]) turret = part;
        if (parts[1] && modelName == parts[1]) {
            gun = part;
            gunPivot = type->kind->gunPivot;
        }
    }
    addChild(part.get());
    return true;
}

void aimParts(Tank* vehicle, angle turretAngle, angle gunPitch) {
    if (vehicle->turret) vehicle->turret->m_yaw = turretAngle;
    if (vehicle->gun) vehicle->gun->m_pitch = gunPitch;
    vehicle->rebuildMatrices();
}

// The heading must be set before the call, because the probe corners are turned by the vehicle's
// matrix.
void standOnGround(Tank* vehicle, const VpolyTerrain* map, fixed x, fixed z) {
    vehicle->m_x = x;
    vehicle->m_z = z;
    vehicle->m_pitch = 0;
    vehicle->m_roll = 0;
    // Twice: the second pass probes with the body already tilted.
    for (int pass = 0; pass < 2; ++pass) {
        vehicle->rebuildMatrices();
        static constexpr fixed kProbes[4][2] = {
            {-kCornerX, -kCornerZ}, {kCornerX, -kCornerZ}, {-kCornerX, kCornerZ}, {kCornerX, kCornerZ}};
        fixed h[4];
        for (int i = 0; i < 4; ++i) {
            fixed px = kProbes[i][0], pz = kProbes[i][1];
            fixed wx = x + fmul(px, vehicle->m0) + fmul(pz, vehicle->m8);
            fixed wz = z + fmul(px, vehicle->m2) + fmul(pz, vehicle->m10);
            h[i] = heightAt(map, wx, wz);
        }
        // Corners 0 and 1 differ in x, corners 0 and 2 in z. With heights 2, 0, 2, 0 both roll
        // estimates agree, both pitches are 0 and y becomes 1.
        angle roll = vehicle->asinRatio(h[0] - h[1], kSpanAcross);
        angle pitch = -vehicle->asinRatio(h[0] - h[2], kSpanAlong);
        angle roll2 = vehicle->asinRatio(h[2] - h[3], kSpanAcross);
        angle pitch2 = -vehicle->asinRatio(h[1] - h[3], kSpanAlong);
        vehicle->m_roll = (roll + roll2) >> 1;
        vehicle->m_pitch = (pitch + pitch2) >> 1;
        vehicle->m_y = (h[1] + h[2]) / 2;
    }
    // The loop sets the angles after its own rebuild, so the matrices still lack the last result
    // here.
    vehicle->rebuildMatrices();
}

void vehicleBounds(const Vsprite* vehicle, fixed low[3], fixed high[3]) {
    for (int k = 0; k < 3; ++k) {
        low[k] = 0x7FFFFFFF;
        high[k] = static_cast<fixed>(0x80000000u);
    }
    for (Vsprite* part = vehicle->m_firstChild.get(); part; part = part->m_next.get()) {
        V3dModel* model = part->m_model.get();
        if (!model || model->vx.length < 8) continue;
        const fixed offset[3] = {part->m_x, part->m_y, part->m_z};
        // The box corners are the last eight vertices of a model, which is why shorter models are
        // skipped above.
        for (int32_t v = model->vx.length - 8; v < model->vx.length; ++v) {
            const int32_t units[3] = {model->vx[v], model->vy[v], model->vz[v]};
            for (int k = 0; k < 3; ++k) {
                // Multiplied in 64 bits so that large coordinates don't overflow. 1000 units at
                // scale 16384, a half, give 500.
                fixed w =
                    static_cast<fixed>((static_cast<int64_t>(units[k]) * model->scale) >> 15) + offset[k];
                low[k] = std::min(low[k], w);
                high[k] = std::max(high[k], w);
            }
        }
    }
    // Low stays above high only if no part contributed; the box then collapses to zero instead of
    // keeping the extreme start values.
    if (low[0] > high[0])
        for (int k = 0; k < 3; ++k) low[k] = high[k] = 0;
}
