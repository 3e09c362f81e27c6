// Type 0x31, the walker and its rider: the pair's link in either creation order and after a release,
// the damage split and the intake (the rider keeps the hit points), the eyes' times and their loss, the
// halves, perches and floor snap, the attack choice, the rank's wait and rear, the charge an object
// blocks, the perch's leap, the leave-1 rule, one hit a swipe, the head loss by the language byte, the
// props at 0 hit points, the grab's conditions, the held player's one hit, the knock-down's end, the
// weak point by state, the rider's own hurt, the room's ten operations, the stuns, the death and the
// restart.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "em/em_fixtures.h"
#include "prog/em/em31.h"
#include "prog/enemy/family/sense/em_frame.h"
#include "prog/enemy/hit/em_hit.h"
#include "prog/enemy/lib/em_damage.h"
#include "prog/enemy/seam/em_type_port.h"
#include "prog/object/pool/obj_pool.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/model/model_data.h"

namespace em_em31_test {

namespace {

using em_test::EmTypeTest;
using em_test::Events;
using enemy_test::Bytes;
using enemy_test::EffectLog;
using enemy_test::RandScript;
using enemy_test::ScriptedPlayer;

constexpr float kPi = kMathPi;
// The default place of a spawned unit. Tests that want the player out of the fight stand him at
// this point with 30000 added to z, so only the distance sets the two apart.
const Vec4 kEast{-36000.0f, EM31_EAST_FLOOR, 70000.0f, 1.0f};

// The services with the player's voices and hand-backs, and kind-31 objects the test places.
class Form : public enemy_test::RecordingServices {
 public:
  // Drops the player's handed routine as well as counting the call. Step runs ownRoutine only
  // while it is set, so without this the test would go on driving the player after the creature
  // had given him back.
  void PlClearExtRoutine() override {
    ++clears;
    if (auto* p = static_cast<EnemyBase*>(g_PlayerUnit)) p->ownRoutine = nullptr;
  }
  // Logs the voice number, so a test can tell which voice was asked for, and returns 0 in place of
  // a sound handle.
  uint32_t PlPlayVoice(int n) override {
    voices.push_back(n);
    return 0;
  }
  void PlHeadVariantSecond(int) override { ++heads; }
  // Logs the first byte of the part's data block, or 0 for an empty block, and makes no object. A
  // test that fills each package slot with its own number can thus read from thrown which slot the
  // part came from.
  ModelObject* ObjCreateBodyPart(const EmBlock&, const EmBlock& part, const Vec4*, const Vec4*, const Vec4*,
                                 const float*) override {
    thrown.push_back(part.data ? part.data[0] : 0);
    return nullptr;
  }
  // Walks the hazards list the way a caller iterates: null asks for the first object, an object
  // asks for the one after it, and null comes back at the end. An object that is not in the list
  // also ends the walk.
  ModelObject* ObjKind31Next(ModelObject* after) override {
    auto it = after ? std::find(hazards.begin(), hazards.end(), after) : hazards.begin();
    if (after && it != hazards.end()) ++it;
    return it == hazards.end() ? nullptr : *it;
  }
  bool ObjKind31IsIdle(ModelObject*) override { return true; }
  void ObjKind31MoveTo(ModelObject* o, const Vec4*, const EmBlock&, const EmBlock&) override { knocked.push_back(o); }

  // Plain tallies of the calls above. They add up over a whole test, so a test that makes a second
  // attempt clears the list it checks before going on.
  int clears = 0, heads = 0;
  std::vector<int> voices, thrown;
  // The test fills hazards to decide which kind-31 objects the creature can find; knocked is
  // filled by ObjKind31MoveTo with the ones it pushes away.
  std::vector<ModelObject*> hazards, knocked;
};

// The fixture for the pair. It places units by variant, stands a hittable player, posts hits
// straight into a unit's hit record and forces eyes open, so a test can start from a chosen state
// instead of playing up to it.
class Em31Test : public EmTypeTest {
 protected:
  // The base set-up runs first; the form is bound after it so that its overrides are the services
  // in force. The room number and a language byte of 1 are the common ground of these tests, and
  // only the head loss tests set the byte again.
  void SetUp() override {
    EmTypeTest::SetUp();
    ObjPoolInit(64);
    EmPortsBindAll(&form);
    g_SystemWork->game.currentRoom = EM31_ROOM;
    g_OptionWork->language2 = 1;
    Pack(em_test::Em31Pack());
  }
  // Undoes the shared state a test may have left, such as the marker flag and the scripted draws,
  // before the base fixture is taken down.
  void TearDown() override {
    StatFlagClear(EM31_STAT_MARKERS);
    RandScript::Off();
    ObjPoolClear();
    EmTypeTest::TearDown();
  }
  // Replaces the type's package. Tests with their own motion lengths or events call it before they
  // spawn, so that the units are built from the new package.
  void Pack(const em_test::PackBuilder& p) { PutType(0x31, p.Build()); }
  // Both halves of the pair are the same type and class; the variant alone decides whether the
  // unit is the walker or the rider.
  Em31* Unit(uint8_t variant, const Vec4& at = kEast, int16_t hp = 3000) {
    return Spawn<Em31>(0x31, at, 0, 0, hp, 0.0f, variant);
  }
  // The walker and its rider, joined (the rider's first state finds the walker).
  bool Pair(Em31** w, Em31** r, int16_t hp = 3000) {
    *w = Unit(EM31_WALKER, kEast, hp);
    *r = Unit(EM31_RIDER, kEast, hp);
    // The link must hold in both directions. The tests wrap this in ASSERT_TRUE because they use
    // both pointers straight afterwards.
    return *w && *r && Em31WalkerOf(*r) == *w && Em31RiderOf(*w) == *r;
  }
  // The player standing still, hittable (a capsule of the radius), his routine run by the test.
  ScriptedPlayer* Still(const Vec4& at, float radius = 400.0f) {
    // The script is removed so that it no longer supplies a pose, and the previous position is set
    // to the new one so that the player shows no movement. The matrix is worked out again because
    // the position was written by hand.
    ScriptedPlayer* p = PlayerAt(at);
    p->script = nullptr;
    p->position = p->prevPosition = at;
    p->CalcMatrix();
    enemy_test::Capsule(p, 0, radius, 1800);
    return p;
  }
  // One frame: the pool's pass, then the routine the pair handed the player.
  void Step(EnemyBase* p) {
    // The creatures move first, so a routine handed over during this frame already runs once in
    // the same step. The state byte 4 marks a player under a handed routine; once it changes, the
    // routine is no longer called.
    Frame();
    if (p && p->routine[0] == 4 && p->ownRoutine) p->ownRoutine(p);
  }
  static void Hit(EnemyBase* u, uint8_t kind, const HitShape* shape) {
    // The no-hit time is set to 0 first, since a timer left by an earlier hit would keep this one
    // off. The source is the unit's own position, so the shape argument is what tells one hit from
    // another.
    EmHitSetTimer(&u->hitRecord, 0, 0);
    EmHitSet(&u->hitRecord, 0, EM_HIT_POST_TIMER, kind, &u->position, 0, shape);
  }
  // A kind that does some damage and neither staggers nor blinds.
  static uint8_t PlainKind(const Em31* u) {
    // Both the near and the far damage must be 50 or more, so that the fifth which most shapes let
    // through is at least 10 and a doubled or missing hit shows clearly. Kinds 13, 16, 18 and 19
    // are left out of the list.
    for (uint8_t k : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 14, 15, 17, 20, 21})
      if (EmGetDamage(u, k, 1) >= 50 && EmGetDamage(u, k, 0) >= 50) return k;
    // No kind fits. 255 is a marker, not a kind to post, and the damage test asserts against it.
    return 255;
  }
  // Sets state, shut flag and timer together, as the eye's step and the hit intake read them. The
  // 500 frames outlast the few frames a test runs before its hit, so the eye does not close by
  // itself in between.
  static void OpenEye(Em31Eye& e) { e.state = EM31_EYE_OPEN, e.shut = 0, e.timer = 500; }
  // The pair walking and idle, far from the player, after a plain hit on the open eye 1; the kind.
  uint8_t EyeHitPair(Em31** w, Em31** r) {
    // The package must be in place before the pair is spawned. The player stands 30000 away so
    // that the walker is not drawn into an attack while the eye is being hit.
    Pack(em_test::Em31Pack(10, {}, {{46, 20}}));
    Still({kEast.x, kEast.y, kEast.z + 30000.0f, 1});
    // The comma expression nulls the walker and then returns 255, so a caller needs to check the
    // walker pointer only.
    if (!Pair(w, r)) return *w = nullptr, 255;
    EmSetMoveState(*w, EM31_WALK);
    EmSetMoveState(*r, EM31_RIDER_IDLE);
    const uint8_t kind = PlainKind(*w);
    // Eye 1 and shape 1 belong together: the shape index is the eye index, and the hit names the
    // shape to reach that eye. Eye 2 is left whole for the later hit in ExpectALaterStunByItself.
    OpenEye((*w)->eyes[1]);
    Hit(*w, kind, &(*w)->shapes[1]);
    Frame();
    return kind;
  }
  // The stun run out, then a hit on the open eye 2 stuns the walker without the room.
  void ExpectALaterStunByItself(Em31* w, uint8_t kind) {
    // The limit of 400 frames turns a stun that never ends into a failed assertion instead of a
    // hang. A failed ASSERT leaves this helper only; the calling test goes on.
    for (int i = 0; i < 400 && w->routine[0] == EM_ROUTINE_DAMAGE; ++i) Frame();
    ASSERT_EQ(w->routine[0], EM_ROUTINE_NORMAL) << "the stun ran out";
    Frames(2);
    // Eye 2 is used because eye 1 has already taken a hit, which would leave it shut or nearer its
    // loss.
    OpenEye(w->eyes[2]);
    Hit(w, kind, &w->shapes[2]);
    Frame();
    EXPECT_EQ(w->routine[0], EM_ROUTINE_DAMAGE) << "a later eye hit stuns by itself";
    EXPECT_EQ(w->routine[1], EM31_STUNNED);
  }
  // Looks only at effects of this type's own bank, since the same number in another bank is a
  // different effect.
  static bool HasEffect(int number) {
    for (const EmEffectCall& c : EffectLog::Calls())
      if (c.bank == EM31_BANK && c.number == number) return true;
    return false;
  }

