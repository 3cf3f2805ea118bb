#pragma once
#include <cstdint>
#include <string>

#include "game/TankFactory.h"
#include "math/Fixed.h"
#include "render3d/VpolyTerrain.h"
#include "runtime/Ref.h"
#include "scene/Vsprite.h"

// The vehicles by the names the preview takes, each built as the game builds its type.
struct VehicleType {
    const char* name;
    const TankType* kind;
};

inline constexpr VehicleType kVehicleTypes[] = {
    {"sherman", &kShermanType}, {"tiger", &kTigerType}, {"t34", &kT34Type}, {"truck", &kTruckType}};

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
