// The climbable device: its creation, top point and states, the prompts it offers the player and
// where, and the player's climb, push and raise run on a recorded player (a character of the pool
// handed to the routine each frame as the player module would) with their step sounds; the fall's
// start frames, the panels a set animation breaks, hide-all and the partner's climb.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <deque>

#include "prog/enemy/seam/em_object_port.h"
#include "object/etc/etc_fixtures.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/object/device/obj_device.h"
#include "prog/object/device/obj_device_actions.h"
#include "prog/object/enemy/obj_enemy_port.h"
#include "prog/objem/vault/em_vault_panel.h"
#include "prog/world/objects/unit_refs.h"
#include "prog/world/prompt/action_prompt.h"

namespace object_device_device_test {

namespace {

using etctest::Bytes;

struct Sound {
  int category, index, subBank;
  int frame;
};
std::vector<Sound> g_sounds;
int g_frame = 0;

uint32_t RecordSound(int category, int index, const float*, int subBank, int32_t, const uint32_t*) {
  g_sounds.push_back({category, index, subBank, g_frame});
  return 1;
}

// A key table of n frames with a sound cue (number + 1) at the given frames.
Bytes Keys(uint16_t frames, const std::vector<uint16_t>& soundAt) {
  worldtest::Bytes t;
  t.U16(0, frames);
  for (uint16_t i = 0; i < frames; ++i) {
    const bool sound = std::find(soundAt.begin(), soundAt.end(), i) != soundAt.end();
    t.U8(4 + 4u * i + 1, sound ? 1 : 0);
    t.U16(4 + 4u * i + 2, static_cast<uint16_t>(i * 64));
  }
  t.Fit(4 + 4u * frames);
  return t.b;
}

// The player's and partner's hand-overs, recorded as calls.
void RecordHandOver(const char* name, EnemyBase* unit, EmRoutine routine) {
  ObjPendingCall c;
  c.name = name;
  c.unit = unit;
  c.routine = routine;
  ObjPendingCalls().push_back(c);
}
constexpr ObjDeviceHandOvers kRecordedHandOvers{
    [](EnemyBase* u, EmRoutine r) { RecordHandOver("PlSetExtRoutine", u, r); },
    [] { RecordHandOver("PlClearExtRoutine", nullptr, nullptr); },
    [](EnemyBase* u, EmRoutine r) { RecordHandOver("PartnerSetExtRoutine", u, r); },
    [] { RecordHandOver("PartnerClearExtRoutine", nullptr, nullptr); }};

class Device : public etctest::PlacementTest {
 protected:
  void SetUp() override {
    PlacementTest::SetUp();
    g_sounds.clear();
    g_frame = 0;
    ObjDeviceSetSoundHook(RecordSound);
    ObjDeviceSetHandOvers(&kRecordedHandOvers);
    ActionPromptReset(g_ActionPrompts);
    player_ = static_cast<EnemyBase*>(g_EnemyPool.Create(EM_ID_PLACEHOLDER));
    ASSERT_NE(player_, nullptr);
    Bind(player_, {{255, 0, 0, 0}});
    player_->id = EM_ID_PLAYER;
    g_PlayerUnit = player_;
  }
  void TearDown() override {
    g_PlayerUnit = nullptr;
    ObjDeviceSetSoundHook(nullptr);
    ObjDeviceSetHandOvers(nullptr);
    ActionPromptReset(g_ActionPrompts);
    PlacementTest::TearDown();
  }