  // Bound in SetUp by address, so it has to live as long as the test does.
  Form form;
};

// ---- The pair ------------------------------------------------------------------------------------------------

TEST_F(Em31Test, TheRiderAndTheWalkerFindEachOtherInEitherOrderAndAgainAfterARelease) {
  PlayerAt({kEast.x, kEast.y, kEast.z + 30000.0f, 1});
  // The two orders differ in who is there to be found: with the rider first there is no walker yet
  // at its first search, and the link has to come about in a later frame.
  for (bool riderFirst : {true, false}) {
    SCOPED_TRACE(riderFirst ? "the rider first" : "the walker first");
    Em31* a = Unit(riderFirst ? EM31_RIDER : EM31_WALKER);
    Em31* b = Unit(riderFirst ? EM31_WALKER : EM31_RIDER);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    Em31* w = riderFirst ? b : a;
    Em31* r = riderFirst ? a : b;
    Frame();
    EXPECT_EQ(Em31WalkerOf(r), w);
    EXPECT_EQ(Em31RiderOf(w), r);
    // A released walker drops out of the link; the next one is found.
    g_EnemyPool.ReleaseNow(w);
    // The release alone is not enough to judge by; the rider is given a frame to notice that its
    // walker is gone, and the link must then read as null and not as the old slot.
    Frame();
    EXPECT_EQ(Em31WalkerOf(r), nullptr);
    Em31* again = Unit(EM31_WALKER);
    ASSERT_NE(again, nullptr);
    Frame();
    EXPECT_EQ(Em31WalkerOf(r), again);
    EXPECT_EQ(Em31RiderOf(again), r);
    g_EnemyPool.ReleaseNow(again);
    // Both units are released before the second order is tried. A rider or walker left over could
    // be picked up by the new pair and hide a failed search.
    g_EnemyPool.ReleaseNow(r);
  }
}

// Slot 7 is replaced by an empty block and the rider is spawned. The unit must be released in its
// first move, and the error line must name the slot so that the missing data can be traced.
TEST_F(Em31Test, AMissingBodyReleasesTheUnitInItsFirstFrame) {
  em_test::PackBuilder p = em_test::Em31Pack();
  p.Slot(7, enemy_test::Bytes{});
  Pack(p);
  std::string err;
  EXPECT_TRUE(ReleasedInFirstMove(0x31, EM31_RIDER, &err));
  EXPECT_NE(err.find("slot 7"), std::string::npos) << err;
}

// ---- Damage ------------------------------------------------------------------------------------------------

TEST_F(Em31Test, TheDamageOfAHitBySourceAndKind) {
  PlayerAt({kEast.x, kEast.y, kEast.z + 30000.0f, 1});
  Em31 *w = nullptr, *r = nullptr;
  ASSERT_TRUE(Pair(&w, &r));
  const uint8_t kind = PlainKind(w);
  ASSERT_NE(kind, 255);
  // The last argument selects the near value with 1 and the far value with 0. Both come from the
  // same table the creature uses, so the expectations follow the table and only the split is
  // written out here.
  const int nearD = EmGetDamage(w, kind, 1), farD = EmGetDamage(w, kind, 0);
  struct Case {
    const char* what;
    Em31* unit;
    const HitShape* shape;
    uint8_t kind;
    int expected;
  };
  // The fifth is an integer division: a near damage of 53 would be expected as 10. The foreign
  // shape and the null source use the far value, because neither belongs to the unit that was hit.
  const Case cases[] = {
      {"the walker's body: a fifth", w, &w->hitShape, kind, nearD / 5},
      {"an eye: a fifth (the intake doubles an open one)", w, &w->shapes[0], kind, nearD / 5},
      {"the rider's weak point: whole", r, &r->hitShape, kind, nearD},
      {"the rider elsewhere: a fifth", r, &r->shapes[0], kind, nearD / 5},
      {"a foreign shape of joint 11: far, a fifth", r, &w->shapes[17], kind, farD / 5},
      {"no source: far, a fifth", w, nullptr, kind, farD / 5},
      {"kind 46 on the walker", w, &w->hitShape, EM_KIND_WEAPON_MODE, EM_DAMAGE_SPECIAL},
      {"kind 46 on the rider", r, &r->shapes[0], EM_KIND_WEAPON_MODE, EM_DAMAGE_SPECIAL},
      {"kind 49 on the walker", w, &w->hitShape, 49, 20},
      {"kind 49 on the weak point", r, &r->hitShape, 49, 100},
  };
  // Guards the row with the foreign shape: it only means something if shape 17 sits on the
  // walker's joint 11, which the shape's joint field holds as 12.
  ASSERT_EQ(w->shapes[17].joint, 12) << "the walker's shape on its joint 11";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Hit(c.unit, c.kind, c.shape);
    c.unit->hitRecord.kind = c.kind;  // a poster's kind past the table's (49 and above) as it stands
    // The damage is asked for directly and no frame runs, so the intake does not take the hit. The
    // record is then cleared, or the pending hit would carry over into the next case.
    EXPECT_EQ(Em31HitDamage(c.unit), c.expected);
    EmHitClear(&c.unit->hitRecord);
  }
}

