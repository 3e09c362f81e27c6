/*
 * Checks the countdown, the health gauges, the prompt icon and the weapon frame by driving the HUD
 * against a fake layout and reading back what it wrote there. A test sets the shared work records,
 * calls an init, show or update function, then compares element records, returned values or the
 * fake's log of loads. The fixture clears the work records and binds a new layout for each test,
 * but within a test the element records persist from one table row to the next. The last test
 * checks the icon and counter rules directly, without the fixture.
 */
#include "prog/world/hud/hud.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "prog/runtime/memory/work.h"
#include "prog/world/hud/countdown.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/objects/unit_refs.h"
#include "world/hud/fake_layout.h"

namespace world_hud_hud_test {

namespace {

using hudtest::BoundLayout;

// GoogleTest builds a new fixture object per test, so bound_ is in place before SetUp and each
// test starts with an empty layout.
class Hud : public ::testing::Test {
 protected:
  void SetUp() override {
    WorkRecordsClear();
    // Seconds left here would be added to the next test's countdown at its first update.
    g_CountdownAddSeconds = 0;
    SystemWorkGame& g = g_SystemWork->game;
    g.playerKind = 0;
    g.playerHp = g.playerHpMax = 1200;
    g.partnerHp = g.partnerHpMax = 600;
  }
  void TearDown() override {
    // Tests point these at objects on their own stack, which are gone by now; a kept pointer would
    // dangle into the next test.
    g_PartnerUnit = nullptr;
    g_PlayerUnit = nullptr;
  }
  hudtest::Element& El(int set, int element) { return bound_.layout.At(set, element); }
  BoundLayout bound_;
};

TEST_F(Hud, CountdownFramesAndDisplay) {
  // The countdown runs at 30 frames a second: 1:30:00 is 90 * 30 = 2700. The last argument is
  // hundredths, and one of them is 0.3 of a frame, which is cut to 0.
  EXPECT_EQ(CountdownToFrames(1, 30, 0), 2700);
  EXPECT_EQ(CountdownToFrames(0, 0, 1), 0);
  EXPECT_EQ(CountdownToFrames(0, 1, 0), 30);
  HudInit(g_HudWork);
  CountdownInit(1, 30, 0);
  EXPECT_EQ(CountdownGetFrames(), 2700);
  // One frame more than wanted, because the update counts down before it draws: 2701 becomes 2700.
  CountdownSetFrames(2701);
  CountdownSetFlags(COUNTDOWN_RUNNING);
  HudUpdate(g_HudWork);
  int m = -1, s = -1, h = -1;
  CountdownGetTime(&m, &s, &h);
  EXPECT_EQ(CountdownGetFrames(), 2700);
  EXPECT_EQ(m * 10000 + s * 100 + h, 13000);  // 1:30:00
  // Elements 0 to 5 hold the digits 01, 30 and 00; the last two get the fixed images 11 and 12.
  const int digits[8] = {0, 1, 3, 0, 0, 0, 11, 12};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(El(HUD_SET_COUNTDOWN, i).image, digits[i]) << i;

  CountdownSetFrames(2);
  HudUpdate(g_HudWork);
  CountdownGetTime(&m, &s, &h);
  // One frame is 1/30 s, or 3.33 hundredths, cut to 3.
  EXPECT_EQ(m * 10000 + s * 100 + h, 3);  // 1 frame: 0:00:03
  EXPECT_EQ(El(HUD_SET_COUNTDOWN, 4).image, 0);
  // The last digit depends on the jitter state as well as the frames, so the expected value is
  // computed from the state the update left behind.
  EXPECT_EQ(El(HUD_SET_COUNTDOWN, 5).image, CountdownLastDigit(1, g_HudWork.countdown.jitter));
  // The first of these updates reaches 0; the second shows that the count does not go below it.
  HudUpdate(g_HudWork);
  HudUpdate(g_HudWork);
  EXPECT_EQ(CountdownGetFrames(), 0);  // stops at 0
  EXPECT_EQ(El(HUD_SET_COUNTDOWN, 5).image, 0);
}

TEST_F(Hud, CountdownHoldsAddsSecondsAndWarns) {
  HudInit(g_HudWork);
  CountdownInit(0, 20, 0);
  CountdownSetWarning(0, 10, 0);
  CountdownSetFlags(COUNTDOWN_RUNNING);
  g_SystemWork->game.status2 |= 0x10000000u;  // world pause
  HudUpdate(g_HudWork);
  EXPECT_EQ(CountdownGetFrames(), 600);
  EXPECT_TRUE(g_HudWork.countdown.flags & COUNTDOWN_HELD);
  // The pause bit is still set, so this bit has to win over it for the count to move from 600 to
  // 599.
  g_SystemWork->game.status3 |= 0x20000u;  // never held
  HudUpdate(g_HudWork);
  EXPECT_EQ(CountdownGetFrames(), 599);
  g_SystemWork->game.status2 = g_SystemWork->game.status3 = 0;
  // The two seconds add 60 frames and the update still takes its own: 599 + 60 - 1 = 658. The
  // request is zeroed so that it counts once.
  g_CountdownAddSeconds = 2;
  HudUpdate(g_HudWork);
  EXPECT_EQ(CountdownGetFrames(), 658);
  EXPECT_EQ(g_CountdownAddSeconds, 0);
  EXPECT_EQ(El(HUD_SET_COUNTDOWN, COUNTDOWN_ELEMENT).colours[0][0], 255);
  // The warning colour is read from this element, so a value unlike the normal 255 shows where the
  // countdown's colour came from.
  El(HUD_SET_COUNTDOWN, COUNTDOWN_WARNING_ELEMENT).colours[0][0] = 200;
  // The warning was set at 10 s, or 300 frames; the update leaves 299, which is inside it.
  CountdownSetFrames(300);
  HudUpdate(g_HudWork);
  EXPECT_EQ(El(HUD_SET_COUNTDOWN, COUNTDOWN_ELEMENT).colours[0][0], 200);
}

TEST_F(Hud, CountdownVisibilityAndSaveRestore) {
  HudInit(g_HudWork);
  EXPECT_FALSE(El(HUD_SET_COUNTDOWN, COUNTDOWN_ELEMENT).shown);
  CountdownShow();
  EXPECT_TRUE(El(HUD_SET_COUNTDOWN, COUNTDOWN_ELEMENT).shown);
  EXPECT_EQ(El(HUD_SET_COUNTDOWN, COUNTDOWN_ELEMENT).tracks, HUD_TRACKS_ALL);
  CountdownHide();
  EXPECT_EQ(El(HUD_SET_COUNTDOWN, COUNTDOWN_ELEMENT).tracks, 0);
  EXPECT_EQ(El(HUD_SET_COUNTDOWN, COUNTDOWN_ELEMENT).frame, COUNTDOWN_FADE_FRAMES);
  EXPECT_EQ(CountdownSetVisible(0), 0);
  EXPECT_TRUE(g_HudWork.countdown.flags & COUNTDOWN_HIDDEN_BY_SCREEN);
  EXPECT_EQ(CountdownSetVisible(4), 3);

  CountdownStart(900);
  CountdownShow();
  // A frame in mid-animation, to show that the restore returns to it and does not start the
  // showing again.
  El(HUD_SET_COUNTDOWN, COUNTDOWN_ELEMENT).frame = 17;
  CountdownSave saved;
  // Saving also hides the countdown, but wasShown keeps the state from before.
  CountdownSaveState(&saved);
  EXPECT_EQ(saved.wasShown, 1);
  EXPECT_EQ(saved.frames, 900u);
  EXPECT_EQ(saved.warning, COUNTDOWN_START_WARNING);
  EXPECT_FALSE(El(HUD_SET_COUNTDOWN, COUNTDOWN_ELEMENT).shown);
  // Stopped first, so that the running state checked below can only come from the save.
  CountdownStop();
  CountdownRestore(saved);
  EXPECT_EQ(CountdownRunning(), 1);
  EXPECT_EQ(CountdownGetFrames(), 900);
  EXPECT_TRUE(El(HUD_SET_COUNTDOWN, COUNTDOWN_ELEMENT).shown);
  EXPECT_EQ(El(HUD_SET_COUNTDOWN, COUNTDOWN_ELEMENT).frame, 17);
}

// The overlay save around a screen hides the running countdown and its restore shows it again; a
// restore with no save held (or a second one) leaves the countdown as it runs.
TEST_F(Hud, TheOverlaySaveHidesTheCountdownAndOnlyAHeldSaveIsRestored) {
  HudInit(g_HudWork);
  CountdownStart(900);
  CountdownShow();
  HudOverlaySave();
  EXPECT_FALSE(El(HUD_SET_COUNTDOWN, COUNTDOWN_ELEMENT).shown);
  HudOverlayRestore();
  EXPECT_TRUE(El(HUD_SET_COUNTDOWN, COUNTDOWN_ELEMENT).shown);
  EXPECT_EQ(CountdownGetFrames(), 900);

  // Differs from the saved 900, so a second restore that took effect would show.
  CountdownSetFrames(450);
  HudOverlayRestore();  // the save was taken back already
  EXPECT_EQ(CountdownGetFrames(), 450);
  EXPECT_EQ(CountdownRunning(), 1);

  // The animated showing: shown, tracks on, from its first frame.
  El(HUD_SET_GAUGES, 0).frame = 30;
  HudShowAnimated();
  EXPECT_TRUE(El(HUD_SET_GAUGES, 0).shown);
  EXPECT_EQ(El(HUD_SET_GAUGES, 0).tracks, HUD_TRACKS_ALL);
  EXPECT_EQ(El(HUD_SET_GAUGES, 0).frame, 0);
}

// One unit of g is 200 hp. Below g = 3 the first segment's angle fits 88 + 30 * g: 599 hp gives g
// = 2.995 and 88 + 89.85 = 177.85. At 800 hp the first segment rests at 180 and the second carries
// the remainder.
TEST_F(Hud, EscortGaugeAngles) {
  ModelObject partner;
  partner.id = HUD_PARTNER_ESCORT;
  g_PartnerUnit = &partner;
  struct Case {
    int hp;
    bool second;
    float first, secondAngle;
  } cases[] = {
      {599, false, 177.85f, 0},  // g = 2.995
      {0, false, 88.0f, 0},
      {800, true, 180.0f, -150.0f},  // g = 4
  };
  for (const Case& c : cases) {
    g_SystemWork->game.partnerHp = static_cast<int16_t>(c.hp);
    // Init alone must place the segments from the current hp; no update runs before the checks.
    HudInit(g_HudWork);
    EXPECT_TRUE(El(HUD_SET_GAUGES, 4).shown) << c.hp;
    EXPECT_EQ(El(HUD_SET_GAUGES, 5).shown, c.second) << c.hp;
    EXPECT_NEAR(El(HUD_SET_GAUGES, 4).rotation, c.first, 1e-3) << c.hp;
    if (c.second) {
      EXPECT_NEAR(El(HUD_SET_GAUGES, 5).rotation, c.secondAngle, 1e-3);
    }
    EXPECT_TRUE(El(HUD_SET_GAUGES, 1).shown);  // the escort's frame
  }
  // Half of the 600 maximum lands in the caution band, which shows element 24 and leaves 25
  // hidden.
  g_SystemWork->game.partnerHp = 300;
  HudUpdate(g_HudWork);
  EXPECT_EQ(HudEscortBand(), HUD_BAND_CAUTION);
  EXPECT_TRUE(El(HUD_SET_GAUGES, 24).shown);
  EXPECT_FALSE(El(HUD_SET_GAUGES, 25).shown);
}

// One unit of f is 400 hp, and each segment covers two units at 45 degrees a unit. At f = 3 the
// first has gone from 180 to its end at 90 and the second from 90 to 45. At f = 4.5 the second is
// at its end, 0, and the third has turned half a unit, to -22.5. The extension follows the
// maximum, not the current hp: 600 above 1200 turns it 67.5 further, from -45 to -112.5.
TEST_F(Hud, PlayerDialSegmentsAndExtension) {
  struct Case {
    int hp, hpMax;
    bool second, third;
    float first, secondAngle, thirdAngle, extension;
  } cases[] = {
      {400, 1200, false, false, 135.0f, 0, 0, -45.0f},   // f = 1
      {1200, 1200, true, false, 90.0f, 45.0f, 0, -45.0f},  // f = 3
      {1800, 1800, true, true, 90.0f, 0, -22.5f, -112.5f},  // f = 4.5 with an upgraded maximum (extension 10)
  };
  for (const Case& c : cases) {
    g_SystemWork->game.playerHp = static_cast<int16_t>(c.hp);
    g_SystemWork->game.playerHpMax = static_cast<int16_t>(c.hpMax);
    HudInit(g_HudWork);
    EXPECT_NEAR(El(HUD_SET_GAUGES, 7).rotation, c.first, 1e-3) << c.hp;
    EXPECT_EQ(El(HUD_SET_GAUGES, 8).shown, c.second) << c.hp;
    EXPECT_EQ(El(HUD_SET_GAUGES, 9).shown, c.third) << c.hp;
    if (c.second) {
      EXPECT_NEAR(El(HUD_SET_GAUGES, 8).rotation, c.secondAngle, 1e-3) << c.hp;
    }
    if (c.third) {
      EXPECT_NEAR(El(HUD_SET_GAUGES, 9).rotation, c.thirdAngle, 1e-3) << c.hp;
    }
    EXPECT_NEAR(El(HUD_SET_GAUGES, 254).rotation, c.extension, 1e-3) << c.hp;
  }
}

TEST_F(Hud, ShowModesAndThePromptIcon) {
  // No init has run, so the gauge set is still unloaded; mode 3 only returns 2.
  EXPECT_EQ(HudShow(g_HudWork, 3), 2);
  EXPECT_EQ(HudShow(g_HudWork, 1), 0);  // not loaded: loads
  EXPECT_TRUE(bound_.layout.IsLoaded(HUD_SET_GAUGES));
  HudShow(g_HudWork, 0);
  EXPECT_FALSE(El(HUD_SET_GAUGES, 0).shown);
  HudShow(g_HudWork, 1);
  EXPECT_TRUE(El(HUD_SET_GAUGES, 0).shown);
  EXPECT_EQ(El(HUD_SET_GAUGES, 0).tracks, HUD_TRACKS_ALL);
  // The fade puts the gauges on their end frame, which the fake gives as 45.
  HudFade(1);
  EXPECT_EQ(El(HUD_SET_GAUGES, 0).frame, 45);

  bound_.layout.log.clear();
  g_OptionWork->language = 5;
  HudPromptRequest(16);  // its icon, element 14, has a companion
  HudUpdate(g_HudWork);
  // The order matters: the whole set is unloaded before its elements are loaded again, with the
  // icon last.
  EXPECT_EQ(bound_.layout.log, (std::vector<std::string>{"unload 255 32", "load 31 1 32", "load 31 240 32",
                                                         "load 31 14 32"}));
  // Image 4 goes with language 5 set above. The fake sums moves, so -14 is the total shift.
  EXPECT_EQ(El(HUD_SET_PROMPT, 18).image, 4);
  EXPECT_FLOAT_EQ(El(HUD_SET_PROMPT, 18).x, -14.0f);
  bound_.layout.log.clear();
  HudUpdate(g_HudWork);  // unchanged: nothing reloaded
  EXPECT_TRUE(bound_.layout.log.empty());
}

// The player's routine (0, 15) shows icon 51 (none in rooms 0x333 and 0x10E) and never the counter;
// the game's update reaches it with no weapon equipped too.
TEST_F(Hud, TheOwnIconRoutineShowsItsIconAndNoCounter) {
  ModelObject player;
  g_PlayerUnit = &player;
  HudWeaponInfo rifle;
  rifle.weaponClass = 1, rifle.rounds = 12;
  struct Case {
    uint8_t main, sub;
    uint16_t room;
    int icon;
    bool counter;
  } cases[] = {
      {0, 0, 0x100, 49, true},
      {0, 15, 0x100, 51, false},
      {0, 15, 0x333, HUD_ICON_NONE, false},
      {0, 15, 0x10E, HUD_ICON_NONE, false},
      {1, 15, 0x100, 49, true},
  };
  // The rows vary one condition at a time; the last shows that 15 in the second routine byte means
  // nothing unless the first is 0.
  for (const Case& c : cases) {
    player.routine[0] = c.main, player.routine[1] = c.sub;
    g_SystemWork->game.currentRoom = c.room;
    // A new HudWork remembers no icon from the previous row.
    HudWork hud;
    bound_.layout.log.clear();
    HudWeaponUpdate(hud, rifle, nullptr);
    const std::string load = "load " + std::to_string(HUD_SLOT_WEAPON) + " " + std::to_string(c.icon) + " 50";
    EXPECT_EQ(hud.weaponIcon, c.icon) << c.sub << " " << c.room;
    // Counts just the icon's own load line, so other loads in the log do not matter.
    EXPECT_EQ(std::count(bound_.layout.log.begin(), bound_.layout.log.end(), load), c.icon == HUD_ICON_NONE ? 0 : 1)
        << c.sub << " " << c.room;
    for (int digit : {10, 11}) EXPECT_EQ(El(HUD_SET_GAUGES, digit).shown, c.counter) << c.sub << " " << c.room;
  }
  player.routine[0] = 0, player.routine[1] = 15;
  g_SystemWork->game.currentRoom = 0x100;
  HudInit(g_HudWork);
  bound_.layout.log.clear();
  HudReload();
  EXPECT_EQ(g_HudWork.weaponIcon, 51);
  EXPECT_EQ(std::count(bound_.layout.log.begin(), bound_.layout.log.end(), std::string("load 37 51 50")), 1);
}

// With the timer item's icon the weapon frame shows the held object's stage and turns its three
// segments through the two timers, a quarter turn each half.
TEST_F(Hud, TheTimerGaugeInTheWeaponFrame) {
  HudWeaponInfo timer;
  timer.weaponClass = 46;
  g_SystemWork->game.equipment[0] = 46;
  // An angle the gauge does not produce, so a segment that was left alone can be told from one
  // turned to 0.
  constexpr float kUntouched = 999.0f;
  struct Case {
    const char* what;
    uint8_t flags;
    int32_t t1, limit1, t2, limit2;
    int mark;  // the stage element shown, 0 none
    float turns[3];
  } cases[] = {
      {"stage 1, first timer", 0x0, 0, 120, 0, 200, 0, {180.0f, kUntouched, kUntouched}},
      {"stage 2, first timer", 0x10, 30, 120, 0, 200, 17, {157.5f, kUntouched, kUntouched}},
      {"stage 3, second timer's first half", 0x2 | 0x10, 120, 120, 50, 200, 18, {90.0f, 45.0f, kUntouched}},
      {"stage 4, second timer's second half", 0x4 | 0x2, 120, 120, 150, 200, 19, {90.0f, 0.0f, -45.0f}},
      {"limits of 0 count as run", 0x4, 0, 0, 0, 0, 19, {90.0f, 0.0f, -90.0f}},
  };
  // The highest stage flag wins: 0x4 over 0x2 over 0x10. The first segment goes from 180 to 90
  // over the first timer: 30 of 120 turns it 22.5, to 157.5. The second timer is split at half its
  // limit: 50 of 200 is halfway through the first half, so the second segment is at 45, and 150 is
  // halfway through the second half, so the third is at -45.
  for (const Case& c : cases) {
    // The layout outlives the row, so angles from the row before must be overwritten.
    for (int k = 0; k < 3; ++k) El(HUD_SET_WEAPON_FRAME, 33 + k).rotation = kUntouched;
    PlHeldWeapon held;
    held.flags = c.flags;
    held.timer[0] = c.t1, held.limit[0] = c.limit1, held.timer[1] = c.t2, held.limit[1] = c.limit2;
    HudWork hud;
    HudWeaponUpdate(hud, timer, &held);
    EXPECT_EQ(hud.weaponIcon, HUD_ICON_TIMER);
    EXPECT_TRUE(El(HUD_SET_WEAPON_FRAME, 0).shown) << c.what;
    for (int e = 17; e <= 19; ++e) EXPECT_EQ(El(HUD_SET_WEAPON_FRAME, e).shown, e == c.mark) << c.what << " " << e;
    for (int k = 0; k < 3; ++k) {
      // All three segments are shown at every stage here, even those not turned yet.
      EXPECT_TRUE(El(HUD_SET_WEAPON_FRAME, 33 + k).shown) << c.what;
      EXPECT_FLOAT_EQ(El(HUD_SET_WEAPON_FRAME, 33 + k).rotation, c.turns[k]) << c.what << " " << 33 + k;
    }
  }
  // No held object, or another equipped item: stage 0 hides the segments and the marks.
  PlHeldWeapon held;
  held.flags = 0x4;
  // First the item is equipped but there is no object, then the object is there but item 45 is
  // equipped. The rows above left the segments and mark 19 shown, so they must be actively hidden.
  for (const bool other : {false, true}) {
    g_SystemWork->game.equipment[0] = other ? 45 : 46;
    HudWork hud;
    HudWeaponUpdate(hud, timer, other ? &held : nullptr);
    for (int e : {17, 18, 19, 33, 34, 35}) EXPECT_FALSE(El(HUD_SET_WEAPON_FRAME, e).shown) << other << " " << e;
  }
  // Any other icon hides the frame.
  HudWeaponInfo rifle;
  rifle.weaponClass = 1;
  HudWork hud;
  HudWeaponUpdate(hud, rifle, &held);
  EXPECT_FALSE(El(HUD_SET_WEAPON_FRAME, 0).shown);
}

// Runs without the fixture, so no layout is bound and these rules have to answer from their
// arguments.
TEST(HudRules, WeaponIconsAndCounters) {
  // Pairs of weapon class and icon; several classes share one, such as 1, 17 and 50 with icon 49.
  const int icons[][2] = {{1, 49}, {17, 49}, {7, 55}, {33, 55}, {29, 54}, {13, 56}, {14, 57}, {16, 52}, {23, 50},
                          {21, 51}, {32, 58}, {48, 59}, {46, HUD_ICON_TIMER}, {50, 49}, {0, -1}, {18, HUD_ICON_NONE}};
  for (const auto& c : icons) EXPECT_EQ(HudWeaponIcon(c[0]), c[1]) << c[0];
  EXPECT_TRUE(HudCounterShown(12, 0));
  // For class 13 the second argument decides: 1 hides the counter and 2 shows it.
  EXPECT_FALSE(HudCounterShown(13, 1));
  EXPECT_TRUE(HudCounterShown(13, 2));
  EXPECT_FALSE(HudCounterShown(16, 0));
  EXPECT_EQ(HudPromptElement(1), 20);
  EXPECT_EQ(HudPromptElement(16), 14);
  // Requests with no icon of their own, here 7 and 40, give element 0.
  EXPECT_EQ(HudPromptElement(7), 0);
  EXPECT_EQ(HudPromptElement(40), 0);
}

}  // namespace

}  // namespace world_hud_hud_test
