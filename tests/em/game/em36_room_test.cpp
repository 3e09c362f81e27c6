// Type 0x36 in the real game loop, headless: room 0x105, the plain room of the types' tests, places a
// hunter of the first set (placement mode 0) and one of the second set (mode 3, the scripted entry). The
// player and the partner are posed pool units that run the routines the creature hands them. The
// per-frame trace of both creatures (routine bytes, hit points and pod bits, with the player's and
// partner's routine bytes and hit points) shows the first wake, chase, swipe both victims down, grab
// the player and be mashed off, have a leg shot off and crawl, grow the leg back and stand up, and die
// as its pods are shot; the second waits at 0 hit points until the test releases it, loses two pods,
// and keeps them lost when the room is left and entered again. No error line is printed.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "em/em_packs.h"
#include "em/game/em_room_entry.h"
#include "em/game/em_room_files.h"
#include "null_game.h"
#include "prog/em/em36.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/scenario/stage/stage.h"
#include "scenario/scenario_fixtures.h"

namespace em_game_em36_room_test {

namespace {

using enemy_test::Bytes;
using em_room::InOrder;
using em_room::Joined;
using em_room::Phases;
using em_room::PosedPlayer;

enum : uint8_t { kFirst = 0, kSecond = 1, kUnits = 2 };
enum : uint16_t { kRoom = 0x105, kOtherRoom = 0x106 };

Bytes PlacementList() {
  Bytes list(ENEMY_SET_LIST_SIZE, 0);
  em_test::WriteRoomEntry(list, kFirst, {.id = 0x36, .variant = 0, .hp = 100, .x = 0, .z = -4000, .room = kRoom});
  em_test::WriteRoomEntry(list, kSecond,
                          {.id = 0x36, .variant = 2, .startKind = EM36_MODE_ENTRY, .hp = 100, .x = -6000, .z = 6000,
                           .room = kRoom});
  return list;
}

// The swipe strikes at frames 3 to 6; the reach's grab window at 2 to 6; the one-sided leg regrowth
// restores at frame 4.
Bytes Package() {
  const em_test::Events strike{{3, EM36_EV_HIT}, {4, EM36_EV_HIT}, {5, EM36_EV_HIT}, {6, EM36_EV_HIT}};
  const em_test::Events grab{{2, EM36_EV_GRAB}, {3, EM36_EV_GRAB}, {4, EM36_EV_GRAB}, {5, EM36_EV_GRAB}, {6, EM36_EV_GRAB}};
  return em_test::Em36Pack(12, {{68, strike}, {70, strike}, {53, grab}, {112, {{4, EM36_EV_HIT}}}}, {{58, 40}}).Build();
}

// The presses the holds read; the partner handed over and given back as the player is.
struct Services : enemy_test::RecordingServices {
  int32_t PlMashGet() override { return presses; }
  void PlClearExtRoutine() override {
    if (auto* p = static_cast<EnemyBase*>(g_PlayerUnit)) p->routine[0] = 1, p->ownRoutine = nullptr;
  }
  void PartnerSetExtRoutine(EnemyBase* unit, EmRoutine routine) override { HandOver(g_PartnerUnit, unit, routine); }
  void PartnerClearExtRoutine() override {
    if (auto* p = static_cast<EnemyBase*>(g_PartnerUnit)) p->routine[0] = 1, p->ownRoutine = nullptr;
  }
  int32_t presses = 0;
};

class Em36Room : public NullGameOnTree {
 protected:
  static void SetUpTestSuite() {
    TreeUp();
    em_room::PutGameFiles(*tree_, PlacementList(), em_room::RoomFile(), {"st1/r120", "st1/r105", "st1/r106"},
                          {"em36"});
    tree_->File("em/em36.dat", scenario_test::Text(Package()));
    NullGame::SetUpTestSuite();
  }
  void TearDown() override {
    EmPortsBindAll(nullptr);
    g_PartnerUnit = nullptr;
    StatFlagClear(EM36_STAT_PODS);
    NullGame::TearDown();
  }

