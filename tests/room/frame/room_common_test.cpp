// The steps the arenas share: the random mode over r, an entry renewed (created and kill bits), the
// capped spawn and its refusals, a revival at another entry's place, the sweep of finished enemies,
// the waves by their flags, a device's twenty motions (blocks, package entries, missing ones null; only
// in scenario kind 2), the timed mode's start record and its reading by the mode, and the fight music.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "object/etc/etc_blocks.h"
#include "prog/enemy/common/em_common.h"
#include "prog/game/modes/raidrunners.h"
#include "prog/object/device/obj_device.h"
#include "prog/room/frame/room_common.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/sys_flag.h"
#include "room/st3/st3_fixture.h"
#include "world/world_fixtures.h"

namespace room_frame_room_common_test {

namespace {

using room_test::Bytes;

// Calls the arenas' shared helpers one at a time against real game state: the room's entry table,
// the kill bits, the enemy pool and the scenery records. A case stages entries or enemies, calls a
// helper, then reads back the entry's state, the RoomArena counters or the traced lines. The
// fixture enters room 0x400 before each case and afterwards clears the global hooks the cases
// change. The device cases build on it with a recorded device, a named package and a block file.
class RoomCommon : public room_test::St3Test {
 protected:
  void SetUp() override {
    St3Test::SetUp();
    InRoom(0x400);
  }
  // The package pointer can lead into bytes the device fixture owns, so it is dropped here, before
  // the fixture object and those bytes go. The random source and player kind are global too and
  // would carry over into the next case.
  void TearDown() override {
    MathRandSourceSet(nullptr);
    EtcPackageSet(nullptr, 0);
    g_SystemWork->game.playerKind = 0;
    St3Test::TearDown();
  }
  // Static because the random source is a lambda without captures, which can only reach its value
  // through static storage.
  static uint32_t g_r;
  // Pins the source: each draw gives r until RandIs is called again or TearDown removes the
  // source.
  static void RandIs(uint32_t r) {
    g_r = r;
    MathRandSourceSet([]() -> uint32_t { return g_r; });
  }
  static uint8_t State(int n) { return g_SystemWork->game.enemySet[n][EM_SET_ENTRY_STATE]; }
};
uint32_t RoomCommon::g_r = 0;

TEST_F(RoomCommon, TheRandomModeIsSixWhenRByTenIsOdd) {
  struct Case {
    uint32_t r;
    uint8_t mode;
  };
  // The values sit on both sides of a step of ten: 19 / 10 is 1, odd, so mode 6; 20 / 10 is 2,
  // even, so mode 0. At the top of the byte 255 / 10 is 25, odd again.
  for (const Case c : {Case{0, 0}, Case{9, 0}, Case{10, 6}, Case{19, 6}, Case{20, 0}, Case{135, 6}, Case{255, 6},
                       Case{0x1f4, 0}}) {  // 0x1f4 & 0xff is 244: 24, even
    SCOPED_TRACE(c.r);
    RandIs(c.r);
    EXPECT_EQ(RoomRandomMode(), c.mode);
  }
}

TEST_F(RoomCommon, ARenewedEntryLosesItsCreatedBitAndItsKillBitInTheCurrentList) {
  SetEntry(12)[EM_SET_ENTRY_STATE] |= EM_SET_STATE_CREATED;
  EmSetKillBitSet(12, -1);
  // Entry 13's bit is set as well, so a renewal that wiped more than the one bit would show.
  EmSetKillBitSet(13, -1);
  ASSERT_TRUE(RoomEntryCreated(12));
  RoomEntryRenew(12);
  EXPECT_FALSE(RoomEntryCreated(12));
  EXPECT_EQ(State(12) & EM_SET_STATE_ENABLED, EM_SET_STATE_ENABLED);
  EXPECT_EQ(EmSetIsKilled(12, -1), 0);
  EXPECT_NE(EmSetIsKilled(13, -1), 0) << "the neighbour's bit stays";
  // Outside the table: nothing read or written.
  RoomEntryRenew(-1);
  RoomEntryRenew(256);
  EXPECT_FALSE(RoomEntryCreated(256));
}

TEST_F(RoomCommon, ASpawnIsRefusedAtTheCapAndForACreatedEntryAndCountsOnlyWhatIsMade) {
  for (int n : {3, 4, 5}) SetEntry(n);
  // Live 7, total 10, sweep 1. Under a cap of 8 the first spawn passes and brings the counters to
  // 8 and 11; the second finds 8 live and is refused.
  RoomArena arena{7, 10, 1};
  EXPECT_TRUE(RoomArenaSpawn(&arena, 3, 8, 0));
  EXPECT_EQ(arena.live, 8u);
  EXPECT_EQ(arena.total, 11u);
  EXPECT_TRUE(RoomEntryCreated(3));
  EXPECT_FALSE(RoomArenaSpawn(&arena, 4, 8, 0)) << "8 live: at the cap";
  // A cap of 0 means no limit. The refusal just before left entry 4 uncreated, or this call would
  // fail too.
  EXPECT_TRUE(RoomArenaSpawn(&arena, 4, 0, 0)) << "uncapped";
  // With nobody counted live the cap can't be the cause, so the refusal below comes from the
  // created bit alone.
  arena.live = 0;
  EXPECT_FALSE(RoomArenaSpawn(&arena, 3, 8, 0)) << "already created";
  EXPECT_EQ(Lines("Spawn "), (std::vector<std::string>{"Spawn 3", "Spawn 4"}));
  // A creation the pool refuses counts nothing: it would read as a kill.
  const std::vector<EnemyBase*> fillers = [] {
    std::vector<EnemyBase*> out;
    // Takes units until Create returns null, which leaves the pool full for the spawn of entry 5.
    while (BaseObject* u = g_EnemyPool.Create(EM_ID_PLACEHOLDER)) {
      static_cast<EnemyBase*>(u)->flags |= UNIT_LIVE;
      out.push_back(static_cast<EnemyBase*>(u));
    }
    return out;
  }();
  const RoomArena before = arena;
  EXPECT_FALSE(RoomArenaSpawn(&arena, 5, 8, 0));
  EXPECT_EQ(arena.live, before.live);
  EXPECT_EQ(arena.total, before.total);
  EXPECT_FALSE(RoomEntryCreated(5)) << "tried again on a later frame";
  // The pool is global, so the fillers have to be given back.
  for (EnemyBase* u : fillers) g_EnemyPool.ReleaseNow(u);
}

TEST_F(RoomCommon, ASpawnSentAtThePlayerTakesTheRandomModeOnlyWhenAsked) {
  SetEntry(3);
  SetEntry(4);
  RoomArena arena;
  // 10 / 10 is 1, odd, so the random mode would be 6 for both spawns; entry 4 keeps 0 only because
  // it lacks the flag.
  RandIs(10);
  ASSERT_TRUE(RoomArenaSpawn(&arena, 3, 8, ROOM_SPAWN_RANDOM));
  ASSERT_TRUE(RoomArenaSpawn(&arena, 4, 8, 0));
  EXPECT_EQ(EmFindBySetNo(3)->startKind, 6);
  EXPECT_EQ(EmFindBySetNo(4)->startKind, 0);
}

TEST_F(RoomCommon, ARevivalMakesTheEntryAgainAtThePointEntrysPlaceAndYaw) {
  // Entry 17 is marked both created and killed, the state a revival has to undo; entry 97 only
  // lends its place.
  SetEntry(17)[EM_SET_ENTRY_STATE] |= EM_SET_STATE_CREATED;
  EmSetKillBitSet(17, -1);
  SetEntry(97);
  // Placement coordinates are in tens of world units: 1234 becomes 12340 and -20 becomes -200.
  PlacementAt(97, 1234, -20, -3000, 8192);
  RoomArenaRevive(17, 97);
  EnemyBase* e = EmFindBySetNo(17);
  ASSERT_NE(e, nullptr);
  EXPECT_FLOAT_EQ(e->position.x, 12340.0f);
  EXPECT_FLOAT_EQ(e->position.y, -200.0f);
  EXPECT_FLOAT_EQ(e->position.z, -30000.0f);
  EXPECT_NEAR(e->rotation.y, Yaw(8192), 1e-5f);
  EXPECT_TRUE(Traced("Revive 17"));
}

TEST_F(RoomCommon, TheSweepReleasesFinishedCommonEnemiesOnly) {
  EmCommon* done = Fighter(At(1), false);
  EmCommon* busy = Fighter(At(2), false);
  EnemyBase* other = Character(0x40, At(3));
  ASSERT_TRUE(done && busy && other);
  done->vanished = 1;
  // One short of the sweep's period: the first tick still releases nothing, the second sweeps and
  // leaves the counter at 1.
  RoomArena arena{0, 0, ROOM_ARENA_SWEEP_FRAMES - 1};
  EXPECT_FALSE(RoomArenaSweepTick(&arena));
  EXPECT_TRUE(UnitIsLive(done));
  EXPECT_TRUE(RoomArenaSweepTick(&arena));
  EXPECT_EQ(arena.sweep, 1u);
  EXPECT_FALSE(UnitIsLive(done));
  EXPECT_TRUE(UnitIsLive(busy));
  EXPECT_TRUE(UnitIsLive(other));
}

TEST_F(RoomCommon, WavesRunInTableOrderForTheirSetFlagsOnly) {
  static std::vector<int> asked;
  asked.clear();
  static constexpr uint8_t kA[] = {11, 12}, kB[] = {36}, kC[] = {90, 91};
  static constexpr RoomWave kWaves[] = {{64, kA}, {65, kB}, {68, kC}};
  // Set in the reverse of the table's order, so the order asked must come from the table. Flag 65
  // stays clear and entry 36 is not asked for.
  FlagArraySet(68);
  FlagArraySet(64);
  RoomWavesRun(kWaves, [](int n) {
    asked.push_back(n);
    // Refusing 12 must not end the run: 90 and 91 are still asked for.
    return n != 12;
  });
  EXPECT_EQ(asked, (std::vector<int>{11, 12, 90, 91}));
  // The result counts the accepted entries, here one of two.
  EXPECT_EQ(RoomEntriesSpawn(kA, [](int n) { return n == 12; }), 1);
}

class RoomCommonDevice : public RoomCommon {
 protected:
  // A device recorded at scenery instance 5 (type 6), the room's EtcModel package with two of the named
  // entries, and room blocks 35 and 36 (37 absent).
  void SetUp() override {
    RoomCommon::SetUp();
    model_ = worldtest::ModelBin({{255, 0, 0, 0}, {0, 0, 50, 0}});
    texture_ = worldtest::TexturePack();
    // Holds raw pointers, which is why the model and texture bytes are fixture members and not
    // locals.
    const PlacementData data{model_.data(), uint32_t(model_.size()), texture_.data(), uint32_t(texture_.size())};
    const Vec4 far{-60000.0f, 0.0f, -60000.0f, 1.0f}, still{};
    device_ = ObjCreateDevice(data, &far, &still, 5);
    ASSERT_NE(device_, nullptr);
    DeviceAt(5, 6, device_);
    package_ = etctest::NamedPack({{"et06000.fcv", worldtest::Motion(20, {})}, {"pl01106.fcv", worldtest::Motion(20, {})}});
    EtcPackageSet(package_.data(), static_cast<uint32_t>(package_.size()));
    Enter(0x400, room_test::BlocksFile(40, {{35, worldtest::Motion(20, {})}, {36, worldtest::Motion(20, {})}}, {37}));
  }
  // EtcSlotRecord gets a raw pointer into the record, so records_ keeps the bytes. Growing the
  // outer vector moves the inner ones without moving their buffers, and earlier pointers stay
  // good.
  void DeviceAt(int instance, uint16_t type, ModelObject* unit) {
    records_.emplace_back(64, 0);
    scenario_test::PutLE16(records_.back(), ETS_TYPE, type);
    scenario_test::PutLE16(records_.back(), ETS_INSTANCE, static_cast<uint16_t>(instance));
    EtcSlotRecord(static_cast<uint32_t>(instance), records_.back().data(), unit);
  }
  // The first six slots cover the cases: blocks present and absent, package entries present and
  // missing. Block 36 fills the rest.
  static constexpr RoomDeviceMotion kList[ROOM_DEVICE_MOTIONS] = {
      RoomBlockMotion(35), RoomBlockMotion(36), RoomBlockMotion(37), RoomPackMotion("et06000.fcv"),
      RoomPackMotion("et06001.fcv"), RoomPackMotion("pl01106.fcv"), RoomBlockMotion(36), RoomBlockMotion(36),
      RoomBlockMotion(36), RoomBlockMotion(36), RoomBlockMotion(36), RoomBlockMotion(36), RoomBlockMotion(36),
      RoomBlockMotion(36), RoomBlockMotion(36), RoomBlockMotion(36), RoomBlockMotion(36), RoomBlockMotion(36),
      RoomBlockMotion(36), RoomBlockMotion(36)};
  Bytes model_, texture_, package_;
  std::vector<Bytes> records_;
  ObjDevice* device_ = nullptr;
};

TEST_F(RoomCommonDevice, InScenarioKind2TheDeviceTakesBlocksAndEntriesAndAMissingOneIsANullSlot) {
  g_SystemWork->game.playerKind = ROOM_DEVICE_SCENARIO_KIND;
  RoomDeviceMotionsSet(5, kList);
  EXPECT_TRUE(Traced("DeviceMotions 5"));
  EXPECT_NE(device_->Motion(0), nullptr);
  EXPECT_NE(device_->Motion(1), nullptr);
  EXPECT_EQ(device_->Motion(2), nullptr) << "block 37 absent";
  EXPECT_TRUE(Traced("RoomFault device 5: no motion block 37"));
  // A missing motion leaves only its own slot null; the slots after it are still filled.
  EXPECT_NE(device_->Motion(3), nullptr);
  EXPECT_EQ(device_->Motion(4), nullptr) << "no entry et06001.fcv";
  EXPECT_NE(device_->Motion(5), nullptr);
}

TEST_F(RoomCommonDevice, OutsideScenarioKind2OrWithoutDeviceOrPackageNothingIsGiven) {
  for (uint8_t kind : {0, 1, 3}) {
    g_SystemWork->game.playerKind = kind;
    RoomDeviceMotionsSet(5, kList);
  }
  g_SystemWork->game.playerKind = ROOM_DEVICE_SCENARIO_KIND;
  RoomDeviceMotionsSet(6, kList);  // no device there
  // Without the package even the slots that name room blocks stay empty, as Motion(0) shows below.
  EtcPackageSet(nullptr, 0);
  RoomDeviceMotionsSet(5, kList);
  EXPECT_EQ(Calls("DeviceMotions"), 0);
  EXPECT_EQ(device_->Motion(0), nullptr);
}

TEST_F(RoomCommon, TheStartRecordHoldsPlaceYawBlockCountdownAndNumbersAndTheModeReadsFiveMinutes) {
  // The block is filled with 7s, so that reading a 7 back shows the record points at block 45's
  // data.
  Enter(0x400, room_test::BlocksFile(46, {{45, Bytes(24, 7)}}));
  const TimedModeStartRecord r = RoomTimedModeRecord(Vec4{-12400.0f, 2576.0f, 31080.0f, 1.0f}, 2.486f, 45, 1, 2);
  EXPECT_EQ(r.position[0], -12400.0f);
  EXPECT_EQ(r.position[2], 31080.0f);
  // The fourth component is stored as 0, although the position passed in has 1.
  EXPECT_EQ(r.position[3], 0.0f);
  EXPECT_EQ(r.rotation[0], 0.0f);
  EXPECT_EQ(r.rotation[1], 2.486f);
  EXPECT_EQ(r.word8, 0u);
  ASSERT_NE(r.block, nullptr);
  EXPECT_EQ(r.block[0], 7);
  // Read as hundredths of a second: 30000 / 100 is 300 seconds, the 5:00.00 checked below.
  EXPECT_EQ(r.countdown, 30000u);
  EXPECT_EQ(r.mode, 1u);
  // The numbers run on from the last argument: 2 to 11 in numbers, then 12 to 14 in last. Starting
  // from 3, last[2] is 15.
  EXPECT_EQ(r.numbers[0], 2u);
  EXPECT_EQ(r.numbers[9], 11u);
  EXPECT_EQ(r.last[0], 12u);
  EXPECT_EQ(r.last[2], 14u);
  const RaidParams p = RaidParamsFromRecord(r);
  EXPECT_EQ(p.minutes, 5);
  EXPECT_EQ(p.seconds, 0);
  EXPECT_EQ(p.hundredths, 0);
  EXPECT_EQ(p.position[1], 2576.0f);
  EXPECT_EQ(p.angle, 2.486f);
  // A block the file lacks: the record without it, one fault line.
  const TimedModeStartRecord missing = RoomTimedModeRecord(Vec4{}, 0.0f, 50, 2, 3);
  EXPECT_EQ(missing.block, nullptr);
  EXPECT_EQ(missing.numbers[0], 3u);
  EXPECT_EQ(missing.last[2], 15u);
  EXPECT_TRUE(Traced("RoomFault timed mode: no block 50"));
}

TEST_F(RoomCommon, TheFightMusicPlaysWhileItsEnemiesLiveAndRestsNinetyFrames) {
  static constexpr TaskEntry kWatch = [](uint32_t) { RoomFightMusic(0x10, 0x20); };
  EmCommon* e = Fighter(At(1), true);
  ASSERT_NE(e, nullptr);
  ASSERT_NE(RoomStart(kWatch), nullptr);
  RoomFrames([] {}, 3);
  // Three frames with the enemy alive start the music once, not once a frame.
  EXPECT_EQ(Calls("BgmRoomPlay"), 1);
  EXPECT_EQ(Calls("BgmRoomStop"), 0);
  g_EnemyPool.ReleaseNow(e);
  RoomFrames([] {}, 3);
  EXPECT_EQ(Calls("BgmRoomStop"), 1);
  EmCommon* again = Fighter(At(1), true);
  // The stop fell within the three frames before, so at most 83 have passed and the rest still
  // holds. The 15 that follow bring it to at least 95, beyond the ninety.
  RoomFrames([] {}, 80);
  EXPECT_EQ(Calls("BgmRoomPlay"), 1) << "resting";
  RoomFrames([] {}, 15);
  EXPECT_EQ(Calls("BgmRoomPlay"), 2);
  g_EnemyPool.ReleaseNow(again);
}

}  // namespace

}  // namespace room_frame_room_common_test
