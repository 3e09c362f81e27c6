// The creature of room 0x11F in the real game loop, headless: the room, built here (a floor at -8000,
// strips of collision along the lattice's x beams 4000 above it, an empty point block and the ".esl"
// list), places type 0x35 variant 0 on the floor and variant 1 on beam 1. The test puts the player where
// a pose script says every frame and posts the hits as the weapons post them. The trace of both
// creatures (routine bytes and hit points, a line for each change) and the player (routine bytes, hit
// points) is compared with a table: the ground form's approach, sweeps, reach and shove, its death that
// fades, then the room's corpse; the climbing form clinging and deciding on the lattice, knocked off by
// a mixed hit, its retreat and settle at a lair point. No error line is printed.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "em/em_packs.h"
#include "em/game/em_room_entry.h"
#include "enemy/enemy_fixtures.h"
#include "null_game.h"
#include "player/player_blocks.h"
#include "prog/em/em35.h"
#include "prog/enemy/family/sense/em_frame.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/enemy/seam/em_type_port.h"
#include "prog/runtime/maths/random.h"
#include "prog/scenario/stage/stage.h"
#include "scenario/scenario_fixtures.h"
#include "weapon/weapon_fixture.h"

namespace em_game_em35_room_test {

namespace {

using enemy_test::Bytes;

enum : uint8_t { kGround = 0, kClimber = 1, kUnits = 2 };
enum : uint16_t { kRoom = EM35_ROOM };
constexpr float kFloor = -8000.0f, kBeams = -4000.0f;

Bytes PlacementList() {
  Bytes list(ENEMY_SET_LIST_SIZE, 0);
  em_test::WriteRoomEntry(list, kGround,
                          {.id = 0x35, .variant = EM35_GROUND, .hp = 1500, .x = 36500, .y = kFloor, .z = -62000,
                           .room = kRoom});
  em_test::WriteRoomEntry(list, kClimber,
                          {.id = 0x35, .variant = EM35_CLIMBER, .hp = 1500, .x = 35000, .y = kBeams, .z = -58159,
                           .room = kRoom});
  return list;
}

// The arena's collision: the floor and a 600-wide strip along each x beam of the lattice.
Bytes ArenaMesh() {
  worldtest::MeshShape s;
  worldtest::MeshLeaf leaf{26000, -72000, 18000, 22000, {}};
  const auto quad = [&](float x0, float x1, float z0, float z1, float y) {
    const uint16_t v = static_cast<uint16_t>(s.vertices.size());
    s.vertices.insert(s.vertices.end(), {{x0, y, z0, 1}, {x0, y, z1, 1}, {x1, y, z1, 1}, {x1, y, z0, 1}});
    leaf.groups[0].push_back(static_cast<uint16_t>(s.triangles.size()));
    s.triangles.push_back({{v, static_cast<uint16_t>(v + 1), static_cast<uint16_t>(v + 2)}, 0});
    leaf.groups[0].push_back(static_cast<uint16_t>(s.triangles.size()));
    s.triangles.push_back({{v, static_cast<uint16_t>(v + 2), static_cast<uint16_t>(v + 3)}, 0});
  };
  quad(26000, 44000, -72000, -50000, kFloor);
  for (const Em35Beam& b : Em35BeamTable)
    if (b.orientation == 0 && b.a[1] == kBeams) quad(b.b[0], b.a[0], b.a[2] - 300.0f, b.a[2] + 300.0f, kBeams);
  s.leaves = {leaf};
  return worldtest::HitMesh(s);
}

Bytes RoomFile() {
  const Bytes mesh = ArenaMesh();
  return scenario_test::TagFile({{"SAT", mesh}, {"EAT", mesh}, {"EMI", Bytes(16, 0)}});
}

// The sweep prompts at frame 3 and strikes at 5; the reach catches at 5; the hold's presses run from 2,
// the escape window at 8, the kill window at 18; the smash strikes at 5.
em_test::PackBuilder CreaturePack() {
  const em_test::Events sweep{{3, EM35_EV2}, {5, EM35_EV0}};
  const em_test::Events reach{{5, EM35_EV0}};
  em_test::Events hold;
  for (int f = 2; f < 8; ++f) hold.push_back({f, EM35_EV1});
  hold.push_back({8, EM35_EV2});
  hold.push_back({18, EM35_EV0});
  em_test::PackBuilder p = em_test::Em35Pack(20, {{25, sweep}, {23, reach}, {54, hold}, {29, reach}});
  p.Slot(73, enemy_test::WalkMotion(30));  // the retreat walks 40 a frame
  return p;
}

class Em35Room : public NullGameOnTree {
 protected:
  static void SetUpTestSuite() {
    TreeUp();
    const Bytes link = scenario_test::EmptyLinkFile();
    for (const char* companion : {"etc/core.snd", "st1/r120.snd", "st1/r11f.snd", "em/pl00.snd", "em/em35.snd",
                                  "em/wep02.snd"})
      tree_->File(companion, scenario_test::Text(link));
    tree_->File("etc/core.dat", scenario_test::Text(pltest::Package(std::vector<Bytes>(12))));
    tree_->File("SS/eng/option.dat", scenario_test::Text(pltest::Package(std::vector<Bytes>(15))));
    for (const char* list : {"etc/embrek00.esl", "etc/embrek01.esl"})
      tree_->File(list, scenario_test::Text(PlacementList()));
    const Bytes start = pltest::RoomMesh({});
    tree_->File("st1/r120.dat",
                scenario_test::Text(scenario_test::TagFile({{"SAT", start}, {"EAT", start}, {"EMI", Bytes(16, 0)}})));
    tree_->File("st1/r11f.dat", scenario_test::Text(RoomFile()));
    tree_->File("em/em35.dat", scenario_test::Text(CreaturePack().Build()));
    tree_->File("em/pl00.dat", scenario_test::Text(weptest::PlayerPackageForWeapons(0)));
    tree_->File("em/wep02.dat", scenario_test::Text(weptest::WeaponPackageOf({5}, {4})));
    NullGame::SetUpTestSuite();
  }