  static Em36* Unit(int set) { return dynamic_cast<Em36*>(EmFindBySetNo(set)); }
  static std::string Line(int set) {
    const Em36* u = Unit(set);
    const auto* p = static_cast<const EnemyBase*>(g_PlayerUnit);
    const auto* c = static_cast<const EnemyBase*>(g_PartnerUnit);
    if (!u || !p) return "-";
    char text[120];
    std::snprintf(text, sizeof text, "%d.%d.%d hp%d pods%02x pl %d.%d hp%d pt %d hp%d", u->routine[0], u->routine[1],
                  u->routine[2], u->hp, u->placeFlags >> 27, p->routine[0], p->routine[1], g_SystemWork->game.playerHp,
                  c ? c->routine[0] : -1, g_SystemWork->game.partnerHp);
    return text;
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) {
      // What the player's own frame does, which the posed one lacks: the grab flag cleared, his no-hit
      // time counted down.
      StatFlagClear(EM_STAT_GRAB);
      if (player_ && player_->hitRecord.timer > 0) --player_->hitRecord.timer;
      Frame();
      for (int s = 0; s < kUnits; ++s) trace_[s].push_back(Line(s));
    }
  }
  template <class F>
  void FramesUntil(int n, F done) {
    for (int i = 0; i < n && !done(); ++i) Frames(1);
  }
  void Pose() {
    EnemyBase* own = static_cast<EnemyBase*>(g_PlayerUnit);
    player_ = em_room::NewPosed({0, 0, 3000, 1}, kMathPi);
    ASSERT_NE(player_, nullptr);
    if (own) g_EnemyPool.ReleaseNow(own);
    g_PlayerUnit = player_;
    enemy_test::Capsule(player_, 0, 400, 1800);
    partner_ = em_room::NewPosed({2000, 0, 3000, 1}, kMathPi);
    ASSERT_NE(partner_, nullptr);
    partner_->id = 3;
    partner_->hp = partner_->hpMax = 1000;
    enemy_test::Capsule(partner_, 0, 400, 1800);
    g_PartnerUnit = partner_;
  }
  // Both victims stood before the creature at a reach, facing it.
  void Before(Em36* u, float reach) {
    const Vec4 ahead = EmFramePoint(u, 0.0f, 0.0f, reach);
    player_->at = ahead, player_->yaw = u->rotation.y + kMathPi;
    partner_->at = EmFramePoint(u, 250.0f, 0.0f, reach), partner_->yaw = player_->yaw;
    player_->Move(), partner_->Move();
  }
  static bool Ever(const std::vector<std::string>& trace, const std::string& part) {
    for (const std::string& l : trace)
      if (l.find(part) != std::string::npos) return true;
    return false;
  }

  PosedPlayer* player_ = nullptr;
  PosedPlayer* partner_ = nullptr;
  std::vector<std::string> trace_[kUnits];
};

TEST_F(Em36Room, TheHunterFightsRegrowsAndDiesAndTheEntryKeepsItsPodsLost) {
  testing::internal::CaptureStderr();
  em_room::FreshRun();
  StartNewGame();
  Services services;
  em_room::ArriveAt(Vec4{0, 0, 3000, 1}, em_room::kInView);
  EnterRoom(kRoom);
  EmPortsBindAll(&services);
  Pose();
  g_SystemWork->game.playerHp = g_SystemWork->game.playerHpMax = 3000;
  g_SystemWork->game.partnerHp = g_SystemWork->game.partnerHpMax = 1000;
  Em36* first = Unit(kFirst);
  Em36* second = Unit(kSecond);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->routine[1], EM36_ENTRY);
  EXPECT_EQ(second->hp, 0);

