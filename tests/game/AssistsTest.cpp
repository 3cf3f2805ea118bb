// The assists' set as bits (what a recording keeps) and the way-forward arrow's choice.
#include <gtest/gtest.h>

#include "GameWorldFixture.h"
#include "game/AssistOverlay.h"
#include "game/Assists.h"

#include "PictureNumbers.h"

TEST(Assists, BitsNameEachAssistAndRoundTrip) {
    EXPECT_EQ(Assists().bits(), static_cast<uint32_t>(Assists::kAll));
    EXPECT_EQ(Assists::classic().bits(), 0u);
    EXPECT_TRUE(Assists::classic().isClassic());
    for (uint32_t bits = 0; bits <= Assists::kAll; ++bits) EXPECT_EQ(Assists::fromBits(bits).bits(), bits);
    // Bits beyond the four are not assists.
    EXPECT_EQ(Assists::fromBits(0xF0u).bits(), 0u);
    const Assists noSight = Assists::fromBits(Assists::kAll & ~Assists::kSight);
    EXPECT_TRUE(noSight.banner && !noSight.sight && noSight.advance && noSight.panel);
    EXPECT_EQ(Assists::bitNamed("banner"), static_cast<uint32_t>(Assists::kBanner));
    EXPECT_EQ(Assists::bitNamed("sight"), static_cast<uint32_t>(Assists::kSight));
    EXPECT_EQ(Assists::bitNamed("advance"), static_cast<uint32_t>(Assists::kAdvance));
    EXPECT_EQ(Assists::bitNamed("panel"), static_cast<uint32_t>(Assists::kPanel));
    EXPECT_EQ(Assists::bitNamed("classic"), 0u);
    EXPECT_EQ(Assists::bitNamed("Sight"), 0u);
}

// East is heading +0x2000, west -0x2000; the arrow is drawn as the camera sees it.
TEST(Assists, TheArrowPointsTheWayAsTheCameraSeesIt) {
    struct Case {
        int32_t toward, camera, picture;
    };
    const Case cases[] = {
        {0x2000, 0x2000, kPictureArrowUp},              // facing east, going east
        {0x2000, -0x2000, kPictureArrowDn},             // facing west
        {0x2000, 0, kPictureArrowRt},                   // facing north: east is to the right
        {0x2000, 0x4000, kPictureArrowLt},              // facing south
        {-0x2000, 0, kPictureArrowLt},                  // west, facing north
        {0x2000, 0x2000 + 0x1000, kPictureArrowUp},     // 45 degrees off is still ahead
        {0x2000, 0x2000 + 0x1001, kPictureArrowLt},     // just past it
        {0x2000, 0x2000 + 0x3000, kPictureArrowDn},     // 135 degrees off is behind
        {0x2000, 0x2000 - 0x8000 * 3, kPictureArrowUp}, // headings wrap
    };
    for (const Case& c : cases)
        EXPECT_EQ(AssistOverlay::arrowToward(c.toward, c.camera), c.picture) << c.toward << " " << c.camera;
}

// The sight follows the flight a shell really takes: on level ground a fired
// shell bursts where the sight's flight came down, at every elevation.
TEST(Assists, TheSightsFlightComesDownWhereTheShellBursts) {
    for (const angle pitch : {0, kGunHighest, kGunLowest, -700}) {
        gametest::GameWorldFixture w;
        Tank* p = w.addPlayer(100, 200, 0x2000);
        p->gun->m_pitch = pitch;
        p->settle();
        Ref<Vphob> probe(new Vphob());
        fixed x = 0, z = 0;
        bool landed = false;
        AssistOverlay::flyShell(p, probe.get(), [&](fixed px, fixed, fixed pz, bool down) {
            x = px;
            z = pz;
            landed = down;
            return true;
        });
        ASSERT_TRUE(landed) << pitch;
        p->fire();
        Ref<Shell> shell = static_cast<Shell*>(w.world->m_firstBody->m_nextBody.get());
        for (int32_t i = 0; i < 200 && !shell->hitGround; ++i) w.frameStep(64, 0, false);
        ASSERT_EQ(shell->hitGround, 1) << pitch;
        EXPECT_EQ(shell->m_x, x) << pitch;
        EXPECT_EQ(shell->m_z, z) << pitch;
        EXPECT_GT(x, p->m_x) << pitch; // ahead, to the east
    }
}
