#include "tools/preview/PreviewViews.h"

#include "game/Battlefield.h"
#include "math/SineTable.h"
#include "math/Vmat.h"
#include "media/V3dModel.h"
#include "render3d/V3dView.h"
#include "render3d/Vterrain.h"

namespace {

void shadeTree(V3dView* view, Vsprite* node, Vmat* identity) {
    for (; node; node = node->m_next.get()) {
        V3dModel* model = node->m_model.get();
        if (model && !model->nx.data) view->transformModel(model, identity, 0, model->positionCount);
        shadeTree(view, node->m_firstChild.get(), identity);
    }
}

// A root 3D view of the given size presenting to the content's headless display.
Ref<V3dView> makeView(PreviewContent& content, int32_t width, int32_t height) {
    Ref<V3dView> view(new V3dView());
    view->setShell(content.display.get());
    view->setSize(width, height);
    return view;
}

// Lays out and draws the whole view, takes the frame and dismantles the view,
// handing `subject` and `keep` back detached.
PreviewImage finish(V3dView* view, Vsprite* subject, Vsprite* keep) {
    view->invalidateAll();
    view->flush();
    PreviewImage image;
    image.width = view->m_width;
    image.height = view->m_height;
    image.pixels.assign(reinterpret_cast<const uint32_t*>(view->m_store.data),
                        reinterpret_cast<const uint32_t*>(view->m_store.data) + view->m_store.length);
    if (subject && subject->m_parent.get() == view) view->removeChild(subject);
    if (keep && keep->m_parent.get() == view) view->removeChild(keep);
    view->destroyTree();
    return image;
}

} // namespace

void shadeAsInBattle(Vsprite* subject) {
    Ref<V3dView> view(new V3dView());
    view->layout(0, 0, 0x8000); // camera and light of a level view
    Ref<Vmat> identity(new Vmat());
    shadeTree(view.get(), subject, identity.get());
}

PreviewImage renderOrbit(Vsprite* subject, fixed targetY, angle yaw, angle pitch, fixed distance,
                         int32_t width, int32_t height, uint32_t background, PreviewContent& content) {
    Ref<V3dView> view = makeView(content, width, height);
    view->setFillColour(0xFF000000u | (background & 0xFFFFFF)); // the top byte: as far as the sky
    // The viewing heading a faces (sin a, -cos a); seen from side `yaw` it is a half turn from it.
    angle a = 0x4000 - yaw;
    fixed horizontal = fmul(distance, fcos(pitch));
    view->m_x = -fmul(horizontal, fsin(a));
    view->m_z = fmul(horizontal, fcos(a));
    view->m_y = targetY + fmul(distance, fsin(pitch));
    view->m_yaw = -a;
    view->tilt = -pitch;
    view->insertByDepth(subject);
    return finish(view.get(), subject, nullptr);
}

PreviewImage renderBattlefield(PreviewContent& content, fixed x, fixed y, fixed z, angle heading,
                               Vsprite* subject, int32_t width, int32_t height) {
    Ref<V3dView> app = makeView(content, width, height);
    // Set up as a mission builds its ground: the sky follows the starting camera height.
    Ref<Vterrain> terrain(new Vterrain(width, height));
    setUpTerrainView(terrain.get(), content.map, content.library, app->focalLength);
    // The camera, and the 3D view projecting as the terrain does.
    terrain->setPosition(x, y, z);
    terrain->setHeading(heading);
    app->insertByDepth(terrain.get());
    app->setPosition(x, y, z);
    app->m_yaw = -heading;
    app->tilt = 0;
    useBattlefieldProjection(app.get());
    if (subject) app->insertByDepth(subject);
    PreviewImage image = finish(app.get(), subject, nullptr);
    terrain->destroyTree();
    return image;
}

PreviewImage renderMap(PreviewContent& content, fixed scale, fixed x, fixed z, Vsprite* subject,
                       int32_t width, int32_t height) {
    Ref<V3dView> app = makeView(content, width, height);
    VpolyTerrain* map = content.map.get();
    useMapProjection(app.get());
    map->setScale(scale);
    // Scrolled as the game does: the map never leaves a gap at a screen edge.
    scrollMapTo(app.get(), map, x, z);
    map->m_stamp = 0;
    app->insertByDepth(map);
    if (subject) app->insertByDepth(subject);
    return finish(app.get(), subject, map);
}

void pasteImage(PreviewImage& sheet, const PreviewImage& image, int32_t x0, int32_t y0) {
    for (int32_t y = 0; y < image.height; ++y) {
        int32_t sy = y0 + y;
        if (sy < 0 || sy >= sheet.height) continue;
        for (int32_t x = 0; x < image.width; ++x) {
            int32_t sx = x0 + x;
            if (sx < 0 || sx >= sheet.width) continue;
            sheet.pixels[static_cast<size_t>(sy) * sheet.width + sx] =
                image.pixels[static_cast<size_t>(y) * image.width + x];
        }
    }
}
