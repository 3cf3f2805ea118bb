// korvane-preview: pictures of the game's content, rendered by the game's own code
// and set up as the game sets up its views.
//
//   korvane-preview [--data DIR] MODE [options] --out FILE.png
//
// Modes:
//   model NAME...       the named models, mounted as on a tank (turret and gun matrices)
//   tank TYPE           a whole vehicle: sherman, tiger, t34 or truck
//   battlefield         the terrain view under the 3D view, from a camera on the ground
//   map                 the top-down map view
//   list                the models and textures of the package, and how they bound
//
// Distances are world units, angles degrees; a heading of 0 faces -z, 90 faces +x.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "game/Battlefield.h"
#include "math/SineTable.h"
#include "media/ModelPackage.h"
#include "shell/core/PngWriter.h"
#include "tools/preview/PreviewContent.h"
#include "tools/preview/PreviewVehicle.h"
#include "tools/preview/PreviewViews.h"

namespace {

const char kUsage[] =
    "usage: korvane-preview [--data DIR] MODE [options]\n"
    "  model NAME... [view options]          the named models of the package\n"
    "  tank sherman|tiger|t34|truck [view options] [--sides]\n"
    "        --sides: front, left, back and right views and the game's camera on one sheet\n"
    "    view options: --distance D --yaw A --pitch P --turret A --gun P --scale F\n"
    "                  --background RRGGBB --size WxH --out FILE.png\n"
    "        --yaw: the side seen (0 front, 90 left, 180 back, 270 right); --pitch: camera elevation\n"
    "        --turret, --gun: turret angle and gun pitch (negative raises the gun)\n"
    "        --scale: rescale factor of the models (a tank part takes its type's, as in the game)\n"
    "  battlefield (--x X --z Z | --start west|east) [--heading H] [--height Y]\n"
    "              [--tank TYPE [--ahead D | --chase]] [--snow] --size WxH --out FILE.png\n"
    "        --height: camera height above the ground (default 5.83, as a mission starts)\n"
    "        --ahead: the tank stands D units ahead of the camera (default 20)\n"
    "        --chase: the tank stands at X, Z; the camera follows it as in the game\n"
    "  map [--scale PX] [--x X --z Z] [--tank TYPE] [--snow] --size WxH --out FILE.png\n"
    "        --scale: pixels per unit (default: the whole map fits; the game uses width / 80)\n"
    "  list\n"
    "The data folder defaults to " KORVANE_DATA_DIR ".\n";

int fail(const std::string& message) {
    std::fprintf(stderr, "korvane-preview: %s\n", message.c_str());
    return 1;
}

// Fixed values have 15 fraction bits, and rounding goes to the nearest step: 5.83 becomes 191037.
fixed toFixedUnits(double v) {
    return static_cast<fixed>(std::lround(v * 32768.0));
}
// A full turn is 32768 steps, so 90 degrees become 8192 (0x2000) and negative degrees give
// negative angles.
angle toAngle(double degrees) {
    return static_cast<angle>(std::lround(degrees * 32768.0 / 360.0));
}

// What the command line asked for, in world units and degrees until a mode converts it. The `has`
// flags tell a typed value from a default where a mode would otherwise work out its own. A width
// or height of 0 means the mode picks its size.
struct Options {
    std::string data = KORVANE_DATA_DIR;
    std::string mode;
    std::vector<std::string> names;
    std::string out;
    int32_t width = 0, height = 0;
    bool hasDistance = false;
    // `scale` serves two modes: a rescale factor for models, pixels per unit for the map.
    double distance = 0, yaw = 30, pitch = 20, turret = 0, gun = 0, scale = 0;
    bool hasScale = false;
    uint32_t background = 0x50607A;
    bool sides = false;
    bool hasX = false, hasZ = false, hasHeading = false, hasHeight = false;
    // Held in units like a typed --height, so both go through the same conversion back to fixed
    // later.
    double x = 256, z = 256, heading = 0, cameraHeight = kTerrainCameraHeight / 32768.0;
    std::string start;
    std::string tank;
    double ahead = 20;
    bool chase = false;
    bool snow = false;
};

// The whole text must be one finite number: "12x", an empty text, "inf" and "nan" are all refused.
// `value` is overwritten even on failure, which is harmless as long as the caller gives up.
bool parseNumber(const char* text, double& value) {
    char* end = nullptr;
    value = std::strtod(text, &end);
    return end != text && *end == 0 && std::isfinite(value);
}

bool parseSize(const char* text, int32_t& w, int32_t& h) {
    int a = 0, b = 0;
    char tail = 0;
    // The extra %c catches anything after the height: "320x240" converts two fields, "320x240p"
    // three. The lower bound of 8 also keeps 0 free to mean "no size given".
    if (std::sscanf(text, "%dx%d%c", &a, &b, &tail) != 2 || a < 8 || b < 8 || a > 4096 || b > 4096)
        return false;
    w = a;
    h = b;
    return true;
}

// Reads the command line into options; false with a message on the first fault.
bool parseOptions(int argc, char** argv, Options& o, std::string& error) {
    // Options and bare words may come in any order. The first bare word is the mode and later ones
    // are names; whether they suit the mode is checked afterwards, not here.
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // Takes the next argument and moves `i` past it, so the loop doesn't read it again as an
        // option. It isn't tested for a leading dash, which lets "--gun -5" work.
        auto value = [&](const char*& text) {
            if (i + 1 >= argc) {
                error = arg + " needs a value";
                return false;
            }
            text = argv[++i];
            return true;
        };
        // Like `value`, but parsed. `arg` still holds the option's name, so the message can say
        // which option had the bad number.
        auto number = [&](double& v) {
            const char* text = nullptr;
            if (!value(text)) return false;
            if (!parseNumber(text, v)) {
                error = arg + ": not a number: " + text;
                return false;
            }
            return true;
        };
        const char* text = nullptr;
        if (arg == "--data") {
            if (!value(text)) return false;
            o.data = text;
        } else if (arg == "--out") {
            if (!value(text)) return false;
            o.out = text;
        } else if (arg == "--size") {
            if (!value(text)) return false;
            if (!parseSize(text, o.width, o.height)) {
                error = std::string("--size wants WxH between 8 and 4096: ") + text;
                return false;
            }
        } else if (arg == "--distance") {
            if (!number(o.distance)) return false;
            o.hasDistance = true;
        } else if (arg == "--yaw") {
            if (!number(o.yaw)) return false;
        } else if (arg == "--pitch") {
            if (!number(o.pitch)) return false;
        } else if (arg == "--turret") {
            if (!number(o.turret)) return false;
        } else if (arg == "--gun") {
            if (!number(o.gun)) return false;
        } else if (arg == "--scale") {
            if (!number(o.scale)) return false;
            o.hasScale = true;
        } else if (arg == "--background") {
            if (!value(text)) return false;
            char* end = nullptr;
            // Read as hexadecimal, so "FF8000" gives 0xFF8000 and a short "FF" gives 0x0000FF,
            // pure blue. Anything left over or above 24 bits is refused.
            unsigned long colour = std::strtoul(text, &end, 16);
            if (end == text || *end != 0 || colour > 0xFFFFFF) {
                error = std::string("--background wants RRGGBB: ") + text;
                return false;
            }
            o.background = static_cast<uint32_t>(colour);
        } else if (arg == "--sides") {
            o.sides = true;
        } else if (arg == "--x") {
            if (!number(o.x)) return false;
            o.hasX = true;
        } else if (arg == "--z") {
            if (!number(o.z)) return false;
            o.hasZ = true;
        } else if (arg == "--heading") {
            if (!number(o.heading)) return false;
            o.hasHeading = true;
        } else if (arg == "--height") {
            if (!number(o.cameraHeight)) return false;
            o.hasHeight = true;
        } else if (arg == "--start") {
            if (!value(text)) return false;
            o.start = text;
            if (o.start != "west" && o.start != "east") {
                error = "--start wants west or east";
                return false;
            }
        } else if (arg == "--tank") {
            if (!value(text)) return false;
            o.tank = text;
        } else if (arg == "--ahead") {
            if (!number(o.ahead)) return false;
        } else if (arg == "--chase") {
            o.chase = true;
        } else if (arg == "--snow") {
            o.snow = true;
        } else if (arg == "-h" || arg == "--help") {
            // Help replaces a mode given earlier and ends parsing at once, so later arguments
            // aren't looked at. A fault before it is still reported first.
            o.mode = "help";
            return true;
        } else if (arg.rfind("--", 0) == 0) {
            error = "unknown option " + arg;
            return false;
        } else if (o.mode.empty()) {
            o.mode = arg;
        } else {
            o.names.push_back(arg);
        }
    }
    return true;
}