// Every hit on the walker falls on the rider (twice on an open eye, once on a shut one) and the walker
// copies the rider's hit points; without a rider it loses nothing; a dead rider leaves it at 0.
TEST_F(Em31Test, TheWalkersHitsFallOnTheRider) {
  PlayerAt({kEast.x, kEast.y, kEast.z + 30000.0f, 1});
  Em31 *w = nullptr, *r = nullptr;
  ASSERT_TRUE(Pair(&w, &r));
  const uint8_t kind = PlainKind(w);
  // Refills the rider to 3000, posts one hit on the walker, runs one frame and returns what the
  // rider lost. It also checks that the walker ends with the rider's hit points, so each use tests
  // the copy as well.
  const auto loss = [&](const HitShape* shape) {
    r->hp = 3000;
    Hit(w, kind, shape);
    Frame();
    EXPECT_EQ(w->hp, r->hp);
    return 3000 - r->hp;
  };
  // The loss from a body hit is the measure for the eye hits below: equal to it on a shut eye and
  // twice it on an open one. With a near damage of 50 that would be 10, 10 and 20.
  const int body = loss(&w->hitShape);
  EXPECT_GT(body, 0);
  Em31Eye& eye = w->eyes[0];
  // The shut flag is set along with the state, and the long timer keeps the eye from opening in
  // the frame that takes the hit.
  eye.state = EM31_EYE_SHUT, eye.shut = 1, eye.timer = 500;
  EXPECT_EQ(loss(&w->shapes[0]), body) << "a shut eye is armour";
  EXPECT_EQ(w->WasEyeHit(), 0) << "no stagger";
  // A hit on a shut eye costs hit points but not one of the eye's two hits; only the open eye
  // below goes from 2 to 1.
  EXPECT_EQ(eye.hitsLeft, 2);
  OpenEye(eye);
  EXPECT_EQ(loss(&w->shapes[0]), 2 * body) << "an open eye counts twice";
  EXPECT_EQ(eye.hitsLeft, 1);
  EXPECT_EQ(w->WasEyeHit(), 1);
  EXPECT_EQ(w->stunTimer, 210) << "counted in the stun only";
  EXPECT_EQ(w->routine[0], EM_ROUTINE_NORMAL) << "the first stun is the room's";
  // The rider is set to 0 with no hit posted, so the walker can only reach 0 by copying.
  r->hp = 0;
  Frame();
  EXPECT_EQ(w->hp, 0) << "a dead rider: the walker at 0 at its next intake";
  g_EnemyPool.ReleaseNow(r);
  // With the rider released the walker gets its own 3000 back, and the same hit that cost the
  // rider hit points before must now leave it untouched.
  w->hp = 3000;
  Hit(w, kind, &w->hitShape);
  Frame();
  EXPECT_EQ(w->hp, 3000) << "no rider, no damage";
}

// Takes eye 0 through both of its hits: the first shuts it and hides its marker, the second turns
// off its shape and withers it. The marker has to stay hidden after the second as well.
TEST_F(Em31Test, TheSecondHitDestroysEyeZero) {
  PlayerAt({kEast.x, kEast.y, kEast.z + 30000.0f, 1});
  Em31 *w = nullptr, *r = nullptr;
  ASSERT_TRUE(Pair(&w, &r));
  // The flag is set before the frame in which the marker is looked for. TearDown clears it, since
  // it would otherwise outlast the test.
  StatFlagSet(EM31_STAT_MARKERS);
  Em31Eye& eye = w->eyes[0];
  OpenEye(eye);
  Frame();
  ModelObject* marker = eye.marker.Get();
  ASSERT_NE(marker, nullptr) << "the eye's marker (a room model)";
  EXPECT_TRUE(marker->flags & EM_OBJ_DRAWN);
  const uint8_t kind = PlainKind(w);
  Hit(w, kind, &w->shapes[0]);
  Frame();
  EXPECT_EQ(eye.hitsLeft, 1);
  EXPECT_EQ(eye.state, EM31_EYE_SHUT) << "shut for 900 frames";
  EXPECT_FALSE(marker->flags & EM_OBJ_DRAWN) << "hidden while shut";
  // Opened by hand, because waiting out the 900 shut frames would add nothing and a hit on the
  // shut eye would not count against it.
  OpenEye(eye);
  Hit(w, kind, &w->shapes[0]);
  Frame();
  EXPECT_EQ(eye.hitsLeft, 0);
  EXPECT_EQ(w->shapes[0].kind, 0) << "its shape no longer hit";
  EXPECT_EQ(eye.state, EM31_EYE_WITHERED);
  // Withering takes several frames, so the scale is read only after ten of them, by when the
  // eyeball is down to a tenth of its size.
  Frames(10);
  EXPECT_FLOAT_EQ(ModelGetJoint(w, eye.eyeJoint)->scale.x, 0.1f);
  EXPECT_FALSE(marker->flags & EM_OBJ_DRAWN);
  EXPECT_EQ(marker->modelKind, 1);
}

// The time depends only on the rank and the draw, so no unit is needed. At ranks 7 and 10 it spans
// 60 values from 60; at the lower ranks tested it spans 90, from 90, 150 or 250.
TEST(Em31Eyes, TheOpenTimeByRank) {
  struct Case {
    uint8_t rank;
    int32_t low, high;
  };
  for (const Case& c : {Case{10, 60, 119}, Case{7, 60, 119}, Case{5, 90, 179}, Case{3, 150, 239}, Case{1, 250, 339},
                        Case{0, 250, 339}}) {
    // Starts low above and high below the expected times, then runs the draws 0 to 255. That is
    // enough to reach both ends of a span of 60 or 90, so the limits are checked exactly.
    int32_t low = 100000, high = 0;
    for (uint32_t r = 0; r < 256; ++r) {
      const int32_t t = Em31EyeOpenTime(c.rank, r);
      low = std::min(low, t), high = std::max(high, t);
    }
    EXPECT_EQ(low, c.low) << int{c.rank};
    EXPECT_EQ(high, c.high) << int{c.rank};
  }
}

// The eye opened at rank 10 stays open 60 frames with a draw of 0, at rank 0 250 frames.
TEST_F(Em31Test, AnEyeStaysOpenForItsTime) {
  PlayerAt({kEast.x, kEast.y, kEast.z + 30000.0f, 1});
  Em31* w = Unit(EM31_WALKER);
  ASSERT_NE(w, nullptr);
  // With a draw of 0 the time is the lower end for the rank, 60 at rank 10 and 250 at rank 0, and
  // the frame count can be compared exactly.
  for (auto [rank, frames] : {std::pair{10, 60}, std::pair{0, 250}}) {
    SetRank(static_cast<uint8_t>(rank));
    RandScript::Set({});
    // The eye starts in the opening state, so the walker picks the open time itself. The first
    // frame must already leave the eye open, or the loop stops with a count of 0; the limit of 400
    // lies well above 250.
    w->eyes[0].state = EM31_EYE_OPENING;
    int open = 0;
    for (int i = 0; i < 400; ++i) {
      Frame();
      if (w->eyes[0].state != EM31_EYE_OPEN) break;
      ++open;
    }
    EXPECT_EQ(open, frames) << "rank " << rank;
  }
}

// ---- Movement and decisions --------------------------------------------------------------------------------

TEST(Em31Walk, TheHalvesAndThePerches) {
  // Both positions count: the walker must stand well inside one half and the player well inside
  // the other. Between the halves lies a band of x that belongs to neither, which is why a walker
  // at -40000 or -48000 gives false.
  struct Across {
    Vec4 walker, player;
    bool strict, expected;
  };
  // The first five rows have the walker on the east side and the last three on the west. A player
  // at -38000 is across from a walker at -50000, but one at -39500 is not yet far enough east.
  const Across across[] = {
      {{-36000, 0, 60000, 1}, {-50000, 0, 0, 1}, false, true},
      {{-36000, 0, 50000, 1}, {-50000, 0, 0, 1}, false, false},   // the walker's z not above 55000
      {{-34500, 0, 60000, 1}, {-50000, 0, 0, 1}, false, false},   // past -35000
      {{-34500, 0, 60000, 1}, {-50000, 0, 0, 1}, true, true},     // the strict form reaches -34000
      {{-40000, 0, 60000, 1}, {-50000, 0, 0, 1}, false, false},
      {{-50000, 0, 60000, 1}, {-38000, 0, 0, 1}, false, true},
      {{-50000, 0, 60000, 1}, {-39500, 0, 0, 1}, false, false},
      {{-48000, 0, 60000, 1}, {-38000, 0, 0, 1}, false, false},
  };
  for (const Across& c : across)
    EXPECT_EQ(Em31PlayerAcross(c.walker, c.player, c.strict), c.expected) << c.walker.x << " " << c.player.x;
  struct Perch {
    Vec4 player;
    bool expected;
  };
  // The limits are exclusive. Around the first perch at x -51085, y 19361, a player 2999 away in x
  // is on it and one 3000 away is not; 499 below counts and 500 above does not. The second perch
  // is tested the same way in z.
  const Perch perches[] = {
      {{-51085, 19361, 52299, 1}, true},  {{-48086, 19361, 52299, 1}, true},  {{-48085, 19361, 52299, 1}, false},
      {{-51085, 19861, 52299, 1}, false}, {{-51085, 18862, 52299, 1}, true},  {{-37130, 17861, 87721, 1}, true},
      {{-37130, 17861, 84721, 1}, false},
  };
  for (const Perch& c : perches)
    EXPECT_EQ(Em31PlayerOnPerch(c.player), c.expected) << c.player.x << " " << c.player.y << " " << c.player.z;
}

