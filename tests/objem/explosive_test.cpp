// The explosive: the blast one frame after it vanishes, from 500 above its base, the shake by the
// camera's distance, the silent bank 255, the record word; the cart of room 0x227: its model from the
// room file, two hits of 500, its speed, the common enemies it crushes, the player, the track's end.
#include <cmath>
#include <cstring>
#include <string>

#include "object/kinds/kind_blocks.h"
#include "objem/objem_fixtures.h"
#include "prog/enemy/family/path/emi_block.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/scenario/data/read.h"
#include "prog/scenario/data/tag_block.h"

namespace objem_explosive_test {

namespace {

using objemtest::Bytes;
using objemtest::ObjemTest;


// Builds the explosive or the cart with the fixture's helpers, posts hits on it, steps it frame by
// frame and reads the recorded calls. CartRoom hands out pointers into roomFile_ and emi_, which
// this class owns, so both vectors must stay unchanged while the game code can still reach them.
class ExplosiveTest : public ObjemTest {
 protected:
  void TearDown() override {
    // The registry, the room pointers and the taken marker block all refer to this fixture's
    // vectors, so they are let go here, before the vectors are destroyed.
    if (!roomFile_.empty()) TagBlockFileForget(roomFile_.data());
    g_SystemWork->roomData = nullptr;
    g_SystemWork->room.roomBlocks[ROOM_BLOCK_ENEMY_POINTS] = nullptr;
    EmiBlockTake(nullptr, 0);
    ObjemTest::TearDown();
  }
  // Room 0x227 with the cart's model in blocks 32 and 33 (or without them) and a track of kind-6
  // points (with a point of another kind among them).
  void CartRoom(const std::vector<Vec4>& track, bool blocks = true) {
    g_SystemWork->game.currentRoom = EXPLOSIVE_CART_ROOM;
    std::vector<std::pair<int, Bytes>> list;
    // Without the model the file still holds one block, number 2, so it registers normally and the
    // launch fails on block 32 itself.
    if (blocks) list = {{32, worldtest::ModelBin({{255, 0, 0, 0}, {0, 0, 100, 0}})}, {33, worldtest::TexturePack()}};
    else list = {{2, Bytes(4, 0)}};
    roomFile_ = kindblocks::RoomFile(list);
    ASSERT_TRUE(TagBlockFileRegister(roomFile_.data(), uint32_t(roomFile_.size()), "st2/r227.dat"));
    g_SystemWork->roomData = roomFile_.data();
    // One record more than the track has points, for the point of the other kind.
    emi_.assign(EMI_HEADER_SIZE + EMI_POINT_SIZE * (track.size() + 1), 0);
    const uint32_t count = uint32_t(track.size() + 1);
    std::memcpy(emi_.data(), &count, 4);
    for (size_t i = 0; i <= track.size(); ++i) {
      uint8_t* p = emi_.data() + EMI_HEADER_SIZE + EMI_POINT_SIZE * i;
      // Record 1 is the odd point at the origin and the records after it shift down by one: a
      // track of two gives track[0], the odd point, track[1]. The track needs at least one point,
      // since record 0 reads track[0].
      const Vec4 at = i == 1 ? Vec4{0, 0, 0, 1} : track[i < 1 ? i : i - 1];
      std::memcpy(p, &at, 12);
      p[20] = i == 1 ? 3 : 6;  // the second point is of another kind and is passed over
    }
    g_SystemWork->room.roomBlocks[ROOM_BLOCK_ENEMY_POINTS] = emi_.data();
    ASSERT_NE(EmiBlockTake(emi_.data(), uint32_t(emi_.size())), nullptr);
  }
  EmExplosive* Cart(Vec4 at = {0, 0, 0, 1}) {
    const Vec4 turn{0, 0, 0, 0};
    return static_cast<EmExplosive*>(EmExplosiveLaunchCart(&at, &turn));
  }
  EnemyBase* Common(Vec4 at) {
    auto* u = static_cast<EnemyBase*>(g_EnemyPool.Create(EM_ID_PLACEHOLDER));
    // The pool builds a placeholder and the id is written afterwards, so the cart meets the id of
    // a common enemy without that enemy's own class and behaviour running.
    u->id = 0x10, u->hp = 100, u->position = at;
    return u;
  }
  Bytes roomFile_, emi_;
};

TEST_F(ExplosiveTest, TheBlastHitsTheFrameAfterItVanishesFromFiveHundredUp) {
  // Cleared first, so that finding the flag set after the second step shows the blast set it.
  StatFlagClear(8);
  EmExplosive* e = Explosive(0, Vec4{1000, 0, 2000, 1}, 7);
  EmExplosiveSetEffectBank(e, 106);
  Hit(e, 1, Vec4{1000, 600, 1500, 1});
  Step(e);
  EXPECT_FALSE(e->flags & OBJEM_FLAG_DRAWN);
  EXPECT_EQ(e->hp, 0);
  EXPECT_EQ(Sounds(6, 72), 1);
  EXPECT_EQ(Effects(106, 0), 1);
  EXPECT_EQ(Count(OBJ_CALL_SHOT), 0) << "not in the frame it vanishes";
  EXPECT_FALSE(StatFlagTest(8));
  Step(e);
  ASSERT_EQ(Count(OBJ_CALL_SHOT), 1);
  const ObjCall* shot = Last(OBJ_CALL_SHOT);
  EXPECT_EQ(shot->a, 19);
  EXPECT_FLOAT_EQ(shot->value, 6000.0f);
  // The base stands at height 0, so the shot's centre is 0 + 500.
  EXPECT_FLOAT_EQ(shot->position.y, 500.0f);
  EXPECT_FLOAT_EQ(shot->position.x, 1000.0f);
  EXPECT_TRUE(StatFlagTest(8));
  Hit(e, 1, e->position);  // blown: it takes no more hits
  Step(e, 5);
  EXPECT_EQ(Count(OBJ_CALL_SHOT), 1);
  // Masking and comparing with the whole constant demands all its bits while ignoring others in
  // the word.
  EXPECT_EQ(Word(7) & OBJEM_RECORD_DESTROYED, OBJEM_RECORD_DESTROYED);
  // A second explosive on record 7 finds the destroyed bits left by the first, so it starts blown
  // and without a wall.
  EmExplosive* again = Explosive(0, Vec4{1000, 0, 2000, 1}, 7);
  EXPECT_EQ(again->routine[1], EXPLOSIVE_BLOWN);
  EXPECT_EQ(again->wall, nullptr);
}

TEST_F(ExplosiveTest, WithoutAnEffectBankItVanishesSilently) {
  EmExplosive* e = Explosive(0, Vec4{0, 0, 0, 1}, 8);
  Hit(e, 1, Vec4{0, 600, -500, 1});
  // Three steps cover the frame it vanishes and the following one, where the test above sees the
  // blast.
  Step(e, 3);
  EXPECT_EQ(e->hp, 0);
  EXPECT_FALSE(e->flags & OBJEM_FLAG_DRAWN);
  EXPECT_TRUE(Played().empty());
}

// The shake's amplitude by the camera's distance from it (kind 2 plays its own blast sound).
TEST_F(ExplosiveTest, TheShakeFollowsTheCamerasDistance) {
  // The distances lie apart from one another, so the table fixes the amplitude at these points and
  // not where it changes: 3000 gives 10 and 7000 gives 8, with the limit somewhere between.
  const struct {
    float distance;
    float amplitude;  // 0: none
  } cases[] = {{3000, 10}, {7000, 8}, {12000, 6}, {17000, 4}, {21000, 0}};
  int record = 20;
  for (const auto& c : cases) {
    // Without this the shake of the 17000 pass would still be the last one found in the 21000
    // pass, where none is expected.
    Played().clear();
    g_SystemWork->camera.eye = Vec4{c.distance, 0, 0, 1};
    // Each pass takes a fresh record, 20 to 24, because an explosive on a destroyed record starts
    // already blown.
    EmExplosive* e = Explosive(2, Vec4{0, 0, 0, 1}, record++);
    EmExplosiveSetEffectBank(e, 133);
    Alert(7, e->position);
    Step(e);
    const ObjCall* shake = Last(OBJ_CALL_SHAKE);
    if (c.amplitude == 0) {
      EXPECT_EQ(shake, nullptr) << c.distance;
    } else {
      ASSERT_NE(shake, nullptr) << c.distance;
      EXPECT_FLOAT_EQ(shake->value, c.amplitude) << c.distance;
    }
    // Checked at 21000 too, which shows that the blast happened there and only the shake was left
    // out.
    EXPECT_EQ(Sounds(6, 86), 1);
  }
}

TEST_F(ExplosiveTest, TheCartNeedsTwoHitsOfFiveHundredAndRunsAtFiftyToOneHundredFifty) {
  Floor();
  CartRoom({{0, 0, 20000, 1}});
  EmExplosive* cart = Cart(Vec4{0, 700, 0, 1});
  ASSERT_NE(cart, nullptr);
  EXPECT_EQ(cart->routine[1], EXPLOSIVE_ROLLING);
  EXPECT_FALSE(cart->flags & UNIT_PAUSE_RUNNER) << "the cart stops while the world pause holds";
  Step(cart);
  // Only x and z count, so any vertical movement does not enter the speed.
  const float first = std::sqrt(cart->velocity.x * cart->velocity.x + cart->velocity.z * cart->velocity.z);
  EXPECT_FLOAT_EQ(first, 50.0f) << "the speed starts at its least";
  for (int i = 0; i < 150; ++i) Step(cart);
  const float later = std::sqrt(cart->velocity.x * cart->velocity.x + cart->velocity.z * cart->velocity.z);
  EXPECT_FLOAT_EQ(later, 150.0f) << "and is held at its most";
  EXPECT_NEAR(cart->position.y, 700.0f, 1.0f) << "on the floor at its floor offset";
  // The first hit leaves 500 points and the cart rolling; the second takes the rest and blows it
  // up.
  Hit(cart, 1, cart->position);
  Step(cart);
  EXPECT_EQ(cart->hp, 500);
  EXPECT_EQ(cart->routine[1], EXPLOSIVE_ROLLING);
  Step(cart);  // its no-hit frame
  Hit(cart, 2, cart->position);
  Step(cart);
  EXPECT_EQ(cart->routine[1], EXPLOSIVE_BLOWN);
  EXPECT_EQ(Sounds(6, 3), 1);
  for (int i = 0; i < 12; ++i) Step(cart);
  EXPECT_FALSE(UnitIsLive(cart)) << "a cart leaves the pool 10 frames after it blew up";
}

TEST_F(ExplosiveTest, TheCartCrushesCommonEnemiesAndBlowsUpOnThePlayerOrAtTheEnd) {
  Floor();
  CartRoom({{0, 0, 3000, 1}, {0, 0, 6000, 1}});
  EmExplosive* cart = Cart(Vec4{0, 700, 0, 1});
  EnemyBase* enemy = Common(Vec4{0, 0, 1500, 1});
  EnemyBase* other = static_cast<EnemyBase*>(g_EnemyPool.Create(EM_ID_PLACEHOLDER));
  // Same place and hit points as the crushed enemy, so the id alone accounts for its survival.
  other->id = 0x22, other->hp = 100, other->position = Vec4{0, 0, 1500, 1};  // no common enemy
  int frames = 0;
  while (UnitIsLive(cart) && cart->routine[1] == EXPLOSIVE_ROLLING && frames < 400) Step(cart), ++frames;
  EXPECT_EQ(enemy->hp, 0);
  EXPECT_EQ(enemy->routine[0], 2);
  EXPECT_EQ(enemy->routine[1], 4);
  EXPECT_EQ(other->hp, 100);
  EXPECT_EQ(cart->routine[1], EXPLOSIVE_BLOWN) << "the track's end";
  // The last point is at 6000; the bound lets the cart blow up as much as 600 short of it.
  EXPECT_GT(cart->position.z, 5400.0f);

  // The player stands at 2000, before the first track point at 3000, so a blast short of him
  // cannot be the track's end.
  EmExplosive* second = Cart(Vec4{0, 700, 0, 1});
  EnemyBase* player = Player(Vec4{0, 0, 2000, 1});
  player->hp = 1000;
  g_SystemWork->game.playerHp = 1000;
  frames = 0;
  while (second->routine[1] == EXPLOSIVE_ROLLING && frames < 400) Step(second), ++frames;
  EXPECT_LT(second->position.z, 2000.0f) << "it blew up on reaching him";
  EXPECT_EQ(second->routine[1], EXPLOSIVE_BLOWN);
}

// A cart lever starts a cart each time it is thrown off, at most one in 150 frames.
TEST_F(ExplosiveTest, ACartLeverStartsOneCartInAHundredFiftyFrames) {
  Floor();
  CartRoom({{-63, 0, 15000, 1}});  // a long track: every cart is still rolling at the end
  EmLever* l = Lever(Vec4{3000, 0, 0, 1});
  EmLeverSetCart(l);
  // The live list also holds the lever, hence the cast and the variant test.
  const auto carts = [] {
    int n = 0;
    for (BaseObject* b = g_EnemyPool.LiveHead(); b; b = b->next)
      if (auto* e = dynamic_cast<EmExplosive*>(b); e && e->variant == EXPLOSIVE_CART) ++n;
    return n;
  };
  int frame = 0;
  // One pull lasts 16 frames, 8 thrown and 8 reset. MoveAll moves the lever and its carts
  // together.
  const auto pull = [&] {
    EmLeverThrowChain(l);
    for (int i = 0; i < 8; ++i, ++frame) g_EnemyPool.MoveAll();
    EmLeverResetChain(l);
    for (int i = 0; i < 8; ++i, ++frame) g_EnemyPool.MoveAll();
  };
  pull();
  EXPECT_EQ(carts(), 1);
  pull();
  EXPECT_EQ(carts(), 1) << "within 150 frames of the last";
  while (frame < 160) g_EnemyPool.MoveAll(), ++frame;
  // The pulls begin at frames 0, 16 and 160. The third is 160 after the first but only 144 after
  // the refused second, so its cart also shows that a refused pull does not restart the wait.
  pull();
  EXPECT_EQ(carts(), 2);
}

TEST_F(ExplosiveTest, NoCartOutsideItsRoomOrWithoutItsBlocksOrTrack) {
  CartRoom({{0, 0, 3000, 1}}, false);
  testing::internal::CaptureStderr();
  EXPECT_EQ(Cart(), nullptr);
  const std::string err = testing::internal::GetCapturedStderr();
  // The file is registered with a forward slash, but the message spells the path with a backslash.
  EXPECT_NE(err.find("st2\\r227.dat: block 32 (the cart's model data) is absent: no cart"), std::string::npos) << err;
  CartRoom({{0, 0, 3000, 1}});
  // This must follow CartRoom, which takes the markers itself. The pointer in roomBlocks stays
  // set, so the refusal comes from dropping the taken block.
  EmiBlockTake(nullptr, 0);  // the room without marker points
  testing::internal::CaptureStderr();
  EXPECT_EQ(Cart(), nullptr);
  const std::string none = testing::internal::GetCapturedStderr();
  EXPECT_NE(none.find("st2\\r227.dat: the marker points hold no track point (kind 6): no cart"), std::string::npos)
      << none;
  g_SystemWork->game.currentRoom = 0x103;
  EXPECT_EQ(Cart(), nullptr);
}

}  // namespace

}  // namespace objem_explosive_test
