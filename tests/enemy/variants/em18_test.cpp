// The character of module 0x18: its set-up, the prompt's boxes, the greeting then the shop (variant 1
// at once), the hits it ignores and the ones that kill it.
#include "prog/enemy/variants/em18.h"

#include <gtest/gtest.h>

#include "enemy/enemy_fixtures.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/runtime/reader/alert_event.h"
#include "prog/world/prompt/action_prompt.h"

namespace enemy_variants_em18_test {

namespace {

using enemy_test::EffectLog;
using enemy_test::EnemyTest;

// Slots 5, 7 and 14 hold textures and slots 19, 20, 22 and 23 hold motions of length 60, which is
// the length the greeting test's frame count leans on.
enemy_test::Bytes Em18Pack() {
  enemy_test::PackBuilder p(30);
  p.Slot(3, enemy_test::Bytes(16, 1));
  for (uint32_t s : {4u, 6u, 10u, 11u, 12u, 13u, 17u, 18u}) p.Slot(s, s == 4 ? enemy_test::BodyModel() : enemy_test::PieceModel());
  for (uint32_t s : {5u, 7u, 14u}) p.Slot(s, worldtest::TexturePack());
  for (uint32_t s : {19u, 20u, 22u, 23u}) p.Slot(s, enemy_test::StandMotion(60));
  return p.Build();
}

class Em18Test : public EnemyTest {
 protected:
  // The cast to Em18 holds only because the pool builds the unit while PlayerKindCreateHook is
  // Em18Create and playerKind is 2. The pending package, the kind and the hook are put back right
  // after, so that a player made later in the same test does not go through them.
  Em18* NewShop(uint8_t variant = 0) {
    pack_ = Em18Pack();
    PlayerKindCreateHook = Em18Create;
    EnemyBasePendingData(pack_.data(), static_cast<uint32_t>(pack_.size()));
    g_SystemWork->game.playerKind = 2;
    auto* u = static_cast<Em18*>(g_EnemyPool.Create(EM_ID_PLAYER));
    g_SystemWork->game.playerKind = 0;
    EnemyBasePendingData(nullptr, 0);
    PlayerKindCreateHook = nullptr;
    // Id, variant and hit points must be in place before the first Move, because that Move runs
    // the set-up; the unit returned is already set up.
    u->id = EM18_ID;
    u->variant = variant;
    u->hp = u->hpMax = 100;
    u->position = u->prevPosition = Vec4{0, 0, 0, 1};
    u->Move();
    return u;
  }
  // The player at (x, y, z) facing yaw.
  void ScriptedPlayerPose(float x, float y, float z, float yaw) {
    // The player is made once per test, and later calls only move and turn the same one.
    if (!player_) player_ = NewPlayer();
    player_->position = Vec4{x, y, z, 1};
    player_->rotation = Vec4{0, yaw, 0, 0};
  }
  // The list is emptied first, so an entry from an earlier pose cannot count. The answer is true
  // only for exactly one entry that carries both this shop's callback and this unit as target.
  bool Prompted(Em18* u) {
    ActionPromptReset(g_ActionPrompts);
    Em18PromptCheck(u);
    return g_ActionPrompts.count == 1 && g_ActionPrompts.entries[0].callback == Em18PromptUse &&
           g_ActionPrompts.entries[0].target == u;
  }
  enemy_test::Bytes pack_;
  EnemyBase* player_ = nullptr;
};

TEST_F(Em18Test, ItsSetUp) {
  // Cleared before the unit is made, so bank 21 below can only come from its own creation and
  // set-up.
  EffectLog::Calls().clear();
  Em18* u = NewShop();
  ASSERT_TRUE(UnitIsLive(u));
  EXPECT_EQ(u->routine[0], 1);
  EXPECT_EQ(u->routine[1], 0);
  EXPECT_TRUE(EmFlagTest(u, 1));
  EXPECT_TRUE(EmFlagTest(u, 11));
  EXPECT_FALSE(EmFlagTest(u, 5));
  int shapes = 0;
  // The walk starts at the shape embedded in the unit, so the 10 include that one.
  for (const HitShape* s = &u->hitShape; s; s = s->next) ++shapes;
  EXPECT_EQ(shapes, 10);
  EXPECT_EQ(u->chain.count, 27u);
  EXPECT_STREQ(u->swappableFile, "XFile\\Em\\em18\\em1802a.pmd");
  ASSERT_NE(u->part1803, nullptr);
  EXPECT_TRUE(u->part1803->flags & MODEL_DATA_FLAG8);
  // A logged pair with number -1 is a bank being registered; the kill test below expects {21, 0},
  // an effect out of that same bank.
  bool bank21 = false;
  for (const auto& [bank, number] : EffectLog::Pairs()) bank21 = bank21 || (bank == 21 && number == -1);
  EXPECT_TRUE(bank21);
  // Without its body it is released at once.
  pack_ = enemy_test::PackBuilder(30).Build();
  PlayerKindCreateHook = Em18Create;
  EnemyBasePendingData(pack_.data(), static_cast<uint32_t>(pack_.size()));
  g_SystemWork->game.playerKind = 2;
  auto* none = static_cast<Em18*>(g_EnemyPool.Create(EM_ID_PLAYER));
  g_SystemWork->game.playerKind = 0;
  EnemyBasePendingData(nullptr, 0);
  none->Move();
  EXPECT_TRUE(UnitSlotIsFree(none));
}

TEST_F(Em18Test, ThePromptsBoxes) {
  Em18* u = NewShop();
  // The shop stands at the origin and yaw is in radians. The cases close in on each limit: 1200
  // ahead passes and 1300 does not, a turn of 0.7 (about 40 degrees) passes and 1.0 does not, and
  // 600 to the side still passes.
  struct Case {
    float x, y, z, yaw;
    bool prompt;
  };
  // The player faces +z (yaw 0) from z = -d: the unit lies d ahead.
  for (const Case& c : {Case{0, 0, -600, 0, true}, Case{0, 0, -1200, 0, true}, Case{0, 0, -1300, 0, false},
                        Case{600, 0, -700, 0, true}, Case{0, 0, 600, 0, false},       // behind
                        Case{0, 0, -600, 1.0f, false},                                // facing 57 degrees off
                        Case{0, 800, -600, 0, false}, Case{0, 0, -600, 0.7f, true}}) {
    ScriptedPlayerPose(c.x, c.y, c.z, c.yaw);
    EXPECT_EQ(Prompted(u), c.prompt) << c.x << " " << c.y << " " << c.z << " " << c.yaw;
  }
  // Variant 1: from 1000 to 2500 ahead when farther than 1500, and anywhere nearer.
  Em18* far = NewShop(1);
  // The last pose is 1000 aside and 1000 back, about 1414 away, so it falls under the 1500 limit
  // and needs no place straight ahead.
  for (const Case& c : {Case{0, 0, -2000, 0, true}, Case{0, 0, -2600, 0, false}, Case{1000, 0, -1000, 0, true}}) {
    ScriptedPlayerPose(c.x, c.y, c.z, c.yaw);
    EXPECT_EQ(Prompted(far), c.prompt) << c.z;
  }
  // At 0 hit points no prompt.
  u->hp = 0;
  // This pose gave a prompt in the first case above, so only the hit points can make the
  // difference.
  ScriptedPlayerPose(0, 0, -600, 0);
  EXPECT_FALSE(Prompted(u));
}

// While greeting, routine[1] is 1 and routine[2] goes from 1, the motion, to 2, asking for the
// shop; the idle is routine[1] 0 with routine[2] 1.
TEST_F(Em18Test, TheFirstUseGreetsThenEveryUseOpensTheShop) {
  Em18* u = NewShop();
  ScriptedPlayerPose(0, 0, -600, 0);
  Em18PromptUse(u, 1);
  EXPECT_TRUE(services.shopRequests.empty());
  EXPECT_TRUE(u->flagWord & EM18_GREETED);
  EXPECT_EQ(u->routine[1], 1);
  EXPECT_EQ(static_cast<EnemyBase*>(player_)->hitRecord.timer, 120);
  // The greeting: input locked, untouchable, then the shop once, the farewell and the idle again.
  u->Move();
  EXPECT_TRUE(g_SystemWork->room.gameFlags & GAME_FLAG_INPUT_LOCKED);
  int frames = 0;
  // The limit of 200 turns a greeting that never ends into a failure instead of a hang. The Move
  // above is not counted in frames.
  while (u->routine[2] == 1 && frames < 200) {
    u->Move();
    EXPECT_GT(u->hitRecord.timer, 0);
    ++frames;
  }
  EXPECT_GE(frames, 59);
  EXPECT_STREQ(u->swappableFile, "XFile\\Em\\em18\\em1802.pmd") << "the look changed at frame 36";
  services.acceptRequests = 0;
  u->Move();
  u->Move();
  EXPECT_EQ(u->routine[2], 2) << "asks until the request is taken";
  services.acceptRequests = 1;
  u->Move();
  // Two refused requests and one accepted make 3: the log counts every asking, not every opening.
  EXPECT_EQ(services.shopRequests.size(), 3u);
  // The input lock is dropped by the Move after the one whose request was taken.
  u->Move();
  EXPECT_FALSE(g_SystemWork->room.gameFlags & GAME_FLAG_INPUT_LOCKED);
  for (int i = 0; i < 200 && !(u->routine[1] == 0 && u->routine[2] == 1); ++i) u->Move();
  EXPECT_EQ(u->routine[1], 0);
  EXPECT_STREQ(u->swappableFile, "XFile\\Em\\em18\\em1802a.pmd");
  // Later uses open the shop at once.
  Em18PromptUse(u, 1);
  // The count goes from 3 to 4 with no Move in between, so the callback itself makes the request.
  EXPECT_EQ(services.shopRequests.size(), 4u);
  EXPECT_EQ(static_cast<EnemyBase*>(player_)->hitRecord.timer, 30);
  // Variant 1 never greets.
  Em18* v1 = NewShop(1);
  Em18PromptUse(v1, 1);
  EXPECT_EQ(services.shopRequests.size(), 5u);
  EXPECT_EQ(v1->routine[1], 0);
}

TEST_F(Em18Test, KindsFourteenAndTwentyPassAKindOneHitKills) {
  Em18* u = NewShop();
  const Vec4 at{0, 500, 0, 1};
  for (uint8_t kind : {14, 20, 22, 23, 25, 31, 32}) {
    EmHitSet(&u->hitRecord, 0, 10, kind, &at, 0, &u->hitShape);
    u->Move();
    EXPECT_EQ(u->hp, 100) << int(kind);
    EXPECT_FALSE(u->hitRecord.state & EM_HIT_PENDING);
    // The timer goes back to 0 between kinds, so that each hit is judged by its kind and not by
    // what the hit before it left behind.
    EmHitSetTimer(&u->hitRecord, 0, 0);
  }
  g_SystemWork->game.enemySetList = 0;
  // The pairs are compared as a whole below, so what the set-up logged has to go first.
  EffectLog::Calls().clear();
  // Only the kind differs from the hits above, yet this one takes all 100 hit points at once.
  EmHitSet(&u->hitRecord, 0, 10, 1, &at, 0, &u->hitShape);
  u->Move();
  EXPECT_EQ(u->hp, 0);
  EXPECT_EQ(u->routine[0], EM_ROUTINE_DYING);
  EXPECT_EQ(EmSetIsKilled(255, -1), 1) << "the kill recorded (no entry: bit 255)";
  EXPECT_EQ(EffectLog::Pairs(), (std::vector<std::pair<int, int>>{{21, 0}}));
  for (int i = 0; i < 100; ++i) u->Move();
  EXPECT_EQ(u->routine[2], 2) << "the end state";
  EXPECT_FALSE(EmFlagTest(u, 5));
  // An alert event of kind 1 at its place kills it too.
  Em18* other = NewShop();
  // The pool is global, so it is made for this part and destroyed at its end. The event lies at
  // the origin, where NewShop places its units, and must be added before the Move that reads it.
  AlertEventPoolCreate(&g_AlertEventPool, 8);
  AlertEventAdd(&g_AlertEventPool, 1, 5, Vec4{0, 0, 0, 1}, 500.0f, 500.0f);
  other->Move();
  EXPECT_EQ(other->hp, 0);
  AlertEventPoolDestroy(&g_AlertEventPool);
}

}  // namespace

}  // namespace enemy_variants_em18_test
