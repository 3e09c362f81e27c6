// Type 0x22: the hit intake by kind (damage, the armed kills, the consumed kinds, the reactions), the
// grab's mash escape and its game over, the dodge from a player who keeps aiming, the doors it opens
// when stuck, and the knock-back's fall with no floor under it.
#include "prog/em/em22.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "em/em_fixtures.h"
#include "prog/enemy/family/sense/em_frame.h"
#include "prog/enemy/lib/em_damage.h"
#include "prog/game/states/gameover.h"
#include "prog/world/collision/hit_system.h"

namespace em_em22_test {

namespace {

using enemy_test::RandScript;
using em_test::EmTypeTest;

class Em22Test : public EmTypeTest {
 protected:
  void SetUp() override {
    EmTypeTest::SetUp();
    PutType(0x22, em_test::TypePack(em_test::Em22Layout()).Build());
    RandScript::Set({});
  }
  Em22* Beast(const Vec4& at = {0, 0, 0, 1}, uint8_t kind = 0, uint32_t flags = 0, int16_t hp = 800) {
    return Spawn<Em22>(0x22, at, kind, flags, hp);
  }
  static void Hit(EnemyBase* u, uint8_t kind) {
    EmHitSet(&u->hitRecord, 0, EM_HIT_POST_TIMER, kind, &u->position, 0, &u->hitShape);
  }
};

TEST_F(Em22Test, TheDamageAndReactionOfAHitByItsKind) {
  Em22* u = Beast();
  ASSERT_NE(u, nullptr);
  EXPECT_EQ(Em22HitDamage(u, 49, false), 100);
  EXPECT_EQ(Em22HitDamage(u, 60, true), 100);
  EXPECT_EQ(Em22HitDamage(u, 46, false), EmGetDamage(u, 46, 0)) << "unarmed";
  u->typeFlags |= EM22_ARMED;
  EXPECT_EQ(Em22HitDamage(u, 46, false), EM_DAMAGE_KILL);
  u->typeFlags &= ~EM22_ARMED;
  struct Case {
    uint8_t kind;
    bool near;
    uint8_t draw;
    uint32_t flags;
    int reaction;
  };
  const Case cases[] = {
      {7, true, 1, 0, EM22_KNOCK_BACK}, {7, true, 2, 0, EM22_KNOCK_BACK}, {8, true, 3, 0, EM22_KNOCK_BACK},
      {33, true, 4, 0, EM22_FLINCH},  // a draw of 0 in 4 flinches
      {7, false, 1, 0, EM22_FLINCH},   {2, false, 0, 0, EM22_FLINCH},      {5, false, 0, 0, EM22_KNOCK_BACK},
      {2, false, 0, EM22_RECOVERING, EM22_NO_REACTION}, {2, false, 0, EM22_ARMING, EM22_NO_REACTION},
      {2, false, 0, EM22_HEAVY, EM22_KNOCK_BACK},
  };
  for (const Case& c : cases) {
    u->typeFlags = c.flags;
    EXPECT_EQ(Em22Reaction(u, c.kind, c.near, c.draw), c.reaction) << int(c.kind) << " " << c.near << " " << int(c.draw);
  }
  EXPECT_EQ(Em22HitEffect(7, true), 1);
  EXPECT_EQ(Em22HitEffect(7, false), 0);
  EXPECT_EQ(Em22HitEffect(22, false), -1);
}

TEST_F(Em22Test, KindsThatOnlyConsumeTheHitAndTheArmedKills) {
  for (uint8_t kind : {25, 31, 32}) {
    Em22* u = Beast();
    ASSERT_NE(u, nullptr);
    Frame();
    const uint8_t sub = u->routine[1];
    Hit(u, kind);
    Frame();
    EXPECT_EQ(u->hp, 800) << int(kind);
    EXPECT_EQ(u->routine[0], EM_ROUTINE_NORMAL);
    EXPECT_EQ(u->routine[1], sub);
    EXPECT_FALSE(u->hitRecord.state & EM_HIT_PENDING) << "consumed";
    g_EnemyPool.ReleaseNow(u);
  }
  for (uint8_t kind : {23, 42}) {
    Em22* u = Beast({0, 0, 0, 1}, 0, EM22_PLACE_ARMED, 30000);
    ASSERT_NE(u, nullptr);
    ASSERT_TRUE(u->typeFlags & EM22_ARMED);
    Hit(u, kind);
    Frame();
    EXPECT_EQ(u->hp, 0) << int(kind) << ": any damage kills the armed one";
    EXPECT_EQ(u->routine[0], EM_ROUTINE_DAMAGE);
    EXPECT_EQ(u->routine[1], EM22_KNOCK_BACK);
    g_EnemyPool.ReleaseNow(u);
  }
}

// The grab of a player the test puts in front of it: 15 presses escape the bite's end; fewer cost 200
// more; a player held at 1 hit point is killed and the game over starts with its 30 frames.
TEST_F(Em22Test, TheGrabsMashEscapeAndItsGameOver) {
  struct Mash : enemy_test::RecordingServices {
    int32_t PlMashGet() override { return presses; }
    int32_t presses = 0;
  } form;
  EmPortsBindAll(&form);
  const auto bite = [&](int presses, int16_t hp) {
    form.presses = presses;
    enemy_test::ScriptedPlayer* player = NewPlayer();
    player->position = player->prevPosition = Vec4{0, 0, 600, 1};
    player->CalcMatrix();
    g_SystemWork->game.playerHp = g_SystemWork->game.playerHpMax = hp;
    g_SystemWork->game.status1 &= ~STATUS1_GAME_OVER;
    Em22* u = Beast();
    EmSetMoveState(u, EM22_GRAB);
    for (int i = 0; i < 60 && u->routine[1] == EM22_GRAB && u->routine[2] < 4; ++i) Frame();
    const int16_t left = g_SystemWork->game.playerHp;
    const uint8_t step = u->routine[2];
    g_EnemyPool.ReleaseNow(u);
    g_EnemyPool.ReleaseNow(player);
    g_PlayerUnit = nullptr;
    return std::pair<int16_t, uint8_t>{left, step};
  };
  const auto escaped = bite(15, 1000);
  const auto held = bite(14, 1000);
  EXPECT_GE(escaped.second, 4) << "the release";
  EXPECT_GT(escaped.first, held.first + 150) << "the 200 more of a failed escape";
  const auto killed = bite(15, 1);
  EXPECT_EQ(killed.first, 0);
  EXPECT_GE(killed.second, 6);
  EXPECT_TRUE(g_SystemWork->game.status1 & STATUS1_GAME_OVER);
  EXPECT_EQ(g_GameOverArgs.delay, 30u);
  EmPortsBindAll(&services);
}

// A player aiming at it for 16 frames in a row makes it dodge, to the side whose 1000-unit line is
// clear: the plain motion toward -x, mirrored toward +x.
TEST_F(Em22Test, SixteenFramesAimedAtGiveADodgeToTheClearSide) {
  struct Loaded : enemy_test::RecordingServices {
    bool PlWeaponRoundsLoaded() override { return true; }
  } form;
  EmPortsBindAll(&form);
  for (bool wallOnLeft : {true, false}) {
    SCOPED_TRACE(wallOnLeft);
    HitSysSat.Init(8);
    const float x = wallOnLeft ? -600.0f : 600.0f;
    Wall(Vec4{x, 0, -2000, 1}, Vec4{x, 0, 2000, 1});
    enemy_test::ScriptedPlayer* player = NewPlayer();
    ASSERT_NE(player, nullptr);
    enemy_test::Bytes& body = packs_.emplace_back(enemy_test::BodyModel(20));
    enemy_test::Bytes& skin = packs_.emplace_back(worldtest::TexturePack());
    ASSERT_NE(ModelSetData(player, body.data(), static_cast<uint32_t>(body.size()), skin.data(),
                           static_cast<uint32_t>(skin.size())),
              nullptr);
    player->script = [this, player](int) {
      enemy_test::ScriptedPlayer::Pose p;
      p.position = Vec4{0, 0, 5000, 1};
      p.yaw = kMathPi;  // facing the unit
      p.routine[0] = 0, p.routine[1] = 6;  // weapon ready
      return p;
    };
    Em22* u = Beast();
    ASSERT_NE(u, nullptr);
    EmSetMoveState(u, EM22_WATCH);
    u->noApproach = 1000;
    int dodgedAt = -1;
    for (int frame = 0; frame < 30 && dodgedAt < 0; ++frame) {
      Frame(player);
      // The aim: the player's joint 10 looks down its -x at the unit's root (at the unit's feet: the
      // test's motions hold joint 0 there).
      if (ModelPart* hand = ModelGetJoint(player, 10)) {
        Mtx44 m;
        MtxMakeRotAxis(&m, 'y', -kMathPi / 2.0f);
        m.at(3, 0) = 0, m.at(3, 1) = 0, m.at(3, 2) = 5000;
        hand->world = m;
      }
      if (u->routine[1] == EM22_DODGE) dodgedAt = frame;
    }
    ASSERT_GE(dodgedAt, 15) << "after 16 aimed frames";
    Frame(player);  // the dodge starts its motion in its first frame
    const bool mirrored = (u->motion.playFlags & MOT_PLAY_MIRRORED) != 0;
    EXPECT_EQ(mirrored, wallOnLeft) << "away from the wall";
    player->script = nullptr;
    g_EnemyPool.ReleaseNow(u);
    g_EnemyPool.ReleaseNow(player);
    g_PlayerUnit = nullptr;
  }
  EmPortsBindAll(&services);
}

TEST_F(Em22Test, ADoorInItsWayOpensAtStuckCounts5And15And25) {
  struct Doors : enemy_test::RecordingServices {
    void EmDoorGetFrame(EnemyBase* d, Vec4* p, float* yaw, float* w) override {
      *p = d->position, *yaw = 0.0f, *w = 1000.0f;
    }
    int EmDoorGetState(EnemyBase*) override { return EM_DOOR_FREE; }
    void EmDoorOpenFrom(EnemyBase*, const Vec4*) override { ++opened; }
    int opened = 0;
  } form;
  EmPortsBindAll(&form);
  EnemyBase* door = enemy_test::Plain(0x51, {0, 0, 500, 1});
  Em22* u = Beast();  // 500 on the door's negative side, facing its way
  ASSERT_NE(u, nullptr);
  std::vector<int> at;
  for (int16_t count = 0; count <= 30; ++count) {
    u->stuckCount = count;
    const int before = form.opened;
    Em22OpenDoors(u);
    if (form.opened != before) at.push_back(count);
  }
  EXPECT_EQ(at, (std::vector<int>{5, 15, 25}));
  u->position = Vec4{0, 0, -500, 1};  // 1000 from it: too far on its side
  u->stuckCount = 5;
  Em22OpenDoors(u);
  EXPECT_EQ(form.opened, 3);
  g_EnemyPool.ReleaseNow(door);
  EmPortsBindAll(&services);
}

// The lunge is a moving state: it runs the moving states' idle effect (26, 9) every 15th frame.
// The lunge's pre finds him in its grab box on the key table's grab event: the grab's own first step
// runs in that same frame (it plays the grab and takes him), not the lunge's main.
TEST_F(Em22Test, TheLungesGrabCheckRunsTheGrabInTheFrameOfTheSwitch) {
  em_test::Events grab;
  for (int f = 0; f <= 10; ++f) grab.push_back({f, 0x1});
  PutType(0x22, em_test::TypePack(em_test::Em22Layout(), 10, {{50, grab}}).Build());
  enemy_test::ScriptedPlayer* player = NewPlayer();
  player->position = player->prevPosition = Vec4{0, 0, 600, 1};
  player->CalcMatrix();
  Em22* u = Beast();
  ASSERT_NE(u, nullptr);
  EmSetMoveState(u, EM22_LUNGE);
  Frame();  // the lunge's first frame: it starts its motion
  ASSERT_EQ(u->routine[1], EM22_LUNGE);
  Frame();
  EXPECT_EQ(u->routine[1], EM22_GRAB);
  EXPECT_EQ(u->routine[2], 1) << "the grab's first step ran in the frame of the switch";
  EXPECT_EQ(u->ownSlot, 22u) << "the grab's motion";
}

// The grab's camera keeps its eye 250 short of a wall behind it, but never past the target: with a
// wall nearer than 250 behind the target the eye is held at the target, not put beyond it.
TEST_F(Em22Test, TheGrabCamerasEyeStopsAtTheTargetBeforeAWallCloseBehindIt) {
  enemy_test::ScriptedPlayer* player = NewPlayer();
  player->position = player->prevPosition = Vec4{0, 0, 600, 1};
  player->CalcMatrix();
  // The room's view at the grab's presets, a wall across their line 100 behind the target.
  const Vec4 eye = EmFramePoint(player, -373.0f, 101.0f, -1260.0f);
  const Vec4 target = EmFramePoint(player, 196.0f, 358.0f, -45.0f);
  g_SystemWork->camera.eye = eye;
  g_SystemWork->camera.target = target;
  const float d = VecDistance(&eye, &target);
  const Vec4 dir{(eye.x - target.x) / d, (eye.y - target.y) / d, (eye.z - target.z) / d, 0.0f};
  const float wallZ = target.z + dir.z * 100.0f;
  HitSysEat.Init(4);
  const Vec4 zero{0, 0, 0, 1}, still{0, 0, 0, 0};
  const Vec4 wall[4] = {{-3000, -1000, wallZ, 1}, {3000, -1000, wallZ, 1}, {3000, -1000, wallZ + 1, 1},
                        {-3000, -1000, wallZ + 1, 1}};
  ASSERT_NE(HitObjCreateProc(&HitSysEat, &zero, &still, wall, 5000, 0, HIT_PROC_WALLS), nullptr);
  Em22* u = Beast();
  ASSERT_NE(u, nullptr);
  EmSetMoveState(u, EM22_GRAB);
  Frame();
  Frame();
  ASSERT_EQ(u->routine[1], EM22_GRAB);
  // The eased view, on its way from the room's to the presets, has the wall close behind its target.
  const Vec4 t = u->camera.target, e = u->camera.eye, shown = u->cameraShown.eye;
  const float along =
      (shown.x - t.x) * (e.x - t.x) + (shown.y - t.y) * (e.y - t.y) + (shown.z - t.z) * (e.z - t.z);
  EXPECT_NEAR(along / VecDistance(&e, &t), 0.0f, 1.0f) << "held at the target";
}

TEST_F(Em22Test, TheLungeRunsTheMovingIdleEffect) {
  Em22* u = Beast();
  ASSERT_NE(u, nullptr);
  EmSetMoveState(u, EM22_LUNGE);
  u->idleEffect = 0;
  enemy_test::EffectLog::On();
  Frame();
  enemy_test::EffectLog::Off();
  const auto pairs = enemy_test::EffectLog::Pairs();
  EXPECT_EQ(u->routine[1], EM22_LUNGE);
  EXPECT_EQ(std::count(pairs.begin(), pairs.end(), std::make_pair(26, 9)), 1);
}

// The knock-back off a ledge with no floor under it lands at the miss height and ends.
TEST_F(Em22Test, AKnockBackFallWithNoFloorEndsAtTheMissHeight) {
  Em22* u = Beast({0, 0, 0, 1}, 0, 0, 5000);
  ASSERT_NE(u, nullptr);
  const Vec4 behind{0, 900, -500, 1};
  EmHitSet(&u->hitRecord, 0, EM_HIT_POST_TIMER, 13, &behind, 0, &u->hitShape);
  int frames = 0;
  while (u->routine[0] == EM_ROUTINE_DAMAGE || frames == 0) {
    Frame();
    if (++frames > 2000) break;
  }
  EXPECT_LT(frames, 2000) << "the fall ends";
  EXPECT_FLOAT_EQ(u->position.y, static_cast<float>(EM_TYPE_NO_FLOOR));
  EXPECT_LT(u->hp, 5000 - 50 * 90) << "50 a frame of the fall";
}

// The held props come with a mirror table of every joint its own, so that prop 1's mirrored sets
// (open and strike) play mirrored rather than losing the mirror bit on a model without one.
TEST_F(Em22Test, TheHeldPropsTakeAnIdentityMirrorTable) {
  PutType(0x22, em_test::TypePack(em_test::Em22Layout(), 10, {{81, {{2, 0x80}}}}).Build());
  enum : int { kHeldVariant = 6 };  // the arm's props are of variant 5
  struct Props : enemy_test::RecordingServices {
    ModelObject* ObjCreateEnemyProp(const EmBlock&, const EmBlock&, EnemyBase*, ModelObject*, int, int variant, int,
                                    const Vec4*, const Vec4*) override {
      ModelObject* o = enemy_test::Plain(0x60);
      if (variant == kHeldVariant) objects.push_back(o);
      return o;
    }
    std::vector<ModelObject*> objects;
  } form;
  EmPortsBindAll(&form);
  Em22* u = Beast();
  ASSERT_NE(u, nullptr);
  EmSetMoveState(u, EM22_CHARGE);
  for (int i = 0; i < 10 && form.objects.size() < EM22_HELD_PROPS; ++i) Frame();
  ASSERT_EQ(form.objects.size(), size_t{EM22_HELD_PROPS});
  for (const ModelObject* o : form.objects) {
    ASSERT_NE(o->mirrorTable, nullptr);
    for (int joint : {0, 5, 40}) EXPECT_EQ(o->mirrorTable[2 * joint] | (o->mirrorTable[2 * joint + 1] << 8), joint);
  }
  g_EnemyPool.ReleaseNow(u);
  EmPortsBindAll(&services);
}

}  // namespace

}  // namespace em_em22_test
