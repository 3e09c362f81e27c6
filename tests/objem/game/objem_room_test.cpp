// The object enemies in the real game loop, headless. A new game's first room, built here, places by
// its EtcModel records a rising gate and a sliding one, a lever that drives the rising gate, an item
// box (the player takes the item it drops), an explosive, a hanging breakable prop, a falling effect
// prop and the low trap; room 0x227 holds a lever that starts the cart, its model in blocks 32 and 33 and its track of marker points;
// room 0x22c places three range targets, which the test sets up from spawn records as the room does.
// The player is put at each object and acts on the key driver of the demo suites (the action button
// at the lever, the two shoulder buttons at the trap); the hits are posted as the weapons post them.
// A per-frame trace of every object (routine bytes, hit points, position, record word) shows each;
// on re-entry the broken, spent and blown objects stay so; no error line is printed; a second run
// gives the same trace.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "dwr/input/dwr_pad_script.h"
#include "em/em_packs.h"
#include "enemy/enemy_fixtures.h"
#include "null_game.h"
#include "object/etc/etc_blocks.h"
#include "player/player_blocks.h"
#include "prog/enemy/family/path/emi_block.h"
#include "prog/enemy/family/sense/em_frame.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/object/etc/etc_slots.h"
#include "prog/objem/em61/em61.h"
#include "prog/objem/explosive/em_explosive.h"
#include "prog/objem/frame/objem_frame.h"
#include "prog/objem/gate/em_gate.h"
#include "prog/objem/itembox/em_item_box.h"
#include "prog/objem/lever/em_lever.h"
#include "prog/objem/range/em_range_target.h"
#include "prog/objem/seam/objem_range_port.h"
#include "prog/runtime/maths/random.h"
#include "prog/menu/item/item_service.h"
#include "prog/scenario/area/area_items.h"
#include "prog/world/prompt/action_prompt.h"
#include "prog/scenario/room/roomdata.h"
#include "prog/scenario/stage/stage.h"
#include "scenario/scenario_fixtures.h"
#include "weapon/weapon_fixture.h"

