// Room 0x10a on recording fakes: the set-up's carried prop, keepers and first wave (no wave without
// debris model 32), re-entry binding the waves that already came, area 2's wave rule (five or fewer
// active bring the next wave, once each), one music script a visit and the prop's taking recorded.
#include <gtest/gtest.h>

#include <vector>

#include <memory>

#include "prog/effect/data/eff_registry.h"
#include "prog/effect/data/eff_work.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/objem/frame/objem_frame.h"
#include "prog/room/st1/st1_rooms.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/world/collision/hit_system.h"
#include "room/room_files.h"
#include "room/st2/st2_fixture.h"

namespace room_st1_r10a_test {

namespace {

using room_test::Flag;
using room_test::St2Test;
using room_test::Trace;

// The tests drive the room's waves through the "Wave" lines in the trace, which show what the
// set-up or a visit to area 2 has bound. Debris has to run before Start in a test that expects
// waves, because R10aInit looks for the model during set-up. Progress lives in the room flags: 0
// and 1 for the second and third wave, 2 for the taken prop. Start clears the trace first, so
// counts cover one visit.
constexpr uint16_t kRoom = 0x10a;
constexpr int kDebrisBank = 7;
// The ten entries of the first wave. The wave test counts on this size: four taken out leave six,
// one above the limit of five.
const std::vector<int> kWave1{177, 178, 179, 180, 181, 182, 183, 184, 185, 186};
const std::vector<int> kWave2{174, 196, 197, 198, 199};

class R10a : public St2Test {
 protected:
  void SetUp() override {
    St2Test::SetUp();
    Build({ScriptArea(2, false), ScriptArea(4, false), ScriptArea(5, false)});
    FlagArrayClear(0);
    PlayerAway();
  }
  void TearDown() override {
    FlagArrayClear(0);
    // The old registry is put back only if Debris replaced it. This must happen before the fixture
    // is destroyed, or g_EffWork would point at the EffWork that effects_ frees.
    if (effects_) g_EffWork = saved_;
    St2Test::TearDown();
  }
  // Debris model 32 in an effect registry of its own.
  void Debris() {
    saved_ = g_EffWork;
    effects_ = std::make_unique<EffWork>();
    // The new registry goes in before the registration below, which takes no registry argument and
    // so has to find it through the global.
    g_EffWork = effects_.get();
    // Static storage keeps these bytes alive after the helper returns; the registration is given
    // bare pointers to them.
    static scenario_test::Bytes model = room_test::ChainModel(1), textures = worldtest::TexturePack();
    ASSERT_EQ(EffModelRegister(32, kDebrisBank, model.data(), uint32_t(model.size()), textures.data(),
                               uint32_t(textures.size()), nullptr, 0, nullptr, 0),
              1);
  }
  void Start(uint32_t flags) {
    Trace().clear();
    St2Test::Start(kRoom, flags, room_test::R10aFile(), R10aInit);
  }
  // Active characters placed for the entries, far from the player.
  static std::vector<EnemyBase*> PlaceAll(const std::vector<int>& entries) {
    // The result keeps the order of the entries, so first[4] in the wave test is the character of
    // entry 181.
    std::vector<EnemyBase*> out;
    for (int n : entries) {
      out.push_back(Placed(n, {0.0f, 0.0f, -60000.0f, 1.0f}));
      EXPECT_NE(out.back(), nullptr) << n;
    }
    return out;
  }
  std::unique_ptr<EffWork> effects_;
  EffWork* saved_ = nullptr;
};

TEST_F(R10a, TheFirstVisitMakesTheCarriedPropItsKeepersAndBindsTheFirstWave) {
  Debris();
  Start(0);
  EXPECT_EQ(Calls("RoomFault"), 0);
  EXPECT_TRUE(Traced("EmCarriedPropCreate"));
  EXPECT_EQ(Count("EmSpawnFromEntry 0x12"), 3);
  EXPECT_EQ(Lines("Wave"), std::vector<std::string>{"Wave 1"});
  const HitSurfaceRow* row = HitSysGetSlotParams(&HitSysEat, 2);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->lead, 1u);
  EXPECT_EQ(row->pairs[0][1], 44);
  EXPECT_EQ(row->pairs[7][1], 47);

