/*
 * Works out what a blow costs and takes it from the right store of hit points. EmGetDamage looks
 * up an amount by damage kind, enemy group and firepower; EmApplyDamageEx adds a random spread and
 * picks the player's, the partner's or another unit's store by id, each with its own rank scaling.
 * The attack functions first test reach, walls and an idle hit record. For the player they then
 * take the damage and call PlTakeHit with amount 0, so it starts the reaction without charging
 * twice. The partner only gets a hit posted in its record.
 */
#include "prog/enemy/lib/em_damage.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <type_traits>

#include "prog/enemy/seam/em_player_port.h"
#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/lib/em_hit_test.h"
#include "prog/runtime/input/vibration.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/work.h"
#include "prog/runtime/states/rank.h"
#include "prog/scenario/data/read.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/objects/unit_refs.h"

namespace {

// ---- The tables ------------------------------------------------------------------------------------

using Row = std::array<int32_t, EM_DAMAGE_GROUPS>;
constexpr Row kStd = {150, 15, 20, 15, 15, 15, 30, 25, 50, 15, 9999, 0};
constexpr Row kZero = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 9999, 0};

// A table of one row of N values per damage kind.
template <class T, uint32_t N>
struct KindTable {
  T v[EM_DAMAGE_KINDS][N];
};
// The identity type keeps row out of template deduction: T and N come from the table alone, which
// lets callers pass a plain braced list.
template <class T, uint32_t N>
constexpr void Put(KindTable<T, N>& t, uint32_t kind, const std::type_identity_t<std::array<T, N>>& row) {
  for (uint32_t i = 0; i < N; ++i) t.v[kind][i] = row[i];
}
using BaseTable = KindTable<int32_t, EM_DAMAGE_GROUPS>;

// The order matters, since later rows overwrite earlier ones: kStd for every kind, then kZero,
// then the special rows. Columns are the groups of EmDamageGroup, so kind 16 against id 0x39
// (group 3) has a base of 400.
constexpr BaseTable MakeBase() {
  BaseTable t{};
  for (uint32_t k = 0; k < EM_DAMAGE_KINDS; ++k) Put(t, k, kStd);
  for (uint32_t k : {0u, 14u, 22u, 25u, 31u, 32u, 34u, 35u, 42u}) Put(t, k, kZero);
  Put(t, 11, {210, 12, 20, 12, 15, 12, 30, 25, 50, 12, 9999, 0});
  Put(t, 12, {150, 15, 20, 15, 15, 15, 25, 25, 50, 15, 9999, 0});
  Put(t, 13, {9999, 4000, 9999, 4000, 9999, 9999, 9999, 9999, 9999, 4000, 9999, 1000});
  Put(t, 15, {150, 15, 20, 15, 15, 15, 30, 25, 50, 15, 9999, 10});
  Put(t, 16, {200, 15, 60, 400, 15, 30, 60, 50, 100, 400, 9999, 0});
  Put(t, 18, {9999, 1000, 9999, 1000, 2500, 2500, 2500, 2500, 9999, 1000, 9999, 0});
  Put(t, 19, {2500, 125, 500, 250, 250, 250, 600, 750, 750, 250, 9999, 0});
  Put(t, 20, {200, 15, 20, 15, 15, 15, 20, 200, 100, 15, 9999, 0});
  Put(t, 21, {500, 100, 100, 50, 50, 50, 100, 25, 50, 50, 9999, 0});
  Put(t, 23, {0, 0, 0, 0, 0, 0, 600, 0, 0, 0, 9999, 0});
  Put(t, 24, {100, 0, 0, 0, 0, 0, 0, 25, 25, 0, 9999, 0});
  Put(t, 26, {200, 15, 60, 400, 15, 30, 30, 50, 100, 400, 9999, 0});
  Put(t, 36, {400, 30, 120, 30, 30, 30, 40, 400, 200, 30, 9999, 0});
  Put(t, 37, {2000, 60, 240, 60, 60, 60, 80, 800, 400, 60, 9999, 0});
  Put(t, 41, {2500, 250, 500, 250, 250, 250, 600, 750, 750, 250, 9999, 0});
  Put(t, 45, {2500, 125, 500, 250, 250, 250, 600, 750, 750, 250, 9999, 0});
  for (uint32_t k : {46u, 47u}) Put(t, k, {250, 29999, 250, 400, 250, 29999, 250, 29999, 29999, 250, 29999, 0});
  return t;
}
constexpr BaseTable kBase = MakeBase();