namespace objem_game_objem_room_test {

namespace {

using enemy_test::Bytes;

constexpr float kPi = 3.1415927f;
enum : uint16_t { kObjectRoom = 0x105, kCartRoom = 0x227, kRangeRoom = 0x22c };
// The first room's records.
enum : uint16_t { kRisingGate, kSlidingGate, kLever, kBox, kExplosive, kHanging, kFalling, kTrap, kRecords };
// The types of the records, in order.
constexpr uint16_t kTypes[kRecords] = {15, 67, 14, 31, 18, 26, 10, 66};
constexpr Vec4 kPlaces[kRecords] = {{-3000, 0, 3000, 1},   {3000, 0, 6000, 1},     {-3000, 0, 0, 1},
                                    {3000, 0, 0, 1},       {3000, 0, -7000, 1},    {-5000, 2500, -3000, 1},
                                    {5000, 1500, -3000, 1}, {-6000, 0, -6000, 1}};
enum : uint8_t { kTargets = 3 };
enum : int { kBoxItem = 33 };

// The effect model slots the box, explosive, effect prop and trap take their textures from, registered
// by the first record's effect data.
Bytes SlotEffects() {
  efftest::Block b;
  for (uint8_t slot : {9, 11, 75, 93})
    b.models.push_back({slot, worldtest::ModelBin({{255, 0, 0, 0}}), worldtest::TexturePack(), {}});
  return efftest::EffBlock(b);
}

Bytes Package(const std::vector<uint16_t>& types) {
  std::vector<etctest::NamedEntry> entries;
  for (size_t i = 0; i < types.size(); ++i) {
    std::vector<etctest::NamedEntry> own = etctest::TypeEntries(types[i]);
    if (i == 0) own[2].data = SlotEffects();
    entries.insert(entries.end(), own.begin(), own.end());
  }
  entries.push_back({kEm61ActionMotion, worldtest::Motion(20, {})});
  return etctest::NamedPack(entries);
}

// Marker points: the cart's track (kind 6) with a point of another kind among them.
Bytes Markers(const std::vector<std::pair<Vec4, uint8_t>>& points) {
  Bytes b(EMI_HEADER_SIZE + EMI_POINT_SIZE * points.size(), 0);
  const uint32_t n = uint32_t(points.size());
  std::memcpy(b.data(), &n, 4);
  for (size_t i = 0; i < points.size(); ++i) {
    uint8_t* p = b.data() + EMI_HEADER_SIZE + EMI_POINT_SIZE * i;
    std::memcpy(p, &points[i].first, 12);
    p[20] = points[i].second;
  }
  return b;
}

Bytes PlainRoom() {
  const Bytes floor = worldtest::FlatFloor(20000.0f);
  return scenario_test::TagFile({{"SAT", floor}, {"EAT", floor}, {"EMI", Markers({})}});
}

Bytes ObjectRoom() {
  std::vector<etctest::Placement> records;
  for (uint16_t i = 0; i < kRecords; ++i)
    records.push_back({kTypes[i], i, kPlaces[i], Vec4{}});
  const Bytes floor = worldtest::FlatFloor(20000.0f);
  return scenario_test::TagFile({{"SAT", floor},
                                 {"EAT", floor},
                                 {"EMI", Markers({})},
                                 {"ETM", Package({kTypes, kTypes + kRecords})},
                                 {"ETS", etctest::Ets(records)}});
}

// Room 0x227: the lever, the track and the cart's model as blocks 32 and 33.
Bytes CartRoom() {
  const Bytes floor = worldtest::FlatFloor(20000.0f);
  std::vector<scenario_test::Block> blocks = {
      {"SAT", floor},
      {"EAT", floor},
      {"EMI", Markers({{{-63, 0, -8000, 1}, 6}, {{0, 0, 0, 1}, 3}, {{-63, 0, -3000, 1}, 6}, {{-3000, 0, -3000, 1}, 6}})},
      {"ETM", Package({14})},
      {"ETS", etctest::Ets({{14, 0, {8000, 0, 8000, 1}, {}}})}};
  while (blocks.size() < 32) blocks.push_back({"NON", Bytes(4, 0)});
  blocks.push_back({"CRT", worldtest::ModelBin({{255, 0, 0, 0}, {0, 0, 100, 0}})});
  blocks.push_back({"CRX", worldtest::TexturePack()});
  return scenario_test::TagFile(blocks);
}

// The range targets placed in room 0x22c (their module loads with the room).
Bytes PlacementList() {
  Bytes list(ENEMY_SET_LIST_SIZE, 0);
  for (uint8_t n = 0; n < kTargets; ++n) {
    uint8_t* e = list.data() + EM_SET_ENTRY_SIZE * n;
    e[EM_SET_ENTRY_STATE] = EM_SET_STATE_ENABLED;
    e[EM_SET_ENTRY_ID] = EM_RANGE_TARGET_ID;
    e[EM_SET_ENTRY_HP] = 1;
    e[EM_SET_ENTRY_ROOM] = static_cast<uint8_t>(kRangeRoom), e[EM_SET_ENTRY_ROOM + 1] = kRangeRoom >> 8;
  }
  return list;
}

// A spawn record: pop up, wait, hold.
Bytes SpawnRecord(int kind, int x, int wait) {
  const int32_t words[] = {0, kind, x, 0, 9000, RANGE_POP_UP, RANGE_WAIT, wait, RANGE_HOLD};
  Bytes b(sizeof words);
  std::memcpy(b.data(), words, sizeof words);
  return b;
}

struct Scores : ObjemRangePort {
  std::vector<std::string> lines;
  void R22cScoreHit(int kind, int result, const Vec4&, int final, int32_t up) override {
    lines.push_back(std::to_string(kind) + "/" + std::to_string(result) + "/" + std::to_string(final) + "/" +
                    std::to_string(up));
  }
  void R22cSpecialEvent(int n) override { lines.push_back("event " + std::to_string(n)); }
};

class ObjemRoom : public NullGameOnTree {
 protected:
  static void SetUpTestSuite() {
    TreeUp();
    const Bytes link = scenario_test::EmptyLinkFile();
    for (const char* companion : {"etc/core.snd", "st1/r120.snd", "st1/r105.snd", "st2/r227.snd", "st2/r22c.snd",
                                  "em/pl00.snd", "em/em3e.snd"})
      tree_->File(companion, scenario_test::Text(link));
    tree_->File("etc/core.dat", scenario_test::Text(pltest::Package(std::vector<Bytes>(12))));
    tree_->File("SS/eng/option.dat", scenario_test::Text(pltest::Package(std::vector<Bytes>(15))));
    for (const char* list : {"etc/embrek00.esl", "etc/embrek05.esl"})  // the lists of stages 1 and 2
      tree_->File(list, scenario_test::Text(PlacementList()));
    tree_->File("st1/r120.dat", scenario_test::Text(PlainRoom()));
    tree_->File("st1/r105.dat", scenario_test::Text(ObjectRoom()));
    tree_->File("st2/r227.dat", scenario_test::Text(CartRoom()));
    tree_->File("st2/r22c.dat", scenario_test::Text(PlainRoom()));
    tree_->File("em/pl00.dat", scenario_test::Text(weptest::PlayerPackageForWeapons(0)));
    const std::vector<uint32_t> models{6, 8, 10, 12, 14, 16, 18, 20}, textures{7, 9, 11, 13, 15, 17, 19, 21};
    tree_->File("em/em3e.dat", scenario_test::Text(em_test::TypePack({4, 5, -1, {}, {}, models, textures})
                                                         .Slot(3, efftest::EffBlock(efftest::Block{}))
                                                         .Build()));
    NullGame::SetUpTestSuite();
  }
  void TearDown() override {
    DwrPadScriptInstall(nullptr);
    ObjemRangePortBind(nullptr);
    NullGame::TearDown();
  }