bool writeImage(const PreviewImage& image, const std::string& path, std::string& error) {
    // The size is reported after the write has succeeded, so a path on standard output names a
    // finished picture.
    if (!writePng(path.c_str(), image.pixels.data(), image.width, image.height, image.width)) {
        error = "cannot write " + path;
        return false;
    }
    std::printf("%s: %dx%d\n", path.c_str(), image.width, image.height);
    return true;
}

// A vehicle of the named type, or an error naming the types there are.
Ref<Tank> vehicleNamed(const std::string& name, std::string& error) {
    // Null comes back with `error` set in both cases: an unknown name here, or a part absent from
    // the package in buildVehicle.
    const VehicleType* type = findVehicleType(name);
    if (!type) {
        error = "unknown vehicle \"" + name + "\" (sherman, tiger, t34 or truck)";
        return nullptr;
    }
    return buildVehicle(*type, error);
}

// The point the camera looks at and the distance that shows the whole subject.
void frameSubject(const Vsprite* subject, fixed& targetY, fixed& distance) {
    // Sizes a sphere around the box of all parts. The caller's camera looks at (0, targetY, 0), so
    // just the height is centred on the box; x and z count from the vehicle's own origin.
    fixed low[3], high[3];
    vehicleBounds(subject, low, high);
    targetY = (low[1] + high[1]) / 2;
    double radius = 0;
    for (int k = 0; k < 3; ++k) {
        // Dividing by 65536 both halves the extent and turns fixed into units. A box of 6 x 3 x 2
        // units has halves 3, 1.5 and 1, hence a radius of 3.5 and a distance of about 13.5. The
        // subtraction is done in double so that it can't overflow.
        double half = (static_cast<double>(high[k]) - low[k]) / 65536.0;
        radius += half * half;
    }
    radius = std::sqrt(radius);
    // The smaller side of the view spans 2 / 3.5 of the distance (the focal length is
    // 3.5 half-sides), so this leaves a tenth to spare around the subject's sphere.
    distance = toFixedUnits(std::max(radius * 3.5 * 1.1, 1.0));
}