using Levels = std::array<float, EM_FIREPOWER_LEVELS>;
using FactorTable = KindTable<float, EM_FIREPOWER_LEVELS>;

// Every kind starts with a factor of 1 at each level, so a kind without a row of its own deals its
// base damage whatever the firepower.
constexpr FactorTable MakeFactors() {
  FactorTable t{};
  for (uint32_t k = 0; k < EM_DAMAGE_KINDS; ++k) Put(t, k, {1, 1, 1, 1, 1, 1, 1});
  Put(t, 1, {0.9f, 1.1f, 1.3f, 1.5f, 1.7f, 1.9f, 1.9f});
  Put(t, 2, {1, 1.2f, 1.4f, 1.6f, 1.8f, 2, 2});
  Put(t, 3, {1.6f, 1.8f, 2.1f, 2.5f, 3, 3.7f, 6.5f});
  Put(t, 4, {1.6f, 1.8f, 2, 2.3f, 2.7f, 3.2f, 4.5f});
  Put(t, 5, {13, 15, 17, 20, 24, 28, 50});
  Put(t, 6, {25, 30, 35, 35, 35, 35, 35});
  Put(t, 7, {4, 4.5f, 5, 6, 7, 8, 8});
  Put(t, 8, {6, 7, 8, 9, 10, 12, 12});
  Put(t, 9, {4, 5, 6, 8, 10, 12, 30});
  Put(t, 10, {7, 8, 9, 11, 13, 15, 15});
  Put(t, 11, {0.4f, 0.5f, 0.6f, 0.8f, 1, 1.2f, 1.8f});
  Put(t, 12, {10, 10, 10, 10, 10, 10, 10});
  Put(t, 15, {30, 35, 40, 45, 50, 60, 99.9f});
  Put(t, 17, {1.5f, 1.7f, 1.9f, 2.1f, 2.3f, 2.5f, 2.5f});
  Put(t, 26, {10, 10, 10, 10, 10, 10, 10});
  Put(t, 27, {5, 10, 15, 20, 25, 50, 50});
  Put(t, 28, {10, 10, 10, 10, 10, 10, 10});
  Put(t, 29, {1, 1.2f, 1.4f, 1.6f, 2, 4, 4});
  Put(t, 30, {7, 8, 9, 12, 16, 32, 32});
  Put(t, 33, {5, 5.5f, 6, 6.5f, 7, 8, 10});
  Put(t, 40, {4, 5, 6, 8, 10, 12, 18});
  Put(t, 44, {25, 30, 35, 35, 35, 35, 35});
  Put(t, 48, {16.6f, 16.6f, 16.6f, 16.6f, 16.6f, 16.6f, 16.6f});
  return t;
}
constexpr FactorTable kFactors = MakeFactors();

// The far rows of kinds 7, 8 and 33.
constexpr Levels kFar7 = {1.4f, 1.6f, 1.8f, 2.2f, 2.5f, 3, 6};
constexpr Levels kFar8 = {2, 2.4f, 2.7f, 3, 3.5f, 4, 4};
constexpr Levels kFar33 = {2.5f, 2.8f, 3, 3.3f, 3.5f, 4, 8};

// ---- The stores --------------------------------------------------------------------------------

enum : uint8_t { kPartnerFirst = 1, kPartnerLast = 13, kPartnerNoHarm = 3, kPlayerKindPartner = 1 };
enum : uint8_t { kCostumeUntouchable = 2 };
enum : uint8_t { kRankKeepOne = 3 };
constexpr int kKeepOneHp = 300;
constexpr uint32_t kSysFlagDamageCut = 0x40000000u;  // with language 0: the player takes 0.8
enum : uint8_t { kEnemyFirst = 0x10, kEnemyLast = 0x4F };

SystemWorkGame& Game() { return g_SystemWork->game; }

