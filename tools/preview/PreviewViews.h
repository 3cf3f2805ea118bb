#pragma once
#include <cstdint>
#include <vector>

#include "math/Fixed.h"
#include "scene/Vsprite.h"
#include "tools/preview/PreviewContent.h"

// A rendered frame: 0xRRGGBB in the low 24 bits (the depth byte above is kept).
struct PreviewImage {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> pixels;
};

// Computes the per-vertex shades of every model under `subject` that has none yet,
// with the light of a level camera, as the battlefield view first shades them (a
// model keeps the shades of its first drawing, whatever the camera does later).
void shadeAsInBattle(Vsprite* subject);

// The subject alone in a 3D view over a plain background (0xRRGGBB): the camera at
// `distance` from the point (0, targetY, 0), `pitch` above the horizontal, on the
// side `yaw` of the subject (0 its front, 0x2000 its left, 0x4000 its back, 0x6000
// its right), looking at that point.
PreviewImage renderOrbit(Vsprite* subject, fixed targetY, angle yaw, angle pitch, fixed distance,
                         int32_t width, int32_t height, uint32_t background, PreviewContent& content);

// The battlefield view of the game: the terrain view under the 3D view, the camera
// at (x, y, z) facing `heading`, with the subject (if any) in the scene.
PreviewImage renderBattlefield(PreviewContent& content, fixed x, fixed y, fixed z, angle heading,
                               Vsprite* subject, int32_t width, int32_t height);

// The game's map view: the ground from straight above at `scale` (fixed pixels per
// unit), scrolled around (x, z) as the game keeps the player in view, with the
// subject (if any) drawn over it.
PreviewImage renderMap(PreviewContent& content, fixed scale, fixed x, fixed z, Vsprite* subject,
                       int32_t width, int32_t height);

// `image` copied into `sheet` with its top-left corner at (x0, y0), clipped.
void pasteImage(PreviewImage& sheet, const PreviewImage& image, int32_t x0, int32_t y0);
