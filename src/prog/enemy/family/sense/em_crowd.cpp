/*
 * Finds other units in the enemy pool and the room object pool and answers questions about a
 * member's neighbours. EmMemberOf holds the filter for members: live, of the common class and
 * family, awake, not the asker and, on request, with hit points left. The questions hand a test to
 * EmAnyMember or EmForEachMember and turn the outcome into 0 or 1, a count or a wake-up.
 */
#include "prog/enemy/family/sense/em_crowd.h"

#include <cmath>

#include "prog/enemy/common/em_common.h"
#include "prog/enemy/family/sense/em_frame.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/runtime/memory/work.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/objects/unit_pool.h"
#include "prog/world/objects/unit_refs.h"

namespace {
enum : uint16_t { kRoomBusyAnywhere = 0x101 };
enum : uint32_t { kPlaceNearCall = 0x10 };  // the call reaches 10000, not 25000
enum : uint8_t { kCallOut = 13, kClimbA = 61, kClimbB = 63 };
constexpr float kNear = 3000.0f, kBusyFar = 10000.0f, kBusyCone = 1.0471976f;  // 60 degrees

bool In(const EmCommon* u, uint8_t main, uint8_t sub) { return u->routine[0] == main && u->routine[1] == sub; }

// A pool slot's unit while it is live (a released slot holds no unit of the class any more).
EnemyBase* LiveUnit(uint32_t slot) {
  BaseObject* b = g_EnemyPool.UnitAt(slot);
  return b && UnitIsLive(b) ? static_cast<EnemyBase*>(b) : nullptr;
}
}  // namespace

uint32_t EmMemberSlots() { return g_EnemyPool.Capacity(); }

EmCommon* EmMemberAt(uint32_t slot, const EmCommon* self, bool alive) {
  EnemyBase* u = LiveUnit(slot);
  return u ? EmMemberOf(u, self, alive) : nullptr;
}

// The first cast relies on the caller passing a unit of the enemy pool; the class and id tests
// then justify the second. With alive false, a member at 0 hit points that is still awake is
// returned too.
EmCommon* EmMemberOf(BaseObject* b, const EmCommon* self, bool alive) {
  if (!b || !UnitIsLive(b)) return nullptr;
  auto* u = static_cast<EnemyBase*>(b);
  if (u == self || u->unitClass != EM_UNIT_CLASS_COMMON || !EmIsCommonFamily(u->id)) return nullptr;
  if (!EmFlagTest(u, EM_STATE_AWAKE) || (alive && u->hp <= 0)) return nullptr;
  return static_cast<EmCommon*>(u);
}

BaseObject* EmMembersFirst() { return g_EnemyPool.LiveHead(); }

EnemyBase* EmUnitOfIdAt(uint32_t slot, uint8_t id) {
  EnemyBase* u = LiveUnit(slot);
  return u && u->id == id ? u : nullptr;
}

// Without a room object pool there are 0 slots, so a loop over them does not start.
uint32_t EmObjectSlots() { return g_RoomObjectPool ? g_RoomObjectPool->Capacity() : 0; }

ModelObject* EmObjectOfKindAt(uint32_t slot, uint8_t kind) {
  if (!g_RoomObjectPool) return nullptr;
  BaseObject* b = g_RoomObjectPool->UnitAt(slot);
  if (!b || !UnitIsLive(b)) return nullptr;
  auto* o = static_cast<ModelObject*>(b);
  return o->id == kind ? o : nullptr;
}

int EmCommonCountPartnerChasers(EmCommon* u) {
  int n = 0;
  EmForEachMember(u, true, [&](EmCommon* m) {
    if (m->aiFlags & EM_AI_PARTNER_TARGET) ++n;
    return false;
  });
  return n;
}

// The answer is the reverse of the search: 1 when nobody is found.
int EmCommonNoOtherInState13(EmCommon* u) {
  return EmAnyMember(u, true, [](EmCommon* m) { return In(m, EM_ROUTINE_NORMAL, kCallOut); }) ? 0 : 1;
}

int EmCommonAllyBusy(EmCommon* u) {
  const bool busyRoom = g_SystemWork->game.currentRoom == kRoomBusyAnywhere;
  // The search takes members without hit points as well, because a dying one counts until its
  // sub-state is 3.
  return EmAnyMember(u, false, [&](EmCommon* m) {
           const bool hurt = m->hp > 0 && m->routine[0] == EM_ROUTINE_DAMAGE;
           const bool dying = m->hp <= 0 && m->routine[0] == EM_ROUTINE_DYING && m->routine[1] != 3;
           if (!hurt && !dying) return false;
           if (busyRoom) return true;
           const float d2 = EmDist2(u->position, m->position);
           if (d2 < kNear * kNear) return true;
           // Within 3000 the direction does not matter. From there to 10000 the member must also
           // lie within 60 degrees to either side of u's facing: at 5000, one 45 degrees off
           // counts and one 90 degrees off does not.
           return d2 < kBusyFar * kBusyFar && std::fabs(MathYawDelta(&u->position, &m->position, u->rotation.y)) <= kBusyCone;
         })
             ? 1
             : 0;
}

int EmAllyNear(EmCommon* u) {
  return EmAnyMember(u, true, [&](EmCommon* m) { return EmDist2(u->position, m->position) < kNear * kNear; }) ? 1
                                                                                                                : 0;
}

void EmAlertFromNeighbours(EmCommon* u) {
  // Both the flag and the waking are u's own. With the nearest member 12000 away, u starts hunting
  // without the flag but not with it.
  const float reach = (u->placeFlags & kPlaceNearCall) ? 10000.0f : 25000.0f;
  if (EmAnyMember(u, true, [&](EmCommon* m) { return EmFlatDist2(u->position, m->position) < reach * reach; }))
    u->StartHunting();
}

int EmCommonNoClimberNear(EmCommon* u) {
  return EmAnyMember(u, true,
                         [&](EmCommon* m) {
                           // A climber farther off than 3000, or a near member in another
                           // sub-state, leaves the answer at 1.
                           return (In(m, EM_ROUTINE_NORMAL, kClimbA) || In(m, EM_ROUTINE_NORMAL, kClimbB)) &&
                                  EmDist2(u->position, m->position) < kNear * kNear;
                         })
             ? 0
             : 1;
}

int EmAllyInLineOfFire(EmCommon* u) {
  const ModelObject* player = g_PlayerUnit;
  if (!player) return 0;
  const float yaw = MathYawTo(&u->position, &player->position);
  // The root is needed here because reach is compared with z as a plain length.
  const float reach = std::sqrt(EmFlatDist2(u->position, player->position));
  return EmAnyMember(u, true,
                         [&](EmCommon* m) {
                           // In this frame z runs from u toward the player, so the line of fire
                           // becomes a box: up to the player in z, 250 to either side and 1500 up
                           // or down. With the player at 4000, a member at z 2000 and x 200 is in
                           // the way at equal height, and one at x 300 is not.
                           const Vec4 p = EmToYawFrame(u->position, yaw, m->position);
                           return p.z >= 0.0f && p.z <= reach && std::fabs(p.y) <= 1500.0f && std::fabs(p.x) <= 250.0f;
                         })
             ? 1
             : 0;
}