// Three places can result: the west strip, the east strip and one fixed point in the south-east.
// On the strips x and height are fixed and z is held between 65000 and 75000; the fixed point
// replaces all three.
TEST_F(Em31Test, TheSnapToTheFloor) {
  PlayerAt({kEast.x, kEast.y, kEast.z + 30000.0f, 1});
  Em31* w = Unit(EM31_WALKER);
  ASSERT_NE(w, nullptr);
  struct Case {
    Vec4 from;
    float yaw;
    bool face;
    Vec4 to;
    float toYaw;
  };
  // On the west strip z 80000 comes down to 75000 and 60000 up to 65000. With the face flag the
  // yaw goes to 0 or pi, whichever is nearer; without it, to 30 or 210 degrees, so 0.2 becomes
  // 0.5235988 and -2.0 becomes 3.66519.
  const Case cases[] = {
      {{-50000, 17000, 80000, 1}, 0.2f, true, {-53000, 17361, 75000, 1}, 0.0f},
      {{-50000, 17000, 60000, 1}, 0.2f, false, {-53000, 17361, 65000, 1}, 0.5235988f},
      {{-40000, 16000, 70000, 1}, 3.0f, true, {-35000, 15861, 70000, 1}, kPi},
      {{-40000, 16000, 90000, 1}, -2.0f, false, {-35000, 15861, 75000, 1}, 3.66519f},
      {{-40000, 16000, 50000, 1}, 0.0f, true, {-28822, 15861, 53249, 1}, 0.0f},
      {{-30000, 16000, 70000, 1}, 0.0f, true, {-28822, 15861, 53249, 1}, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from.x);
    w->position = c.from, w->rotation.y = c.yaw;
    Em31SnapToFloor(w, c.face);
    EXPECT_FLOAT_EQ(w->position.x, c.to.x);
    EXPECT_FLOAT_EQ(w->position.y, c.to.y);
    EXPECT_FLOAT_EQ(w->position.z, c.to.z);
    // The previous position has to move along with the new one, or the jump would look like one
    // frame of very fast movement.
    EXPECT_FLOAT_EQ(w->prevPosition.z, c.to.z);
    EXPECT_FLOAT_EQ(w->rotation.y, c.toYaw);
  }
}

// The choice by the player's place in the walker's frame, its rider, its cooldowns and the draws.
TEST_F(Em31Test, TheAttackChoice) {
  const Vec4 origin{-36000.0f, EM31_EAST_FLOOR, 70000.0f, 1.0f};
  ScriptedPlayer* p = Still(origin);
  Em31 *w = nullptr, *r = nullptr;
  ASSERT_TRUE(Pair(&w, &r));
  // The local place is in the walker's own frame, with z ahead, x to the side and y up. Where
  // nothing is chosen, sub is the watch, the state the walker was put in before the call.
  struct Case {
    const char* what;
    Vec4 local;
    bool reared, riderActive;
    int32_t cooldown;
    std::initializer_list<uint32_t> draws;
    bool chosen;
    uint8_t sub;
  };
  // In front within reach, one draw picks the sweep or the swipe. In the close and reared rows the
  // first draw of 0 lets the walker act and the second picks the attack: 1 the low reach, 2 the
  // near stance, 3 the charge.
  const Case cases[] = {
      {"a running cooldown", {0, 0, 3500, 1}, false, true, 5, {}, false, EM31_WATCH},
      {"in front, a low draw: the sweep", {0, 0, 3500, 1}, false, true, 0, {0}, true, EM31_SWEEP},
      {"in front, a high draw: the swipe", {0, 0, 3500, 1}, false, true, 0, {5}, true, EM31_SWIPE},
      {"reared: no sweep; the low reach", {0, 0, 3500, 1}, true, true, 0, {0, 0}, true, EM31_REACH_LOW},
      {"reared: the stance", {0, 0, 3500, 1}, true, true, 0, {0, 5}, true, EM31_STRIKE_STANCE},
      {"an idle rider: nothing", {0, 0, 4500, 1}, false, false, 0, {}, false, EM31_WATCH},
      {"above: the high reach", {0, 1500, 3000, 1}, false, true, 0, {}, true, EM31_REACH_HIGH},
      {"a high draw waits", {0, 0, 4500, 1}, false, true, 0, {5}, false, EM31_WATCH},
      {"close, draw 2: the near stance", {0, 0, 1000, 1}, false, true, 0, {0, 2}, true, EM31_STRIKE_STANCE_NEAR},
      {"close, draw 3: the charge", {0, 0, 1000, 1}, false, true, 0, {0, 3}, true, EM31_CHARGE},
      {"close, draw 1: the low reach", {0, 0, 1000, 1}, false, true, 0, {0, 1}, true, EM31_REACH_LOW},
      {"beside within 5000: the stance", {3000, 0, 3000, 1}, false, true, 0, {0}, true, EM31_STRIKE_STANCE},
      {"far: nothing", {6000, 0, 0, 1}, false, true, 0, {0}, false, EM31_WATCH},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The position, the yaw and the matrix are reset before the player is placed, because
    // EmFramePoint turns the local place into a world position through the walker's frame.
    w->position = origin, w->rotation.y = 0.0f;
    w->CalcMatrix();
    p->position = EmFramePoint(w, c.local.x, c.local.y, c.local.z);
    p->CalcMatrix();
    w->typeFlags = c.reared ? uint32_t{EM31_REARED} : 0u;
    r->riderActive = c.riderActive ? 1 : 0;
    // The decision cooldown has to be cleared for each case: a row whose draw makes the walker
    // wait leaves one behind, and the next row would then choose nothing.
    w->attackCooldown = c.cooldown, w->decisionCooldown = 0;
    EmSetMoveState(w, EM31_WATCH);
    // The draws are scripted last, so that the first one goes to the choice and not to the steps
    // that set up the case.
    RandScript::Set(c.draws);
    EXPECT_EQ(Em31ChooseAttack(w), c.chosen);
    EXPECT_EQ(w->routine[1], c.sub);
    // The charge runs to a stored point, so the target must be taken from the player at the moment
    // of the choice.
    if (c.sub == EM31_CHARGE) {
      EXPECT_FLOAT_EQ(w->chargeTarget.z, p->position.z);
    }
  }
  // The same high draw as in the table, this time to read the wait it leaves: 15 frames in which
  // no new choice is made.
  RandScript::Set({5});
  w->attackCooldown = 0, w->decisionCooldown = 0, w->typeFlags = 0;
  p->position = EmFramePoint(w, 0, 0, 4500);
  Em31ChooseAttack(w);
  EXPECT_EQ(w->decisionCooldown, 15) << "a high draw waits 15 frames";
}

// At rank 10 the watch does not wait; at ranks 0 and 1 the walker never rears.
TEST_F(Em31Test, TheRankSetsTheWaitAndTheRear) {
  PlayerAt({kEast.x, kEast.y, kEast.z + 30000.0f, 1});
  Em31* w = Unit(EM31_WALKER);
  ASSERT_NE(w, nullptr);
  // A low, a middle and the highest byte value, since the wait at rank 10 has to be 0 whatever is
  // drawn.
  for (uint32_t draw : {0u, 37u, 255u}) {
    RandScript::Set({draw});
    SetRank(10);
    EXPECT_EQ(Em31WatchWaitByRank(false), 0);
  }
  for (uint8_t rank = 0; rank <= 10; ++rank) {
    SetRank(rank);
    // The fields are set again for each rank, since a rear that was granted may change them. The
    // squared distance of 1.0e8 is 10000, and the yaw of 0 means the walker already faces its
    // target, so the rank alone decides.
    w->playerDist2 = 1.0e8f, w->raiseCooldown = 0, w->turnYawAbs = 0.0f, w->typeFlags = 0;
    EXPECT_EQ(Em31RearTest(w), rank > 1) << int{rank};
  }
  SetRank(10);
  // With a wait of 0 the watch has nothing to count down and must give way to another state in the
  // very first frame.
  EmSetMoveState(w, EM31_WATCH);
  Frame();
  EXPECT_NE(w->routine[1], EM31_WATCH) << "the watch ends in its first frame";
}

