#include "game/AssistOverlay.h"

#include "game/App.h"
#include "game/GameTexts.h"
#include "game/Shell.h"
#include "game/Tank.h"
#include "runtime/StringBuffer.h"

#include "PictureNumbers.h"

namespace {
// The assists draw in front of the world and behind the hint bars (-1000); the
// banner in front of everything.
constexpr fixed kOverlayDepth = -900;
constexpr fixed kBannerDepth = -1001;
constexpr int32_t kMargin = 4; // pixels between a screen edge and the arrow
// The burst of a destroyed player's tank: as large as the burst of the killing hit.
constexpr fixed kWreckBurstScale = kBurstScale + kBurstScale / 2;

// The physics' substep: the sight's shell flies as a real one does.
constexpr int32_t kSubstep = 512;
constexpr int32_t kSubstepsPerFrame = 4; // a 64 ms frame
} // namespace

const char* AssistOverlay::bannerText(App& app, int32_t outcome) {
    if (outcome > 0) return kMissionAccomplished;
    // The loss rules: a tank out of the scene is destroyed (also one that sank
    // or fell), else its fuel ran out.
    if (!app.player || !app.player->hasParent()) return kTankDestroyed;
    return kOutOfFuel;
}

int32_t AssistOverlay::arrowToward(int32_t toward, int32_t camera) {
    int32_t d = (toward - camera) & 0x7FFF;
    if (d > 0x4000) d -= 0x8000;
    if (d >= -0x1000 && d <= 0x1000) return kPictureArrowUp;
    if (d > 0x1000 && d < 0x3000) return kPictureArrowRt;
    if (d < -0x1000 && d > -0x3000) return kPictureArrowLt;
    return kPictureArrowDn;
}

bool AssistOverlay::enemiesWaitForAdvance(App& app) {
    if (enemiesLeft <= 0 || enemiesLeft > 2) return false;
    bool sentBack = false;
    for (const Ref<Tank>& enemy : app.missionEnemies) {
        if (!enemy) continue;
        if (enemy->hasParent()) return false;
        // A wait still running has a negative timer; one sent back by the rule
        // for the last two has come out of it.
        if (enemy->damage == -1 && enemy->timer >= 0) sentBack = true;
    }
    return sentBack;
}

void AssistOverlay::flyShell(Tank* tank, Vphob* probe,
                             const std::function<bool(fixed, fixed, fixed, bool)>& visit) {
    fixed mx = 0, my = 0, mz = 0;
    const Vector* m = tank->muzzle(mx, my, mz);
    probe->placeAt(mx, my, mz);
    probe->setVelocity(kMuzzleSpeed * m->x, kMuzzleSpeed * m->y, kMuzzleSpeed * m->z);
    const fixed ground = tank->m_y;
    for (int32_t i = 0; i < kMaxFlightSubsteps; ++i) {
        if (i % kSubstepsPerFrame == 0) probe->computeForces();
        probe->integrate(kSubstep);
        const bool landed = probe->m_y < ground;
        if (!visit(probe->m_x, landed ? ground : probe->m_y, probe->m_z, landed) || landed) return;
    }
}

bool AssistOverlay::landingPixel(App& app, int32_t& x, int32_t& y) {
    if (!m_probe) {
        m_probe = new Vphob();
        m_camera = new Vmat();
        m_point = new Vmat();
    }
    bool seen = false;
    app.buildCamera(m_camera.get());
    flyShell(app.player.get(), m_probe.get(), [&](fixed px, fixed py, fixed pz, bool) {
        fixed sx = 0, sy = 0;
        if (!app.projectPoint(px, py, pz, m_camera.get(), m_point.get(), sx, sy))
            return !(seen && m_point->m14 >= app.farLimit); // past the far limit: its last point in view
        seen = true;
        x = sx >> 15;
        y = sy >> 15;
        return true;
    });
    return seen;
}

void AssistOverlay::placeSight(App& app) {
    Tank* player = app.player.get();
    int32_t x = 0, y = 0;
    const bool show = assists.sight && player && player->hasParent() && player->aimMode &&
                      app.view3dShown() && landingPixel(app, x, y);
    if (!show) {
        if (m_sight) m_sight->detach();
        return;
    }
    // Twice the size on screens twice the handheld's; a resize may change it.
    const int32_t arm = app.m_width >= 480 && app.m_height >= 480 ? 8 : 4;
    if (m_sight && m_sight->arm() != arm) {
        m_sight->detach();
        m_sight = nullptr;
    }
    if (!m_sight) {
        m_sight = new GunSight(arm);
        m_sight->setDepth(kOverlayDepth);
    }
    m_sight->centreAt(x, y);
    if (!m_sight->hasParent()) app.insertByDepth(m_sight.get());
}

void AssistOverlay::hideAdvanceHint() {
    if (m_arrow) m_arrow->detach();
    if (m_advanceLine) m_advanceLine->detach();
    m_blinkClock = 0;
}

