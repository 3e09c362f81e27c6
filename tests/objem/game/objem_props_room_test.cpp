// The board, the dart and the held object's missiles in the game loop, headless: a new game's first
// room (a floor and walls) places a common enemy that carries a board. Shots on a piece knock it
// off; near blasts knock the carrier down and it lets the board go, which tumbles to the floor, rests
// and goes, the same way on a second run. The enemy lobs a held object at the player; weapon 14's dart sticks into
// the wall, beeps and blows up, and a straight missile thrown at the player strikes him.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "dwr/dwr_temp_tree.h"
#include "enemy/enemy_fixtures.h"
#include "enemy/game/enemy_room_files.h"
#include "null_game.h"
#include "prog/enemy/common/em_common.h"
#include "prog/enemy/family/decide/em_decide.h"
#include "prog/enemy/family/melee/em_melee.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/menu/item/item_inventory.h"
#include "prog/menu/item/item_sets.h"
#include "prog/objem/em5f/em5f.h"
#include "prog/objem/em60/em60.h"
#include "prog/objem/frame/objem_frame.h"
#include "prog/objem/held/em_held_missile.h"
#include "prog/objem/held/em_held_object.h"
#include "prog/player/base/player_base.h"
#include "prog/scenario/data/read.h"
#include "prog/scenario/stage/stage.h"
#include "scenario/scenario_fixtures.h"
#include "weapon/weapon_fixture.h"
#include "world/world_fixtures.h"