// A kind-31 object between the walker and a far player stops the charge; without it the walker charges.
TEST_F(Em31Test, AnObjectInThePathStopsTheCharge) {
  const Vec4 at{-20000.0f, EM31_EAST_FLOOR, 30000.0f, 1.0f};
  ScriptedPlayer* p = Still({at.x, at.y, at.z + 20000.0f, 1});
  Em31* w = Unit(EM31_WALKER, at);
  ASSERT_NE(w, nullptr);
  // Half-way along the 20000 to the player and 1000 to the side, so the object need not stand
  // exactly on the line to block it. It exists in both passes; only its entry in hazards makes it
  // visible to the check.
  EnemyBase* object = enemy_test::Plain(0x60, {at.x + 1000.0f, at.y, at.z + 10000.0f, 1});
  ASSERT_NE(object, nullptr);
  for (bool blocked : {true, false}) {
    SCOPED_TRACE(blocked ? "blocked" : "clear");
    form.hazards.clear();
    if (blocked) form.hazards.push_back(object);
    EmSetMoveState(w, EM31_WALK);
    // The detour flag is what allows this charge at all, as the last check shows by clearing it.
    // The squared distance of 4.0e8 matches the player's 20000.
    w->typeFlags = EM31_DETOUR;
    w->playerDist2 = 4.0e8f;
    EXPECT_EQ(Em31ChargeCheck(w), !blocked);
    EXPECT_EQ(w->routine[1], blocked ? EM31_WALK : EM31_CHARGE);
  }
  EXPECT_FLOAT_EQ(w->chargeTarget.z, p->position.z);
  w->typeFlags = 0;
  EmSetMoveState(w, EM31_WALK);
  form.hazards.clear();
  EXPECT_FALSE(Em31ChargeCheck(w)) << "a direct route: no charge";
}

// A player on a perch makes a crossing walker leap across at once.
TEST_F(Em31Test, APlayerOnAPerchMakesTheCrossingWalkerLeap) {
  const Vec4 at{-36000.0f, EM31_EAST_FLOOR, 60000.0f, 1.0f};
  Still({-51085.0f, 19361.0f, 52299.0f, 1});
  Em31* w = Unit(EM31_WALKER, at);
  ASSERT_NE(w, nullptr);
  // Crossing is entered directly at step 3 and its routine is called once without a frame, so the
  // change to the charge can only come from the player's place on the perch.
  EmSetRoutine(w, EM_ROUTINE_NORMAL, EM31_CROSS, 3);
  Em31Cross(w);
  EXPECT_EQ(w->routine[1], EM31_CHARGE);
  // The leap goes straight across: x and the height are those of the west side, while z stays the
  // walker's own and not the player's.
  EXPECT_FLOAT_EQ(w->chargeTarget.x, -52600.0f);
  EXPECT_FLOAT_EQ(w->chargeTarget.y, EM31_WEST_FLOOR);
  EXPECT_FLOAT_EQ(w->chargeTarget.z, at.z);
}

// ---- Blows -------------------------------------------------------------------------------------------------

TEST_F(Em31Test, TheFirstHitAtFullHealthLeavesOneHitPointAndTheNextKills) {
  ScriptedPlayer* p = Still(kEast);
  Em31 *w = nullptr, *r = nullptr;
  ASSERT_TRUE(Pair(&w, &r));
  g_SystemWork->game.playerHp = 1000;
  // Raised by 500 so that the blow lands inside the player's capsule, which is 1800 high, and not
  // at his feet.
  const Vec4 at = EmRaised(p->position, 500.0f);
  EXPECT_EQ(Em31StrikePlayer(w, at, w->position, 2), 1);
  EXPECT_EQ(g_SystemWork->game.playerHp, 1);
  // The walker's attackLanded latch stops the second blow, even though nothing else about the
  // attack has changed.
  EXPECT_EQ(Em31StrikePlayer(w, at, w->position, 2), 0) << "one hit an attack";
  // Two locks have to be opened for another hit: the walker's latch for the attack and the
  // player's own no-hit time. With 1 hit point left the blow is now deadly.
  w->attackLanded = 0;
  EmHitSetTimer(&p->hitRecord, 0, 0);
  EXPECT_EQ(Em31StrikePlayer(w, at, w->position, 2), 1);
  EXPECT_LE(g_SystemWork->game.playerHp, 0);
}

// Both arms pass through the player, but a swipe hits him once (his hit record cleared every frame).
TEST_F(Em31Test, OneSwipeHitsThePlayerOnce) {
  // The swipe's motion has the first event on frames 2 and 3 and the second on frames 5 and 6, one
  // for each arm, so there are four frames in which a hit could land.
  Pack(em_test::Em31Pack(12, {{37, {{2, EM31_EV1}, {3, EM31_EV1}, {5, EM31_EV2}, {6, EM31_EV2}}}}));
  // The radius of 5000 makes sure that both arms really pass through the player; otherwise a
  // single hit would prove nothing.
  ScriptedPlayer* p = Still(kEast, 5000.0f);
  Em31 *w = nullptr, *r = nullptr;
  ASSERT_TRUE(Pair(&w, &r));
  // Enough hit points that a second blow would show as another drop and not be lost in the
  // player's death.
  g_SystemWork->game.playerHp = 30000;
  RandScript::Set({0});
  EmSetMoveState(w, EM31_SWIPE);
  int drops = 0;
  int16_t last = g_SystemWork->game.playerHp;
  for (int i = 0; i < 14 && w->routine[1] == EM31_SWIPE; ++i) {
    Frame();
    // Clears the player's no-hit time after each frame, so that it cannot be what keeps the second
    // arm off. Only the latch is left to do so.
    EmHitSetTimer(&p->hitRecord, 0, 0);
    if (g_SystemWork->game.playerHp < last) ++drops;
    last = g_SystemWork->game.playerHp;
  }
  EXPECT_EQ(drops, 1);
  EXPECT_EQ(w->attackLanded, 1);
  EXPECT_EQ(w->routine[1], EM31_WATCH) << "a hit: the rank's cooldown and the watch";
}

// With the byte at 0 the walker's blow gives voice 13 and effect 41 and leaves the head alone;
// with 1 it gives effect 39, no voice, the second head variant and an attempt to throw the head.
TEST_F(Em31Test, TheHeadLossByTheLanguageCopyByte) {
  Still(kEast);
  Em31 *w = nullptr, *r = nullptr;
  ASSERT_TRUE(Pair(&w, &r));
  g_OptionWork->language2 = 0;
  EffectLog::On();
  Em31Decapitate(w);
  EXPECT_EQ(form.voices, std::vector<int>{13});
  EXPECT_TRUE(HasEffect(41));
  EXPECT_FALSE(HasEffect(39));
  EXPECT_EQ(form.heads, 0);
  g_OptionWork->language2 = 1;
  form.voices.clear();
  // The effect log is started again and the voices were cleared, so the checks below see only the
  // second call.
  EffectLog::On();
  testing::internal::CaptureStderr();
  Em31Decapitate(w);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(form.voices.empty());
  EXPECT_TRUE(HasEffect(39));
  EXPECT_FALSE(HasEffect(41));
  EXPECT_EQ(form.heads, 1);
  EXPECT_NE(err.find("the player's package slot"), std::string::npos) << "no player package here: " << err;
}

// The head's part is checked where the throw takes it: the costume setting picks it, not the costume byte.
TEST_F(Em31Test, TheHeadLossChecksThePartTheThrowTakes) {
  ScriptedPlayer* p = Still(kEast);
  Em31 *w = nullptr, *r = nullptr;
  ASSERT_TRUE(Pair(&w, &r));
  enemy_test::PackBuilder pack(140);
  // Each filled slot holds its own number in all 16 bytes. Both numbers fit in a byte, so the
  // first byte that arrives in thrown names the slot: 136 means the part came from slot 136.
  for (uint32_t slot : {11u, 136u}) pack.Slot(slot, Bytes(16, static_cast<uint8_t>(slot)));
  Bytes block = pack.Build();
  // The player only points into the local block, so the block must outlive the calls, and the
  // pointers are taken back at the end of the test before it is destroyed.
  p->ownDataBlock = p->dataBlock = block.data();
  p->dataSize = static_cast<uint32_t>(block.size());
  g_OptionWork->language2 = 1;
  g_SystemWork->game.playerKind = 0;
  struct Case {
    uint8_t setting, costume;
    int part;  // the first byte of the thrown part's block, 0: none thrown and one line
  };
  // The two rows swap the values. Setting 2 with costume 0 throws slot 136; setting 0 with costume
  // 2 leads to a slot this package does not hold, so nothing is thrown and one line is written.
  for (const Case& c : {Case{2, 0, 136}, Case{0, 2, 0}}) {
    SCOPED_TRACE(testing::Message() << "setting " << int{c.setting} << " costume " << int{c.costume});
    g_SystemWork->game.costumeChoice = c.setting, g_SystemWork->game.costume = c.costume;
    form.thrown.clear();
    testing::internal::CaptureStderr();
    Em31Decapitate(w);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(form.thrown, c.part ? std::vector<int>{c.part} : std::vector<int>{});
    EXPECT_EQ(err.find("the player's package slot 6") != std::string::npos, c.part == 0) << err;
  }
  // The costume values are global and would reach later tests, so both are put back to 0.
  g_SystemWork->game.costumeChoice = g_SystemWork->game.costume = 0;
  p->ownDataBlock = p->dataBlock = nullptr, p->dataSize = 0;
}