  static EnemyBase* Record(int n) {
    EnemyBase* u = nullptr;
    const EtcSlot* slot = EtcSlotGet(n);
    if (slot && slot->used && slot->unit && UnitIsLive(slot->unit) && slot->unit->slotSerial == slot->serial)
      u = dynamic_cast<EnemyBase*>(slot->unit);
    return u;
  }
  static std::string Line(const EnemyBase* u, int record) {
    if (!u || !UnitIsLive(u)) return "-";
    char text[112];
    const uint16_t* word = record >= 0 ? RoomGetEtcWord(record, g_SystemWork->game.currentRoom) : nullptr;
    std::snprintf(text, sizeof text, "%d.%d.%d hp%d (%.0f %.0f %.0f)%s w%u", u->routine[0], u->routine[1],
                  u->routine[2], u->hp, u->position.x, u->position.y, u->position.z,
                  (u->flags & OBJEM_FLAG_DRAWN) ? "" : " hidden", word ? *word : 0u);
    return text;
  }
  // The hit of a shot as the weapons post it on the unit's first shape.
  static void Shoot(EnemyBase* u, uint8_t kind = 2, const HitShape* shape = nullptr) {
    if (!u || !g_PlayerUnit) return;
    const Vec4 from = EmRaised(g_PlayerUnit->position, 1000.0f);
    EmHitSet(&u->hitRecord, 0, EM_HIT_POST_TIMER, kind, &from, 0, shape ? shape : &u->hitShape);
  }
  static void PutPlayer(const Vec4& at, float yaw) {
    if (!g_PlayerUnit) return;
    g_PlayerUnit->position = g_PlayerUnit->prevPosition = at;
    g_PlayerUnit->rotation.y = yaw;
    g_PlayerUnit->CalcMatrix();
  }
  static EnemyBase* Cart() {
    for (uint32_t i = 0; BaseObject* b = g_EnemyPool.UnitAt(i); ++i)
      if (auto* e = UnitIsLive(b) ? dynamic_cast<EmExplosive*>(b) : nullptr; e && e->variant == 1)
        return e;
    return nullptr;
  }

  struct Run {
    std::vector<std::string> trace;
    std::vector<std::string> scores;
    std::string err;
    bool gateOpened = false, gateClosed = false, risingClosed = false, stepped = false, unhurt = false;
    bool promptGone = false, pulled = false, cartRolled = false, cartBlown = false, itemDropped = false;
    bool itemTaken = false;
    std::string reentered[kRecords];
  };