// Truncation toward zero, held to the int32 range.
int32_t Trunc(double v) {
  // Only NaN differs from itself. It and out-of-range values must be dealt with before the cast,
  // which would be undefined for them.
  if (!(v == v)) return 0;
  if (v >= static_cast<double>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
  if (v <= static_cast<double>(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

// A store of signed 16-bit hit points takes d (limited to what it holds); with keep-one an empty
// store keeps 1. A negative d (healing) is held to the store's range.
int16_t Take(int16_t hp, int32_t d, bool keepOne) {
  // With hp 40 and d 100, 40 is taken and 0 is left, or 1 with keepOne. The callers turn away
  // empty stores beforehand, because keepOne would lift a 0 back to 1.
  const int32_t taken = d < hp ? d : hp;
  int32_t left = hp - taken;
  if (left > std::numeric_limits<int16_t>::max()) left = std::numeric_limits<int16_t>::max();
  if (left <= 0 && keepOne) left = 1;
  return static_cast<int16_t>(left);
}

void RankEventForPlayerSide(int32_t d) {
  // Both limits are exclusive: 500 still counts as the lesser hurt, and 100 raises no event.
  if (d > 500)
    GameRankEvent(EM_RANK_PLAYER_HURT_BADLY);
  else if (d > 100)
    GameRankEvent(EM_RANK_PLAYER_HURT);
}

// The share of damage the player's side takes grows with rank: 0.5 at rank 0, 1.0 at rank 5.
float RankShare() { return static_cast<float>(Game().rank * 0.1 + 0.5); }

int ApplyPlayer(int32_t amount, uint32_t flags) {
  SystemWorkGame& g = Game();
  if (g.playerHp <= 0) return 0;
  float m = RankShare();
  if (EmPlayerPortGet().PlHasDamageCutItem()) m *= 0.7f;
  if (g_OptionWork->language == 0 && (g_SystemWork->sysFlags & kSysFlagDamageCut)) m *= 0.8f;
  // The factors are multiplied together first and the fraction is dropped afterwards. At rank 5
  // with the cut item, 200 becomes 139, as 0.7f lies just under 0.7; difficulty modes 0 and 1 then
  // halve that to 69.
  int32_t d = Trunc(static_cast<double>(amount) * m);
  if (g.difficultyMode <= 1) d = Trunc(d * 0.5);
  const bool untouchable = g.playerKind == kPlayerKindPartner && g.costumeChoice == kCostumeUntouchable;
  if (untouchable)
    d = 0;
  else
    RankEventForPlayerSide(d);
  // Above 300 hit points a low rank guarantees that the blow leaves 1, and at any rank one draw in
  // four does the same. At 300 or below only the caller's flag can save the player. The draw is
  // made only above 300, so the number of random values used depends on the hit points.
  if (g.rank < kRankKeepOne && g.playerHp > kKeepOneHp) flags |= EM_DAMAGE_KEEP_ONE;
  if (g.playerHp > kKeepOneHp && (MathRand() & 3u) == 0) flags |= EM_DAMAGE_KEEP_ONE;
  g.playerHp = Take(g.playerHp, d, flags & EM_DAMAGE_KEEP_ONE);
  // Beyond ignoring the blow, this refills the store to its maximum.
  if (untouchable) g.playerHp = g.playerHpMax;
  return g.playerHp;
}

int ApplyPartner(uint8_t id, int32_t amount, uint32_t flags) {
  SystemWorkGame& g = Game();
  if (g.partnerHp <= 0) return 0;
  // The partner gets the rank share and the difficulty halving, but neither the item and language
  // cuts nor the keep-one chances of ApplyPlayer; only the caller's flag keeps 1 here.
  int32_t d = Trunc(static_cast<double>(RankShare()) * amount);
  if (g.difficultyMode <= 1) d = Trunc(d * 0.5);
  const bool untouchable = id == kPartnerNoHarm && g.costumeChoice == kCostumeUntouchable;
  if (untouchable)
    d = 0;
  else
    RankEventForPlayerSide(d);
  g.partnerHp = Take(g.partnerHp, d, flags & EM_DAMAGE_KEEP_ONE);
  if (untouchable) g.partnerHp = g.partnerHpMax;
  return g.partnerHp;
}

// Ids outside 0x10 to 0x4F and the six listed ones take the amount unscaled, and hurting them
// raises no rank event.
bool RankScaled(uint8_t id) {
  if (id < kEnemyFirst || id > kEnemyLast) return false;
  switch (id) {
    case 0x27: case 0x2E: case 0x33: case 0x3B: case 0x3D: case 0x3E: return false;
    default: return true;
  }
}

// The enemy scale by rank: 2.0 - rank x 0.2 to rank 5, 1.0 - (rank - 5) x 0.03 above, with the
// constants as single-precision values (rank 5 scales by slightly less than 1).
double EnemyRankScale(uint8_t rank) {
  // Low ranks make enemies weaker: rank 0 doubles the damage and rank 10 gives 0.85. At rank 5 an
  // amount of 100 comes out as 99, because the scale is just under 1 and Trunc drops the fraction.
  if (rank <= 5) return 2.0 - rank * static_cast<double>(0.2f);
  return 1.0 - (rank - 5) * static_cast<double>(0.03f);
}

int ApplyOther(EnemyBase* unit, int32_t amount, uint32_t flags) {
  if (unit->hp <= 0) return 0;
  // An amount of 9999 or more is a kill: it takes the whole store, whatever the rank.
  const bool kill = amount >= EM_DAMAGE_KILL;
  if (RankScaled(unit->id)) {
    if (!kill) amount = Trunc(amount * EnemyRankScale(Game().rank));
    if (amount > 100) GameRankEvent(EM_RANK_ENEMY_HURT);
  }
  // Comes after the rank event so that the event sees the full amount. A store larger than 9999 is
  // emptied too, though with the keep-one flag even a kill leaves 1.
  if (kill) amount = unit->hp;
  unit->hp = Take(unit->hp, amount, flags & EM_DAMAGE_KEEP_ONE);
  // An empty store returns at the top, so further blows to a dead enemy do not raise this event
  // again.
  if (unit->hp <= 0 && unit->id >= kEnemyFirst && unit->id <= kEnemyLast) GameRankEvent(EM_RANK_ENEMY_DOWN);
  return unit->hp;
}

EnemyBase* Player() { return static_cast<EnemyBase*>(g_PlayerUnit); }
EnemyBase* Partner() { return static_cast<EnemyBase*>(g_PartnerUnit); }

// Whether the direction runs along the unit's facing (a blow from behind).
int Behind(const ModelObject* unit, const Vec4& d) {
  const Vec4 forward{0.0f, 0.0f, 1.0f, 1.0f};
  Vec4 f;
  VecRotateXYZ(&forward, &unit->rotation, &f);
  // Only the sign counts, so d needs no normalizing. A blow exactly from the side, or a direction
  // of zero length, counts as from behind.
  return d.x * f.x + d.y * f.y + d.z * f.z >= 0.0f ? 1 : 0;
}

// The direction of a blow from a toward b; when the two barely differ on the ground, from a toward
// the unit.
Vec4 BlowDirection(const ModelObject* unit, const Vec4* a, const Vec4* b) {
  const float dx = b->x - a->x, dz = b->z - a->z;
  // 10000 is 100 squared, compared without a square root; height plays no part in the test.
  // Passing the same point as a and b always takes this branch.
  if (dx * dx + dz * dz < 10000.0f)
    return Vec4{unit->position.x - a->x, unit->position.y - a->y, unit->position.z - a->z, 1.0f};
  return Vec4{b->x - a->x, b->y - a->y, b->z - a->z, 1.0f};
}

int HeightClass(float h) { return h < 800.0f ? 2 : h < 1300.0f ? 1 : 0; }

uint32_t KeepOne(const EmAttackParam* attack) {
  return (attack->flags & EM_ATTACK_KEEP_ONE) ? uint32_t{EM_DAMAGE_KEEP_ONE} : 0u;
}

// Looser than EmHitIsActive: state bits other than the pending one do not block a new hit. A held
// timer does, as it is never 0.
bool RecordIdle(const EmHitRecord& r) { return !(r.state & EM_HIT_PENDING) && r.timer == 0; }

bool WallBetween(const Vec4* a, const Vec4* b, uint32_t mask) {
  return HitCheckLine(&HitSysEat, a, b, nullptr, nullptr, 0, mask) != 0;
}

}  // namespace

// ---- The table ---------------------------------------------------------------------------------------

int EmDamageGroup(uint8_t id) {
  // The result is the column in a kBase row, so it must stay below EM_DAMAGE_GROUPS. Unlisted ids,
  // the player's 0 included, share column 0.
  switch (id) {
    case 0x31: return 1;
    case 0x36: return 2;
    case 0x39: return 3;
    case 0x3C: return 4;
    case 0x32: case 0x35: case 0x38: return 5;
    case 0x2B: return 6;
    case 0x2C: return 7;
    case 0x2D: return 8;
    case 0x3F: return 9;
    case 0x23: case 0x24: case 0x27: case 0x28: case 0x29: case 0x2A: case 0x2E: return 10;
    case 0x4E: return 11;
    default: return 0;
  }
}

int EmFirepowerLevel() {
  // A level past the table uses its last column, which keeps the result usable as an index into
  // the factor rows.
  const int level = g_SystemWork->game.firepowerLevel;
  constexpr int kLevels = EM_FIREPOWER_LEVELS;
  return level < kLevels ? level : kLevels - 1;
}

int EmGetDamage(const EnemyBase* unit, uint32_t kind, int near) {
  if (kind >= EM_DAMAGE_KINDS) kind = EM_DAMAGE_KIND_DEFAULT;
  int32_t base = kBase.v[kind][EmDamageGroup(unit ? unit->id : 0)];
  const int level = EmFirepowerLevel();
  float factor = kFactors.v[kind][level];
  // The far row replaces the near factor and is not multiplied with it. Kind 7 at level 0 against
  // group 0 deals 4 x 150 = 600 near and 1.4 x 150 = 210 far.
  if (!near) {
    if (kind == 7) factor = kFar7[level];
    if (kind == 8) factor = kFar8[level];
    if (kind == 33) factor = kFar33[level];
  }
  if (kind == EM_KIND_PLAYER_SCALED) {
    switch (g_SystemWork->game.playerKind) {
      case 2: base *= 2; break;
      case 3: base *= 5; break;
      case 4: case 5: base *= 10; break;
      default: break;
    }
  }
  // Adding 0.5 before the truncation rounds to the nearest whole number: kind 11 at level 0
  // against group 1 gives 0.4 x 12 = 4.8, stored as 5.
  int result = Trunc(factor * base + 0.5f);
  if (kind == EM_KIND_WEAPON_MODE && EmPlayerPortGet().PlWeaponMode() == 1) result = EM_DAMAGE_SPECIAL;
  return result;
}

// ---- The rules -------------------------------------------------------------------------------------

int EmApplyDamageEx(EnemyBase* unit, int32_t amount, int32_t spread, uint32_t flags) {
  // Two draws on every call, the high byte first.
  const uint32_t high = MathRand() & 0xFFu;
  const uint32_t r = high * 256u + (MathRand() & 0xFFu);
  // A spread of 20 takes r modulo 40 and subtracts 20, which moves the amount by -20 to +19. Zero
  // is skipped because it would divide by zero, and the 64-bit arithmetic keeps doubling a large
  // spread from overflowing.
  if (spread != 0) {
    const int64_t s = std::llabs(static_cast<int64_t>(spread));
    amount = static_cast<int32_t>(
        std::max<int64_t>(std::numeric_limits<int32_t>::min(),
                          std::min<int64_t>(std::numeric_limits<int32_t>::max(),
                                            amount + static_cast<int64_t>(r % (2 * s)) - s)));
  }
  // Tested after the draws, so a call without a unit advances the random sequence just as far as
  // any other.
  if (!unit) return 0;
  if (unit->id == 0) return ApplyPlayer(amount, flags);
  if (unit->id >= kPartnerFirst && unit->id <= kPartnerLast) return ApplyPartner(unit->id, amount, flags);
  return ApplyOther(unit, amount, flags);
}

int EmApplyDamage(EnemyBase* unit, int32_t amount, int32_t spread) { return EmApplyDamageEx(unit, amount, spread, 0); }

// ---- The player's side -----------------------------------------------------------------------------

Vec4 EmRootJointPosition(ModelObject* unit) {
  if (const ModelPart* root = ModelGetJoint(unit, 0)) return root->jointWorld;
  return unit->position;
}

void PlTakeHit(int reaction, int32_t amount, uint32_t flags) {
  EnemyBase* player = Player();
  if (!player) return;
  // Drops any pending hit and starts 30 updates in which RecordIdle refuses a new one.
  EmHitSetTimer(&player->hitRecord, 0, 30);
  // A hold may have left the player on the enemy's data block, so its own is put back before a
  // reaction starts.
  player->dataBlock = player->ownDataBlock;
  if (amount != 0) EmApplyDamageEx(player, amount, 0, flags);
  SystemWorkGame& g = Game();
  if (g.playerHp <= 0) {
    // A fatal blast turns into a knock-back, one of the two reactions that still play with no hit
    // points left. Any other fatal reaction goes straight to main routine 2 without calling
    // PlDamage, and the held timer then keeps new hits out, since EmHitTick does not count it
    // down.
    if (reaction == PL_REACT_BLAST) reaction = PL_REACT_KNOCK_BACK;
    if (reaction != PL_REACT_HOLD_DEATH && reaction != PL_REACT_KNOCK_BACK) {
      g.playerHp = 0;
      EmHitSetTimer(&player->hitRecord, 0, EM_HIT_TIMER_HOLD);
      player->routine[0] = 2;
      player->routine[1] = player->routine[2] = player->routine[3] = 0;
      return;
    }
  }
  EmPlayerPortGet().PlDamage(player, static_cast<uint8_t>(reaction), 0, 0, 255, 123.0f);
}

void PlTakeHitFrom(const Vec4* point, int heightClass, int32_t amount, uint32_t flags) {
  const ModelObject* player = g_PlayerUnit;
  if (!player) return;
  const int behind = UnitIsFacingPoint(player, point, kMathHalfPi) ? 0 : 1;
  // Reactions 0 to 5 are the height class times 2, plus 1 from behind: class 1 from behind is 3.
  PlTakeHit(heightClass * 2 + behind, amount, flags);
}

void PlTakeAttack(ModelObject* attacker, const EmAttackParam* attack, const Vec4* origin, const Vec4* end) {
  EnemyBase* player = Player();
  if (!player || !attack) return;
  player->hitRecord.source = attacker;
  const int back = Behind(player, BlowDirection(player, origin, end));
  const int height = HeightClass(origin->y - player->position.y);
  EmApplyDamageEx(player, attack->damage, 0, KeepOne(attack));
  // Set after the damage so that it overrides a keep-one result, and before PlTakeHit, which
  // chooses the death path by the player's hit points.
  if (attack->flags & EM_ATTACK_KILL) Game().playerHp = 0;
  PlTakeHit(height * 2 + back, 0, 0);
}

int EmAttackTestPlayer(const EmAttackParam* attack, const Vec4* centre, const Vec4* from) {
  EnemyBase* player = Player();
  if (!player || !attack || Game().playerHp <= 0 || !RecordIdle(player->hitRecord)) return 0;
  const Vec4 root = EmRootJointPosition(player);
  if (WallBetween(&root, centre, 0)) return 0;
  HitShape* shape = EmTouchShapes(from, player, centre, attack->reach, attack->reach, EM_KIND_PARTNER_BLOW);
  if (!shape) return 0;
  shape->kind &= static_cast<uint16_t>(~HIT_SHAPE_SHOT);
  player->hitRecord.source = shape;
  // From the centre toward the player when the blow barely travels, else along it.
  const float dx = centre->x - from->x, dz = centre->z - from->z;
  // Giving centre twice makes the ground distance 0, which forces BlowDirection to aim from the
  // centre at the player.
  const Vec4 d = dx * dx + dz * dz < 10000.0f ? BlowDirection(player, centre, centre) : BlowDirection(player, from, centre);
  const int back = Behind(player, d);
  const float h = centre->y - player->position.y;
  // Returns the reaction plus 1, leaving 0 free to mean a miss. A blow 900 above the player's
  // position from behind gives 1 + 3 = 4, and EmAttackPlayer subtracts 1 to reach reaction 3.
  return h < 800.0f ? back + 5 : h < 1300.0f ? back + 3 : back + 1;
}

HitShape* EmAttackTestPartner(const EmAttackParam* attack, const Vec4* centre, const Vec4* from) {
  EnemyBase* partner = Partner();
  if (!partner || !attack || partner->hp <= 0 || !RecordIdle(partner->hitRecord)) return nullptr;
  const Vec4 root = EmRootJointPosition(partner);
  if (WallBetween(&root, centre, 0)) return nullptr;
  HitShape* shape = EmTouchShapes(from, partner, centre, attack->reach, attack->reach, EM_KIND_PARTNER_BLOW);
  if (shape) shape->kind &= static_cast<uint16_t>(~HIT_SHAPE_SHOT);
  return shape;
}

void PartnerPostHit(HitShape* shape, const EmAttackParam*, const Vec4* position) {
  EnemyBase* partner = Partner();
  if (!partner || !shape) return;
  // No hit points are taken here. EmHitSet adds the pending bit to the flags of 0, and that bit
  // makes RecordIdle refuse further blows until the hit is cleared or lapses.
  EmHitSet(&partner->hitRecord, 0, EM_HIT_POST_TIMER, EM_KIND_PARTNER_BLOW, position,
           static_cast<int32_t>(shape->lastDistance[0]), shape);
}

// Bit 1 of the result means the player was hit and bit 2 the partner, so 3 is both. One blow can
// strike both, as the tests are independent.
int EmAttackPlayer(const EmAttackParam* attack, const Vec4* centre, const Vec4* from, int playerOnly) {
  int result = 0;
  if (const int r = EmAttackTestPlayer(attack, centre, from)) {
    EmApplyDamageEx(Player(), attack->damage, 0, KeepOne(attack));
    if (attack->flags & EM_ATTACK_KILL) Game().playerHp = 0;
    PlTakeHit(r - 1, 0, 0);
    result |= 1;
  }
  if (!playerOnly) {
    if (HitShape* s = EmAttackTestPartner(attack, centre, from)) {
      PartnerPostHit(s, attack, from);
      result |= 2;
    }
  }
  return result;
}

int EmBlastPlayer(const Vec4* centre, float radius) {
  EnemyBase* player = Player();
  if (!player || Game().playerHp <= 0 || !RecordIdle(player->hitRecord)) return 0;
  const Vec4 root = EmRootJointPosition(player);
  const float q = MathDistSq(centre, &root);
  const float outer = radius + 300.0f;
  // Distances are compared squared. The blast reaches 300 beyond its radius but never past 6000: a
  // radius of 4000 reaches 4300, one of 8000 stops at 6000.
  if (q > 36000000.0f || q > outer * outer) return 0;
  const SystemWorkGame& g = Game();
  const bool shortReach = (g.weaponId == 13 && g.weaponVariant == 2) || g.weaponId == 48;
  const float inner = shortReach ? 1500.0f : 3000.0f;
  // The outer ring only staggers, without damage, and does so before the wall test, so a wall
  // shields the player only within the inner distance.
  if (q > inner * inner) {
    PlTakeHit(PL_REACT_STAGGER, 0, 0);
    return 1;
  }
  if (WallBetween(centre, &root, EM_WALL_MASK)) return 0;
  // Above 500 hit points the blast always leaves at least 1. The damage goes first because
  // PlTakeHit needs the remaining hit points to choose between the blast reaction and the
  // knock-back.
  EmApplyDamageEx(player, 1200, 0, g.playerHp > 500 ? uint32_t{EM_DAMAGE_KEEP_ONE} : 0u);
  PlTakeHit(PL_REACT_BLAST, 0, 0);
  if (const uint8_t* table = CoreDataSlot(CORE_SLOT_VIBRATION)) PadVibratePattern(table, 7, 1);
  return 1;
}