  // A device at the origin facing +z (its frame part 0 under the model), with the motions given.
  ObjDevice* Make(uint32_t record = 1, float yaw = 0.0f) {
    kept_.push_back(worldtest::ModelBin({{255, 0, 0, 0}, {0, 0, 50, 0}}));
    Bytes& model = kept_.back();
    kept_.push_back(worldtest::TexturePack());
    Bytes& pack = kept_.back();
    PlacementData data{model.data(), uint32_t(model.size()), pack.data(), uint32_t(pack.size())};
    const Vec4 at{0, 0, 0, 1}, rotation{0, yaw, 0, 0};
    return ObjCreateDevice(data, &at, &rotation, record);
  }
  void GiveMotions(ObjDevice* d, const std::vector<std::pair<int, Bytes>>& given) {
    ObjDeviceBlocks b;
    for (const auto& [slot, bytes] : given) {
      kept_.push_back(bytes);
      b.data[slot] = kept_.back().data();
      b.length[slot] = uint32_t(kept_.back().size());
    }
    ObjDeviceSetMotions(d, b);
  }
  // The captions the device offered this frame (and the flags of each).
  std::vector<std::pair<int, uint32_t>> Offered(ObjDevice* d) {
    ActionPromptReset(g_ActionPrompts);
    d->Move();
    std::vector<std::pair<int, uint32_t>> out;
    for (int i = 0; i < g_ActionPrompts.count; ++i)
      out.emplace_back(g_ActionPrompts.entries[i].caption, g_ActionPrompts.entries[i].flags);
    std::sort(out.begin(), out.end());
    return out;
  }
  // The routine last handed to the player.
  static EmRoutine Handed(const char* name) {
    const auto calls = Calls(name);
    return calls.empty() ? nullptr : calls.back().routine;
  }
  // Runs the routine on the player until it gives the player back (at most limit frames).
  int RunRoutine(EmRoutine routine, int limit = 400) {
    for (g_frame = 0; g_frame < limit; ++g_frame) {
      routine(player_);
      if (!Calls("PlClearExtRoutine").empty()) return g_frame;
    }
    return -1;
  }
  // The frames of the step sounds (6, n), each followed by (8, 83) with the player's id.
  std::vector<std::pair<int, int>> Steps() const {
    std::vector<std::pair<int, int>> out;
    for (size_t i = 0; i < g_sounds.size(); ++i) {
      if (g_sounds[i].category != 6) continue;
      out.emplace_back(g_sounds[i].frame, g_sounds[i].index);
      EXPECT_LT(i + 1, g_sounds.size());
      if (i + 1 < g_sounds.size()) {
        EXPECT_EQ(g_sounds[i + 1].category, 8);
        EXPECT_EQ(g_sounds[i + 1].index, 83);
        EXPECT_EQ(g_sounds[i + 1].subBank, EM_ID_PLAYER);
      }
    }
    return out;
  }

