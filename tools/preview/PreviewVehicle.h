#pragma once
#include <cstdint>
#include <string>

#include "math/Fixed.h"
#include "render3d/VpolyTerrain.h"
#include "runtime/Ref.h"
#include "scene/Vsprite.h"

// The vehicles as the game builds them from the model package: the part models in
// the order turret, gun, body, tracks, each scaled once by its type's factor.
struct VehicleType {
    const char* name;
    fixed scale;
    fixed gunPivot;
    const char* parts[4]; // turret, gun, body, tracks; null: none
};

inline constexpr VehicleType kVehicleTypes[] = {
    {"sherman", 750, 38250, {"turret_sh", "gun_sh", "body_sh", "tracks_sh"}},
    {"tiger", 649, 46079, {"Turret", "gun_ti", "Tiger_Tank", nullptr}},
    {"t34", 561, 37587, {"Turret2", "Gun2", "T34_Tank", "TRACK2"}},
    // The truck's one part takes the turret's place and is never turned.
    {"truck", 586, 0, {"atruck", nullptr, nullptr, nullptr}},
};

// The type called `name`, or null.
const VehicleType* findVehicleType(const std::string& name);
// The type one of whose parts is the model `modelName`, or null.
const VehicleType* vehicleTypeOfPart(const std::string& modelName);

// A group node holding models as the game mounts them on a tank: each model a child
// node at its mounting offset; a type's turret turned by the turret angle, its gun
// pitched about its own origin and swung with the turret about the gun pivot.
class PreviewVehicle : public Vsprite {
public:
    // Adds the model `modelName` (rescaled first by `scale` unless already rescaled;
    // a scale of 0 leaves it as the file has it). False when there is no such model.
    bool addPart(const std::string& modelName, fixed scale);
    // Rebuilds the body matrix from roll, pitch and heading, and the part matrices
    // from the turret angle and gun pitch.
    void rebuildMatrices();
    // Stands the vehicle at (x, z) on the ground as the game's ground following
    // does when all four corner probes rest on it: pitch and roll from the ground
    // under the probes (both diagonals averaged), y from the two middle probes.
    void standOnGround(const VpolyTerrain* map, fixed x, fixed z);
    // The vehicle's box in its own axes, over every part's bounding-box corners
    // (after the part offsets), in fixed world units.
    void bounds(fixed low[3], fixed high[3]) const;

    Ref<Vsprite> turret;
    Ref<Vsprite> gun;
    fixed gunPivot = 0;
    angle turretAngle = 0;
    angle gunPitch = 0;
};

// The whole vehicle of a type; error names a missing part.
Ref<PreviewVehicle> buildVehicle(const VehicleType& type, std::string& error);