// Both modes end with a Tank in `subject`, so aiming, shading, framing and drawing are shared from
// there on.
int runModelOrTank(const Options& o, PreviewContent& content) {
    std::string error;
    Ref<Tank> subject;
    if (o.mode == "tank") {
        if (o.names.size() != 1) return fail("tank wants one vehicle: sherman, tiger, t34 or truck");
        subject = vehicleNamed(o.names[0], error);
        if (!subject) return fail(error);
    } else {
        if (o.names.empty()) return fail("model wants at least one model name (see: korvane-preview list)");
        // `group` keeps the derived type that mountModel needs, while `subject` refers to the same
        // object for the shared code.
        Ref<PreviewVehicle> group(new PreviewVehicle());
        subject = group;
        for (const std::string& name : o.names) {
            // A tank part is scaled by its type as the game does; --scale overrides.
            const VehicleType* type = vehicleTypeOfPart(name);
            // A typed --scale comes first, then the scale of the type the part belongs to. A model
            // of no type gets 0, which mountModel takes as "leave the size as the file has it".
            fixed scale = o.hasScale ? toFixedUnits(o.scale) : (type ? type->kind->scale : 0);
            if (!group->mountModel(name, scale)) {
                // Takes apart the models already mounted before giving up on the missing one.
                group->destroyTree();
                return fail("no model named \"" + name + "\" in " + o.data +
                            "/p3d.bin (see: korvane-preview list)");
            }
        }
    }
    aimParts(subject.get(), toAngle(o.turret), toAngle(o.gun));
    // Must come before the first drawing: a model keeps the shades it gets first, and an orbit
    // camera would otherwise fix them with its own light.
    shadeAsInBattle(subject.get());

    const int32_t w = o.width ? o.width : 320, h = o.height ? o.height : 240;
    fixed targetY = 0, distance = 0;
    // Run even when --distance is given, since the target height comes from here too.
    frameSubject(subject.get(), targetY, distance);
    if (o.hasDistance) distance = toFixedUnits(o.distance);
    const angle pitch = toAngle(o.pitch);

    PreviewImage result;
    if (!o.sides) {
        result =
            renderOrbit(subject.get(), targetY, toAngle(o.yaw), pitch, distance, w, h, o.background, content);
    } else {
        // Front, left, back, right, then the game's own camera behind the vehicle on the
        // ground, in the game's upright 3 x 4 screen shape (a wide screen would put the
        // vehicle below its bottom edge: the horizon is an eighth from the top).
        const int32_t gap = 4, cameraWidth = h * 3 / 4;
        // Four views with a gap after each, then the camera picture. At the default 320 x 240 the
        // camera part is 180 wide and the sheet 4 * 324 + 180 = 1476.
        result.width = 4 * (w + gap) + cameraWidth;
        result.height = h;
        // This dark grey stays visible in the gaps between the pasted views.
        result.pixels.assign(static_cast<size_t>(result.width) * h, 0x202020);
        for (int side = 0; side < 4; ++side) {
            // Quarter turns of 0x2000 give front, left, back and right in that order; --yaw plays
            // no part here, while --pitch and --distance still do. Each call hands the subject
            // back detached, ready for the next view.
            PreviewImage view = renderOrbit(subject.get(), targetY, static_cast<angle>(side * 0x2000), pitch,
                                            distance, w, h, o.background, content);
            pasteImage(result, view, side * (w + gap), 0);
        }
        fixed x = 0, z = 0;
        // Needs the ground, which main loads for --sides even though this mode otherwise does
        // without it.
        if (!content.findStart(true, x, z)) {
            subject->destroyTree();
            return fail("no flat grass in the western start strip of " + o.data + "/layout");
        }
        // Heading first, because standOnGround turns its probes by it. Both steps must follow the
        // orbit views: they move the vehicle away from the origin, where the orbit camera looks,
        // and tilt it to the slope.
        subject->m_yaw = startHeading(true);
        standOnGround(subject.get(), content.map.get(), x, z);
        const CameraPlace camera = chaseCamera(subject->m_x, subject->m_y, subject->m_z, subject->m_yaw);
        PreviewImage view = renderBattlefield(content, camera.x, camera.y, camera.z, subject->m_yaw,
                                              subject.get(), cameraWidth, h);
        pasteImage(result, view, 4 * (w + gap), 0);
    }
    subject->destroyTree();
    return writeImage(result, o.out, error) ? 0 : fail(error);
}