  EnemyBase* player_ = nullptr;
  std::deque<Bytes> kept_;  // blocks the devices keep pointers into
};

TEST_F(Device, SixRungsTopOutUpAndBackTurnedByTheYaw) {
  ObjDevice* d = Make();
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->id, OBJ_KIND_DEVICE);
  EXPECT_EQ(ObjDeviceGetState(d), DEVICE_STANDING);
  EXPECT_EQ(d->camera, -1);
  EXPECT_FLOAT_EQ(ModelGetJoint(d, 0)->rotation.x, kDeviceRaised);
  Vec4 top = ObjDeviceTop(d);
  EXPECT_NEAR(top.y, 3200.0f, 0.01f);
  EXPECT_NEAR(top.z, -1164.7f, 0.1f);
  EXPECT_NEAR(top.x, 0.0f, 1e-3f);
  ObjDeviceSetSteps(d, 6, 1);
  top = ObjDeviceTop(d);
  EXPECT_NEAR(top.y, 2200.0f, 0.01f);
  ObjDevice* turned = Make(2, 3.14159265f / 2.0f);
  ASSERT_NE(turned, nullptr);
  top = ObjDeviceTop(turned);
  EXPECT_NEAR(top.x, -1164.7f, 0.1f);
  EXPECT_NEAR(top.z, 0.0f, 0.01f);
}

TEST_F(Device, APlacementWhoseWordHasBitZeroCreatesNothing) {
  Word(4) |= ETC_WORD_USED_UP;
  EXPECT_EQ(Make(4), nullptr);
  EXPECT_EQ(Make(0x104 & 0xFF), nullptr);  // only the low byte names the record
  EXPECT_NE(Make(5), nullptr);
}

TEST_F(Device, PromptsAreOfferedInTheirZonesOnly) {
  ObjDevice* d = Make();
  ASSERT_NE(d, nullptr);
  const float pi = 3.14159265f;
  EXPECT_TRUE(Offered(d).empty());  // no motions given yet
  GiveMotions(d, {});
  const Vec4 top = ObjDeviceTop(d);
  const struct {
    Vec4 at;
    float yaw;
    std::vector<std::pair<int, uint32_t>> offered;
  } cases[] = {
      {{0, 0, 300, 1}, pi, {{DEVICE_PROMPT_CLIMB, 0}}},
      {{700, 400, -450, 1}, pi / 2, {{DEVICE_PROMPT_CLIMB, 0}}},  // a quarter turn still faces it
      {{0, 0, 300, 1}, 0.0f, {}},                                // facing away
      {{0, 0, 1100, 1}, pi, {}},
      {{900, 0, 0, 1}, pi, {}},
      {{0, 600, 0, 1}, pi, {}},
      {{0, top.y, top.z - 1000, 1}, 0.0f, {{DEVICE_PROMPT_PUSH, 0}}},
      {{0, top.y, top.z + 650, 1}, 0.0f, {}},
      {{0, top.y, top.z, 1}, pi, {}},  // facing the other way at the top
  };
  for (const auto& c : cases) {
    player_->position = c.at;
    player_->rotation.y = c.yaw;
    EXPECT_EQ(Offered(d), c.offered) << c.at.x << " " << c.at.y << " " << c.at.z;
  }
  // Suppressed for a frame: the top prompt cancels; the bit falls again.
  player_->position = Vec4{0, top.y, top.z, 1};
  player_->rotation.y = 0.0f;
  d->control |= DEVICE_NO_PROMPT;
  EXPECT_EQ(Offered(d), (std::vector<std::pair<int, uint32_t>>{{DEVICE_PROMPT_PUSH, PROMPT_CANCEL}}));
  EXPECT_FALSE(d->control & DEVICE_NO_PROMPT);
  // A prompt delay and a hidden device offer nothing; hidden, it pushes nobody.
  ObjDeviceSetDelay(d);
  EXPECT_TRUE(Offered(d).empty());
  d->promptDelay = 0;
  ObjDeviceHide(d);
  d->body.flags |= HIT_BODY_PUSH;
  EXPECT_TRUE(Offered(d).empty());
  EXPECT_FALSE(d->body.flags & HIT_BODY_PUSH);
  EXPECT_FALSE(d->flags & UNIT_DATA_BOUND);
  ObjDeviceShow(d);
  EXPECT_EQ(Offered(d).size(), 1u);
  // Lying: the raise prompt within 1500 units and 500 in height, until a raise delay.
  ObjDeviceReset(d);
  player_->position = Vec4{1000, 0, 1000, 1};
  EXPECT_EQ(Offered(d), (std::vector<std::pair<int, uint32_t>>{{DEVICE_PROMPT_RAISE, 0}}));
  EXPECT_EQ(ObjDeviceGetState(d), DEVICE_LYING);
  player_->position = Vec4{1100, 0, 1100, 1};
  EXPECT_TRUE(Offered(d).empty());
  player_->position = Vec4{0, 0, 0, 1};
  ObjDeviceSetRaiseDelay(d);
  EXPECT_TRUE(Offered(d).empty());
}

TEST_F(Device, TheClimbTakesTheRungsWithItsStepSoundsAtTheirFrames) {
  ObjDevice* d = Make();
  GiveMotions(d, {{DEVICE_PL_CLIMB_START, worldtest::Motion(20, {})},
                  {DEVICE_PL_CLIMB_LOOP, worldtest::Motion(24, {})},
                  {DEVICE_PL_CLIMB_END, worldtest::Motion(40, {})},
                  {DEVICE_PL_CLIMB_END_SUB1, worldtest::Motion(40, {})}});
  const struct {
    int steps, subKind;
    std::vector<int> frames;  // of the step sounds: 67, 66 for the start and each loop, 66, 67, 66, 67 to end
  } cases[] = {
      // Six rungs: the start (10, 18), one loop (12, 22), the end (0, 11, 25, 35).
      {6, 0, {10, 18, 21 + 12, 21 + 22, 21 + 25 + 0, 46 + 11, 46 + 25, 46 + 35}},
      // Eight: two loops.
      {8, 0, {10, 18, 33, 43, 58, 68, 71, 82, 96, 106}},
      {6, 1, {10, 18, 33, 43, 46, 57, 79, 82}},  // sub-kind 1's own end frames
  };
  for (const auto& c : cases) {
    ObjPendingCalls().clear();
    g_sounds.clear();
    ObjDeviceSetSteps(d, c.steps, c.subKind);
    d->promptDelay = 0;
    player_->position = Vec4{0, 0, 500, 1};
    ObjDeviceClimbPrompt(d, 0);
    EXPECT_EQ(d->promptDelay, 90);
    const EmRoutine routine = Handed("PlSetExtRoutine");
    ASSERT_EQ(routine, ObjDevicePlayerClimb);
    EXPECT_EQ(Calls("PlSetExtRoutine")[0].unit, nullptr);
    EXPECT_EQ(ObjDeviceRidden(0), d);
    const int end = RunRoutine(routine);
    ASSERT_GT(end, 0);
    std::vector<int> frames;
    std::vector<int> sounds;
    for (const auto& [frame, sound] : Steps()) frames.push_back(frame), sounds.push_back(sound);
    EXPECT_EQ(frames, c.frames) << c.steps << " " << c.subKind;
    std::vector<int> expected;
    for (size_t i = 0; i + 4 < c.frames.size(); i += 2) expected.insert(expected.end(), {67, 66});
    expected.insert(expected.end(), {66, 67, 66, 67});
    EXPECT_EQ(sounds, expected);
    // Placed in front of it, facing it, and set down at its top; given back with 30 no-hit frames.
    EXPECT_NEAR(player_->position.z, 300.0f, 1e-3f);
    EXPECT_NEAR(std::fabs(player_->rotation.y), 3.14159265f, 1e-4f);
    EXPECT_FLOAT_EQ(player_->position.y, ObjDeviceTop(d).y);
    EXPECT_EQ(player_->hitRecord.timer, 30);
    EXPECT_EQ(ObjDeviceRidden(0), nullptr);
  }
}

TEST_F(Device, PushingOverFallsAndLiesAndRaisingStandsItAgainBreakingPanels) {
  ObjDevice* d = Make();
  GiveMotions(d, {{DEVICE_PL_PUSH, worldtest::Motion(30, {})},
                  {DEVICE_PUSH_FALL, worldtest::Motion(40, {})},
                  {DEVICE_KEYS_PUSH, Keys(40, {25})},
                  {DEVICE_PL_RAISE, worldtest::Motion(30, {})},
                  {DEVICE_SET2, worldtest::Motion(30, {})},
                  {DEVICE_KEYS_SET2, Keys(30, {5})}});
  ObjDevicePushPrompt(d, 0);
  ASSERT_EQ(Handed("PlSetExtRoutine"), ObjDevicePlayerPush);
  ObjDevicePlayerPush(player_);
  const Vec4 top = ObjDeviceTop(d);
  EXPECT_NEAR(player_->position.z, top.z - 700.0f, 1e-2f);
  EXPECT_FLOAT_EQ(player_->position.y, top.y);
  EXPECT_EQ(ObjDeviceGetState(d), DEVICE_PUSHED);
  EXPECT_EQ(d->pushTimer, 17);
  std::vector<int> states;
  for (g_frame = 1; g_frame < 60 && ObjDeviceGetState(d) != DEVICE_LYING; ++g_frame) {
    if (Calls("PlClearExtRoutine").empty()) ObjDevicePlayerPush(player_);
    d->Move();
    states.push_back(ObjDeviceGetState(d));
  }
  EXPECT_EQ(ObjDeviceGetState(d), DEVICE_LYING);
  EXPECT_EQ(d->routine[1], DEVICE_ROUTINE_LIE);
  EXPECT_EQ(states[15], DEVICE_ANIMATING);
  EXPECT_EQ(states[16], DEVICE_FALLING);  // the seventeenth frame of the push
  EXPECT_EQ(Calls("PlClearExtRoutine").size(), 1u);
  // The push sound at its frame 13, and the fall sound at the device motion's sound key.
  ASSERT_EQ(g_sounds.size(), 2u);
  EXPECT_EQ(g_sounds[0].index, 68);
  EXPECT_EQ(g_sounds[0].frame, 13);
  EXPECT_EQ(g_sounds[1].index, 63);

  // A panel near the top and one far from it, then the raise from the device's left.
  const Bytes ets = etctest::Ets({{0, 10}, {0, 11}});
  static Bytes panelModel = worldtest::ModelBin({{255, 0, 0, 0}}), panelTextures = worldtest::TexturePack();
  const PlacementData panelData{panelModel.data(), uint32_t(panelModel.size()), panelTextures.data(),
                                uint32_t(panelTextures.size())};
  const Vec4 farAt{top.x + 3000, top.y, top.z, 1}, still{};
  EnemyBase* near = EmVaultPanelCreate(panelData, &top, &still, 1, 10, nullptr, 0);
  EnemyBase* far = EmVaultPanelCreate(panelData, &farAt, &still, 1, 11, nullptr, 0);
  ASSERT_NE(near, nullptr);
  ASSERT_NE(far, nullptr);
  ASSERT_EQ(EtcSlotRecord(10, ets.data() + 16, near), 1);
  ASSERT_EQ(EtcSlotRecord(11, ets.data() + 80, far), 1);
  // A room script's panel lies in no scenery slot; it breaks as well.
  const Vec4 scriptedAt{top.x, top.y, top.z + 500, 1};
  EnemyBase* scripted = EmVaultPanelCreate(panelData, &scriptedAt, &still, 1, 255, nullptr, 0);
  ASSERT_NE(scripted, nullptr);
  ObjPendingCalls().clear();
  g_sounds.clear();
  player_->position = Vec4{-500, 0, -300, 1};
  ObjDeviceRaisePrompt(d, 0);
  EXPECT_EQ(d->raiseDelay, 60);
  ASSERT_EQ(Handed("PlSetExtRoutine"), ObjDevicePlayerRaise);
  ObjDevicePlayerRaise(player_);
  EXPECT_NEAR(player_->position.x, -890.014f, 1e-2f);
  EXPECT_NEAR(player_->position.z, -1450.51f, 1e-2f);
  EXPECT_NEAR(player_->rotation.y, 3.14159265f / 2.0f, 1e-5f);  // a quarter turn toward it
  EXPECT_EQ(ObjDeviceGetState(d), DEVICE_ANIMATING);
  for (int i = 0; i < 60 && ObjDeviceGetState(d) != DEVICE_STANDING; ++i) d->Move();
  EXPECT_EQ(ObjDeviceGetState(d), DEVICE_STANDING);
  ASSERT_EQ(g_sounds.size(), 1u);
  EXPECT_EQ(g_sounds[0].index, 65);
  EXPECT_EQ(near->hp, 0);  // the panels in reach of the top broke
  EXPECT_EQ(scripted->hp, 0);
  EXPECT_GT(far->hp, 0);
}

TEST_F(Device, TheFallStartsFromTheFrameItsAngleGives) {
  const struct {
    float angle;
    int frame;
  } cases[] = {{0.0f, 14}, {-0.34f, 14}, {-0.35f, 13}, {-0.6f, 12}, {-0.8f, 11}, {-1.0f, 10},
               {-1.1f, 8},  {-1.3f, 6},   {-1.5f, 4},   {-1.5707964f, 0}, {kDeviceRaised, 0}};
  for (const auto& c : cases) EXPECT_EQ(ObjDeviceFallStartFrame(c.angle), c.frame) << c.angle;
  ObjDevice* d = Make();
  GiveMotions(d, {{DEVICE_PUSH_FALL, worldtest::Motion(30, {})}, {DEVICE_KEYS_FALL, Keys(30, {})}});
  ModelGetJoint(d, 0)->rotation.x = -0.6f;
  ObjDeviceFall(d);
  EXPECT_EQ(ObjDeviceGetState(d), DEVICE_FALLING);
  EXPECT_EQ(d->motion.position, 12.0f);
  EXPECT_EQ(d->motion.table, d->Keys(DEVICE_KEYS_FALL));
}

TEST_F(Device, HideAllKeepsEachHiddenStateAndTheQueriesSeeTheDevices) {
  ObjDevice* a = Make(1);
  ObjDevice* b = Make(2);
  b->position = b->home = Vec4{5000, 0, 0, 1};
  ObjDeviceHide(b);
  ObjDeviceAllHidden(0);
  EXPECT_FALSE(ObjDeviceIsVisible(a));
  EXPECT_FALSE(ObjDeviceIsVisible(b));
  ObjDeviceAllHidden(1);
  EXPECT_TRUE(ObjDeviceIsVisible(a));
  EXPECT_FALSE(ObjDeviceIsVisible(b));
  EXPECT_TRUE(ObjDeviceCanBeClimbed(a));
  EXPECT_FALSE(ObjDeviceCanBeClimbed(b));
  // Near a standing, visible device's top: not clear.
  Vec4 point = ObjDeviceTop(a);
  point.x += 1500;
  EXPECT_FALSE(ObjDeviceNearTop(&point));
  point.x += 1000;
  EXPECT_TRUE(ObjDeviceNearTop(&point));
  // Lying devices near a unit.
  ModelObject unit;
  unit.position = Vec4{600, 0, 600, 1};
  EXPECT_FALSE(ObjDeviceAnyLying(&unit));
  ObjDeviceReset(a);
  EXPECT_TRUE(ObjDeviceAnyLying(&unit));
  EXPECT_TRUE(ObjDeviceIsLyingFree(a));
  unit.position = Vec4{800, 0, 800, 1};
  EXPECT_FALSE(ObjDeviceAnyLying(&unit));
}

// The partner waits below a standing device whose top rises at least 45 degrees ahead of her.
TEST_F(Device, AStandingDevicesTopRaisedAheadOfAUnit) {
  ObjDevice* d = Make();
  ModelObject unit;
  unit.position = Vec4{0, 0, 300, 1};
  unit.rotation.y = 3.14159265f;  // toward the device
  const Vec4 top = ObjDeviceTop(d);
  ASSERT_GE(top.y, std::fabs(top.z - 300.0f)) << "the fixture's device is steep from there";
  EXPECT_TRUE(ObjDeviceRaisedAhead(&unit));
  unit.rotation.y = 0.0f;
  EXPECT_FALSE(ObjDeviceRaisedAhead(&unit)) << "behind her";
  unit.rotation.y = 3.14159265f;
  unit.position = Vec4{0, 0, 1200, 1};
  EXPECT_FALSE(ObjDeviceRaisedAhead(&unit)) << "beyond 1000";
  unit.position = Vec4{0, top.y, 300, 1};
  EXPECT_FALSE(ObjDeviceRaisedAhead(&unit)) << "level with its top";
  unit.position = Vec4{0, 0, 300, 1};
  ObjDeviceReset(d);
  EXPECT_FALSE(ObjDeviceRaisedAhead(&unit)) << "lying";
}

TEST_F(Device, ThePartnerClimbsAFacedDeviceOnceFarFromThePlayer) {
  ObjDevice* d = Make();
  GiveMotions(d, {{DEVICE_PARTNER_CLIMB_START, worldtest::Motion(20, {})},
                  {DEVICE_PARTNER_CLIMB_LOOP, worldtest::Motion(24, {})},
                  {DEVICE_PARTNER_CLIMB_END, worldtest::Motion(40, {})}});
  EnemyBase* partner = static_cast<EnemyBase*>(g_EnemyPool.Create(EM_ID_PLACEHOLDER));
  partner->id = 3;
  partner->position = Vec4{0, 0, 800, 1};
  partner->rotation.y = 3.14159265f;  // toward the device
  player_->position = Vec4{0, 3200, -1500, 1};
  EXPECT_EQ(ObjDeviceFindForPartner(partner), 1);
  EXPECT_EQ(d->promptDelay, 90);
  ASSERT_EQ(Handed("PartnerSetExtRoutine"), ObjDevicePartnerClimb);
  EXPECT_EQ(ObjDeviceFindForPartner(partner), 0);  // the delay holds it now
  // Start (70 at 9, 69 at 18), the rungs running out (6 - 4 = 2 leaves no loop), the end (67, 69, 70);
  // the escort's step sound (8, 83) with sub-bank 3 follows each only while her state byte is 2.
  for (const uint8_t state : {uint8_t{2}, uint8_t{0}}) {
    g_SystemWork->game.costumeChoice = state;
    if (state != 2) {  // climb again from the bottom
      ObjPendingCalls().clear();
      d->promptDelay = 0;
      partner->position = Vec4{0, 0, 800, 1};
      partner->rotation.y = 3.14159265f;
      ASSERT_EQ(ObjDeviceFindForPartner(partner), 1);
    }
    g_sounds.clear();
    g_SystemWork->game.status2 = 0;
    int frame = 0;
    for (; frame < 300 && Calls("PartnerClearExtRoutine").empty(); ++frame) {
      g_frame = frame;
      ObjDevicePartnerClimb(partner);
    }
    ASSERT_FALSE(Calls("PartnerClearExtRoutine").empty());
    EXPECT_TRUE(g_SystemWork->game.status2 & 0x8u);
    EXPECT_TRUE(d->control & DEVICE_NO_PROMPT);
    std::vector<int> sounds;
    int escort = 0;
    for (const Sound& s : g_sounds) {
      if (s.category == 6) sounds.push_back(s.index);
      escort += s.category == 8 && s.index == 83 && s.subBank == 3;
    }
    EXPECT_EQ(sounds, (std::vector<int>{70, 69, 67, 69, 70})) << int(state);
    EXPECT_EQ(escort, state == 2 ? 5 : 0) << int(state);
    EXPECT_EQ(g_sounds.size(), state == 2 ? 10u : 5u) << int(state);
    EXPECT_FLOAT_EQ(partner->position.y, ObjDeviceTop(d).y);
  }
  g_SystemWork->game.costumeChoice = 0;
  // Too near the player: no climb.
  ObjPendingCalls().clear();
  d->promptDelay = 0;
  player_->position = Vec4{0, 0, 900, 1};
  EXPECT_EQ(ObjDeviceFindForPartner(partner), 0);
}

// The family's ladder calls through the room objects' port: a standing device is usable from below
// and the top until an enemy holds it; another live enemy cannot take it then, a dead holder no longer
// keeps it, and the release gives it back. The state, sub-kind and rungs read as the device's own.
TEST_F(Device, AnEnemyKeepsTheLadderUntilItLetsGoOrDies) {
  ObjEnemyPortInstall();
  ObjDevice* d = Make();
  ASSERT_NE(d, nullptr);
  ObjDeviceSetSteps(d, 4, 1);
  auto* a = static_cast<EnemyBase*>(g_EnemyPool.Create(EM_ID_PLACEHOLDER));
  ASSERT_NE(a, nullptr);
  a->hp = 10;
  EXPECT_TRUE(EmObjectPortGet().ObjLadderUsable(d, 0));
  EXPECT_TRUE(EmObjectPortGet().ObjLadderUsable(d, 1));
  EmObjectPortGet().ObjLadderReserve(d, 1, a);
  EXPECT_FALSE(EmObjectPortGet().ObjLadderUsable(d, 0)) << "kept for the first enemy";
  a->hp = 0;
  EXPECT_TRUE(EmObjectPortGet().ObjLadderUsable(d, 0)) << "a dead holder keeps nothing";
  a->hp = 10;
  EmObjectPortGet().ObjLadderRelease(d);
  EXPECT_TRUE(EmObjectPortGet().ObjLadderUsable(d, 0));
  EXPECT_EQ(EmObjectPortGet().ObjDeviceGetVariant(d), 1);
  EXPECT_EQ(EmObjectPortGet().ObjDeviceGetSteps(d), 4);
  ObjDeviceHide(d);
  EXPECT_FALSE(EmObjectPortGet().ObjLadderUsable(d, 0)) << "hidden";
  ObjDeviceShow(d);
  ObjDeviceFall(d);
  EXPECT_EQ(EmObjectPortGet().ObjDeviceGetState(d), DEVICE_FALLING);
  EXPECT_FALSE(EmObjectPortGet().ObjLadderUsable(d, 0)) << "not standing";
  EXPECT_FALSE(EmObjectPortGet().ObjLadderUsable(player_, 0)) << "not a device";
  EmObjectPortBind(nullptr);
}

}  // namespace

}  // namespace object_device_device_test
