// The finishing prompts by player kind, their reach and callbacks, and the merchant's talk prompt.
#include <gtest/gtest.h>

#include "prog/enemy/seam/em_blocks.h"
#include "enemy/family/family_fixtures.h"
#include "prog/enemy/family/finish/em_finish.h"
#include "prog/enemy/family/victims.h"
#include "prog/world/maths/game_math.h"

namespace enemy_family_finish_test {

namespace {

using family_test::FamilyTest;

// Every test here reads the one global prompt list, so a result means something only relative to
// the last reset. The helpers below pair that reset with the call under test.
class FinishTest : public FamilyTest {
 protected:
  // The prompt added since the list was emptied (null when none).
  static const ActionPromptEntry* Offered() {
    // The pointer goes into the global list itself, so the tests fetch it again after each new
    // call instead of keeping it across a reset.
    const ActionPromptList& l = g_ActionPrompts;
    return l.count ? &l.entries[l.count - 1] : nullptr;
  }
  // Emptying the list first makes a null Offered() mean that this very call refused. Track runs on
  // each call too, so a test can move or turn the player and simply offer again.
  void Offer(EmCommon* u) {
    ActionPromptReset(g_ActionPrompts);
    Track(u);
    EmCommonFinisherPrompt(u);
  }
};

// The flag 0x40000000 selects the kick row of a kind. For kind 0 it changes only the callback, the
// caption staying 7; for kind 4 it changes nothing.
TEST_F(FinishTest, TheFinishingPromptByPlayerKind) {
  struct Case {
    uint8_t kind;
    bool kickOnly;
    int label;
    ActionPromptCallback callback;
  } cases[] = {
      {2, true, 57, EmCommonStartKick},  {2, false, 56, EmCommonStartFinisher}, {3, true, 7, EmCommonStartKick},
      {3, false, 59, EmCommonStartFinisher}, {4, true, 7, EmCommonStartFinisher}, {4, false, 7, EmCommonStartFinisher},
      {5, true, 61, EmCommonStartKick},  {5, false, 60, EmCommonStartFinisher}, {0, true, 7, EmCommonStartKick},
      {0, false, 7, EmCommonStartFinisher},
  };
  // At 1200 and facing the member, the player is inside the 1500 reach, so only kind and flag vary
  // between the rows.
  StandingPlayer({0, 0, 1200, 1}, kMathPi);
  EmCommon* u = Member({0, 0, 0, 1});
  for (const Case& c : cases) {
    g_SystemWork->game.playerKind = c.kind;
    u->placeFlags = c.kickOnly ? 0x40000000u : 0;
    Offer(u);
    const ActionPromptEntry* e = Offered();
    ASSERT_NE(e, nullptr) << int(c.kind);
    EXPECT_EQ(e->caption, c.label) << int(c.kind) << " " << c.kickOnly;
    EXPECT_EQ(e->callback, c.callback) << int(c.kind) << " " << c.kickOnly;
    EXPECT_EQ(e->bucket, EM_PROMPT_BUCKET);
    EXPECT_EQ(e->flags, PROMPT_WEAPON_OK);
    EXPECT_EQ(e->kind, 1);
    EXPECT_EQ(e->target, u);
  }
  // Player kind 3 kicks a member with a head prop too.
  g_SystemWork->game.playerKind = 3;
  u->placeFlags = 0;
  // The flags are 0 as in the kind 3 row that gave 59, so the change to 7 comes from the link
  // alone, even with the prop 30000 away.
  u->bodyLink.object.Set(enemy_test::Plain(0x70, {0, 0, -30000, 1}));
  Offer(u);
  EXPECT_EQ(Offered()->caption, 7);
}

TEST_F(FinishTest, ThePromptsReachAndWhoNeverOffersThem) {
  enemy_test::ScriptedPlayer* p = StandingPlayer({0, 0, 1500, 1}, kMathPi);
  EmCommon* u = Member({0, 0, 0, 1});
  Offer(u);
  EXPECT_NE(Offered(), nullptr) << "exactly 1500";
  p->position.z = 1500.5f;
  Offer(u);
  EXPECT_EQ(Offered(), nullptr) << "just beyond";
  g_SystemWork->game.playerKind = 4;
  p->position.z = 2000;
  Offer(u);
  EXPECT_NE(Offered(), nullptr) << "2000 for player kind 4";
  // 1000 is well within reach and the player still faces the member, so the kind alone causes the
  // refusal.
  g_SystemWork->game.playerKind = 1;
  p->position.z = 1000;
  Offer(u);
  EXPECT_EQ(Offered(), nullptr) << "player kind 1";
  g_SystemWork->game.playerKind = 0;
  p->rotation.y = 0.0f;  // turned away
  Offer(u);
  EXPECT_EQ(Offered(), nullptr);
  // Facing him again at 1000 with kind 0 would bring the prompt, which leaves the variant as the
  // only reason for each refusal below.
  p->rotation.y = kMathPi;
  for (uint8_t v : {2, 10, 13, 22}) {
    u->variant = v;
    Offer(u);
    EXPECT_EQ(Offered(), nullptr) << int(v);
  }
  // The knee prompt: within 1000, for player kind 4 (58) or a member of a gait class (44).
  u->variant = 0;
  // The knee prompt does not go through Offer, so the list is emptied by hand. The player still
  // stands at exactly 1000, the edge of its reach.
  ActionPromptReset(g_ActionPrompts);
  EmCommonKneePrompt(u);
  EXPECT_EQ(Offered(), nullptr) << "gait class 0 and player kind 0";
  u->familyStyle = 1;
  EmCommonKneePrompt(u);
  ASSERT_NE(Offered(), nullptr);
  EXPECT_EQ(Offered()->caption, 44);
  EXPECT_EQ(Offered()->callback, EmCommonStartKnee);
  // The gait class stays 1, so 58 instead of 44 shows that player kind 4 takes precedence. The
  // list is not reset; Offered() reads the newest entry.
  g_SystemWork->game.playerKind = 4;
  EmCommonKneePrompt(u);
  EXPECT_EQ(Offered()->caption, 58);
}

TEST_F(FinishTest, TheCallbacksInstallTheFinishingRoutines) {
  enemy_test::ScriptedPlayer* p = StandingPlayer({0, 0, 1000, 1}, kMathPi);
  EmCommon* u = Member({0, 0, 0, 1});
  struct Case {
    uint8_t kind;
    ActionPromptCallback callback;
    EmRoutine routine;
    uint8_t argument;
  } cases[] = {{0, EmCommonStartFinisher, PlRoutineKickB, 0}, {0, EmCommonStartKick, PlRoutineKickB, 1},
               {2, EmCommonStartKick, PlRoutineKickB, 1},     {4, EmCommonStartKick, PlRoutineKick, 0},
               {4, EmCommonStartFinisher, PlRoutineKick, 0},  {5, EmCommonStartFinisher, PlRoutineCombo, 0},
               {0, EmCommonStartKnee, PlRoutineKneeB, 0},     {4, EmCommonStartKnee, PlRoutineKnee, 0}};
  for (const Case& c : cases) {
    g_SystemWork->game.playerKind = c.kind;
    // A hit record still running from the previous row would block the knee rows, as the end of
    // this test shows.
    EmHitClear(&u->hitRecord);
    // Without this, a callback that installed nothing could pass on the routine left by the row
    // before.
    p->ownRoutine = nullptr;
    c.callback(u, 0);
    EXPECT_EQ(p->ownRoutine, c.routine) << int(c.kind);
    EXPECT_EQ(p->routine[0], 4);
    EXPECT_EQ(p->routine[3], c.argument) << "1: the player's own motion" << int(c.kind);
    EXPECT_EQ(p->hitRecord.timer, 30);
  }
  // These values come from the last row of the table, so that row must stay last.
  EXPECT_EQ(u->routine[0], 2);
  EXPECT_EQ(u->routine[1], 20) << "the knee of player kind 4";
  g_SystemWork->game.playerKind = 3;
  EmHitClear(&u->hitRecord);
  EmCommonStartFinisher(u, 0);
  EXPECT_EQ(u->routine[1], 21) << "player kind 3: the member's sub-state catches him";
  EXPECT_EQ(u->hitRecord.timer, 30);
  // The member's record is deliberately not cleared here: the finisher just set it to 30, and that
  // is what stops the knee.
  p->ownRoutine = nullptr;
  EmCommonStartKnee(u, 0);
  EXPECT_EQ(p->ownRoutine, nullptr) << "no knee while the member's hit record runs";
}

TEST_F(FinishTest, TheMerchantTalksFirstOrOpensTheShopByRoom) {
  for (uint16_t room : {0x301, 0x20F, 0x305, 0x105}) {
    // Each room starts from a fresh pool, since the extra member added at the end of a pass would
    // suppress the next merchant's prompt.
    ClearPool();
    EnemyPoolInit(ENEMY_POOL_DEFAULT);
    family.shopRequests.clear();
    g_SystemWork->game.currentRoom = room;
    StandingPlayer({0, 0, 2500, 1}, kMathPi);
    EmCommon* m = Member({0, 0, 0, 1}, 0.0f, 6, 0, 0x13);
    ASSERT_EQ(m->variant, 6);
    ActionPromptReset(g_ActionPrompts);
    Track(m);
    EmCommonCheckMerchant(m);
    const bool far = room == 0x105;  // 2500 away: only the shop rooms reach that far
    ASSERT_EQ(Offered() == nullptr, far) << std::hex << room;
    if (far) continue;
    EXPECT_EQ(Offered()->callback, EmCommonTalk);
    EXPECT_EQ(Offered()->bucket, EM_PROMPT_BUCKET_MERCHANT);
    EXPECT_EQ(Offered()->flags, 0u);
    EmCommonTalk(m, 0);
    if (room == 0x301) {
      EXPECT_TRUE(family.shopRequests.empty()) << "the greeting first";
      EXPECT_EQ(m->routine[1], 70);
      // In room 0x301 the first talk only starts state 70, and this second one makes the request.
      // Elsewhere the single call above does, so the count below is 1 either way.
      EmCommonTalk(m, 0);
    }
    ASSERT_EQ(family.shopRequests.size(), 1u) << std::hex << room;
    EXPECT_EQ(family.shopRequests[0], EM_SS_REQUEST_SHOP);
    // No prompt while another member stands within 10000.
    Member({5000, 0, 0, 1});
    // The merchant's earlier prompt is still listed and would hide the refusal.
    ActionPromptReset(g_ActionPrompts);
    EmCommonCheckMerchant(m);
    EXPECT_EQ(Offered(), nullptr);
  }
}

}  // namespace

}  // namespace enemy_family_finish_test
