#pragma once
#include <cstdint>
#include <string>

#include "game/Tank.h"
#include "game/TankFactory.h"
#include "math/Fixed.h"
#include "render3d/VpolyTerrain.h"
#include "runtime/Ref.h"
#include "scene/Vsprite.h"

// The vehicles by the names the preview takes, each built as the game builds its type.
struct VehicleType {
    const char* name;
    int32_t tankType; // createTank's type; 0 for the truck (createTruck)
    const TankType* kind;
};

inline constexpr VehicleType kVehicleTypes[] = {{"sherman", 1, &kShermanType},
                                                {"tiger", 2, &kTigerType},
                                                {"t34", 3, &kT34Type},
                                                {"truck", 0, &kTruckType}};

// The type called `name`, or null.
const VehicleType* findVehicleType(const std::string& name);
// The type one of whose parts is the model `modelName`, or null.
const VehicleType* vehicleTypeOfPart(const std::string& modelName);

// The whole vehicle of a type, made by the game's createTank or createTruck outside
// any game world; error names a missing part.
Ref<Tank> buildVehicle(const VehicleType& type, std::string& error);

// Any models mounted as the game mounts a tank's parts, so that the tank's matrices
// place them: a model that is a type's turret or gun takes that place.
class PreviewVehicle : public Tank {
public:
    // Adds the model `modelName` (rescaled first by `scale` unless already rescaled;
    // a scale of 0 leaves it as the file has it). False when there is no such model.
    bool mountModel(const std::string& modelName, fixed scale);
};

// Turns the turret to `turretAngle` and pitches the gun to `gunPitch` (the parts the
// vehicle has), then rebuilds the matrices.
void aimParts(Tank* vehicle, angle turretAngle, angle gunPitch);
// Stands the vehicle at (x, z) on the ground as the game's ground following does
// when all four corner probes rest on it: pitch and roll from the ground under the
// probes (both diagonals averaged), y from the two middle probes.
void standOnGround(Tank* vehicle, const VpolyTerrain* map, fixed x, fixed z);
// The vehicle's box in its own axes, over every part's bounding-box corners (after
// the part offsets), in fixed world units.
void vehicleBounds(const Vsprite* vehicle, fixed low[3], fixed high[3]);
