// The stage-0 rooms on recording fakes: the surface rooms r021 to r026 as their table (slots,
// effects, the override record on each set object, the mode bytes), a visit with all eight slots
// taken, and r004's entry with its buttons held (the showcase, each object with its record index; the
// surface; the tuning) and without (nothing).
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "prog/effect/data/eff_registry.h"
#include "prog/effect/data/eff_work.h"
#include "prog/effect/area/eff_water.h"
#include "prog/room/st0/st0_rooms.h"
#include "prog/runtime/input/pad.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/world/model/model_data.h"
#include "prog/world/target/render_tex.h"
#include "room/room_files.h"
#include "room/st2/st2_fixture.h"

namespace room_st0_stage0_test {

namespace {

using room_test::St2Test;
using room_test::Trace;

class Stage0 : public St2Test {
 protected:
  void SetUp() override {
    St2Test::SetUp();
    RenderTexReset();
    g_PadChannels[0] = PadChannel{};
  }
  void TearDown() override {
    g_PadChannels[0] = PadChannel{};
    RenderTexReset();
    EffWaterQueryBlock(0);
    if (effects_) g_EffWork = saved_;
    St2Test::TearDown();
  }
  // Debris models 9 and 11 in an effect registry of its own.
  void Debris() {
    saved_ = g_EffWork;
    effects_ = std::make_unique<EffWork>();
    g_EffWork = effects_.get();
    static scenario_test::Bytes model = room_test::ChainModel(1), textures = worldtest::TexturePack();
    for (int slot : {9, 11})
      ASSERT_EQ(EffModelRegister(slot, 7, model.data(), uint32_t(model.size()), textures.data(),
                                 uint32_t(textures.size()), nullptr, 0, nullptr, 0),
                1);
  }
  // The override record a set object's first model data wears (null when none).
  static const uint8_t* Worn(int n) {
    const ModelObject* o = SetObjGet(n);
    return o && o->dataList ? static_cast<const uint8_t*>(o->dataList->matOverride) : nullptr;
  }
  EffWork* saved_ = nullptr;
  std::unique_ptr<EffWork> effects_;
};

struct SurfaceCase {
  const char* name;
  uint16_t room;
  void (*init)();
  int slots;
  std::vector<std::string> effects;
  // Set objects with the slot (0 or 1) whose record they wear and their mode byte.
  std::vector<std::array<int, 3>> worn;
};

TEST_F(Stage0, EachSurfaceRoomSetsUpItsRowOfTheTable) {
  const SurfaceCase cases[] = {
      {"r021", 0x021, R021Init, 1, {"EffSpawn 1 0"}, {{20, 0, 0}}},
      {"r022", 0x022, R022Init, 2, {"EffSpawn 1 0", "EffSpawn 1 1"}, {{2, 0, 0}, {3, 1, 0}}},
      {"r023", 0x023, R023Init, 2, {"EffSpawn 1 0", "EffSpawn 1 3"},
       {{10, 0, 0}, {12, 0, 0}, {13, 0, 0}, {14, 0, 0}, {15, 1, 1}}},
      {"r024", 0x024, R024Init, 2, {"EffSpawn 1 0", "EffSpawn 1 4"}, {{12, 0, 0}, {14, 1, 1}}},
      {"r025", 0x025, R025Init, 1, {"EffSpawn 1 0"}, {{12, 0, 2}, {16, 0, 2}}},
      {"r026", 0x026, R026Init, 0, {"EffSpawn 1 3", "EffSpawn 1 4"}, {}},
  };
  SetObjectsAt({2, 3, 10, 12, 13, 14, 15, 16, 20, 43, 46, 47, 48, 49});
  for (int n : {46, 47}) SetObjShow(n, 0);
  for (const SurfaceCase& c : cases) {
    SCOPED_TRACE(c.name);
    RenderTexReset();
    Trace().clear();
    Enter(c.room);
    Init(c.init);
    EXPECT_EQ(Calls("RoomFault"), 0);
    EXPECT_EQ(RenderTexSlotCount(), c.slots);
    EXPECT_EQ(Lines("EffSpawn"), c.effects);
    for (const auto& [object, slot, mode] : c.worn) {
      const uint8_t* record = Worn(object);
      ASSERT_NE(record, nullptr) << object;
      EXPECT_EQ(record[0], 1) << object;
      EXPECT_EQ(record[4], RENDER_TEX_ANY_TEXTURE) << object;
      EXPECT_EQ(record[5], RENDER_TEX_ID_FIRST + slot) << object;
      EXPECT_EQ(SetObjGet(object)->dataList->alpha, 255) << object;
      EXPECT_EQ(SetObjGet(object)->dataList->drawMode, mode) << object;
    }
  }
  // r026 showed and hid its set objects.
  for (int n : {46, 47}) EXPECT_NE(SetObjGet(n)->flags & UNIT_DATA_BOUND, 0u) << n;
  for (int n : {43, 48, 49}) EXPECT_EQ(SetObjGet(n)->flags & UNIT_DATA_BOUND, 0u) << n;
}

TEST_F(Stage0, WithEverySlotTakenTheObjectsStillWearTheRecordAndNoEffectDrawsIntoIt) {
  SetObjectsAt({10, 12, 13, 14, 15});
  for (int i = 0; i < RENDER_TEX_SLOTS; ++i) {
    RenderTexSlot* taken = nullptr;
    ASSERT_EQ(RenderTexSlotAlloc(&taken), 1);
  }
  Enter(0x023);
  Init(R023Init);
  EXPECT_EQ(Calls("EffSpawn"), 0);
  for (int n : {10, 12, 13, 14, 15}) EXPECT_NE(Worn(n), nullptr) << n;
  EXPECT_EQ(SetObjGet(15)->dataList->drawMode, 1);
}

TEST_F(Stage0, R004BuildsNothingWithoutItsButtons) {
  Enter(0x004, room_test::R004File());
  Init(R004Init);
  RoomFrames(R004Frame, 3);
  EXPECT_TRUE(Trace().empty()) << Trace().front();
  EXPECT_EQ(RenderTexSlotCount(), 0);
  EXPECT_FALSE(StatFlagTest(36));
}

TEST_F(Stage0, R004WithR1HeldBuildsTheShowcaseEachObjectWithItsRecord) {
  Debris();
  g_PadChannels[0].button = PAD_R1;
  Enter(0x004, room_test::R004File());
  Init(R004Init);
  EXPECT_EQ(Lines("Showcase"),
            (std::vector<std::string>{"Showcase EmDoorCreate 0", "Showcase EmDoorCreate 0", "Showcase EmDoorCreate 0",
                                      "Showcase EmTopplerCreate 3", "Showcase EmTopplerCreate 4",
                                      "Showcase ObjCreateDevice 5", "Showcase ObjCreateDevice 6",
                                      "Showcase EmItemBoxCreate 7", "Showcase EmItemBoxCreate 9",
                                      "Showcase EmGateCreate 10", "Showcase EmLeverCreate 11",
                                      "Showcase EmLeverCreate 12", "Showcase EmItemBoxCreate 13",
                                      "Showcase EmExplosiveCreate 14", "Showcase ObjCreateNoiseMaker 0"}));
  EXPECT_EQ(RenderTexSlotCount(), 0);
  RoomFrames(R004Frame, 2);
  EXPECT_FALSE(StatFlagTest(36));
}

TEST_F(Stage0, R004SkipsWhatAnAbsentBlockOrAnEmptyDebrisSlotWouldMake) {
  g_PadChannels[0].button = PAD_R1;
  Enter(0x004, room_test::R004File({17, 67}));
  Init(R004Init);
  EXPECT_EQ(Calls("Showcase EmDoorCreate"), 1);  // the barred door alone
  EXPECT_EQ(Calls("Showcase EmLeverCreate"), 0);
  EXPECT_EQ(Calls("Showcase EmGateCreate"), 1);
  EXPECT_EQ(Calls("Showcase EmItemBoxCreate 13"), 0);
  EXPECT_EQ(Calls("Showcase EmExplosiveCreate"), 0);
  EXPECT_TRUE(Traced("RoomFault blocks 17 and 18"));
  EXPECT_TRUE(Traced("RoomFault blocks 67 and 68"));
}

TEST_F(Stage0, R004WithSelectHeldTakesItsSurfaceAndTunesTheBytesByTheSecondStick) {
  g_PadChannels[0].button = PAD_SELECT;
  Enter(0x004, room_test::R004File());
  Init(R004Init);
  EXPECT_EQ(RenderTexSlotCount(), 1);
  EXPECT_EQ(Lines("EffSpawn"), (std::vector<std::string>{"EffSpawn 1 0"}));
  EXPECT_EQ(Calls("Showcase"), 0);
  RoomFrames(R004Frame, 1);
  EXPECT_TRUE(StatFlagTest(36));
  EXPECT_FALSE(Traced("Tuning on"));

  // The skip combination turns the tuning on: the second byte starts from 64 and follows the stick's
  // second byte by tenths, the third its first byte, both held in 0 to 255.
  g_PadChannels[0].button = PAD_L1 | PAD_CROSS | PAD_TRIANGLE;
  g_PadChannels[0].SUB_STICK_Y = 100;
  g_PadChannels[0].SUB_STICK_X = -100;
  RoomFrames(R004Frame, 1);
  EXPECT_TRUE(Traced("Tuning on"));
  EXPECT_EQ(R004SurfaceBytes()[1], 74);
  EXPECT_EQ(R004SurfaceBytes()[2], 0);
  EXPECT_EQ(R004SurfaceBytes()[0], 2);
  g_PadChannels[0].button = 0;
  RoomFrames(R004Frame, 30);
  EXPECT_EQ(R004SurfaceBytes()[1], 255);
  g_PadChannels[0].SUB_STICK_X = 100;
  RoomFrames(R004Frame, 3);
  EXPECT_EQ(R004SurfaceBytes()[2], 30);
}

}  // namespace

}  // namespace room_st0_stage0_test
