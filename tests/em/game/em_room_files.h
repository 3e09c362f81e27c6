// What the enemy types' game-loop tests share: the files they build (a placement list's entries, a
// plain room: a floor 16,000 across, a ring of route nodes round the middle, an empty marker block, and
// the files a new game's rooms need beside the types' own), a fresh run with the handgun in hand, the
// trace line of a placed unit, the search of a trace and the player's shot as the weapons post it.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "dwr/dwr_temp_tree.h"
#include "enemy/enemy_fixtures.h"
#include "enemy/enemy_packs.h"
#include "player/player_blocks.h"
#include "prog/enemy/family/sense/em_frame.h"
#include "prog/enemy/hit/em_hit.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/menu/item/item_inventory.h"
#include "prog/menu/item/item_sets.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/work.h"
#include "prog/world/objects/unit_refs.h"
#include "scenario/scenario_fixtures.h"
#include "weapon/weapon_fixture.h"

namespace em_room {

using enemy_test::Bytes;

enum : uint16_t { kHandgun = 33 };

// A run after another: the last run's kills forgotten and the random draws started alike.
inline void FreshRun() {
  std::memset(g_SystemWork->game.enemyKillBits, 0, sizeof g_SystemWork->game.enemyKillBits);
  MathRandSeed(1);
}

// The handgun in the player's hands, stored as his equipped weapon.
inline void EquipHandgun() {
  EXPECT_TRUE(ItemAdd(kHandgun, 1u));
  EXPECT_TRUE(ItemEquip(ItemFind(kHandgun)));
  ItemStoreEquippedWeapon();
}

// The core and option packages, the player's and the handgun's packages, the placement list (under
// each of the lists' names: "etc/embrek05" for the rooms of stage 2), each room ("st1/r105") with the
// room file, and an empty sound-set companion for each of them and each module ("em26").
inline void PutGameFiles(const DwrTempTree& tree, const Bytes& placements, const Bytes& room,
                         std::initializer_list<const char*> rooms, std::initializer_list<const char*> modules,
                         std::initializer_list<const char*> lists = {"etc/embrek00"}) {
  const std::string link = scenario_test::Text(scenario_test::EmptyLinkFile());
  for (const char* companion : {"etc/core", "em/pl00", "em/wep01"}) tree.File(std::string(companion) + ".snd", link);
  for (const char* r : rooms) {
    tree.File(std::string(r) + ".snd", link);
    tree.File(std::string(r) + ".dat", scenario_test::Text(room));
  }
  for (const char* m : modules) tree.File(std::string("em/") + m + ".snd", link);
  tree.File("etc/core.dat", scenario_test::Text(pltest::Package(std::vector<Bytes>(12))));
  tree.File("SS/eng/option.dat", scenario_test::Text(pltest::Package(std::vector<Bytes>(15))));
  for (const char* list : lists) tree.File(std::string(list) + ".esl", scenario_test::Text(placements));
  tree.File("em/pl00.dat", scenario_test::Text(weptest::PlayerPackageForWeapons(0)));
  tree.File("em/wep01.dat", scenario_test::Text(weptest::WeaponPackageOf({5}, {4})));
}

// The yaw facing -z: the camera of a room without cameras of its own looks from above +z toward -z,
// so what he walks to that way is on its screen.
constexpr float kInView = 3.14159265f;

// Where the next room's entry puts the player: the point, facing the yaw (0: +z).
inline void ArriveAt(const Vec4& at, float yaw = 0.0f) {
  for (int i = 0; i < 4; ++i) g_SystemWork->nextPos[i] = (&at.x)[i];
  g_SystemWork->nextAngle = yaw;
}

// The handgun's package whose walks carry the player, as the pad moves him: the walk (slots 16 and
// 17), the walk back (18 and 19) and the run (20 and 21) with their key tables.
inline Bytes WalkingHandgunPackage() {
  std::vector<Bytes> slots = weptest::WeaponPackageSlots({5}, {4});
  const struct {
    uint32_t slot;
    uint16_t frames;
    float travel;
  } walks[] = {{16, 42, 420.0f}, {18, 40, -240.0f}, {20, 46, 1380.0f}};
  for (const auto& w : walks) {
    slots[w.slot] = pltest::MotionBlock(w.frames, w.travel);
    slots[w.slot + 1] = pltest::KeyTable(w.frames);
  }
  return pltest::Package(slots);
}

// ---- Types 0x31 and 0x38 ----
// A boss room's files: the core and option packages, the player's and the second weapon's packages,
// the placement list under each of the ten list names ("etc/embrek00" to "etc/embrek09"), the new
// game's start room "st1/r120" with its own file, the boss's room ("st3/r332") and its module's package
// ("em31"), and an empty sound-set companion for each.
inline void PutBossFiles(const DwrTempTree& tree, const Bytes& placements, const Bytes& start, const char* room,
                         const Bytes& roomFile, const char* module, const Bytes& pack) {
  const std::string link = scenario_test::Text(scenario_test::EmptyLinkFile());
  const std::string own = std::string("em/") + module;
  for (const std::string& companion : {std::string("etc/core"), std::string("st1/r120"), std::string(room),
                                       std::string("em/pl00"), own, std::string("em/wep02")})
    tree.File(companion + ".snd", link);
  tree.File("etc/core.dat", scenario_test::Text(pltest::Package(std::vector<Bytes>(12))));
  tree.File("SS/eng/option.dat", scenario_test::Text(pltest::Package(std::vector<Bytes>(15))));
  for (int n = 0; n < 10; ++n) {
    char name[24];
    std::snprintf(name, sizeof name, "etc/embrek%02d.esl", n);
    tree.File(name, scenario_test::Text(placements));
  }
  tree.File("st1/r120.dat", scenario_test::Text(start));
  tree.File(std::string(room) + ".dat", scenario_test::Text(roomFile));
  tree.File(own + ".dat", scenario_test::Text(pack));
  tree.File("em/pl00.dat", scenario_test::Text(weptest::PlayerPackageForWeapons(0)));
  tree.File("em/wep02.dat", scenario_test::Text(weptest::WeaponPackageOf({5}, {4})));
}

// Entry n of the list: the id, placement kind, hit points, sight range and variant at (x, z) in the
// room.
inline void Entry(Bytes& list, uint8_t n, uint8_t id, uint8_t kind, uint16_t hp, float x, float z, uint16_t room,
                  int16_t sight = 10, uint8_t variant = 0) {
  uint8_t* e = list.data() + EM_SET_ENTRY_SIZE * n;
  e[EM_SET_ENTRY_STATE] = EM_SET_STATE_ENABLED;
  e[EM_SET_ENTRY_ID] = id;
  e[EM_SET_ENTRY_VARIANT] = variant;
  e[EM_SET_ENTRY_START_KIND] = kind;
  e[EM_SET_ENTRY_HP] = static_cast<uint8_t>(hp), e[EM_SET_ENTRY_HP + 1] = static_cast<uint8_t>(hp >> 8);
  const int16_t px = static_cast<int16_t>(x / EM_SET_POSITION_SCALE), pz = static_cast<int16_t>(z / EM_SET_POSITION_SCALE);
  e[EM_SET_ENTRY_POSITION] = static_cast<uint8_t>(px), e[EM_SET_ENTRY_POSITION + 1] = static_cast<uint8_t>(px >> 8);
  e[EM_SET_ENTRY_POSITION + 4] = static_cast<uint8_t>(pz), e[EM_SET_ENTRY_POSITION + 5] = static_cast<uint8_t>(pz >> 8);
  e[EM_SET_ENTRY_ROOM] = static_cast<uint8_t>(room), e[EM_SET_ENTRY_ROOM + 1] = static_cast<uint8_t>(room >> 8);
  e[EM_SET_ENTRY_TERRITORY] = static_cast<uint8_t>(sight), e[EM_SET_ENTRY_TERRITORY + 1] = 0;
}

inline Bytes RoomFile() {
  const Bytes mesh = pltest::RoomMesh({});
  std::vector<scenario_test::RoutePointDef> points;
  std::vector<std::vector<uint8_t>> hops(6, std::vector<uint8_t>(6, 0xFF));
  for (uint16_t i = 0; i < 6; ++i) {
    const float a = 1.0471976f * i;
    points.push_back({5000.0f * std::sin(a), 0.0f, 5000.0f * std::cos(a),
                      {static_cast<uint16_t>((i + 1) % 6), static_cast<uint16_t>((i + 5) % 6)}});
  }
  for (uint8_t f = 0; f < 6; ++f)
    for (uint8_t t = 0; t < 6; ++t) hops[f][t] = f == t ? f : static_cast<uint8_t>((t - f + 6) % 6 <= 3 ? (f + 1) % 6 : (f + 5) % 6);
  Bytes emi(8, 0);
  return scenario_test::TagFile({{"SAT", mesh}, {"EAT", mesh}, {"RTP", scenario_test::RouteBlock(points, hops)}, {"EMI", emi}});
}

// The trace line of a unit: its routine bytes, hit points and position ("-" without a unit).
inline std::string TraceLine(const EnemyBase* u) {
  if (!u) return "-";
  char text[96];
  std::snprintf(text, sizeof text, "%d.%d.%d hp%d (%.0f %.0f %.0f)", u->routine[0], u->routine[1], u->routine[2],
                u->hp, u->position.x, u->position.y, u->position.z);
  return text;
}
// The trace line of the unit of a set number.
inline std::string Line(int set) { return TraceLine(EmFindBySetNo(set)); }

// A line of the trace that starts with the prefix.
inline bool Ever(const std::vector<std::string>& trace, const std::string& prefix) {
  for (const std::string& l : trace)
    if (l.rfind(prefix, 0) == 0) return true;
  return false;
}

// A shot of the player's handgun at a unit as the weapons post it: the kind, his point, the body.
inline void Shoot(EnemyBase* u, uint8_t kind = 2) {
  if (!u || !g_PlayerUnit) return;
  const Vec4 from = EmRaised(g_PlayerUnit->position, 1000.0f);
  u->hitShape.lastDistance[0] = EmDist2(from, u->position);
  EmHitSet(&u->hitRecord, 0, EM_HIT_POST_TIMER, kind, &from, 0, &u->hitShape);
}

// The second run's trace the first's, frame by frame (the first frame that differs reported).
inline void ExpectSameTrace(const std::vector<std::string>& first, const std::vector<std::string>& second) {
  ASSERT_EQ(second.size(), first.size());
  for (size_t i = 0; i < first.size(); ++i)
    if (second[i] != first[i]) {
      ADD_FAILURE() << "frame " << i << "\n" << first[i] << "\n" << second[i];
      return;
    }
}

// ---- Types 0x31 and 0x38 ----
// The player put at a place (his last frame's place the same), and a hit posted on one of a unit's
// shapes (from the unit's place, as the bosses' tests post them).
inline void PutPlayer(const Vec4& at) {
  if (!g_PlayerUnit) return;
  g_PlayerUnit->position = g_PlayerUnit->prevPosition = at;
  g_PlayerUnit->CalcMatrix();
}
inline void ShootShape(EnemyBase* u, uint8_t kind, const HitShape* shape) {
  EmHitSet(&u->hitRecord, 0, EM_HIT_POST_TIMER, kind, &u->position, 0, shape);
}

// ---- Types 0x2D and 0x36 ----
// The phases of a trace whose lines start "main.sub.step": its runs of equal main routine and
// sub-state, as "main.sub".
inline std::vector<std::string> Phases(const std::vector<std::string>& trace) {
  std::vector<std::string> out;
  for (const std::string& l : trace) {
    const size_t second = l.find('.', l.find('.') + 1);
    const std::string phase = l.substr(0, second);
    if (out.empty() || out.back() != phase) out.push_back(phase);
  }
  return out;
}
// Whether the phases hold the wanted ones in their order (a wanted "2." stands for any sub-state of 2;
// "1.1" for sub-state 1 only).
inline bool InOrder(const std::vector<std::string>& phases, const std::vector<std::string>& wanted) {
  size_t w = 0;
  for (const std::string& p : phases) {
    if (w >= wanted.size()) break;
    const std::string& x = wanted[w];
    if (x.back() == '.' ? p.rfind(x, 0) == 0 : p == x) ++w;
  }
  return w == wanted.size();
}
inline std::string Joined(const std::vector<std::string>& v) {
  std::string s;
  for (const std::string& x : v) s += x + " ";
  return s;
}
// A player (or partner) stood where the test puts him, who runs the routine a grab or blow hands him
// (main routine 4) while it holds him.
class PosedPlayer : public enemy_test::ScriptedPlayer {
 public:
  void Move() override {
    if (routine[0] == 4) {
      if (ownRoutine) ownRoutine(this);
      return;
    }
    position = prevPosition = at;
    rotation = Vec4{0, yaw, 0, 0};
    routine[0] = 1, routine[1] = routine[2] = routine[3] = 0;
    CalcMatrix();
  }
  Vec4 at{0, 0, 0, 1};
  float yaw = 0.0f;
};
static_assert(sizeof(PosedPlayer) <= ENEMY_UNIT_SIZE);
inline int BuildPosedPlayer(void* slot) {
  new (slot) PosedPlayer();
  return 1;
}
// A posed unit from the pool through the player-kind creator, at the place and facing the yaw.
inline PosedPlayer* NewPosed(const Vec4& at, float yaw) {
  PlayerKindCreateHook = BuildPosedPlayer;
  g_SystemWork->game.playerKind = 2;
  auto* p = static_cast<PosedPlayer*>(g_EnemyPool.Create(EM_ID_PLAYER));
  g_SystemWork->game.playerKind = 0;
  PlayerKindCreateHook = nullptr;
  if (!p) return nullptr;
  p->at = at, p->yaw = yaw;
  p->Move();
  return p;
}

}  // namespace em_room