void AssistOverlay::placeAdvanceHint(App& app) {
    if (!assists.advance || !enemiesWaitForAdvance(app)) {
        hideAdvanceHint();
        return;
    }
    if (!m_arrow) {
        m_arrow = new Vsprite();
        m_arrow->setDepth(kOverlayDepth);
    }
    const int32_t w = app.m_width, h = app.m_height;
    if (!m_advanceLine || m_advanceEdge != advanceEdge) {
        if (m_advanceLine) m_advanceLine->detach();
        Ref<StringBuffer> words(new StringBuffer());
        words->appendCString(kAdvanceWord);
        words->appendCString(advanceEdge == 1 ? kEastWord : kWestWord);
        m_advanceLine = new Vtext(app.smallFont.get(), words->toString().get());
        m_advanceLine->setDepth(kOverlayDepth);
        m_advanceEdge = advanceEdge;
    }
    // East is heading +90 degrees, west -90; the map view is drawn north up.
    const int32_t toward = advanceEdge == 1 ? 0x2000 : -0x2000;
    const int32_t camera = app.mapShown() || !app.view3d ? 0 : app.view3d->m_yaw;
    const int32_t picture = arrowToward(toward, camera);
    m_arrow->assignPicture(app.library(), picture);
    const int32_t aw = m_arrow->m_width, ah = m_arrow->m_height;
    int32_t ax = (w - aw) / 2, ay = kMargin;
    if (picture == kPictureArrowLt) {
        ax = kMargin;
        ay = (h - ah) / 2;
    } else if (picture == kPictureArrowRt) {
        ax = w - aw - kMargin;
        ay = (h - ah) / 2;
    } else if (picture == kPictureArrowDn) {
        ay = h - ah - 6 * kMargin; // above the closed hint bar
    }
    m_arrow->setOffsetPixels(ax + m_arrow->m_anchorX, ay + m_arrow->m_anchorY);
    m_advanceLine->setOffsetPixels((w - m_advanceLine->m_width) / 2, h / 4);

    const bool lit = (m_blinkClock / kBlinkMs) % 2 == 0;
    m_blinkClock = (m_blinkClock + app.m_frameTime) % (2 * kBlinkMs);
    if (lit) {
        if (!m_arrow->hasParent()) app.insertByDepth(m_arrow.get());
        if (!m_advanceLine->hasParent()) app.insertByDepth(m_advanceLine.get());
    } else {
        m_arrow->detach();
        m_advanceLine->detach();
    }
}

void AssistOverlay::beforeFrame(App& app) {
    if (assists.isClassic()) return;
    placeSight(app);
    placeAdvanceHint(app);
}

void AssistOverlay::startPlayOut(App& app, int32_t outcome) {
    if (m_sight) m_sight->detach();
    hideAdvanceHint();
    if (!assists.banner) return;
    m_banner = new Vtext(defaultFont.get(), intern(bannerText(app, outcome)));
    m_banner->setTextColour(sideColour(app.side));
    m_banner->setDepth(kBannerDepth);
    int32_t x = (app.m_width - m_banner->m_width) / 2;
    m_banner->setOffsetPixels(x < 0 ? 0 : x, (app.m_height - m_banner->m_height) / 3);
    app.insertByDepth(m_banner.get());

    // The shell that destroys a tank bursts for little more than a second and
    // the tank leaves the scene at once; a burst where the tank stood keeps the
    // loss in view until the fade. A tank that sank or fell leaves no burst.
    Tank* player = app.player.get();
    if (outcome < 0 && player && !player->hasParent() && player->damage >= kPlayerMaxDamage) {
        m_wreckBurst = new Vsprite();
        m_wreckBurst->m_viewMatrix = new Vmat();
        m_wreckBurst->assignPicture(app.library(), kPictureBlast01);
        m_wreckBurst->setScale(kWreckBurstScale);
        m_wreckBurst->setPosition(player->m_x, player->m_y + player->muzzleHeight, player->m_z);
        app.insertByDepth(m_wreckBurst.get());
    }
}

void AssistOverlay::duringPlayOut(App& app, int32_t played) {
    if (!m_wreckBurst) return;
    const int32_t last = kPictureBlast13 - kPictureBlast01;
    int32_t k = played * (last + 1) / kPlayOutMs;
    m_wreckBurst->assignPicture(app.library(), kPictureBlast01 + (k > last ? last : k));
}

void AssistOverlay::endMission() {
    if (m_sight) m_sight->detach();
    hideAdvanceHint();
    if (m_banner) m_banner->detach();
    m_banner = nullptr;
    if (m_wreckBurst) m_wreckBurst->detach();
    m_wreckBurst = nullptr;
}

bool AssistOverlay::keepsPanel(const App& app) const {
    return assists.panel && app.player && !app.player->aimMode;
}

void AssistOverlay::dismantle() {
    endMission();
    m_sight = nullptr;
    m_arrow = nullptr;
    m_advanceLine = nullptr;
    m_probe = nullptr;
}
