#pragma once
#include <cstdint>
#include <functional>

#include "game/Assists.h"
#include "game/GunSight.h"
#include "math/Vmat.h"
#include "runtime/Ref.h"
#include "scene/Vphob.h"
#include "ui/Vtext.h"

class App;
class Tank;

// The assists' nodes over a mission's frame, and when each shows. Every node
// is an ordinary scene node of the App, changed only when what it shows
// changes, so a still frame stays still. With every assist off nothing here
// touches the scene.
class AssistOverlay {
public:
    // The set in force; the App hands it over before the game starts.
    Assists assists;

    // Before each mission frame is drawn, the camera already placed: the gun
    // sight and the advance hint follow the player and the enemies.
    void beforeFrame(App& app);
    // The play-out of a finished mission: the sight and the hint go, and the
    // banner says the outcome (1 won, -1 lost), in the side's colour.
    void startPlayOut(App& app, int32_t outcome);
    // Each frame of the play-out, `played` ms into it: a player's tank destroyed
    // by fire burns on where it stood, its explosion drawn out over the play-out.
    void duringPlayOut(App& app, int32_t played);
    // The mission is over: every assist node leaves the scene.
    void endMission();
    // Whether the head-up panel stays up this frame (the steady panel, while driving).
    bool keepsPanel(const App& app) const;
    // Takes the nodes out of the scene and forgets them (the App's dismantle).
    void dismantle();

    // The banner's words for a finished mission: the outcome rules' reason.
    static const char* bannerText(App& app, int32_t outcome);
    // The arrow picture toward heading `toward` for a camera looking along
    // `camera`: up when ahead (within 45 degrees), right, left, or down behind.
    static int32_t arrowToward(int32_t toward, int32_t camera);
    // Where the player's shell would come down on flat ground at the tank's own
    // height, as drawn by the App's projection: true with the pixel in (x, y);
    // a flight that passes the view's far limit ends at its last point in view;
    // false when no point of it can be drawn.
    bool landingPixel(App& app, int32_t& x, int32_t& y);
    // The flight of a shell `tank` fires now, moved as the physics moves one in
    // 64 ms frames (its drag and gravity) on `probe`, a body in no world:
    // visit(x, y, z, landed) after each substep, until it returns false, the
    // shell comes down to the tank's own height (landed, y that height) or the
    // longest flight followed is over.
    static void flyShell(Tank* tank, Vphob* probe,
                         const std::function<bool(fixed, fixed, fixed, bool)>& visit);
    // Whether the enemies left are all waiting for the player to come nearer
    // their edge: at most two to destroy, none on the field, and one at least
    // whose wait is over but sent back to wait (the game's rule for the last two).
    static bool enemiesWaitForAdvance(App& app);

    // The hint's blink: shown for this many ms, then hidden as long.
    static constexpr int32_t kBlinkMs = 512;
    // The play-out's length (the frame loop plays out until this is passed).
    static constexpr int32_t kPlayOutMs = 2000;
    // The longest flight the sight follows, in physics substeps of 512 time units.
    static constexpr int32_t kMaxFlightSubsteps = 512;

private:
    void placeSight(App& app);
    void placeAdvanceHint(App& app);
    void hideAdvanceHint();

    Ref<GunSight> m_sight;
    Ref<Vphob> m_probe; // the flight of the sight's shell, never in the world
    Ref<Vmat> m_camera, m_point;
    Ref<Vsprite> m_arrow;
    Ref<Vtext> m_advanceLine;
    int32_t m_advanceEdge = -1; // the edge the hint's line names; -1 before the first
    int32_t m_blinkClock = 0;   // ms since the hint came up
    Ref<Vtext> m_banner;
    Ref<Vsprite> m_wreckBurst; // the destroyed player's explosion, during the play-out
};