  // He stands in its view 7000 away: it wakes and chases.
  Frames(30);
  EXPECT_TRUE(first->IsAwake());
  // A swipe at both: both flung; the partner takes its blow.
  Before(first, 300.0f);
  EmSetMoveState(first, EM36_SWIPE);
  FramesUntil(60, [&] { return first->routine[1] != EM36_SWIPE; });
  const bool flungBoth = player_->routine[0] == 4 && partner_->routine[0] == 4;
  const int partnerHp = g_SystemWork->game.partnerHp;
  FramesUntil(120, [&] { return player_->routine[0] != 4 && partner_->routine[0] != 4; });
  // Out of its reach until his no-hit time has run out; then the reach catches him and 31 presses free
  // him.
  player_->at = Vec4{0, 0, 7000, 1};
  partner_->at = Vec4{5000, 0, 5000, 1};
  Frames(40);
  Before(first, 600.0f);
  partner_->at = Vec4{5000, 0, 5000, 1};
  services.presses = 31;
  EmSetMoveState(first, EM36_GRAB_REACH);
  FramesUntil(120, [&] { return first->routine[1] == EM36_GRAB_HOLD && first->routine[2] >= 4; });
  FramesUntil(120, [&] { return first->routine[1] != EM36_GRAB_HOLD; });
  services.presses = 0;
  player_->at = Vec4{0, 0, 6000, 1};
  Frames(10);
  // A leg shot off (leg A's lower shape): it crawls, the leg grows back, it stands up.
  em_room::ShootShape(first, 5, &first->shapes[17]);
  FramesUntil(30, [&] { return first->routine[1] == EM36_CRAWL_IDLE && first->routine[0] == 1; });
  FramesUntil(600, [&] { return first->routine[1] == EM36_STAND_UP; });
  FramesUntil(60, [&] { return first->routine[1] != EM36_STAND_UP; });
  // Its pods shot with the shown flag up until it dies.
  StatFlagSet(EM36_STAT_PODS);
  for (int k = 0; k < EM36_PODS && first->hp > 0; ++k) {
    first->hitRecord.timer = 0;
    em_room::ShootShape(first, 9, &first->shapes[k]);
    Frames(40);
  }
  FramesUntil(300, [&] { return first->routine[0] == EM_ROUTINE_DYING && first->routine[2] == 4; });

  // The entry released by the test: its hit points come back; two pods burst.
  second->placeFlags |= EM36_RELEASE;
  Frames(5);
  EXPECT_EQ(second->hp, 5000);
  for (int k : {0, 3}) {
    second->hitRecord.timer = 0;
    em_room::ShootShape(second, 9, &second->shapes[k]);
    Frames(20);
  }
  const uint32_t pods = second->placeFlags;
  EmPortsBindAll(nullptr);
  g_PartnerUnit = nullptr;
  EnterRoom(kOtherRoom);
  EnterRoom(kRoom);
  Em36* again = Unit(kSecond);
  ASSERT_NE(again, nullptr);
  const std::string err = testing::internal::GetCapturedStderr();

  EXPECT_TRUE(flungBoth) << "one swipe flings both";
  const std::vector<std::string> phases = Phases(trace_[kFirst]);
  EXPECT_TRUE(InOrder(phases, {"1.1", "1.8", "1.10", "1.11", "2.0", "1.16", "1.25", "1.22", "3.0"}))
      << Joined(phases);
  EXPECT_TRUE(Ever(trace_[kFirst], "1.11.4")) << "the escape's release";
  EXPECT_FALSE(Ever(trace_[kFirst], "1.11.2")) << "no kill";
  EXPECT_LT(partnerHp, 1000) << "the partner took the blow";
  const std::vector<std::string> entry = Phases(trace_[kSecond]);
  EXPECT_TRUE(InOrder(entry, {"1.29", "2.2"})) << Joined(entry);
  EXPECT_FALSE(pods & (EM36_POD_ALIVE0 >> 0));
  EXPECT_FALSE(pods & (EM36_POD_ALIVE0 >> 3));
  EXPECT_EQ(again->placeFlags & 0xF8000000u, pods & 0xF8000000u) << "the lost pods stay lost";
  EXPECT_EQ(again->hpMax, 3000);
  EXPECT_EQ(err.find("enemy"), std::string::npos) << err;
  EXPECT_EQ(err.find("em36"), std::string::npos) << err;
}

}  // namespace

}  // namespace em_game_em36_room_test
