// Room 0x30c: the held partner's two poses, its idle sounds and reaction to area 9, the look of area 5,
// the freeing with the guards replaced only when active, the partner pointer given back only to a live
// captive, the object scene played out or skipped, and lock 19 opened by item 131.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "prog/enemy/hit/em_hit.h"
#include "prog/menu/item/item_inventory.h"
#include "prog/room/st3/st3_rooms.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/event/evt_system.h"
#include "prog/world/collision/hit_body.h"
#include "prog/world/motion/motion.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/world/objects/model_object.h"
#include "room/st3/r30x_files.h"
#include "room/st3/st3_fixture.h"

namespace room_st3_r30c_test {

namespace {

using room_test::Flag;
using room_test::St3Test;
using room_test::Trace;

constexpr uint16_t kRoom = 0x30c;
constexpr uint32_t kFreed = Flag(0), kLooked = Flag(1), kObjectScene = Flag(3), kTouched = Flag(4);

class R30c : public St3Test {
 protected:
  void SetUp() override {
    St3Test::SetUp();
    InRoom(kRoom);
    ASSERT_TRUE(ItemInventoryInit());
    Reset();
  }
  void TearDown() override {
    g_ItemInventory = ItemInventory{};
    for (uint32_t n : {19u}) RoomDoorUnlockOff(n);
    GameProgressFlagClear(76);
    GameProgressFlagClear(78);
    g_SystemWork->game.status4 &= ~STATUS4_PARTNER_SPAWN;
    St3Test::TearDown();
  }
  void Reset() {
    ClearScene();
    scene_test::Recorded() = scene_test::Calls{};
    ItemInventoryClear();
    g_PartnerUnit = nullptr;
    scene_test::AreaDef area130 = ItemArea(130);
    area130.trigger = 0;
    Build({ScriptArea(2), ScriptArea(3, false), ScriptArea(5), ScriptArea(6), ScriptArea(7), ScriptArea(8),
           PresenceArea(9)},
          {area130});
    PlayerAway();
  }
  // The room entered with a partner standing by (as the spawn would give it) and the guards placed.
  EnemyBase* Start(uint32_t flags, bool guards = true, const std::vector<int>& absent = {}) {
    EnemyBase* partner = (flags & kFreed) ? nullptr : Partner(Vec4{0.0f, 0.0f, 0.0f, 1.0f});
    if (guards) {
      guardA_ = Placed(64, Vec4{1000.0f, 0.0f, 0.0f, 1.0f});
      guardB_ = Placed(80, Vec4{2000.0f, 0.0f, 0.0f, 1.0f});
    }
    SetObjects({{15}, {16}});
    St3Test::Start(kRoom, flags, room_test::R30cFile(absent), R30cInit);
    return partner;
  }
  // The scene object: the room object with a motion.
  static ModelObject* SceneObject() {
    for (BaseObject* u = g_SetObjPool.LiveHead(); u; u = u->next)
      if (auto* o = static_cast<ModelObject*>(u); o->motion.data) return o;
    return nullptr;
  }
  EnemyBase *guardA_ = nullptr, *guardB_ = nullptr;
};

// Held in the first pose: at (5250, 0, -7150) turned -1.57, the partner pointer null, the guards bound,
// area 5 armed; its footstep sound at motion frame 9 and its voice at 70; area 9's touch makes it react
// (flag 4). The look at area 5 sets flag 1 and progress flag 76 and gives the lock back.
TEST_F(R30c, TheHeldPartnerIdlesSoundsAndReacts) {
  EnemyBase* partner = Start(0);
  EXPECT_TRUE(Traced("Held pose 1"));
  EXPECT_EQ(g_PartnerUnit, nullptr);
  EXPECT_FLOAT_EQ(partner->position.x, 5250.0f);
  EXPECT_FLOAT_EQ(partner->position.z, -7150.0f);
  EXPECT_FLOAT_EQ(partner->rotation.y, -1.57f);
  EXPECT_EQ(partner->body.flags & HIT_BODY_ON, 0);
  RoomFrames(R30cFrame, 2);
  EXPECT_FALSE(Traced("SndSeRequest 6 5"));
  partner->motion.currentTime = 9.0f;  // the character pass is not run here: its motion put at frame 9
  RoomFrames(R30cFrame, 1);
  EXPECT_EQ(Calls("SndSeRequest 6 5"), 1) << "the step at frame 9";
  partner->motion.currentTime = 70.0f;
  RoomFrames(R30cFrame, 1);
  EXPECT_EQ(Calls("SndSeRequest 6 2"), 1) << "the voice at frame 70";
  RoomFrames(R30cFrame, 8);
  EXPECT_EQ(g_PartnerUnit, nullptr) << "set to the captive for the command only";
  EXPECT_GE(Calls("PartnerCommand 5"), 10);
  AreaTrigger(5);
  RoomFrames(R30cFrame, 4);
  EXPECT_NE(RoomGetState(kRoom)->flags & kLooked, 0u);
  EXPECT_TRUE(GameProgressFlagTest(76));
  EXPECT_EQ(SceEventLockDepth(), 0);

  PlayerTo(At(9));
  RoomFrames(R30cFrame, 2);
  EXPECT_NE(RoomGetState(kRoom)->flags & kTouched, 0u);
}

// The idle motion's block missing: the partner is still held in place, and one fault line names the
// block however often the idle task would start it again.
TEST_F(R30c, AMissingIdleBlockIsNamedOnce) {
  EnemyBase* partner = Start(0, true, {31});
  RoomFrames(R30cFrame, 30);
  EXPECT_EQ(Calls("RoomFault motion block 31"), 1);
  EXPECT_FLOAT_EQ(partner->position.x, 5250.0f);
  EXPECT_GE(Calls("PartnerCommand 5"), 30);
}

// In costume 2 the idle task holds the captive's hit timer byte at 2 each frame and leaves the rest of
// the hit's state byte (command 5 takes only its pending bit).
TEST_F(R30c, TheHeldTimerLeavesAPostedHit) {
  constexpr uint8_t kPosterFlag = 0x2;  // a poster's flag beside the pending bit
  g_SystemWork->game.costumeChoice = 2;
  EnemyBase* partner = Start(0);
  partner->hitRecord.state = EM_HIT_PENDING | kPosterFlag;
  RoomFrames(R30cFrame, 1);
  EXPECT_EQ(partner->hitRecord.timer, 2);
  EXPECT_EQ(partner->hitRecord.state, kPosterFlag);
  g_SystemWork->game.costumeChoice = 0;
}

// Item 131 carried or lock 19 open at entry: the second pose at (3725, 0, -2625), no idle task, area 5
// not armed.
TEST_F(R30c, Item131OrLock19GiveTheSecondPose) {
  for (bool byItem : {true, false}) {
    SCOPED_TRACE(byItem);
    Reset();
    if (byItem) { ASSERT_TRUE(ItemAdd(uint16_t{131}, 1u)); }
    else RoomDoorUnlockOn(19);
    EnemyBase* partner = Start(0);
    EXPECT_TRUE(Traced("Held pose 2"));
    EXPECT_FLOAT_EQ(partner->position.x, 3725.0f);
    EXPECT_FLOAT_EQ(partner->position.z, -2625.0f);
    Trace().clear();
    RoomFrames(R30cFrame, 5);
    EXPECT_FALSE(Traced("PartnerCommand 5")) << "no idle task";
    AreaTrigger(5);
    RoomFrames(R30cFrame, 3);
    EXPECT_EQ(RoomGetState(kRoom)->flags & kLooked, 0u);
    if (!byItem) RoomDoorUnlockOff(19);
  }
}

// The freeing: flag 0, the second-state bit, progress flag 78, chapter 14's end, the partner pointer back
// to the captive with command 4 and no longer held in place; an active guard replaced (86), an inactive
// one not (87). A captive gone before the freeing is not given back as the partner.
TEST_F(R30c, TheFreeingGivesThePartnerBackAndReplacesActiveGuards) {
  EnemyBase* partner = Start(0);
  Deactivate(guardB_);
  AreaTrigger(2);
  RoomFrames(R30cFrame, 4);
  EXPECT_NE(RoomGetState(kRoom)->flags & kFreed, 0u);
  EXPECT_NE(g_SystemWork->game.status4 & STATUS4_PARTNER_SPAWN, 0u);
  EXPECT_TRUE(GameProgressFlagTest(78));
  EXPECT_TRUE(Traced("SceChapterEnd"));
  EXPECT_EQ(g_PartnerUnit, partner);
  EXPECT_TRUE(Traced("PartnerCommand 4"));
  EXPECT_NE(partner->body.flags & HIT_BODY_BACKGROUND, 0);
  EXPECT_EQ(Calls("ActorFindEnemy"), 1) << "entry 86 only";
  const Vec4 away{100.0f, 0.0f, 100.0f, 1.0f};
  Place(partner, away);
  RoomFrames(R30cFrame, 3);
  EXPECT_FLOAT_EQ(partner->position.x, 100.0f) << "the freed partner is no longer held in place";

  Reset();
  partner = Start(0);
  g_EnemyPool.ReleaseNow(partner);
  AreaTrigger(2);
  RoomFrames(R30cFrame, 4);
  EXPECT_EQ(g_PartnerUnit, nullptr);
  EXPECT_FALSE(Traced("PartnerCommand 4"));
}

// The object scene after the freeing, played out or skipped: the object at its motion's end, area 130 on
// with it as its unit, entries 83, 84, 98, 103 and 104 placed and flag 3 set; a later entry recreates the
// object at its end.
TEST_F(R30c, TheObjectSceneEndsAtTheMotionsEndPlayedOrSkipped) {
  for (bool skip : {false, true}) {
    SCOPED_TRACE(skip);
    Reset();
    Start(kFreed, false);
    EXPECT_EQ(AreaIsEnabled(130), 0);
    AreaTrigger(6);
    RoomFrames(R30cFrame, 3);
    ModelObject* object = SceneObject();
    ASSERT_NE(object, nullptr);
    RoomFrames(R30cFrame, 5);
    EXPECT_EQ(AreaIsEnabled(130), 0) << "while its motion runs";
    if (skip) EvtSkip();
    else object->motion.status |= MOT_STATUS_AT_END;  // the object pass is not run here
    RoomFrames(R30cFrame, 3);
    if (skip) { EXPECT_FLOAT_EQ(MotGetTime(&object->motion), 39.0f) << "the last frame of 40"; }
    EXPECT_NE(RoomGetState(kRoom)->flags & kObjectScene, 0u);
    EXPECT_NE(AreaIsEnabled(130), 0);
    EXPECT_EQ(Calls("ActorFindEnemy"), 5);
    EXPECT_EQ(SceEventLockDepth(), 0);
  }
  Reset();
  Start(kFreed | kObjectScene, false);
  EXPECT_FALSE(Faulted());
  EXPECT_EQ(Calls("EvtPlay"), 0);
}

// Lock 19: area 3 without the item shows message 0; choosing item 131 in the items screen opens the
// lock, switches area 3 off and shows message 1.
TEST_F(R30c, Item131OpensLock19) {
  Start(kFreed, false);
  AreaTrigger(3);
  RoomFrames(R30cFrame, 2);
  EXPECT_EQ(scene_test::Recorded().messages, std::vector<int>{0});
  ASSERT_TRUE(ItemAdd(uint16_t{131}, 1u));
  g_ItemInventory.used = 131;
  RoomFrames(R30cFrame, 3);
  EXPECT_TRUE(RoomDoorUnlockIs(19));
  EXPECT_EQ(AreaIsEnabled(3), 0);
  EXPECT_EQ(scene_test::Recorded().messages.back(), 1);
}

}  // namespace

}  // namespace room_st3_r30c_test
