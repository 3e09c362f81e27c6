// The item box: the damage and break styles of its hits, its item dropped once, the wreck, the record
// word, and the hint prompt of the four rooms.
#include <vector>

#include "objem/objem_fixtures.h"
#include "prog/effect/data/eff_element.h"
#include "prog/enemy/seam/em_item_port.h"

namespace objem_itembox_test {

namespace {

using objemtest::ObjemTest;

// The items the boxes drop and the messages the hint opens.
class ItemRecorder : public EmItemLeast {
 public:
  void AreaDropItem(const Vec4* position, int item, int count, int kind, int, ModelObject*, int) override {
    drops.push_back({*position, item, count, kind});
  }
  void MesOpen(int message, int x, int, uint32_t, int, int, int font) override {
    messages.push_back(message);
    lastX = x, lastFont = font;
  }
  struct Drop {
    Vec4 at;
    int item, count, kind;
  };
  std::vector<Drop> drops;
  std::vector<int> messages;
  int lastX = 0, lastFont = 0;
};

class ItemBoxTest : public ObjemTest {
 protected:
  void SetUp() override {
    ObjemTest::SetUp();
    EmItemPortBind(&items_);
  }
  void TearDown() override {
    EmItemPortBind(nullptr);
    ObjemTest::TearDown();
  }
  ItemRecorder items_;
};

// The break effects by the hit's kind: the style's effect, then the wreck effect (4, or 8 for kind 5).
TEST_F(ItemBoxTest, HitsBreakItWithTheEffectsOfTheirStyle) {
  struct Case {
    int boxKind;
    uint8_t hitKind;
    int32_t hitDistance2;
    bool playerNear;
    int breakEffect, wreckEffect;
    int soundCategory, sound;
  } cases[] = {
      {0, 1, 0, true, 0, 4, 1, 26},          // a shot: style 0
      {0, 5, 0, true, 2, 4, 1, 26},          // a heavy kind: style 2
      {0, 7, 1000, true, 1, 4, 1, 26},       // a grenade from close by: style 1
      {0, 7, 40000000, false, 0, 4, 1, 26},  // a grenade from afar: 1000 and style 0
      {5, 13, 0, true, 7, 8, 1, 60},         // the long box: 5 + style, wreck effect 8
      {4, 1, 0, true, 0, -1, 6, 52},         // kind 4: effect 0 only
  };
  int record = 20;
  for (const Case& c : cases) {
    Played().clear();
    Spawned().clear();
    Player(c.playerNear ? Vec4{0, 0, -3000, 1} : Vec4{0, 0, -7000, 1});
    EmItemBox* b = Box(c.boxKind, Vec4{0, 0, 0, 1}, record++);
    EmItemBoxSetEffectBank(b, 89);
    Hit(b, c.hitKind, Vec4{0, 100, -500, 1}, nullptr, c.hitDistance2);
    Step(b);
    EXPECT_LE(b->hp, 0) << c.boxKind << "/" << int(c.hitKind);
    EXPECT_EQ(b->routine[1], ITEM_BOX_BROKEN);
    EXPECT_EQ(Effects(89, c.breakEffect), 1) << c.boxKind << "/" << int(c.hitKind);
    if (c.wreckEffect >= 0) {
      EXPECT_EQ(Effects(89, c.wreckEffect), 1) << c.boxKind << "/" << int(c.hitKind);
    } else {
      EXPECT_EQ(Played().size(), 2u) << "one effect and the sound";
    }
    EXPECT_EQ(Sounds(c.soundCategory, c.sound), 1) << c.boxKind << "/" << int(c.hitKind);
  }
}

// A grenade far from the player deals 1000, which a box with more hit points survives.
TEST_F(ItemBoxTest, AFarGrenadeDealsAThousandAndANearOneNineThousandNineHundredNinetyNine) {
  Player(Vec4{0, 0, -7000, 1});
  EmItemBox* far = Box(0, Vec4{0, 0, 0, 1}, 10);
  far->hp = 1500;
  Hit(far, 7, Vec4{0, 100, -500, 1});
  Step(far);
  EXPECT_EQ(far->hp, 500);
  EXPECT_EQ(far->routine[1], ITEM_BOX_INTACT);
  Player(Vec4{0, 0, -3000, 1});
  far->hp = 5000;
  Hit(far, 7, Vec4{0, 100, -500, 1});
  Step(far);
  EXPECT_LE(far->hp, 0);
}

TEST_F(ItemBoxTest, ItsItemIsDroppedOnceAndTheBoxStaysBrokenOnTheNextVisit) {
  EmItemBox* b = Box(0, Vec4{300, 0, 400, 1}, 11);
  EmItemBoxSetItem(b, 33, 5, 0, 0);
  EmItemBoxSetEffectBank(b, 89);
  Hit(b, 1, Vec4{300, 100, 0, 1});
  Step(b);
  Hit(b, 1, Vec4{300, 100, 0, 1});  // the broken box takes no more hits
  Step(b, 2);
  Alert(1, b->position);
  Step(b);
  ASSERT_EQ(items_.drops.size(), 1u);
  EXPECT_EQ(items_.drops[0].item, 33);
  EXPECT_EQ(items_.drops[0].count, 5);
  EXPECT_EQ(items_.drops[0].kind, 255);
  EXPECT_FLOAT_EQ(items_.drops[0].at.x, 300.0f);
  EXPECT_EQ(Effects(89, 0), 1);
  EXPECT_EQ(Word(11) & OBJEM_RECORD_DESTROYED, OBJEM_RECORD_DESTROYED);
  EXPECT_FALSE(b->flags & OBJEM_FLAG_DRAWN);
  EXPECT_FALSE(EmFlagTest(b, OBJEM_STATE_INTACT));

  // The next visit: created broken, silent, without its item; the wreck shows once the bank is told.
  Played().clear();
  EmItemBox* again = Box(0, Vec4{300, 0, 400, 1}, 11);
  EmItemBoxSetItem(again, 33, 5, 0, 0);
  EXPECT_EQ(again->hp, 0);
  EXPECT_EQ(again->routine[1], ITEM_BOX_BROKEN);
  Step(again);
  EXPECT_TRUE(Played().empty());
  EmItemBoxSetEffectBank(again, 89);
  Step(again);
  EXPECT_EQ(Effects(89, 4), 1);
  EXPECT_EQ(items_.drops.size(), 1u);
}

TEST_F(ItemBoxTest, AWreckModelStandsInPlaceOfTheWreckEffect) {
  EmItemBox* b = Box(6, Vec4{0, 0, 0, 1}, 12);
  b->rotation.y = 0.5f;
  const PlacementData wreck = Data();
  EmItemBoxSetEffectBank(b, 134);
  EmItemBoxSetModel(b, wreck, "XFile\\EtcModel\\Et2e01.pmd");
  Hit(b, 1, Vec4{0, 100, -300, 1});
  Step(b);
  ASSERT_EQ(Wrecks().size(), 1u);
  const ObjEffectDebris* standing = Wrecks()[0];
  ASSERT_NE(standing->dataList, nullptr);
  EXPECT_EQ(standing->dataList->block, wreck.model);
  EXPECT_EQ(standing->rotation.y, 0.5f);
  EXPECT_EQ(standing->effId, EFFID_PAUSE_RUN) << "no effect kill takes it away";
  EXPECT_EQ(Effects(134, 0), 1);
  EXPECT_EQ(Effects(134, 4), 0) << "no wreck effect beside the model";
  EXPECT_EQ(Sounds(6, 90), 1);
}

// The placement tells a box its bank before its wreck model: a box broken on an earlier visit shows the
// model, not the bank's wreck effect.
TEST_F(ItemBoxTest, ABoxBrokenOnAnEarlierVisitStandsAsItsWreckModel) {
  const PlacementData wreck = Data();
  EmItemBox* b = Box(6, Vec4{0, 0, 0, 1}, 12);
  Hit(b, 1, Vec4{0, 100, -300, 1});
  Step(b);
  Played().clear();
  EmItemBox* again = Box(6, Vec4{0, 0, 0, 1}, 12);
  EmItemBoxSetEffectBank(again, 134);
  EmItemBoxSetModel(again, wreck, "XFile\\EtcModel\\Et2e01.pmd");
  EXPECT_TRUE(Wrecks().empty());
  Step(again, 3);
  ASSERT_EQ(Wrecks().size(), 1u) << "the wreck once";
  EXPECT_EQ(Wrecks()[0]->dataList->block, wreck.model);
  EXPECT_EQ(Effects(134, 4), 0);
  EmItemBox* plain = Box(0, Vec4{0, 0, 0, 1}, 12);  // broken, no wreck model: the bank's wreck effect
  EmItemBoxSetEffectBank(plain, 134);
  Step(plain);
  EXPECT_EQ(Effects(134, 4), 1);
  EXPECT_EQ(Wrecks().size(), 1u);
}

TEST_F(ItemBoxTest, ABlastAlertBreaksItAndAnIgnoredHitDoesNothing) {
  EmItemBox* b = Box(0, Vec4{0, 0, 0, 1}, 13);
  Hit(b, 42, Vec4{0, 100, -500, 1});
  Step(b);
  EXPECT_EQ(b->hp, 1000);
  Alert(3, b->position);  // not a blast
  Step(b);
  EXPECT_EQ(b->hp, 1000);
  Alert(4, b->position);
  Step(b);
  EXPECT_EQ(b->routine[1], ITEM_BOX_BROKEN);
  EXPECT_EQ(Sounds(1, 26), 1);
}

// The hint: only in rooms 0x100, 0x101, 0x103 and 0x106, to a player in front facing the box.
TEST_F(ItemBoxTest, TheHintPromptShowsItsMessageInItsFourRooms) {
  const struct {
    uint16_t room;
    bool shown;
  } rooms[] = {{0x100, true}, {0x101, true}, {0x103, true}, {0x106, true}, {0x102, false}, {0x227, false}};
  for (const auto& r : rooms) {
    g_SystemWork->game.currentRoom = r.room;
    EmItemBox* b = Box(0, Vec4{0, 0, 0, 1}, 14);
    Player(Vec4{0, 0, -1500, 1}, 0.0f);
    Step(b);
    EXPECT_EQ(g_ActionPrompts.count, r.shown ? 1 : 0) << std::hex << r.room;
    g_EnemyPool.Release(b);
  }
  g_SystemWork->game.currentRoom = 0x103;
  EmItemBox* plain = Box(0, Vec4{0, 0, 0, 1}, 15);
  Player(Vec4{0, 0, -1500, 1}, 3.1f);  // facing away
  Step(plain);
  EXPECT_EQ(g_ActionPrompts.count, 0);
  Player(Vec4{0, 0, -1500, 1}, 0.0f);
  ActionPromptReset(g_ActionPrompts);
  EmUpdate(plain);
  ASSERT_EQ(g_ActionPrompts.count, 1);
  const ActionPromptEntry e = g_ActionPrompts.entries[0];
  EXPECT_EQ(e.caption, 1);
  e.callback(e.target, e.user);
  EXPECT_EQ(items_.lastX, 100);
  EXPECT_EQ(items_.lastFont, 4);
  EmItemBox* large = Box(3, Vec4{0, 0, 5000, 1}, 16);
  e.callback(large, 0);
  EmItemBox* other = Box(5, Vec4{1000, 0, 5000, 1}, 17);
  e.callback(large, 0);
  other->hp = 0;
  g_SystemWork->game.scenarioByte = 2;
  e.callback(large, 0);
  e.callback(plain, 0);
  g_SystemWork->game.scenarioByte = 0;
  EXPECT_EQ(items_.messages, (std::vector<int>{3, 4, 5, 174, 173}));
}

}  // namespace

}  // namespace objem_itembox_test