int runBattlefield(const Options& o, PreviewContent& content) {
    std::string error;
    fixed x = toFixedUnits(o.x), z = toFixedUnits(o.z);
    angle heading = toAngle(o.heading);
    // A start strip overrides --x and --z, and supplies a heading unless one was typed. Without a
    // strip both coordinates are required, as their default of 256 is meant for the map mode.
    if (!o.start.empty()) {
        bool west = o.start == "west";
        if (!content.findStart(west, x, z)) return fail("no flat grass in the " + o.start + " start strip");
        if (!o.hasHeading) heading = startHeading(west);
    } else if (!o.hasX || !o.hasZ) {
        return fail("battlefield wants --x and --z, or --start west|east");
    }
    Ref<Tank> tank;
    if (!o.tank.empty()) {
        tank = vehicleNamed(o.tank, error);
        if (!tank) return fail(error);
        shadeAsInBattle(tank.get());
    }
    VpolyTerrain* map = content.map.get();
    // The camera height counts from the ground below it: over ground at 2 units the default of
    // 5.83 puts it at 7.83. A chase camera replaces all three values, so --height then has no
    // effect.
    fixed cx = x, cy = heightAt(map, x, z) + toFixedUnits(o.cameraHeight), cz = z;
    if (tank) {
        // Set before either placement below, since the ground probes depend on it. Without a tank,
        // --chase and --ahead change nothing.
        tank->m_yaw = heading;
        if (o.chase) {
            standOnGround(tank.get(), map, x, z);
            const CameraPlace camera = chaseCamera(tank->m_x, tank->m_y, tank->m_z, heading);
            cx = camera.x;
            cy = camera.y;
            cz = camera.z;
        } else {
            fixed ahead = toFixedUnits(o.ahead);
            // Moves along the viewing direction: 20 units ahead is z - 20 at heading 0 and x + 20
            // at heading 90. The ground is probed at that spot, not under the camera.
            standOnGround(tank.get(), map, x + fmul(ahead, fsin(heading)), z - fmul(ahead, fcos(heading)));
        }
    }
    // Upright by default, like the game's 3 x 4 screen.
    const int32_t w = o.width ? o.width : 240, h = o.height ? o.height : 320;
    PreviewImage image = renderBattlefield(content, cx, cy, cz, heading, tank.get(), w, h);
    if (tank) tank->destroyTree();
    return writeImage(image, o.out, error) ? 0 : fail(error);
}