// The four props stand on the player and are stepped twice, once with the walker at 3000 hit
// points and once at 0. Only the first may hurt him.
TEST_F(Em31Test, ThePropsHurtOnlyWhileTheWalkerHasHitPoints) {
  ScriptedPlayer* p = Still(kEast, 1000.0f);
  Em31 *w = nullptr, *r = nullptr;
  ASSERT_TRUE(Pair(&w, &r));
  // Has to be set before the props are created. Each prop is made at the player's own place, so
  // contact is certain and only the walker's hit points decide.
  form.propMaker = [] { return static_cast<ModelObject*>(enemy_test::Plain(0x60, kEast)); };
  Em31PropsCreate(w);
  ASSERT_EQ(form.props.size(), 4u);
  for (auto [hp, hurts] : {std::pair{3000, true}, std::pair{0, false}}) {
    g_SystemWork->game.playerHp = 1000;
    // Without this the no-hit time from the first pass could keep the second hit off, and the
    // check at 0 hit points would pass for the wrong reason.
    EmHitSetTimer(&p->hitRecord, 0, 0);
    w->hp = static_cast<int16_t>(hp);
    // The latch is cleared first so that the check after the step means something: a prop's hit
    // must not use up the one hit the walker's next attack is allowed.
    w->attackLanded = 0;
    Em31PropsStep(w);
    EXPECT_EQ(g_SystemWork->game.playerHp < 1000, hurts) << hp;
    EXPECT_EQ(w->attackLanded, 0) << "the props' latch is their own";
  }
}

// ---- Grabs ---------------------------------------------------------------------------------------------------

