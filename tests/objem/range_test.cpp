// The range targets of room 0x22c, made through their module as the room makes them: the command
// stream read within its record, the score of every hit by zone and kind, the group hold of kind 2,
// the retiring, the scenery kinds' special events and the lines for bad records and models.
#include <algorithm>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "em/em_fixtures.h"
#include "prog/object/common/obj_calls.h"
#include "prog/object/pool/obj_pool.h"
#include "prog/objem/frame/objem_frame.h"
#include "prog/objem/range/em_range_target.h"
#include "prog/objem/seam/objem_range_port.h"
#include "prog/room/frame/room_frame.h"
#include "prog/room/st2/r22c_range.h"
#include "prog/room/st2/r22c_work.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/setobj/set_object.h"
#include "scenario/scene_builders.h"

namespace objem_range_test {

namespace {

using em_test::Bytes;

struct Score {
  int kind, result, final;
  Vec4 point;
  int32_t up;
};
struct Range : ObjemRangePort {
  std::vector<Score> scores;
  std::vector<int> events;
  void R22cScoreHit(int kind, int result, const Vec4& point, int final, int32_t up) override {
    scores.push_back({kind, result, final, point, up});
  }
  void R22cSpecialEvent(int n) override { events.push_back(n); }
};

std::vector<ObjCall>& Calls() {
  static std::vector<ObjCall> calls;
  return calls;
}
int Effects(int number) {
  int n = 0;
  for (const ObjCall& c : Calls()) n += c.kind == OBJ_CALL_EFFECT && c.a == RANGE_BANK && c.b == number;
  return n;
}
int Sounds(int index) {
  int n = 0;
  for (const ObjCall& c : Calls()) n += c.kind == OBJ_CALL_SOUND && c.a == 6 && c.b == index;
  return n;
}

// A spawn record: time, kind, place, then the stream's words.
Bytes Record(int kind, int x, int y, int z, const std::vector<int32_t>& stream) {
  std::vector<int32_t> words{0, kind, x, y, z};
  words.insert(words.end(), stream.begin(), stream.end());
  Bytes b(words.size() * 4);
  std::memcpy(b.data(), words.data(), b.size());
  return b;
}

class RangeTest : public em_test::EmTypeTest {
 protected:
  void SetUp() override {
    EmTypeTest::SetUp();
    SetObjPoolInit(16);
    PutType(EM_RANGE_TARGET_ID, Pack(true));
    Calls().clear();
    ObjCallObserve([](const ObjCall& c) { Calls().push_back(c); });
    ObjemRangePortBind(&range_);
  }
  void TearDown() override {
    ObjemRangePortBind(nullptr);
    ObjCallObserve(nullptr);
    SetObjLoad(nullptr, 0, nullptr, 0, nullptr, 0);  // no set objects outlive the test's heap
    SetObjPoolClear();
    EmTypeTest::TearDown();
  }
  static Bytes Pack(bool withKind3) {
    std::vector<uint32_t> models{6, 8, 10, 12, 14, 16, 18}, textures{7, 9, 11, 13, 15, 17, 19};
    if (withKind3) models.push_back(20), textures.push_back(21);
    return em_test::TypePack({4, 5, 3, {}, {}, models, textures}).Build();
  }
  EmRangeTarget* Target(int kind, const std::vector<int32_t>& stream, int x = 0) {
    records_.push_back(Record(kind, x, 0, 20000, stream));
    const Bytes& r = records_.back();
    BaseObject* unit = nullptr;
    if (!RunInTask([&] { unit = g_EnemyPool.Create(EM_RANGE_TARGET_ID); })) return nullptr;
    auto* t = dynamic_cast<EmRangeTarget*>(static_cast<EnemyBase*>(unit));
    if (t) EmRangeTargetSetupFromRecord(t, r.data(), uint32_t(r.size()));
    return t;
  }
  // The hit of the kind on the target's n-th shape of its chain (-1: no shape).
  static void Shoot(EmRangeTarget* t, int shape, uint8_t kind = 1) {
    const HitShape* s = &t->hitShape;
    for (int i = 0; s && i < shape; ++i) s = s->next;
    const Vec4 at{t->position.x, t->position.y + 1000, t->position.z - 400, 1};
    EmHitSet(&t->hitRecord, EM_HIT_PENDING, 0, kind, &at, 0, shape < 0 ? nullptr : s);
  }
  // The panels' scenery set objects (5, 6 and 51 to 54) that the scenery kinds are built from.
  void PanelScenery() {
    std::vector<scene_test::SetRecord> objects;
    for (uint8_t index : {5, 6, 51, 52, 53, 54}) {
      scene_test::SetRecord r;
      r.index = index;
      objects.push_back(r);
    }
    records_.push_back(scene_test::SmdBlock(objects, {worldtest::ModelBin({{255, 0, 0, 0}})}, {worldtest::TexturePack()}));
    SetObjLoad(records_.back().data(), uint32_t(records_.back().size()), nullptr, 0, nullptr, 0);
    ASSERT_EQ(SetObjSetupAll(-1), 0);
  }
  // Popped up and standing (a wait of 1000 frames).
  EmRangeTarget* Standing(int kind) {
    EmRangeTarget* t = Target(kind, {0, 2, 1000, 4});
    Frames(12);
    return t;
  }