  static void Shoot(EnemyBase* u, uint8_t kind) {
    EmHitSet(&u->hitRecord, 0, EM_HIT_POST_TIMER, kind, &u->position, 0, &u->hitShape);
  }
  static void PutPlayer(const Vec4& at, float yaw) {
    if (!g_PlayerUnit) return;
    g_PlayerUnit->position = g_PlayerUnit->prevPosition = at;
    g_PlayerUnit->rotation.y = yaw;
    g_PlayerUnit->CalcMatrix();
  }
  static std::string Line(const EnemyBase* u) {
    const EnemyBase* p = static_cast<const EnemyBase*>(g_PlayerUnit);
    char text[96];
    std::snprintf(text, sizeof text, "%d.%d hp%d | pl %d.%d hp%d", u->routine[0], u->routine[1], u->hp,
                  p ? p->routine[0] : -1, p ? p->routine[1] : -1, g_SystemWork->game.playerHp);
    return text;
  }
};

TEST_F(Em35Room, TheGroundFormAndTheClimbingFormFight) {
  testing::internal::CaptureStderr();
  MathRandSeed(1);
  StartNewGame();
  EnterRoom(kRoom);
  auto* ground = dynamic_cast<Em35*>(EmFindBySetNo(kGround));
  auto* climber = dynamic_cast<Em35*>(EmFindBySetNo(kClimber));
  if (!ground) {
    const std::string early = testing::internal::GetCapturedStderr();
    FAIL() << "room " << g_SystemWork->game.currentRoom << ": " << early;
  }
  ASSERT_NE(climber, nullptr);

  std::vector<std::string> traces[kUnits];
  Vec4 pose{36500.0f, kFloor, -56000.0f, 1.0f};
  float yaw = kMathPi;
  const auto frames = [&](int n, const std::function<bool()>& until = nullptr) {
    for (int i = 0; i < n && !(until && until()); ++i) {
      PutPlayer(pose, yaw);
      Frame();
      for (int s = 0; s < kUnits; ++s) {
        const std::string l = Line(s == kGround ? ground : climber);
        if (traces[s].empty() || traces[s].back() != l) traces[s].push_back(l);
      }
    }
  };
  frames(5);
  EXPECT_EQ(climber->beam, 1) << "the climber hangs on beam 1";
  // The ground form approaches; he stands 2200 in front: the sweep.
  frames(60);
  pose = Vec4{36500.0f, kFloor, -62000.0f + 2200.0f, 1.0f};
  frames(200, [&] { return ground->routine[1] == EM35_SWEEP; });
  // The reach: he steps into its arms, it catches and holds him; he presses his way out.
  frames(300, [&] { return ground->routine[1] == EM35_REACH; });
  pose = EmFramePoint(ground, 0.0f, 0.0f, 450.0f);
  frames(60, [&] { return ground->routine[1] == EM35_HOLD; });
  frames(60, [&] { return ground->routine[1] != EM35_HOLD; });
  pose = Vec4{36500.0f, kFloor, -62000.0f + 2200.0f, 1.0f};
  frames(30);
  // The climber is struck by a mixed kind: knocked off, the retreat to a lair point and the settle.
  Shoot(climber, 5);
  frames(400, [&] { return climber->routine[1] == EM35_SETTLE; });
  frames(40);
  // The ground form's death: a heavy hit at 1 hit point, the fade; then the room lays the corpse.
  ground->hp = 1;
  Shoot(ground, 13);
  frames(200);
  EmTypePortGet().Em35PlaceCorpse(ground);
  frames(3);
  const std::string err = testing::internal::GetCapturedStderr();

  // The ground form: the approach, the sweep at 2200 (twice), the reach, the shove when he stands in its
  // arms, the sweep again; the heavy hit at 1 hit point, the fade; the room's corpse (die 1). No strike
  // lands: the player is placed out of the limbs' reach.
  const std::vector<std::string> ground_expected = {
      "1.1 hp1500 | pl 0.0 hp1200", "1.4 hp1500 | pl 0.0 hp1200",  "1.1 hp1500 | pl 0.0 hp1200",
      "1.4 hp1500 | pl 0.0 hp1200", "1.1 hp1500 | pl 0.0 hp1200",  "1.6 hp1500 | pl 0.0 hp1200",
      "1.1 hp1500 | pl 0.0 hp1200", "1.12 hp1500 | pl 0.0 hp1200", "1.1 hp1500 | pl 0.0 hp1200",
      "1.4 hp1500 | pl 0.0 hp1200", "1.1 hp1500 | pl 0.0 hp1200",  "3.0 hp0 | pl 0.0 hp1200",
      "3.1 hp0 | pl 0.0 hp1200",
  };
  // The climbing form: the idle on beam 1, the drops and leaps down it decides on (its motions carry
  // no root motion, so it stays on the lattice), the knock-off by the mixed hit, the retreat walking to
  // the lattice's lair point, the settle there and the turns about that follow.
  const std::vector<std::string> climber_expected = {
      "1.15 hp1500 | pl 0.0 hp1200", "1.26 hp1500 | pl 0.0 hp1200", "1.18 hp1500 | pl 0.0 hp1200",
      "1.26 hp1500 | pl 0.0 hp1200", "1.18 hp1500 | pl 0.0 hp1200", "1.26 hp1500 | pl 0.0 hp1200",
      "1.18 hp1500 | pl 0.0 hp1200", "2.4 hp1306 | pl 0.0 hp1200",  "1.32 hp1306 | pl 0.0 hp1200",
      "1.34 hp1306 | pl 0.0 hp1200", "1.21 hp1306 | pl 0.0 hp1200",
  };
  EXPECT_EQ(traces[kGround], ground_expected);
  EXPECT_EQ(traces[kClimber], climber_expected);
  EXPECT_EQ(ground->routine[0], EM_ROUTINE_DYING);
  EXPECT_EQ(ground->routine[1], EM35_DIE_CORPSE);
  EXPECT_EQ(err.find("enemy"), std::string::npos) << err;
}

}  // namespace

}  // namespace em_game_em35_room_test