  // Taken away (its placement flag 0x1): the frame records it in room flag 2.
  EnemyBase* prop = nullptr;
  // Searches the live list by id, as Start hands back no pointer to the prop.
  for (BaseObject* o = g_EnemyPool.LiveHead(); o; o = o->next)
    if (static_cast<EnemyBase*>(o)->id == OBJEM_CARRIED_PROP) prop = static_cast<EnemyBase*>(o);
  ASSERT_NE(prop, nullptr);
  RoomFrames(R10aFrame, 2);
  // Two untouched frames leave the flag word at 0, which shows that flag 2 comes from the
  // placement bit set next and not from the prop merely existing.
  EXPECT_EQ(RoomGetState(kRoom)->flags, 0u);
  prop->placeFlags |= 0x1;
  RoomFrames(R10aFrame, 1);
  EXPECT_EQ(RoomGetState(kRoom)->flags, Flag(2));
}

TEST_F(R10a, WithoutDebrisModel32NoWaveIsBound) {
  Start(0);
  EXPECT_TRUE(Traced("RoomFault no debris model 32"));
  EXPECT_EQ(Count("EmSpawnFromEntry 0x12"), 0);
  EXPECT_EQ(Calls("Wave"), 0);
}

TEST_F(R10a, ReEntryBindsTheWavesThatCameAndATakenPropIsNotMadeAgain) {
  // Flag 0 brings back wave 2 and flag 1 wave 3, on top of wave 1, which is bound in each case.
  // Flag 2 leaves out the prop and with it the three spawns of type 0x12.
  const struct {
    uint32_t flags;
    std::vector<std::string> waves;
    bool prop;
  } cases[] = {{Flag(0), {"Wave 1", "Wave 2"}, true},
               {Flag(0) | Flag(1), {"Wave 1", "Wave 2", "Wave 3"}, true},
               {Flag(2), {"Wave 1"}, false}};
  Debris();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flags);
    Start(c.flags);
    EXPECT_EQ(Lines("Wave"), c.waves);
    EXPECT_EQ(Traced("EmCarriedPropCreate"), c.prop);
    EXPECT_EQ(Count("EmSpawnFromEntry 0x12"), c.prop ? 3 : 0);
    // Clears this case's characters away so that the next start does not meet them.
    ReleaseCharacters();
  }
}

TEST_F(R10a, Area2BringsTheNextWaveOnceFiveOrFewerAreActive) {
  Debris();
  const std::vector<EnemyBase*> first = PlaceAll(kWave1);
  const std::vector<EnemyBase*> second = PlaceAll(kWave2);
  Start(0);
  // One visit to area 2, returning the waves it brought. The player steps out again at the end so
  // that the next call is a fresh entry; without that a later call might not fire the area.
  const auto fire = [&] {
    Trace().clear();
    PlayerTo(At(2));
    RoomFrames(R10aFrame, 2);
    PlayerAway();
    RoomFrames(R10aFrame, 2);
    return Lines("Wave");
  };
  // 10 - 4 = 6 active in the first wave, one too many, so the visit brings nothing.
  for (int i = 0; i < 4; ++i) Deactivate(first[i]);  // six active
  EXPECT_TRUE(fire().empty());
  Deactivate(first[4]);  // five
  EXPECT_EQ(fire(), std::vector<std::string>{"Wave 2"});
  EXPECT_EQ(RoomGetState(kRoom)->flags, Flag(0));
  // Waves 1 and 2 count together: 5 + 5 active, then 5 + 0.
  EXPECT_TRUE(fire().empty());
  // All five of the second wave go down, which leaves 5 + 0 = 5 and meets the limit again.
  for (EnemyBase* e : second) Deactivate(e);
  EXPECT_EQ(fire(), std::vector<std::string>{"Wave 3"});
  EXPECT_EQ(RoomGetState(kRoom)->flags, Flag(0) | Flag(1));
  for (EnemyBase* e : first) Deactivate(e);
  EXPECT_TRUE(fire().empty()) << "no fourth wave";
}

TEST_F(R10a, AreasFourAndFiveStartOneMusicScriptThatFollowsTheFight) {
  Start(Flag(2));
  // Three entries through two areas. If each entry started its own script, the fighter below would
  // set off more than one BgmRoomPlay.
  for (int area : {4, 5, 4}) {
    PlayerTo(At(area));
    RoomFrames(R10aFrame, 2);
  }
  EXPECT_NE(FlagArrayTest(0), 0u);
  EmCommon* fighter = Fighter(At(4), true);
  ASSERT_NE(fighter, nullptr);
  RoomFrames(R10aFrame, 3);
  EXPECT_EQ(Count("BgmRoomPlay"), 1);
  Deactivate(fighter);
  // The fighter is both deactivated and taken off the hunt, so nothing about it still counts as an
  // engaged enemy when the stop is expected.
  fighter->aiFlags &= ~EM_AI_HUNTING;
  RoomFrames(R10aFrame, 3);
  EXPECT_EQ(Count("BgmRoomStop"), 1);
  EXPECT_EQ(Count("BgmRoomPlay"), 1) << "one script: the music started once";
}

}  // namespace

}  // namespace room_st1_r10a_test