  Range range_;
  std::deque<Bytes> records_;
};

TEST_F(RangeTest, TheStreamPopsUpWaitsMovesAndFallsWithoutAScore) {
  EmRangeTarget* t = Target(0, {0, 2, 5, 3, 1000, 0, 20000, 100, 1});
  ASSERT_NE(t, nullptr);
  Frames(1);
  EXPECT_FLOAT_EQ(t->rotation.x, 1.5707964f) << "it starts lying flat";
  Frames(10);
  EXPECT_FLOAT_EQ(t->rotation.x, 0.0f);
  EXPECT_EQ(t->routine[0], RANGE_WAIT);
  Frames(5);
  EXPECT_EQ(t->routine[0], RANGE_MOVE);
  Frames(10);
  EXPECT_FLOAT_EQ(t->position.x, 1000.0f);
  EXPECT_EQ(t->routine[0], RANGE_FALL);
  EXPECT_EQ(t->upCounter, 15) << "frames of waiting and moving";
  Frames(20);
  EXPECT_TRUE(UnitIsLive(t)) << "standing, it lies down 10 frames late";
  Frames(1);
  EXPECT_FALSE(UnitIsLive(t));
  EXPECT_EQ(Sounds(0), 2);
  EXPECT_TRUE(range_.scores.empty());
}

// How a stream ends: a hold, an unknown opcode, a command cut by the record's end, nothing at all.
TEST_F(RangeTest, TheStreamsEndHoldsTheTarget) {
  const struct {
    const char* name;
    std::vector<int32_t> stream;
    uint8_t routine;
  } cases[] = {{"hold", {0, 4, 1}, RANGE_HOLD},        {"unknown", {0, 9, 1}, RANGE_UNKNOWN},
               {"cut wait", {0, 2}, RANGE_HOLD},       {"cut move", {0, 3, 100, 0, 0}, RANGE_HOLD},
               {"empty", {}, RANGE_HOLD},              {"past the end", {0, 2, 3}, RANGE_HOLD}};
  for (const auto& c : cases) {
    EmRangeTarget* t = Target(0, c.stream);
    Frames(40);
    ASSERT_TRUE(UnitIsLive(t)) << c.name;
    EXPECT_EQ(t->routine[0], c.routine) << c.name;
    EXPECT_FLOAT_EQ(t->position.x, 0.0f) << c.name;
    g_EnemyPool.ReleaseNow(t);
  }
}

// One hit point: the first hit is the last; its result by zone, its reaction by kind.
TEST_F(RangeTest, TheScoreOfAHitByZoneAndKind) {
  const struct {
    int kind, shape;
    uint8_t hitKind;
    int result, effect, sound;
  } cases[] = {
      {0, 1, 1, RANGE_SHOT_DOWN, 0, 1},       // the body: a hit's effect at the point
      {0, 0, 1, RANGE_SHOT_DOWN_ZONE, 2, 2},  // the head breaks it
      {1, 2, 18, RANGE_SHOT_DOWN_ZONE, 3, 2}, // a blast is a zone hit anywhere
      {4, 0, 7, RANGE_SHOT_DOWN_ZONE, 1, 1},
      {2, 3, 19, RANGE_SHOT_DOWN_ZONE, 0, 1},
      {3, 0, 1, RANGE_SHOT_DOWN_ZONE, 8, 7},  // it bursts and vanishes
      {5, 1, 7, RANGE_SHOT_DOWN, 1, 1},
  };
  for (const auto& c : cases) {
    Calls().clear();
    range_.scores.clear();
    EmRangeTarget* partner = c.kind == 2 ? Target(0, {0, 2, 1000, 4}, 3000) : nullptr;  // holds kind 2 up
    EmRangeTarget* t = Standing(c.kind);
    Shoot(t, c.shape, c.hitKind);
    Frames(1);
    ASSERT_EQ(range_.scores.size(), 1u) << c.kind;
    const Score& s = range_.scores[0];
    EXPECT_EQ(s.kind, c.kind);
    EXPECT_EQ(s.result, c.result) << c.kind << "/" << c.shape;
    EXPECT_EQ(s.final, 1);
    EXPECT_EQ(s.up, 2);
    EXPECT_EQ(Effects(c.effect), 1) << c.kind << "/" << c.shape;
    EXPECT_EQ(Sounds(c.sound), 1) << c.kind << "/" << c.shape;
    EXPECT_EQ(t->routine[0], RANGE_FALL);
    EXPECT_EQ((t->flags & OBJEM_FLAG_DRAWN) == 0, c.kind == 3);
    Shoot(t, c.shape, c.hitKind);
    Frames(11);
    EXPECT_EQ(range_.scores.size(), 1u) << "a falling target's hit is never scored";
    EXPECT_FALSE(UnitIsLive(t)) << "shot down, it falls at once";
    if (partner) g_EnemyPool.ReleaseNow(partner);
  }
}

TEST_F(RangeTest, ShotInTheArmAKindFiveTargetBlowsUpItsNeighbours) {
  EmRangeTarget* t = Standing(5);
  EXPECT_EQ(Effects(7), 1) << "its lit fuse";
  Shoot(t, 4);
  Frames(1);
  ASSERT_EQ(range_.scores.size(), 1u);
  EXPECT_EQ(range_.scores[0].result, RANGE_SHOT_DOWN_ZONE);
  EXPECT_EQ(Effects(6), 1);
  const ObjCall* shot = nullptr;
  for (const ObjCall& c : Calls())
    if (c.kind == OBJ_CALL_SHOT) shot = &c;
  ASSERT_NE(shot, nullptr);
  EXPECT_EQ(shot->a, 19);
  EXPECT_EQ(shot->owner, nullptr);
  EXPECT_FLOAT_EQ(shot->value, 6000.0f);
  EXPECT_FLOAT_EQ(shot->position.y, 1000.0f);
}

// Kinds 6 to 9: no shapes; 7 to 9 hold 1000 and tilt back at a hit, recovering as they wait.
TEST_F(RangeTest, TheShapelessKindsAndAHitThatLeavesHitPoints) {
  for (int kind = 6; kind <= 9; ++kind) {
    EmRangeTarget* t = Standing(kind);
    EXPECT_EQ(t->hitShape.kind & HIT_SHAPE_ACTIVE, 0) << kind;
    EXPECT_EQ(t->hp, kind == 6 ? 1 : 1000);
    EXPECT_EQ(t->unitClass, 2);
    g_EnemyPool.ReleaseNow(t);
  }
  EmRangeTarget* t = Standing(7);
  Shoot(t, -1);
  Frames(1);
  ASSERT_EQ(range_.scores.size(), 1u);
  EXPECT_EQ(range_.scores[0].result, RANGE_HIT);
  EXPECT_EQ(range_.scores[0].final, 0);
  EXPECT_EQ(t->hp, 999);
  EXPECT_NEAR(t->rotation.x, 0.15707964f - 0.44879895f, 1e-5f) << "tilted back (and one step recovered)";
  Frames(3);
  EXPECT_FLOAT_EQ(t->rotation.x, 0.0f);
  EXPECT_EQ(t->routine[0], RANGE_WAIT);
}

// Kind 2 must not be shot: it stays while a scoring target that came up before it stands.
TEST_F(RangeTest, TheGroupTargetLeavesTenFramesAfterTheLastOlderPartner) {
  EmRangeTarget* partner = Target(0, {0, 2, 1000, 4});
  EmRangeTarget* group = Target(2, {0, 2, 1000, 4}, 2000);
  Frames(40);
  EXPECT_EQ(group->routine[0], RANGE_WAIT) << "a partner of the same age holds it";
  EXPECT_EQ(group->upCounter, partner->upCounter);
  Shoot(partner, 1);
  Frames(1);
  int frames = 1;
  while (group->routine[0] == RANGE_WAIT && frames < 30) Frames(1), ++frames;
  EXPECT_EQ(frames, 11);
  EXPECT_EQ(group->hp, 0) << "retired standing";

  EmRangeTarget* alone = Target(2, {0, 2, 1000, 4});
  Frames(30);
  EmRangeTarget* younger = Target(0, {0, 2, 1000, 4}, 2000);
  Frames(14);
  EXPECT_EQ(alone->routine[0], RANGE_FALL) << "a partner that came up later does not hold it";
  EXPECT_EQ(younger->routine[0], RANGE_WAIT);
}

TEST_F(RangeTest, RetiringSkipsATargetHitThisFrame) {
  EmRangeTarget* t = Standing(0);
  Shoot(t, 1);
  EmRangeTargetReset(t);
  EXPECT_EQ(t->routine[0], RANGE_WAIT);
  Frames(1);
  ASSERT_EQ(range_.scores.size(), 1u) << "the hit is scored";
  EmRangeTarget* other = Standing(1);
  EmRangeTargetReset(other);
  EXPECT_EQ(other->routine[0], RANGE_FALL);
}

// The scenery kinds come from the room's set objects, drawn ten times larger; their parts start
// special events, the base none; every hit scores shot down and final, and none takes hit points.
TEST_F(RangeTest, SceneryHitsStartTheRoomsSpecialEvents) {
  ASSERT_NO_FATAL_FAILURE(PanelScenery());
  const struct {
    int kind;
    std::vector<int> events;  // by shape from the second
  } cases[] = {{10, {}}, {12, {0}}, {13, {1, 2, 3}}, {14, {5, 4, 6}}, {15, {5, 4}}};
  for (const auto& c : cases) {
    range_.scores.clear();
    range_.events.clear();
    EmRangeTarget* t = Standing(c.kind);
    ASSERT_TRUE(UnitIsLive(t)) << c.kind;
    ASSERT_NE(t->dataList, nullptr);
    EXPECT_EQ(t->dataList->nodeScaleOn, 1);
    EXPECT_FLOAT_EQ(t->dataList->nodeScale[1], 10.0f);
    const int shapes = int(c.events.size()) + 1;
    for (int shape = 0; shape < shapes; ++shape) {
      Shoot(t, shape);
      Frames(1);
    }
    EXPECT_EQ(range_.events, c.events) << c.kind;
    ASSERT_EQ(range_.scores.size(), size_t(shapes));
    EXPECT_EQ(range_.scores[0].result, RANGE_SHOT_DOWN);
    EXPECT_EQ(range_.scores[0].final, 1);
    EXPECT_EQ(t->hp, 1000);
    g_EnemyPool.ReleaseNow(t);
  }
}

// The scenery targets call into the room's own hooks (its installed form of the port): over every
// shape of each scenery kind's chain, and a hit with no shape, the room starts the event its panel
// table names for the panel's first, second and third spot (the target's base shape starts none), and
// every hit, scored as a shot-down panel, ends the room's streak.
std::vector<std::string>& RoomLines() {
  static std::vector<std::string> lines;
  return lines;
}

TEST_F(RangeTest, TheScenerySpotsStartTheRoomsEventsByItsPanelTable) {
  ASSERT_NO_FATAL_FAILURE(PanelScenery());
  ObjemRangePort& installed = ObjemRangePortInstalled();
  R22cRangePortInstall();
  ObjemRangePortBind(nullptr);
  const uint16_t room = g_SystemWork->game.currentRoom;
  g_SystemWork->game.currentRoom = 0x22c;
  R22cWork work{};
  R22cWork* const saved = g_r22c;
  g_r22c = &work;
  RoomLines().clear();
  RoomTraceSet([](const char* line) { RoomLines().push_back(line); });
  // Every event already done this run: the room takes the call and starts nothing.
  constexpr uint32_t kAllDone = R22C_RUN_LIGHTS | R22C_RUN_BONUS300 | R22C_RUN_SOUND12 | R22C_RUN_SOUND13 |
                                R22C_RUN_EVENT0 | R22C_RUN_EVENT1 | R22C_RUN_EVENT2 | R22C_RUN_EVENT4;
  const struct {
    int kind;
    std::vector<int> spots;  // the room's events for the panel's first, second and third spot
  } panels[] = {{10, {}}, {11, {}}, {12, {0}}, {13, {1, 2, 3}}, {14, {5, 4, 6}}, {15, {5, 4}}};
  for (const auto& p : panels) {
    EmRangeTarget* t = Standing(p.kind);
    ASSERT_TRUE(UnitIsLive(t)) << p.kind;
    int chain = 0;
    for (const HitShape* s = &t->hitShape; s; s = s->next) ++chain;
    ASSERT_EQ(chain, int(p.spots.size()) + 1) << p.kind << ": the base shape and one a spot";
    for (int shape = -1; shape < chain; ++shape) {
      SCOPED_TRACE(testing::Message() << "kind " << p.kind << " shape " << shape);
      work.state = R22C_RUN, work.eventCooldown = 0, work.runFlags = kAllDone, work.streak = 3;
      RoomLines().clear();
      Shoot(t, shape);
      Frames(1);
      std::vector<std::string> expected;
      if (shape >= 1) expected.push_back("RangeEvent " + std::to_string(p.spots[size_t(shape - 1)]));
      std::vector<std::string> events;
      for (const std::string& line : RoomLines())
        if (line.rfind("RangeEvent", 0) == 0) events.push_back(line);
      EXPECT_EQ(events, expected);
      EXPECT_EQ(work.streak, 0) << "scored as a shot-down panel";
    }
    g_EnemyPool.ReleaseNow(t);
  }
  RoomTraceSet(nullptr);
  ObjemRangePortInstall(&installed);
  g_r22c = saved;
  g_SystemWork->game.currentRoom = room;
}

// A bad record or model: one line, and the unit leaves the pool at its next move.
TEST_F(RangeTest, BadRecordsAndModelsAreReportedAndTheUnitLeaves) {
  PutType(EM_RANGE_TARGET_ID, Pack(false));
  struct Case {
    const char* name;
    int kind;
    uint32_t length;  // 0: the whole record
    const char* line;
  };
  const Case cases[] = {
      {"kind past 15", 16, 0, "target kind 16 is past the kinds (0 to 15): the target is not built"},
      {"short record", 0, 12, "a spawn record of 12 bytes is shorter than its 20-byte header: no target"},
      {"no model", 3, 0, "em\\em3e.das: slot 20 (a model of the target) is absent: the target keeps its model"},
      {"no set object", 11, 0, "set object 6 (scenery of kind 11) is absent: the target is not built"},
  };
  for (const Case& c : cases) {
    records_.push_back(Record(c.kind, 0, 0, 0, {0, 4}));
    const Bytes& r = records_.back();
    BaseObject* unit = nullptr;
    ASSERT_TRUE(RunInTask([&] { unit = g_EnemyPool.Create(EM_RANGE_TARGET_ID); })) << c.name;
    auto* t = dynamic_cast<EmRangeTarget*>(static_cast<EnemyBase*>(unit));
    ASSERT_NE(t, nullptr) << c.name;
    testing::internal::CaptureStderr();
    EmRangeTargetSetupFromRecord(t, r.data(), c.length ? c.length : uint32_t(r.size()));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(c.line), std::string::npos) << c.name << ": " << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << c.name << ": " << err;
    Frames(1);
    EXPECT_FALSE(UnitIsLive(t)) << c.name;
  }
}

}  // namespace

}  // namespace objem_range_test
