// What the type 0x2C tests share: its package in the data folder, a unit of either body at a place with
// a placement byte, a player with joints (his aim reads joint 10), hits as the weapons post them, and
// the room's planes and marker points put in place.
#pragma once

#include <gtest/gtest.h>

#include "em/em2c_blocks.h"
#include "em/em_fixtures.h"
#include "prog/em/em2c.h"
#include "prog/enemy/family/path/emi_block.h"
#include "prog/enemy/family/sense/em_frame.h"
#include "prog/scenario/data/read.h"
#include "prog/world/collision/hit_system.h"
#include "world/world_fixtures.h"

namespace em2c_test {

using enemy_test::Bytes;
using enemy_test::RandScript;

class Em2cTest : public em_test::EmTypeTest {
 protected:
  void SetUp() override {
    EmTypeTest::SetUp();
    PutType(0x2C, em_test::Em2cPack().Build());
    RandScript::Set({});
  }
  void TearDown() override {
    EmiBlockTake(nullptr, 0);
    g_SystemWork->room.roomBlocks[ROOM_BLOCK_ENEMY_POINTS] = nullptr;
    EmTypeTest::TearDown();
  }
  Em2c* Crawler(const Vec4& at = {0, 0, 0, 1}, uint8_t kind = 0, int16_t hp = 3000, uint8_t variant = 0) {
    BaseObject* unit = nullptr;
    if (!RunInTask([&] { unit = g_EnemyPool.Create(0x2C); })) return nullptr;
    auto* u = dynamic_cast<Em2c*>(static_cast<EnemyBase*>(unit));
    if (!u) return nullptr;
    u->variant = variant;
    u->startKind = kind;
    u->hp = u->hpMax = hp;
    u->setNumber = 1;
    u->position = u->prevPosition = at;
    u->CalcMatrix();
    u->Move();
    return u;
  }
  // A player with a body of joints at the place, facing the yaw, in the routine bytes.
  enemy_test::ScriptedPlayer* Player(const Vec4& at, float yaw = 0.0f, uint8_t main = 1, uint8_t sub = 0) {
    enemy_test::ScriptedPlayer* p = NewPlayer();
    Bytes& body = packs_.emplace_back(enemy_test::BodyModel(20));
    Bytes& skin = packs_.emplace_back(worldtest::TexturePack());
    ModelSetData(p, body.data(), static_cast<uint32_t>(body.size()), skin.data(), static_cast<uint32_t>(skin.size()));
    p->script = [=](int) {
      enemy_test::ScriptedPlayer::Pose pose;
      pose.position = at;
      pose.yaw = yaw;
      pose.routine[0] = main, pose.routine[1] = sub;
      return pose;
    };
    p->Step();
    // Its joints where the body stands: the root point the attacks measure from.
    ModelCalcPartMatrices(p);
    ModelLinkPartMatrices(p);
    return p;
  }
  // A hit of the kind as a shot posts it, from a point (its source the unit's first shape, `near` from
  // within 6000).
  static void Hit(EnemyBase* u, uint8_t kind, const Vec4& from, bool near = false) {
    u->hitShape.lastDistance[0] = near ? 1.0e6f : 1.0e8f;
    EmHitSet(&u->hitRecord, 0, EM_HIT_POST_TIMER, kind, &from, 0, &u->hitShape);
  }
  static void Hit(EnemyBase* u, uint8_t kind) { Hit(u, kind, EmRaised(u->position, 500.0f)); }
  // A plane of the main collision system.
  static void Put(const Plane& plane) {
    const Vec4 zero{0, 0, 0, 1}, still{0, 0, 0, 0};
    ASSERT_NE(HitObjCreateProc(&HitSysSat, &zero, &still, plane.corners, 0, 0, HIT_PROC_PANEL), nullptr);
  }
  void Markers(const std::vector<Marker>& points) {
    Bytes& b = packs_.emplace_back(EmiBlock(points));
    ASSERT_NE(EmiBlockTake(b.data(), static_cast<uint32_t>(b.size())), nullptr);
    g_SystemWork->room.roomBlocks[ROOM_BLOCK_ENEMY_POINTS] = b.data();  // the room still shows it
  }
};

}  // namespace em2c_test