TEST_F(Em31Test, AGrabNeedsAnIdlePlayerAndNoStaggerHit) {
  // The catching event is put on frames 0 to 10 of both reach motions, so the check does not
  // depend on which frame the motions have reached. Only the player's state and distance can
  // refuse the grab.
  em_test::Events catchAll;
  for (int f = 0; f <= 10; ++f) catchAll.push_back({f, EM31_EV2});
  Pack(em_test::Em31Pack(10, {{88, catchAll}, {104, catchAll}}));
  ScriptedPlayer* p = Still(kEast);
  Em31 *w = nullptr, *r = nullptr;
  ASSERT_TRUE(Pair(&w, &r));
  struct Case {
    const char* what;
    uint8_t state, timer;
    uint32_t flags;
    float away;
    bool grabs;
  };
  const Case cases[] = {
      {"an idle player within reach", 0, 0, 0, 0.0f, true},
      {"a pending hit", EM_HIT_PENDING, 0, 0, 0.0f, false},
      {"a no-hit time", 0, 5, 0, 0.0f, false},
      {"a stagger hit since the stun", 0, 0, EM31_STAGGER_HIT, 0.0f, false},
      {"out of reach", 0, 0, 0, 3000.0f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    p->position = Vec4{kEast.x + c.away, kEast.y, kEast.z, 1};
    // The record is set here and again after the frame, since the frame may count the timer down
    // or take the pending hit. The check must see exactly the state of the case.
    p->hitRecord.state = c.state, p->hitRecord.timer = c.timer;
    Em31RiderTo(r, EM31_RIDER_REACH_LOW);
    Frame();
    p->hitRecord.state = c.state, p->hitRecord.timer = c.timer;
    EmSetMoveState(w, EM31_REACH_LOW);
    // Set after the state change, so the flags the check reads are those of the case and nothing
    // else.
    w->typeFlags = c.flags;
    Em31CatchCheckLow(w);
    EXPECT_EQ(w->routine[1], c.grabs ? EM31_HOLD_LOW : EM31_REACH_LOW);
    if (c.grabs) {
      // A catch gives the player, the walker and the rider two no-hit frames each, so none of the
      // three can be hit as the hold begins.
      EXPECT_EQ(p->hitRecord.timer, 2);
      EXPECT_EQ(w->hitRecord.timer, 2);
      EXPECT_EQ(r->hitRecord.timer, 2);
    }
  }
}

// The held player takes one 900 hit, at frame 86; killed by it he stays in the held motion.
TEST_F(Em31Test, TheHeldPlayerTakesOneHitAtFrame86) {
  // The held motion lasts 130 frames, long enough to pass the hit at frame 86 and run to its end
  // within the 140 frames of the loop.
  Pack(em_test::Em31Pack(10, {}, {{115, 130}, {25, 160}, {26, 160}}));
  ScriptedPlayer* p = Still(kEast);
  Em31 *w = nullptr, *r = nullptr;
  ASSERT_TRUE(Pair(&w, &r));
  for (auto [hp, survives] : {std::pair{1000, true}, std::pair{300, false}}) {
    SCOPED_TRACE(hp);
    g_SystemWork->game.playerHp = static_cast<int16_t>(hp);
    // The player is put back to his normal state at step 0, because the first pass leaves him
    // wherever the hold ended.
    p->routine[0] = 1, p->routine[2] = 0;
    form.voices.clear();
    EmSetMoveState(w, EM31_HOLD_LOW);
    std::vector<float> at;
    int16_t last = g_SystemWork->game.playerHp;
    for (int i = 0; i < 140; ++i) {
      Step(p);
      // Notes the position of the player's motion at each loss of hit points. One entry means one
      // hit, and its value gives the frame.
      if (g_SystemWork->game.playerHp < last) at.push_back(p->motion.position);
      last = g_SystemWork->game.playerHp;
    }
    ASSERT_EQ(at.size(), 1u);
    EXPECT_NEAR(at[0], 86.0f, 0.5f);
    // From 1000 he keeps 100. From 300 the result is 0 and not -600, so the loss is cut off at 0.
    EXPECT_EQ(g_SystemWork->game.playerHp, survives ? hp - 900 : 0);
    // The comparison wraps the search: voice 13 must be among the logged voices if he survives and
    // must be missing if he does not.
    EXPECT_NE(std::find(form.voices.begin(), form.voices.end(), 13) != form.voices.end(), survives);
    if (!survives) {
      EXPECT_EQ(p->routine[2], 1) << "he stays in the held motion";
    }
  }
}

// The motion is given 80 frames. With argument 1 it plays to its end; with 0, 2 and 3 the player
// is released at about frame 50, well before the end.
TEST_F(Em31Test, TheKnockDownEndsAtFrame50UnlessItsArgumentIsOne) {
  Pack(em_test::Em31Pack(10, {}, {{106, 80}}));
  ScriptedPlayer* p = Still(kEast);
  Em31 *w = nullptr, *r = nullptr;
  ASSERT_TRUE(Pair(&w, &r));
  for (uint8_t argument : {0, 1, 2, 3}) {
    SCOPED_TRACE(int{argument});
    g_SystemWork->game.playerHp = 1000;
    // Hands the player over directly, without a blow, so the number of steps until his state
    // leaves 4 is the length of the knock-down itself.
    Em31HandPlayer(w, Em31PlayerKnockdown, argument);
    int frames = 0;
    while (p->routine[0] == 4 && frames < 100) {
      Step(p);
      ++frames;
    }
    // One frame either way is allowed, as the hand-over and the release may each fall on the edge
    // of a step.
    EXPECT_NEAR(frames, argument == 1 ? 80 : 50, 1);
    EXPECT_EQ(p->routine[0], 1);
    EXPECT_EQ(p->routine[2], 10) << "his own move routine at step 10";
  }
}

// ---- The rider and the room ---------------------------------------------------------------------------------

TEST_F(Em31Test, TheWeakPointByTheRidersState) {
  Still({kEast.x, kEast.y, kEast.z + 30000.0f, 1});
  Em31 *w = nullptr, *r = nullptr;
  ASSERT_TRUE(Pair(&w, &r));
  struct Case {
    uint8_t sub;
    bool reared, open;
  };
  // The idle appears twice because it follows the walker: closed while the walker is down, open
  // while it is reared. The other rows depend on the rider's own state.
  const Case cases[] = {
      {EM31_RIDER_WAIT, false, false},       {EM31_RIDER_IDLE, false, false},   {EM31_RIDER_IDLE, true, true},
      {EM31_RIDER_REAR, false, true},        {EM31_RIDER_LOWER, false, false},  {EM31_RIDER_CHARGE, false, false},
      {EM31_RIDER_SWIPE, false, false},      {EM31_RIDER_STRIKE, false, false}, {EM31_RIDER_LASH, false, true},
      {EM31_RIDER_REACH_LOW, false, false},  {EM31_RIDER_HOLD_LOW, false, false},
      {EM31_RIDER_REACH_HIGH, false, false}, {EM31_RIDER_HOLD_HIGH, false, false},
      {EM31_RIDER_THROW, false, false},      {EM31_RIDER_DROP, false, false},   {EM31_RIDER_WRITHE, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int{c.sub});
    w->typeFlags = c.reared ? uint32_t{EM31_REARED} : 0u;
    // The weak point is first put the opposite way, so a state that does nothing to it fails
    // instead of passing by chance.
    Em31WeakPoint(r, !c.open);
    Em31RiderTo(r, c.sub);
    // Only the rider is moved. A full frame would also run the walker, which could change the
    // flags or send the rider into another state.
    r->Move();
    EXPECT_EQ(Em31WeakPointOpen(r), c.open);
    EXPECT_EQ(r->shapes[0].kind == 0, c.open) << "its joint-12 shape the other way";
  }
  // The idle of an eyeless walker opens it too.
  w->typeFlags = 0;
  // With no eyes left the idle opens the weak point even while the walker is down, so the fight
  // can still be finished.
  for (Em31Eye& e : w->eyes) e.hitsLeft = 0;
  Em31RiderTo(r, EM31_RIDER_IDLE);
  r->Move();
  EXPECT_TRUE(Em31WeakPointOpen(r));
}

// A twentieth of the full 3000 is 150. The loss must come once in each state, however many moves
// the state takes.
TEST_F(Em31Test, TheWritheAndTheFinishEachCostTheRiderATwentieth) {
  Still({kEast.x, kEast.y, kEast.z + 30000.0f, 1});
  Em31 *w = nullptr, *r = nullptr;
  ASSERT_TRUE(Pair(&w, &r));
  for (uint8_t sub : {EM31_RIDER_WRITHE, EM31_RIDER_FINISH}) {
    SCOPED_TRACE(int{sub});
    r->hp = 3000;
    Em31RiderTo(r, sub);
    // Bounded at 60 moves; the check below then fails if the state has not ended by itself.
    for (int i = 0; i < 60 && r->routine[1] == sub; ++i) r->Move();
    EXPECT_NE(r->routine[1], sub);
    EXPECT_EQ(r->hp, 3000 - 150);
  }
  EXPECT_EQ(r->routine[1], EM31_RIDER_IDLE) << "the finish ends in the idle";
}

// Slots 9 to 18 on the walker and the rider: each one's result and routine bytes.
TEST_F(Em31Test, TheRoomsTenOperations) {
  Still({kEast.x, kEast.y, kEast.z + 30000.0f, 1});
  Em31 *w = nullptr, *r = nullptr;
  ASSERT_TRUE(Pair(&w, &r));
  EmTypePort& room = EmTypePortGet();
  const auto bytes = [](const Em31* u) {
    return std::vector<int>{u->routine[0], u->routine[1], u->routine[2], u->routine[3]};
  };
  // Once the rider has been released, the pointer must not be written through; this flag makes
  // reset leave it alone.
  bool riderReleased = false;
  const auto reset = [&] {
    EmSetMoveState(w, EM31_WALK);
    w->typeFlags = 0;
    if (riderReleased) return;  // its slot holds no character any more
    EmSetMoveState(r, EM31_RIDER_IDLE);
    r->typeFlags = 0;
  };
  reset();
  EXPECT_EQ(room.Em31WasEyeHit(w), 0);
  w->typeFlags |= EM31_STAGGER_HIT;
  EXPECT_EQ(room.Em31WasEyeHit(w), 1);
  // The same flag on the rider must not be reported: the question is answered for the walker only.
  r->typeFlags |= EM31_STAGGER_HIT;
  EXPECT_EQ(room.Em31WasEyeHit(r), 0);

  const std::vector<int> riderIdle{1, EM31_RIDER_IDLE, 0, 0};
  reset();
  EXPECT_EQ(room.Em31Stagger(w), 0);
  EXPECT_EQ(bytes(w), (std::vector<int>{2, EM31_STUNNED, 0, 0}));
  EXPECT_EQ(room.Em31Stagger(r), 0);
  EXPECT_EQ(bytes(r), riderIdle);

  reset();
  // The last byte is set to 3 so that it can be followed: the stun after the cut starts both units
  // at step 2 and hands that byte on to the rider unchanged.
  w->routine[3] = 3;
  EXPECT_NE(room.Em31StaggerAfterCut(w), 0);
  EXPECT_EQ(bytes(w), (std::vector<int>{2, EM31_STUNNED, 2, 3}));
  EXPECT_EQ(bytes(r), (std::vector<int>{1, EM31_RIDER_STUNNED, 2, 3}));

  reset();
  const Vec4 left = EmFramePoint(w, -3000, 0, 1000), right = EmFramePoint(w, 3000, 0, 1000);
  EXPECT_EQ(room.Em31Recoil(w, &left), 2);
  // The expected side byte is worked out from the sign of the turn toward the point, 1 for a
  // negative turn, so the test does not fix which sign means left. The point on the other side
  // must give the other value.
  EXPECT_EQ(bytes(w), (std::vector<int>{2, EM31_RECOIL, 0, MathYawStepTo(&w->position, &left, w->rotation.y, kPi) < 0 ? 1 : 0}));
  EXPECT_EQ(room.Em31Recoil(w, &right), 2);
  EXPECT_NE(w->routine[3], MathYawStepTo(&w->position, &left, w->rotation.y, kPi) < 0 ? 1 : 0);
  // Called on the rider, the operation changes nothing and returns the variant byte as its result.
  EXPECT_EQ(room.Em31Recoil(r, &left), EM31_RIDER) << "the rider's variant byte";
  EXPECT_EQ(bytes(r), riderIdle);

  // Three entries into the same death, differing in the step they start from: 0, 2 and 4.
  for (auto [slot, step] : {std::pair{13, 0}, std::pair{14, 2}, std::pair{15, 4}}) {
    SCOPED_TRACE(slot);
    reset();
    const int result = slot == 13 ? room.Em31Die(w) : slot == 14 ? room.Em31DieAtStep2(w) : room.Em31DieAtStep4(w);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(bytes(w), (std::vector<int>{3, EM31_DIE, step, 0}));
    EXPECT_EQ((w->typeFlags & EM31_DYING) != 0, slot == 13) << "only slot 13 dies with the effects";
    slot == 13 ? room.Em31Die(r) : slot == 14 ? room.Em31DieAtStep2(r) : room.Em31DieAtStep4(r);
    EXPECT_EQ(bytes(r), riderIdle);
  }

  // Half is included: 1500 of 3000 counts as below and 1501 does not. A rider at 0 gives 0, so a
  // dead one is not reported. The answer is the same whichever of the two units is asked.
  for (auto [hp, below] : {std::pair{1500, 1}, std::pair{1501, 0}, std::pair{1, 1}, std::pair{0, 0}}) {
    r->hp = static_cast<int16_t>(hp);
    EXPECT_EQ(room.Em31IsRiderBelowHalf(w), below) << hp;
    EXPECT_EQ(room.Em31IsRiderBelowHalf(r), below) << hp;
  }

  reset();
  // Entry 1 lies on the east side with yaw 0, entry 0 on the west with yaw pi. Both leave the
  // walker's old state behind, and the attack cooldown of 60 holds off an attack right after the
  // placing.
  EXPECT_EQ(room.Em31PlaceAtEntry(w, 1), 1);
  EXPECT_FLOAT_EQ(w->position.x, -35250.0f);
  EXPECT_FLOAT_EQ(w->position.z, 81442.0f);
  EXPECT_FLOAT_EQ(w->rotation.y, 0.0f);
  EXPECT_EQ(bytes(w), (std::vector<int>{1, EM31_WATCH, 0, 0}));
  EXPECT_EQ(bytes(r), riderIdle);
  EXPECT_EQ(w->attackCooldown, 60);
  EXPECT_EQ(room.Em31PlaceAtEntry(w, 0), 1);
  EXPECT_FLOAT_EQ(w->position.x, -52979.0f);
  EXPECT_FLOAT_EQ(w->prevPosition.x, -52979.0f);
  EXPECT_FLOAT_EQ(w->rotation.y, kPi);
  EXPECT_EQ(room.Em31PlaceAtEntry(r, 1), EM31_RIDER);

  g_EnemyPool.ReleaseNow(r);
  riderReleased = true;
  reset();
  EXPECT_EQ(room.Em31StaggerAfterCut(w), 0) << "no rider";
  EXPECT_EQ(room.Em31IsRiderBelowHalf(w), 0);
  // A unit of another class must be refused with 0, which sets it apart from the rider's answer,
  // the variant byte.
  EnemyBase* other = enemy_test::Plain(0x60);
  EXPECT_EQ(room.Em31PlaceAtEntry(other, 1), 0) << "a unit of another class";
}

// The first stun comes through the room; later staggering hits stun by themselves; slot 11's stun
// starts at step 2 with the rider's weak point open.
TEST_F(Em31Test, TheFirstStunIsTheRoomsAndLaterOnesComeByThemselves) {
  Em31 *w = nullptr, *r = nullptr;
  const uint8_t kind = EyeHitPair(&w, &r);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(EmTypePortGet().Em31WasEyeHit(w), 1);
  EXPECT_EQ(w->routine[0], EM_ROUTINE_NORMAL);
  EmTypePortGet().Em31Stagger(w);
  Frame();
  EXPECT_EQ(w->routine[0], EM_ROUTINE_DAMAGE);
  // The side was stored when eye 1 was hit and is carried into the stun, though the room started
  // it one call later.
  EXPECT_EQ(w->routine[3], 1) << "the side of eye 1";
  EXPECT_TRUE(w->typeFlags & EM31_STUNNED_BEFORE);
  EXPECT_EQ(EmTypePortGet().Em31WasEyeHit(w), 0) << "cleared as the stun begins";
  EXPECT_EQ(r->routine[1], EM31_RIDER_STUNNED);
  ExpectALaterStunByItself(w, kind);

  EmSetMoveState(w, EM31_WALK);
  EmSetMoveState(r, EM31_RIDER_IDLE);
  Frame();
  // The byte is cleared so that the second stun does not start with the side of the one before.
  w->routine[3] = 0;
  EmTypePortGet().Em31StaggerAfterCut(w);
  Frame();
  EXPECT_EQ(w->routine[1], EM31_STUNNED);
  // The stun was entered at step 2, and one frame both plays that step and moves on to 3, for the
  // walker and the rider alike.
  EXPECT_EQ(w->routine[2], 3) << "step 2 played, the hold running";
  EXPECT_EQ(r->routine[2], 3);
  EXPECT_TRUE(Em31WeakPointOpen(r));
}

// A first stun through slot 11 begins as one through slot 10: slot 9 cleared, later stuns by themselves.
TEST_F(Em31Test, AFirstStunThroughSlot11LetsLaterOnesComeByThemselves) {
  Em31 *w = nullptr, *r = nullptr;
  const uint8_t kind = EyeHitPair(&w, &r);
  ASSERT_NE(w, nullptr);
  // The eye hit must be on record before the stun, otherwise the check that it is cleared
  // afterwards would show nothing.
  ASSERT_EQ(EmTypePortGet().Em31WasEyeHit(w), 1);
  EXPECT_EQ(EmTypePortGet().Em31StaggerAfterCut(w), 1);
  Frame();
  EXPECT_EQ(w->routine[1], EM31_STUNNED);
  EXPECT_EQ(EmTypePortGet().Em31WasEyeHit(w), 0) << "cleared as the stun begins";
  ExpectALaterStunByItself(w, kind);
}

// The death from slot 13: the places, the rider's steps, the colours down to 48, state bit 8; slots 14
// and 15 enter it half-way and keep the colours.
TEST_F(Em31Test, TheDeathTimeline) {
  // Motion 65 is given 320 frames, which the 400 frames below outlast, so each entry has time to
  // reach its last step.
  Pack(em_test::Em31Pack(10, {}, {{65, 320}}));
  Still({kEast.x, kEast.y, kEast.z + 30000.0f, 1});
  for (int slot : {13, 14, 15}) {
    SCOPED_TRACE(slot);
    Em31 *w = nullptr, *r = nullptr;
    ASSERT_TRUE(Pair(&w, &r));
    EmTypePort& room = EmTypePortGet();
    slot == 13 ? room.Em31Die(w) : slot == 14 ? room.Em31DieAtStep2(w) : room.Em31DieAtStep4(w);
    std::vector<int> steps;
    for (int i = 0; i < 400; ++i) {
      Frame();
      // Keeps a step only when it changes, which gives the order of steps without their lengths.
      // The entry step is missing from the lists because the first frame has already moved on:
      // slot 14 enters at 2 and shows 3 first.
      if (steps.empty() || steps.back() != w->routine[2]) steps.push_back(w->routine[2]);
    }
    const std::vector<int> expected = slot == 13 ? std::vector<int>{1, 2, 3, 4, 5}
                                      : slot == 14 ? std::vector<int>{3, 4, 5}
                                                   : std::vector<int>{5};
    EXPECT_EQ(steps, expected);
    EXPECT_EQ(w->hp, 0);
    EXPECT_FLOAT_EQ(w->position.x, -53000.0f);
    EXPECT_FLOAT_EQ(w->position.z, 68000.0f);
    EXPECT_TRUE(EmFlagTest(w, EM31_BIT_DEAD));
    EXPECT_EQ(r->routine[1], EM31_RIDER_DIE);
    EXPECT_EQ(r->routine[2], 5) << "the rider's last motion holds";
    // Only the full death darkens the models. The later entries skip the steps that do so, and the
    // colours stay at 0xFF.
    const uint8_t colour = slot == 13 ? 48 : 0xFF;
    // Goes through the whole chain of model data of both units, since one mesh left bright would
    // otherwise go unnoticed.
    for (const EnemyBase* u : {static_cast<EnemyBase*>(w), static_cast<EnemyBase*>(r)})
      for (const ModelData* d = u->dataList; d; d = d->nextNode) {
        EXPECT_EQ(d->colour[0], colour);
        EXPECT_EQ(d->colour[2], colour);
      }
    g_EnemyPool.ReleaseNow(w);
    g_EnemyPool.ReleaseNow(r);
  }
}

// The restart brings back the props and the withered eyes' scale; the eyes keep their hits left.
TEST_F(Em31Test, TheRestartBringsBackThePropsAndTheEyes) {
  Still({kEast.x, kEast.y, kEast.z + 30000.0f, 1});
  Em31 *w = nullptr, *r = nullptr;
  ASSERT_TRUE(Pair(&w, &r));
  // Set only after the pair is built, so the four props counted later come from the restart.
  form.propMaker = [] { return static_cast<ModelObject*>(enemy_test::Plain(0x60, kEast)); };
  // The eye is put straight into its lost state; the frames that follow shrink the eyeball, giving
  // the restart something to undo.
  w->eyes[0].hitsLeft = 0, w->eyes[0].state = EM31_EYE_DESTROYED;
  Frames(12);
  ModelPart* eyeball = ModelGetJoint(w, w->eyes[0].eyeJoint);
  ASSERT_NE(eyeball, nullptr);
  EXPECT_FLOAT_EQ(eyeball->scale.x, 0.1f);
  EmTypePortGet().Em31Restart(w);
  EmTypePortGet().Em31Restart(r);
  EXPECT_EQ(form.props.size(), 4u);
  EXPECT_FLOAT_EQ(eyeball->scale.x, 1.0f);
  // The restart gives back the eyeball's size but not the lost eye: its hits left stay at 0.
  EXPECT_EQ(w->eyes[0].hitsLeft, 0);
  EXPECT_EQ(w->routine[1], EM31_WALK);
  EXPECT_EQ(r->routine[1], EM31_RIDER_IDLE);
  EXPECT_TRUE(EmFlagTest(w, EM31_BIT_ACTIVE));
  EXPECT_TRUE(EmFlagTest(r, EM31_BIT_ACTIVE));
  // A second restart finds the four props still there and must not add to them.
  EmTypePortGet().Em31Restart(w);
  EXPECT_EQ(form.props.size(), 4u) << "only missing props are made";
}

}  // namespace

}  // namespace em_em31_test
