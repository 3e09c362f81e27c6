// The player kinds: each kind's and costume's drawing models by name, the main player's partner
// call, kind 4's special attack with its cool-down, and the kinds' creators in the character pool.
#include "prog/player/kinds/pl_kinds.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "player/player_fixture.h"
#include "prog/player/partner/partner_base.h"
#include "prog/runtime/memory/main_mem.h"
#include "prog/runtime/reader/dvdreq.h"

namespace pltest {
namespace player_kinds_pl_kinds_test {
namespace {

using KindsTest = PlayerTest;

std::vector<std::string> Names(const PlayerBase* p) {
  const char* names[16];
  const int n = PlBodyNames(&p->bodyParts, names, 16);
  std::vector<std::string> out;
  for (int i = 0; i < n; ++i) {
    std::string s = names[i];
    const std::string lead = "XFile\\Em\\", tail = ".pmd";
    EXPECT_EQ(s.rfind(lead, 0), 0u) << s;
    EXPECT_EQ(s.substr(s.size() - tail.size()), tail) << s;
    out.push_back(s.substr(lead.size(), s.size() - lead.size() - tail.size()));
  }
  return out;
}

TEST_F(KindsTest, EachKindAndCostumeWearsItsModels) {
  struct Case {
    uint8_t kind, costume;
    std::vector<std::string> names;
  } const cases[] = {
      {0,
       0,
       {"pl00\\pl000a", "pl00\\pl000e", "pl00\\pl000j", "pl00\\pl000c", "pl00\\pl000b", "pl00\\pl000d", "pl00\\rh00",
        "pl00\\lh01"}},
      {0,
       1,
       {"pl08\\pl080a", "pl08\\pl080f", "pl08\\pl080j", "pl00\\pl000c", "pl00\\pl000b", "pl00\\pl000d", "pl08\\pl080l",
        "pl00\\rh00", "pl00\\lh01"}},
      {0,
       3,
       {"pl10\\pl100a", "pl10\\pl100f", "pl10\\pl100j", "pl00\\pl000c", "pl00\\pl000b", "pl00\\pl000d", "pl10\\pl100l",
        "pl00\\rh00", "pl00\\lh01"}},
      // Costume 4: no second body node, the hands from "pl19".
      {0,
       4,
       {"pl19\\pl190a", "pl19\\pl190j", "pl19\\pl190c", "pl19\\pl190b", "pl19\\pl190d", "pl19\\rh00", "pl19\\lh01"}},
      {1, 0, {"pl01\\pl0100", "pl01\\pl0101", "pl01\\pl01rh00", "pl01\\pl01lh00"}},
      {1, 2, {"pl17\\pl1700", "pl17\\pl1701", "pl17\\pl17rh00", "pl17\\pl17lh00"}},
      {2,
       0,
       {"pl0b\\pl0b0a", "pl0b\\pl0b0b", "pl0b\\pl0b0c", "pl0b\\pl0b0d", "pl16\\pl160j", "pl0b\\pl0brh00",
        "pl0b\\pl0blh00"}},
      // Kind 2 in costume 2 wears the escorted partner's body.
      {2, 2, {"pl01\\pl0100", "pl01\\pl0101", "pl16\\pl160j", "pl01\\pl01rh00", "pl01\\pl01lh00"}},
      {3, 0, {"pl06\\pl060a", "pl06\\pl060b", "pl06\\pl06rh00", "pl06\\pl06lh01"}},
      {4,
       0,
       {"pl0a\\pl0a0a", "pl0a\\pl0a0b", "pl0a\\pl0a0e", "pl0a\\pl0a0f", "pl0a\\pl0a0j", "pl0a\\pl0a0i",
        "pl0a\\pl0arh00", "pl0a\\pl0alh00"}},
      {5, 0, {"pl0d\\pl0d0a", "pl0d\\pl0d0e", "pl0d\\pl0d0c", "pl0d\\pl0d0b", "pl0d\\pl0drh00", "pl0d\\pl0dlh00"}},
  };
  for (const Case& c : cases) {
    PlayerBase* p = MakePlayer(c.kind, c.costume);
    ASSERT_NE(p, nullptr) << int{c.kind};
    EXPECT_EQ(Names(p), c.names) << "kind " << int{c.kind} << " costume " << int{c.costume};
    // The kind's 14 motions are bound from package slots 49 to 62.
    EXPECT_EQ(PlEntryMotion(&p->motionTable->entries[PL_KIND_ENTRY_FIRST])->frameWord, 49);
  }
}

TEST_F(KindsTest, TheHandsSwapTheirModelsByPose) {
  PlayerBase* p = MakePlayer(0, 4);
  const Bytes weaponHand = BodyModel();
  p->bodyParts.weaponHand = PlBlock{weaponHand.data(), static_cast<uint32_t>(weaponHand.size())};
  p->bodyParts.weaponPose = 15;
  p->SetRightHand(PL_HAND_WEAPON);
  EXPECT_STREQ(p->bodyParts.rightHand.name, "XFile\\Em\\pl19\\rh03.pmd");
  p->SetRightHand(PL_HAND_KEEP);
  EXPECT_STREQ(p->bodyParts.rightHand.name, "XFile\\Em\\pl19\\rh03.pmd");
  p->SetLeftHand(4);
  EXPECT_STREQ(p->bodyParts.leftHand.name, "XFile\\Em\\pl19\\lh04.pmd");
  p->SetLeftHand(0);
  p->SetLeftHand(PL_HAND_PREVIOUS);
  EXPECT_STREQ(p->bodyParts.leftHand.name, "XFile\\Em\\pl19\\lh00.pmd");
  // Hand data of the caller's own: the model for data of no package slot.
  const Bytes hand = BodyModel();
  p->SetLeftHandData(PlBlock{hand.data(), static_cast<uint32_t>(hand.size())});
  EXPECT_STREQ(p->bodyParts.leftHand.name, "XFile\\Em\\pl19\\lh06.pmd");
  // A number is never hand data: a pose the kind lacks changes nothing.
  p->SetLeftHand(57);
  EXPECT_STREQ(p->bodyParts.leftHand.name, "XFile\\Em\\pl19\\lh06.pmd");
  // The second head variant replaces the face and head nodes by one.
  PlayerBase* q = MakePlayer(0, 0);
  q->HeadVariant2(0);
  const std::vector<std::string> names = Names(q);
  EXPECT_EQ(names, (std::vector<std::string>{"pl00\\pl000a", "pl00\\pl000e", "pl00\\pl000d", "pl00\\pl000g",
                                             "pl00\\rh00", "pl00\\lh01"}));
}

// A partner unit of a class of its own, for the call.
class CallPartner : public PartnerBase {};
int BuildCallPartner(void* slot) {
  new (slot) CallPartner();
  return 1;
}
PartnerBase* AddPartner(uint8_t id) {
  g_SystemWork->game.playerKind = 2;
  PlayerKindCreateHook = BuildCallPartner;
  auto* partner = static_cast<PartnerBase*>(g_EnemyPool.Create(EM_ID_PLAYER));
  PlayerKindCreateHook = nullptr;
  g_SystemWork->game.playerKind = 0;
  partner->id = id;
  partner->modeBits = PARTNER_MODE_ACTIVE;
  g_PartnerUnit = partner;
  return partner;
}

TEST_F(KindsTest, ThePartnerCallComesOnceInEightFramesAndOnlyForTheEscortedPartner) {
  for (uint8_t id : {3, 4}) {
    PlayerMain* p = static_cast<PlayerMain*>(MakePlayer());
    PartnerBase* partner = AddPartner(id);
    std::vector<int> calls;
    for (int frame = 0; frame < 20; ++frame) {
      g_PadWork.ON = g_PadWork.TRG = PL_PAD_AREA_ACTION;
      PlayerMove();
      if (p->partnerCallCountdown == 8) calls.push_back(frame);
    }
    if (id == 3) {
      EXPECT_EQ(calls, (std::vector<int>{0, 8, 16}));
      EXPECT_TRUE(partner->modeBits & PARTNER_MODE_WAITING);  // the call to wait
      EXPECT_TRUE(StatFlagTest(PL_STAT_ESCORT_NEAR));
    } else {
      EXPECT_TRUE(calls.empty());
      EXPECT_FALSE(partner->modeBits & PARTNER_MODE_WAITING);
    }
    g_PartnerUnit = nullptr;
  }
}

TEST_F(KindsTest, KindFoursAttackShootsToFrame15AndCoolsDown) {
  auto* p = static_cast<PlayerKind4*>(MakePlayer(4));
  const auto press = [](uint64_t bits) {
    g_PadWork.ON = g_PadWork.TRG = bits;
    PlayerMove();
  };
  const auto start = [&] {
    for (int i = 0; i < 3 && p->routine[1] != PL_NORMAL_CUSTOM; ++i) press(PL_PAD_AREA_ACTION);
    ASSERT_EQ(p->routine[1], PL_NORMAL_CUSTOM);
    press(0);
    ASSERT_EQ(p->coolDown, -1);
    EXPECT_TRUE(StatFlagTest(PL_STAT_KIND4_ATTACK));
    press(0);
    EXPECT_EQ(p->routine[2], 11);  // holding the stance
  };
  // Cancelled: a cool-down of one frame (spent at the end of that frame).
  start();
  press(PL_PAD_RELOAD);
  press(0);
  EXPECT_EQ(p->routine[2], 31);
  EXPECT_EQ(p->coolDown, 0);
  EXPECT_FALSE(StatFlagTest(PL_STAT_KIND4_ATTACK));
  ASSERT_TRUE(RunTo(PL_MAIN_NORMAL, PL_NORMAL_IDLE, 300));
  // Fired: area shots of kind 45 with a reach of 3000 while the motion is at frame 15 at most.
  start();
  shots_.shots.clear();
  press(PL_PAD_FIRE);
  for (int i = 0; i < 200 && p->routine[1] == PL_NORMAL_CUSTOM; ++i) press(0);
  ASSERT_EQ(shots_.shots.size(), 15u);
  EXPECT_EQ(shots_.shots.back().kind, 45);
  EXPECT_EQ(shots_.shots.back().reach, 3000.0f);
  EXPECT_EQ(p->routine[1], PL_NORMAL_IDLE);
  EXPECT_EQ(p->coolDown, 1350 - 1);
  // While it cools down the attack does not start.
  press(PL_PAD_AREA_ACTION);
  press(PL_PAD_AREA_ACTION);
  EXPECT_NE(p->routine[1], PL_NORMAL_CUSTOM);
}

TEST_F(KindsTest, TheModulesStoreTheirCreatorsAndANullSlotBuildsNothing) {
  for (const char* name : {"rel/pl02.rel", "rel/pl06.rel", "rel/pl0a.rel", "rel/pl0d.rel"}) {
    const int number = DvdModuleRequestName(name, nullptr, 0);
    ASSERT_GE(number, 10000) << name;
    void* record = nullptr;
    ASSERT_EQ(DvdModuleLookup(number, nullptr, nullptr, &record), 1) << name;
    PlayerKindCreateHook = nullptr;
    ModuleProlog(static_cast<ModuleRecord*>(record));
    ASSERT_NE(PlayerKindCreateHook, nullptr) << name;
    EXPECT_EQ(PlayerKindCreateHook(nullptr), 0);
    MemFree(record);
  }
  PlayerKindCreateHook = nullptr;
  EXPECT_EQ(PlayerClassConstruct(nullptr, 0), 0);
}

}  // namespace
}  // namespace player_kinds_pl_kinds_test
}  // namespace pltest