int runMap(const Options& o, PreviewContent& content) {
    std::string error;
    const int32_t w = o.width ? o.width : 512, h = o.height ? o.height : 512;
    // By default 512 units span the longer side. At 512 x 512 that is 32768, one pixel per unit;
    // at 240 x 320 it is 20480, or 0.625. With the size capped at 4096 the shift stays within 32
    // bits.
    fixed scale = o.hasScale ? toFixedUnits(o.scale) : static_cast<fixed>((std::max(w, h) << 15) / 512);
    // Also catches a positive --scale too small for a fixed value: 0.00001 rounds to 0.
    if (scale <= 0) return fail("--scale must be positive");
    fixed x = toFixedUnits(o.x), z = toFixedUnits(o.z);
    Ref<Tank> tank;
    if (!o.tank.empty()) {
        tank = vehicleNamed(o.tank, error);
        if (!tank) return fail(error);
        // In this mode --heading turns just the tank; the map itself isn't rotated.
        tank->m_yaw = toAngle(o.heading);
        standOnGround(tank.get(), content.map.get(), x, z);
        shadeAsInBattle(tank.get());
    }
    PreviewImage image = renderMap(content, scale, x, z, tank.get(), w, h);
    if (tank) tank->destroyTree();
    return writeImage(image, o.out, error) ? 0 : fail(error);
}

// Reads the global model list and material table, not the content object, so it must run while the
// content loaded by main is still alive.
int runList(const Options& o) {
    std::printf("models in %s/p3d.bin (newest first):\n", o.data.c_str());
    for (V3dModel* m = modelList.get(); m; m = m->next.get()) {
        const VehicleType* type = vehicleTypeOfPart(m->name->text);
        std::printf("  %-12s %5d vertices %4d aliases %4d faces  %s\n", m->name->text, m->vx.length,
                    m->vertexAlias.length, m->corner1.length, type ? type->name : "");
    }
    std::printf("materials:\n");
    for (int32_t i = 0; i < materialTable.length; ++i) {
        V3dMaterial* material = materialTable[i].get();
        // The table may have empty slots, which are skipped. A material without a texture is
        // listed by its plain colour, with the top byte masked off.
        if (!material) continue;
        V3dTexture* texture = material->texture.get();
        if (!texture) {
            std::printf("  %-14s colour %06X\n", material->name ? material->name->text : "-",
                        static_cast<unsigned>(material->colour & 0xFFFFFF));
            continue;
        }
        // The order of the tests matters: missing texels are ruled out first, so a sizeLog2 of 0
        // then means a picture that was found but isn't a square power of two.
        const char* state = !texture->texels.data    ? "NOT FOUND in the archive"
                            : texture->sizeLog2 == 0 ? "bound, but not a square power of two"
                                                     : "bound";
        std::printf("  %-14s texture %-14s %3dx%-3d %s%s\n", material->name ? material->name->text : "-",
                    texture->name->text, texture->width, texture->height, state,
                    material->upLit ? ", up-lit" : "");
    }
    return 0;
}

} // namespace

// Exits with 2 for a command line it can't understand, 1 when a mode fails or lacks what it needs,
// and 0 on success.
int main(int argc, char** argv) {
    Options o;
    std::string error;
    if (!parseOptions(argc, argv, o, error)) {
        std::fprintf(stderr, "korvane-preview: %s\n%s", error.c_str(), kUsage);
        return 2;
    }
    if (o.mode.empty() || o.mode == "help") {
        // Help that was asked for goes to standard output with status 0; a missing mode prints the
        // same text as an error with status 2.
        std::fputs(kUsage, o.mode.empty() ? stderr : stdout);
        return o.mode.empty() ? 2 : 0;
    }
    const bool known = o.mode == "model" || o.mode == "tank" || o.mode == "battlefield" || o.mode == "map" ||
                       o.mode == "list";
    if (!known) {
        std::fprintf(stderr, "korvane-preview: unknown mode \"%s\"\n%s", o.mode.c_str(), kUsage);
        return 2;
    }
    // Tested before loading, so a forgotten --out fails at once instead of after the rendering.
    // The list prints text and needs no file.
    if (o.mode != "list" && o.out.empty()) return fail(o.mode + " wants --out FILE.png");
    if ((o.mode == "battlefield" || o.mode == "map") && !o.names.empty())
        return fail("unexpected argument \"" + o.names[0] + "\"");

    // The ground is loaded just when something will draw it, so plain model and tank pictures work
    // from a folder without the battlefield drawing.
    const bool ground = o.mode == "battlefield" || o.mode == "map" || o.sides;
    int status;
    {
        // The inner scope ends the content's life before main returns. Each mode takes its vehicle
        // apart first, while the registries its models came from still exist. After a failed load
        // the destructor copes with a map that was not built.
        PreviewContent content;
        if (!content.load(o.data, ground, o.snow ? 9 : 0, error)) return fail(error);
        if (o.mode == "list")
            status = runList(o);
        else if (o.mode == "battlefield")
            status = runBattlefield(o, content);
        else if (o.mode == "map")
            status = runMap(o, content);
        else
            status = runModelOrTank(o, content);
    }
    return status;
}