  static Run Play() {
    Run run;
    Scores scores;
    ObjemRangePortBind(&scores);
    testing::internal::CaptureStderr();
    MathRandSeed(1);
    StartNewGame();
    EnterRoom(kObjectRoom);
    DwrPadScript pad;
    DwrPadScriptInstall(&pad);
    const auto frames = [&](int n) {
      for (int i = 0; i < n; ++i) {
        Frame();
        const uint16_t room = g_SystemWork->game.currentRoom;
        char head[64];
        const Vec4 at = g_PlayerUnit ? g_PlayerUnit->position : Vec4{};
        std::snprintf(head, sizeof head, "%03x pl(%.0f %.0f %.0f)", room, at.x, at.y, at.z);
        std::string l = head;
        if (room == kObjectRoom)
          for (int r = 0; r < kRecords; ++r) l += " | " + Line(Record(r), r);
        else if (room == kCartRoom)
          l += " | " + Line(Record(0), 0) + " | " + Line(Cart(), -1);
        else
          for (int s = 0; s < kTargets; ++s) l += " | " + Line(EmFindBySetNo(s), -1);
        run.trace.push_back(l);
      }
    };
    const auto press = [&](uint16_t buttons, int hold = 3) {
      pad.Add(uint32_t(hold), buttons);
      pad.Add(1, 0);
    };
    // The room script's wiring: the lever drives the rising gate; the box holds an item.
    EmLeverDrive(Record(kLever), Record(kRisingGate));
    EmItemBoxSetItem(Record(kBox), kBoxItem, 1, 0, 0);
    frames(5);

    // The sliding gate opens as he walks up to it and closes 30 frames after he has gone.
    for (int step = 0; step < 60; ++step) {
      PutPlayer(Vec4{3000, 0, 1500.0f + 40.0f * step, 1}, 0.0f);
      frames(1);
    }
    run.gateOpened = EmGateIsOpen(Record(kSlidingGate)) != 0;
    PutPlayer(Vec4{3000, 0, -4000, 1}, 0.0f);
    frames(80);
    run.gateClosed = EmGateGetState(Record(kSlidingGate)) == 2;

    // He pulls the lever: the rising gate closes.
    PutPlayer(Vec4{-3000, 0, 1000, 1}, kPi);
    frames(2);
    press(DWR_PAD_BUTTON_SQUARE);
    frames(4);
    run.pulled = EmLeverGetState(Record(kLever)) != LEVER_ON;
    frames(60);
    run.risingClosed = EmGateGetState(Record(kRisingGate)) == 2;

    // The box shot open drops its item; the explosive, the hanging prop and the effect prop shot.
    PutPlayer(Vec4{0, 0, 7000, 1}, kPi);
    for (int r : {kBox, kExplosive, kHanging, kFalling}) {
      for (int shot = 0; shot < 3 && Record(r) && Record(r)->hp > 0; ++shot) {
        Shoot(Record(r));
        frames(10);
      }
      frames(20);
    }
    run.itemDropped = AreaDropFind(kBoxItem, kObjectRoom) >= 0;
    frames(60);
    // He walks up to the item and takes it by its prompt.
    if (const EnemyBase* box = Record(kBox)) PutPlayer(Vec4{box->position.x, 0, box->position.z + 700.0f, 1}, kPi);
    frames(2);
    const bool carried = ItemCountOf(0, kBoxItem) > 0;
    for (int i = 0; i < 240 && !run.itemTaken && !carried; ++i) {
      if (i % 30 == 0) press(DWR_PAD_BUTTON_SQUARE);
      frames(1);
      run.itemTaken = ItemCountOf(0, kBoxItem) > 0;
    }
    frames(30);

    // He steps over the armed trap with the prompt, then shoots it.
    PutPlayer(Vec4{-6000, 0, -4000, 1}, kPi);
    frames(2);
    const int16_t hp = g_SystemWork->game.playerHp;
    press(DWR_PAD_BUTTON_L1 | DWR_PAD_BUTTON_R1);
    for (int i = 0; i < 40; ++i) {
      // He steps across it as the motion carries him.
      if (run.stepped) PutPlayer(Vec4{-6000, 0, -4000.0f - 100.0f * i, 1}, kPi);
      frames(1);
      if (g_PlayerUnit && static_cast<EnemyBase*>(g_PlayerUnit)->linkedUnit.Get() == Record(kTrap)) run.stepped = true;
    }
    run.unhurt = g_SystemWork->game.playerHp == hp && Record(kTrap) && Record(kTrap)->routine[1] == EM61_ARMED;
    PutPlayer(Vec4{-6000, 0, -4000, 1}, kPi);
    frames(2);
    run.promptGone = ActionPromptChosen() == nullptr;
    PutPlayer(Vec4{0, 0, 7000, 1}, kPi);
    frames(20);
    Shoot(Record(kTrap));
    frames(10);

    // Room 0x227: the lever starts the cart, which runs its track and blows up at its end.
    RoomFlagSet(0, kCartRoom);  // the room's introduction seen: its lever answers at once
    EnterRoom(kCartRoom);
    EmLeverSetCart(Record(0));
    PutPlayer(Vec4{8000, 0, 9000, 1}, kPi);
    frames(2);
    press(DWR_PAD_BUTTON_SQUARE);
    for (int i = 0; i < 400; ++i) {
      frames(1);
      if (const EnemyBase* c = Cart()) {
        run.cartRolled = run.cartRolled || c->routine[1] == EXPLOSIVE_ROLLING;
        run.cartBlown = run.cartBlown || c->routine[1] == EXPLOSIVE_BLOWN;
      }
    }

    // Room 0x22c: three targets from spawn records; the first shot in the head, the second in its
    // arm, whose blast takes the third's partner away.
    EnterRoom(kRangeRoom);
    const int kinds[kTargets] = {0, 5, 2};
    std::vector<Bytes> spawns;
    for (int s = 0; s < kTargets; ++s) spawns.push_back(SpawnRecord(kinds[s], -3000 + 3000 * s, 300));
    for (int s = 0; s < kTargets; ++s)
      EmRangeTargetSetupFromRecord(EmFindBySetNo(s), spawns[s].data(), uint32_t(spawns[s].size()));
    frames(20);
    if (auto* t = dynamic_cast<EmRangeTarget*>(EmFindBySetNo(0))) Shoot(t, 2, &t->hitShape);
    frames(30);
    if (auto* t = dynamic_cast<EmRangeTarget*>(EmFindBySetNo(1))) Shoot(t, 2, &t->extraShapes[3]);
    frames(80);

    // Back in the room of the objects: what was broken, spent or blown stays so.
    EnterRoom(kObjectRoom);
    frames(3);
    for (int r = 0; r < kRecords; ++r) run.reentered[r] = Line(Record(r), r);
    DwrPadScriptInstall(nullptr);
    run.scores = scores.lines;
    run.err = testing::internal::GetCapturedStderr();
    ObjemRangePortBind(nullptr);
    return run;
  }
};

TEST_F(ObjemRoom, TheObjectsAnswerThePlayerStayBrokenAndTheRunRepeats) {
  const Run first = Play();
  EXPECT_TRUE(first.gateOpened) << "the sliding gate opens as he comes";
  EXPECT_TRUE(first.gateClosed) << "and closes after he has gone";
  EXPECT_TRUE(first.pulled) << "the lever turns off at his press";
  EXPECT_TRUE(first.risingClosed) << "and closes its gate";
  EXPECT_TRUE(first.itemDropped) << "the box drops its item";
  EXPECT_TRUE(first.itemTaken) << "which he takes";
  EXPECT_TRUE(first.stepped) << "the trap's prompt hands him its step-over";
  EXPECT_TRUE(first.unhurt) << "he crosses it unhurt and it stays armed";
  EXPECT_TRUE(first.promptGone) << "the prompt does not come back";
  EXPECT_TRUE(first.cartRolled);
  EXPECT_TRUE(first.cartBlown) << "the cart blows up at its track's end";
  // The head, the arm, and the third target caught in the arm's blast: shot down by zone hits.
  const std::vector<std::string> scores{"0/1/1/10", "5/1/1/40", "2/1/1/41"};
  EXPECT_EQ(first.scores, scores);
  for (int r : {kBox, kExplosive, kHanging, kFalling, kTrap})
    EXPECT_NE(first.reentered[r].find(" hidden w1"), std::string::npos) << r << ": " << first.reentered[r];
  for (int r : {kRisingGate, kSlidingGate, kLever})
    EXPECT_EQ(first.reentered[r].find("hidden"), std::string::npos) << r << ": " << first.reentered[r];
  for (const char* line : {"objem:", "enemy:", "ETM block", "ETS block", "EMI block", "EFF block: bank 51"})
    EXPECT_EQ(first.err.find(line), std::string::npos) << first.err;

  const Run second = Play();
  ASSERT_EQ(second.trace.size(), first.trace.size());
  for (size_t i = 0; i < first.trace.size(); ++i) ASSERT_EQ(second.trace[i], first.trace[i]) << "frame " << i;
  EXPECT_EQ(second.scores, first.scores);
}

}  // namespace

}  // namespace objem_game_objem_room_test