namespace objem_game_objem_props_room_test {

namespace {

using enemy_test::Bytes;

constexpr uint16_t kLauncherItem = 54;

Bytes PlacementList() {
  Bytes list(ENEMY_SET_LIST_SIZE, 0);
  uint8_t* e = list.data();
  e[EM_SET_ENTRY_STATE] = EM_SET_STATE_ENABLED;
  e[EM_SET_ENTRY_ID] = 0x11;
  e[EM_SET_ENTRY_HP] = 200;
  // No drop off a climbable edge, and the board.
  e[EM_SET_ENTRY_FLAGS + 1] = 0x04;
  e[EM_SET_ENTRY_FLAGS + 3] = 0x80;
  e[EM_SET_ENTRY_POSITION + 4] = 44, e[EM_SET_ENTRY_POSITION + 5] = 1;  // z 3000
  e[EM_SET_ENTRY_ROOM] = 0x20, e[EM_SET_ENTRY_ROOM + 1] = 0x01;         // room 0x120
  return list;
}

Bytes RoomFile() {
  // A wall ahead of the carrier and one ahead of the player's weapon.
  const Bytes mesh = pltest::RoomMesh({{-20000.0f, 20000.0f, 6000.0f, -1000.0f, 5000.0f, 0},
                                       {-8000.0f, 8000.0f, -6500.0f, -1000.0f, 5000.0f, 0, 2}});
  return scenario_test::TagFile({{"SAT", mesh}, {"EAT", mesh}});
}

// The board's model: a body and the pieces on its parts.
Bytes BoardModel() {
  std::vector<worldtest::Joint> joints(11, worldtest::Joint{0, 0, 100, 0});
  joints[0] = worldtest::Joint{255, 0, 0, 0};
  return worldtest::ModelBin(joints);
}

int PiecesOff(const Em60* b) {
  int n = 0;
  for (const HitShape& s : b->pieces) n += !(s.kind & HIT_SHAPE_ACTIVE);
  return n;
}

class ObjemPropsRoom : public NullGameOnTree {
 protected:
  static void SetUpTestSuite() {
    TreeUp();
    enemy_test::WriteRoomBasics(tree_, {"etc/core.snd", "st1/r120.snd", "st1/r105.snd", "em/em11.snd", "em/pl00.snd",
                                        "em/wep14.snd"},
                                PlacementList());
    enemy_test::PackBuilder pack = enemy_test::ReactingPack();
    pack.Entry(0x58c, BoardModel());
    // The throw of a held object: wind-up at 19, release at 21.
    pack.Entry(0x208, enemy_test::StandMotion(30)).Entry(0x20c, enemy_test::KeyTable(30, {{19, 0x4}, {21, 0x1}}));
    tree_->File("em/em11.dat", scenario_test::Text(pack.Build()));
    for (const char* room : {"st1/r120.dat", "st1/r105.dat"}) tree_->File(room, scenario_test::Text(RoomFile()));
    tree_->File("em/pl00.dat", scenario_test::Text(weptest::PlayerPackageForWeapons(0)));
    tree_->File("em/wep14.dat", scenario_test::Text(weptest::WeaponPackageOf({7}, {6})));
    NullGame::SetUpTestSuite();
  }
  static void Frames(int n) {
    for (int i = 0; i < n; ++i) Frame();
  }
  // The game ended by a soft reset, as between tests.
  static void Reset() {
    g_SystemWork->sysFlags |= SYS_FLAG_RESET_REQUEST;
    for (int i = 0; i < 2000 && Frame() != 1; ++i) {
    }
  }
  template <typename T>
  static std::vector<T*> Live() {
    std::vector<T*> found;
    for (BaseObject* u = g_EnemyPool.LiveHead(); u; u = u->next)
      if (auto* t = dynamic_cast<T*>(static_cast<EnemyBase*>(u)); t && UnitIsLive(t)) found.push_back(t);
    return found;
  }
};

// The board run: placed with its carrier, a piece shot off, the carrier knocked down by near blasts;
// the frames of the board's states, its height and the carrier's hit points.
std::string BoardRun() {
  std::string trace;
  EnemyBase* carrier = nullptr;
  for (int i = 0; i < 5 && !carrier; ++i) {
    NullGame::Frame();
    carrier = EmFindBySetNo(0);
  }
  auto* u = dynamic_cast<EmCommon*>(carrier);
  if (!u) return "no carrier";
  auto* board = dynamic_cast<Em60*>(u->em60Object.Get());
  if (!board) return "no board";
  u->hp = 1000;
  const auto note = [&](const char* what) {
    char line[96];
    std::snprintf(line, sizeof line, "%s %d %d %.0f %d\n", what, board->routine[1], PiecesOff(board),
                  ObjemMatrixPoint(board->world).y, u->hp);
    trace += line;
  };
  for (int i = 0; i < 10; ++i) NullGame::Frame();
  note("carried");
  const Vec4 held = ObjemMatrixPoint(board->world);
  if (MathDistance(&held, &u->position) > 1500.0f) trace += "left behind\n";
  // Shots on the first piece, every third frame, until it is off.
  for (int i = 0; i < 12 && PiecesOff(board) == 0; ++i) {
    EmHitSet(&board->hitRecord, 0, EM_HIT_POST_TIMER, 2, &held, 0, &board->pieces[0]);
    NullGame::Frame(), NullGame::Frame(), NullGame::Frame();
  }
  note("shot");
  // Near blasts on the carrier's body every 20 frames until it lets go.
  for (int frame = 0; frame < 400 && UnitIsLive(board); ++frame) {
    if (frame % 20 == 0 && board->routine[1] == EM60_CARRIED) {
      HitShape* body = &u->hitShape;
      for (HitShape* s = &u->hitShape; s; s = s->next)
        if (s->joint == 2) body = s;
      body->lastDistance[0] = 1000.0f * 1000.0f;
      const Vec4 from{u->position.x, 1000, u->position.z - 1000, 1};
      EmHitSet(&u->hitRecord, 0, 0, 7, &from, 0, body);
    }
    const uint8_t state = board->routine[1];
    NullGame::Frame();
    if (UnitIsLive(board) && board->routine[1] != state) note("state");
  }
  note(UnitIsLive(board) ? "still there" : "gone");
  return trace;
}

TEST_F(ObjemPropsRoom, ACarriedBoardLosesAPieceFallsWithItsCarrierAndGoesTheSameWayTwice) {
  StartNewGame();
  const std::string first = BoardRun();
  EXPECT_NE(first.find("carried 3 0"), std::string::npos) << first;
  EXPECT_EQ(first.find("left behind"), std::string::npos) << first;
  EXPECT_NE(first.find("shot 3 1"), std::string::npos) << "one piece off\n" << first;
  EXPECT_NE(first.find("state 4"), std::string::npos) << "let go, it tumbles\n" << first;
  EXPECT_NE(first.find("state 1"), std::string::npos) << "and lands\n" << first;
  EXPECT_NE(first.find("gone"), std::string::npos) << first;
  Reset();
  StartNewGame();
  EXPECT_EQ(BoardRun(), first);
}

TEST_F(ObjemPropsRoom, TheDartSticksIntoTheWallBeepsAndBlowsUp) {
  StartNewGame();
  ASSERT_TRUE(ItemAdd(kLauncherItem, 1));
  ASSERT_TRUE(ItemEquip(ItemFind(kLauncherItem)));
  ItemStoreEquippedWeapon();
  EnterRoom(0x105);
  host::NullSetKey(kScanRightShift, true);
  Frames(25);
  host::NullSetKey(kScanReturn, true);
  Frame();
  host::NullSetKey(kScanReturn, false);
  Em5f* dart = nullptr;
  for (int i = 0; i < 40 && !dart; ++i) {
    Frame();
    const std::vector<Em5f*> darts = Live<Em5f>();
    if (!darts.empty()) dart = darts[0];
  }
  host::NullSetKey(kScanRightShift, false);
  ASSERT_NE(dart, nullptr) << "fired";
  for (int i = 0; i < 60 && UnitIsLive(dart) && dart->routine[1] == EM5F_FLY_DART; ++i) Frame();
  ASSERT_EQ(dart->routine[1], EM5F_STUCK_SURFACE);
  EXPECT_NEAR(dart->position.x, -6500.0f, 60.0f) << "in the wall";
  int frames = 0;
  for (; frames < 200 && UnitIsLive(dart) && dart->routine[1] == EM5F_STUCK_SURFACE; ++frames) Frame();
  EXPECT_NEAR(frames, EM5F_FUSE, 2) << "its fuse";
  // Out of the wall by its offset, then the blast.
  bool offset = false, blast = false;
  for (int i = 0; i < 20 && UnitIsLive(dart); ++i) {
    offset |= dart->routine[1] == EM5F_OFFSET_BLAST;
    blast |= dart->routine[1] == EM5F_BLAST;
    Frame();
  }
  EXPECT_TRUE(offset && blast);
  EXPECT_TRUE(Live<Em5f>().empty()) << "gone with its blast";
}

// The placed enemy given a held object and turned to the player lobs it at him: it flies in the arc's
// sub-state, on toward him, until it comes down.
TEST_F(ObjemPropsRoom, APlacedEnemyLobsItsHeldObjectAtThePlayer) {
  StartNewGame();
  EnemyBase* found = nullptr;
  for (int i = 0; i < 5 && !found; ++i) {
    Frame();
    found = EmFindBySetNo(0);
  }
  auto* u = dynamic_cast<EmCommon*>(found);
  ASSERT_NE(u, nullptr);
  auto* player = dynamic_cast<EnemyBase*>(g_PlayerUnit);
  ASSERT_NE(player, nullptr);
  static Bytes model = worldtest::ModelBin({{255, 0, 0, 0}, {0, 0, 100, 0}});
  static Bytes texture = worldtest::TexturePack();
  // Held 1200 above the joint (the test's body keeps its joints on the floor).
  const Vec4 above{0, 1200, 0, 1}, still{};
  auto* held = static_cast<EmHeldObject*>(EmHeldObjectCreate(EmBlock{model.data(), uint32_t(model.size())},
                                                             EmBlock{texture.data(), uint32_t(texture.size())},
                                                             &above, &still, 0, 34));
  ASSERT_NE(held, nullptr);
  EmHeldObjectAttach(held, u, 10, 0);
  u->heldObject.Set(held);
  u->heldKind = 2;
  u->rotation.y = std::atan2(player->position.x - u->position.x, player->position.z - u->position.z);  // facing him
  EmSetMove(u, 36, 0);
  for (int i = 0; i < 40 && held->routine[1] != HELD_ARC; ++i) Frame();
  ASSERT_EQ(held->routine[1], HELD_ARC) << "thrown as a lob";
  const Vec4 start = held->position;
  const Vec4 toward{player->position.x - u->position.x, 0, player->position.z - u->position.z, 0};
  for (int i = 0; i < 120 && UnitIsLive(held) && held->routine[1] == HELD_ARC; ++i) Frame();
  EXPECT_NE(held->routine[1], HELD_ARC) << "it came down";
  const Vec4 flown{held->position.x - start.x, 0, held->position.z - start.z, 0};
  const float along = (flown.x * toward.x + flown.z * toward.z) / std::sqrt(toward.x * toward.x + toward.z * toward.z);
  EXPECT_GT(along, 3000.0f) << "on toward him";
}

TEST_F(ObjemPropsRoom, AStraightMissileStrikesThePlayer) {
  StartNewGame();
  EnterRoom(0x105);
  Frames(5);
  auto* player = dynamic_cast<EnemyBase*>(g_PlayerUnit);
  ASSERT_NE(player, nullptr);
  static Bytes model = worldtest::ModelBin({{255, 0, 0, 0}, {0, 0, 100, 0}});
  static Bytes texture = worldtest::TexturePack();
  const Vec4 at{player->position.x, player->position.y + 1000.0f, player->position.z + 3000.0f, 1};
  const Vec4 still{};
  auto* held = static_cast<EmHeldObject*>(EmHeldObjectCreate(EmBlock{model.data(), uint32_t(model.size())},
                                       EmBlock{texture.data(), uint32_t(texture.size())}, &at, &still, 0, 34));
  ASSERT_NE(held, nullptr);
  const Vec4 toward{0, 0, -350, 0};
  EmHeldObjectLaunchStraight(held, &toward, &EmAttackHitTable[7]);
  const int16_t hp = g_SystemWork->game.playerHp;
  for (int i = 0; i < 30 && UnitIsLive(held) && held->routine[1] == HELD_STRAIGHT; ++i) Frame();
  EXPECT_NE(held->routine[1], HELD_STRAIGHT) << "it met him";
  Frames(3);
  EXPECT_LT(g_SystemWork->game.playerHp, hp) << "and hurt him";
}

}  // namespace

}  // namespace objem_game_objem_props_room_test
