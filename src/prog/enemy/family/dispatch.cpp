/*
 * Runs one frame of a unit's normal routine through a table indexed by sub-state, and supplies the
 * state changes, chase point and blow geometry that the move routines share. The table is built
 * from the row lists of the move modules, and each entry pairs a check with a routine. The check
 * runs first and may switch the sub-state or leave the normal routine, so the routine is looked up
 * only afterwards. Control passes between frames through the unit's four routine bytes, and the
 * helpers that change state do so by writing them directly or through EmSetMove.
 */
#include "prog/enemy/family/dispatch.h"

#include <array>
#include <cmath>

#include "prog/enemy/common/move/blows.h"
#include "prog/enemy/common/move/body_link.h"
#include "prog/enemy/common/move/carry.h"
#include "prog/enemy/common/move/em_move_ambush.h"
#include "prog/enemy/common/move/em_move_climb.h"
#include "prog/enemy/common/move/em_move_gunner.h"
#include "prog/enemy/common/move/em_move_hidden.h"
#include "prog/enemy/common/move/em_move_notice.h"
#include "prog/enemy/common/move/em_move_obstacles.h"
#include "prog/enemy/common/move/em_move_orders.h"
#include "prog/enemy/common/move/em_move_pursuit.h"
#include "prog/enemy/common/move/em_move_recover.h"
#include "prog/enemy/common/move/em_move_staged.h"
#include "prog/enemy/common/move/em_move_wait.h"
#include "prog/enemy/common/move/em_move_work.h"
#include "prog/enemy/common/move/firearms.h"
#include "prog/enemy/common/move/grab.h"
#include "prog/enemy/common/move/heavy_swings.h"
#include "prog/enemy/common/move/holds.h"
#include "prog/enemy/common/move/throws.h"
#include "prog/enemy/common/move/tool.h"
#include "prog/enemy/family/decide/em_decide.h"
#include "prog/enemy/family/melee/em_melee.h"
#include "prog/enemy/family/path/em_path.h"
#include "prog/enemy/family/sense/em_traits.h"
#include "prog/enemy/lib/em_damage.h"
#include "prog/enemy/lib/em_hit_effect.h"
#include "prog/enemy/seam/em_shot_port.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/reader/alert_event.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/helper/helper_pool.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/motion/motion.h"
#include "prog/world/objects/unit_refs.h"

namespace {

// The cast is unchecked, so a caller must pass a unit that really is an EmCommon.
EmCommon* AsCommon(EnemyBase* u) { return static_cast<EmCommon*>(u); }

// The sub-states whose pair has a check: the movement checks and the hold checks.
struct CheckOf {
  uint8_t subState;
  EmRoutine check;
};
constexpr CheckOf kChecks[] = {
    {10, EmCommonCheckPath},   {11, EmCommonCheckPathB},      {16, EmCommonCheckWander},
    {17, EmCommonCheckWanderB}, {18, EmCommonCheckGoal},      {19, EmCommonCheckTurn},
    {109, EmCommonCheckWanderC}, {45, EmCommonCheckSweep},    {47, EmCommonCheckHoldFront},
    {49, EmCommonCheckHoldSide}, {51, EmCommonCheckSeize},    {57, EmCommonCheckSeizeB},
};
enum : uint8_t { kBackOff = 27, kHoldBack = 18, kGoalTurn = 19 };
enum : int { kSharedBackOff = 9 };

// Each entry starts with the empty check and no routine, then the lists fill it in. Rows are plain
// assignments, so if two lists name the same sub-state the later loop wins without notice; a new
// list therefore needs sub-states of its own.
constexpr std::array<EmMovePair, EM_MOVE_STATES> MakeMoveTable() {
  std::array<EmMovePair, EM_MOVE_STATES> t{};
  for (EmMovePair& p : t) p = EmMovePair{EmCommonNoCheck, nullptr};
  for (const CheckOf& c : kChecks) t[c.subState].check = c.check;
  for (const EmMoveRow& r : kEmMovePursuitRows) t[r.subState].routine = r.routine;
  for (const EmMoveRow& r : kEmMoveWaitRows) t[r.subState].routine = r.routine;
  for (const EmMoveRow& r : kEmMoveHiddenRows) t[r.subState].routine = r.routine;
  for (const EmMoveRow& r : kEmMoveRecoverRows) t[r.subState].routine = r.routine;
  for (const EmMoveRow& r : kEmMoveWorkRows) t[r.subState].routine = r.routine;
  for (const EmMoveRow& r : kEmMoveGunnerRows) t[r.subState].routine = r.routine;
  for (const EmMoveRow& r : kEmMoveStagedRows) t[r.subState].routine = r.routine;
  for (const EmMoveRow& r : kEmMoveAmbushRows) t[r.subState].routine = r.routine;
  for (const EmMoveRow& r : EmHoldsMoveRows) t[r.subState].routine = r.routine;
  for (const EmMoveRow& r : kEmMoveGrabRows) t[r.subState].routine = r.routine;
  for (const EmMoveRow& r : kEmMoveBodyLinkRows) t[r.subState].routine = r.routine;
  for (const EmMoveRow& r : kEmMoveThrowRows) t[r.subState].routine = r.routine;
  for (const EmMoveRow& r : kEmMoveCarryRows) t[r.subState].routine = r.routine;
  for (const EmMoveRow& r : kEmMoveNoticeRows) t[r.subState].routine = r.routine;
  for (const EmMoveRow& r : kEmMoveObstacleRows) t[r.subState].routine = r.routine;
  for (const EmMoveRow& r : kEmMoveClimbRows) t[r.subState].routine = r.routine;
  for (const EmMoveRow& r : kEmMoveOrderRows) t[r.subState].routine = r.routine;
  for (const EmMoveRow& r : kEmFirearmsRows) t[r.subState].routine = r.routine;
  for (const EmMoveRow& r : kEmBlowsRows) t[r.subState].routine = r.routine;
  for (const EmMoveRow& r : kEmHeavySwingRows) t[r.subState].routine = r.routine;
  for (const EmMoveRow& r : kEmToolRows) t[r.subState].routine = r.routine;
  // Set after all the lists, so no row can replace the way into death.
  t[EM_MOVE_TO_DEATH].routine = EmCommonGoDie;
  return t;
}

// Every sub-state has its routine.
constexpr bool EveryStateHasARoutine() {
  // Tests the finished table, not the lists, so a newly added sub-state without a row fails the
  // static_assert instead of becoming a null call at run time.
  for (const EmMovePair& p : MakeMoveTable())
    if (!p.routine) return false;
  return true;
}
// (The UBSan build cannot fold function addresses; its tests check the table instead.)
#ifndef GAME_SANITIZE_UNDEFINED
static_assert(EveryStateHasARoutine());
#endif

}  // namespace

// ---- Dispatch -------------------------------------------------------------------------------------

const std::array<EmMovePair, EM_MOVE_STATES> EmMoveRoutineTable = MakeMoveTable();

// Stands in for a missing check so that EmCommonRoutineMove can call the check without testing for
// null.
void EmCommonNoCheck(EnemyBase*) {}

// Clears the three lower bytes together with the switch, so the death routine starts at its first
// step and not at a leftover sub-state.
void EmCommonGoDie(EnemyBase* u) {
  u->routine[0] = EM_ROUTINE_DYING;
  u->routine[1] = u->routine[2] = u->routine[3] = 0;
}

// The sub-state is range tested before each table lookup, because the byte is used directly as an
// index. A bad value is reported and ends the unit's move for this frame.
void EmCommonRoutineMove(EnemyBase* base) {
  EmCommon* u = AsCommon(base);
  if (u->routine[1] >= EM_MOVE_STATES) return EmCommonReportBadState(u, "a move sub-state outside 0 to 110");
  EmMoveRoutineTable[u->routine[1]].check(u);
  // A check that leaves the move routine (to damage or death) hands the frame to no move routine.
  if (u->routine[0] != EM_ROUTINE_NORMAL) return;
  // The check may have written a new sub-state, so the earlier range test no longer covers it.
  // Reading the byte again also means the new sub-state's routine runs in this same frame, without
  // its own check.
  if (u->routine[1] >= EM_MOVE_STATES) return EmCommonReportBadState(u, "a move sub-state outside 0 to 110");
  EmMoveRoutineTable[u->routine[1]].routine(u);
}

void EmCommon::SetPauseRun(int on) {
  ModelObject::SetPauseRun(on);
  // A reference that no longer yields a unit is cleared on the way, so a pause change also drops
  // stale links.
  const auto apply = [on](auto& ref) {
    if (auto* unit = ref.Get())
      unit->SetPauseRun(on);
    else
      ref.Clear();
  };
  apply(heldObject);
  apply(heldObject2);
  apply(carriedProp.object);
  apply(carriedProp2.object);
  apply(droppedObject);
  apply(em60Object);
  apply(hangingPropA.object);
  apply(hangingPropB.object);
  apply(bodyLink2);
  apply(bodyLink.object);
  for (auto& prop : bodyLinkProps) apply(prop);
}

// ---- Small helpers --------------------------------------------------------------------------------

void SysFlag3Clear(uint32_t n) {
  // The size in bytes divided by 4 gives the number of 32-bit words.
  FlagWordsClear(g_SystemWork->game.stageFlags, sizeof g_SystemWork->game.stageFlags / 4, n);
}

void EmStrikeEffect(EmCommon* u) {
  const int number = EmEffectPortGet().EffWeatherExposed(&u->position) ? 56 : 37;
  const Vec4 at = EmPartPosition(u, 4);
  const Vec4 turn{0.0f, MathYawTo(&u->hitRecord.position, &u->position), 0.0f, 0.0f};
  EmEffectSpawn(u, -1, &at, &turn, EM_EFFECT_BANK_ENEMY, number, 0, u->effectGroups[0], u);
}

// The order of the tests decides. Gore on gives 1 everywhere; then rooms 0x400, 0x403 and 0x404
// give 0 for every variant; then variants outside the list give 1 in the remaining rooms. Only the
// listed variants reach the room ranges: for them 0x118 gives 1, 0x119 gives 0, 0x50B gives 1 and
// 0x50C gives 0.
int EmCommonRoomRule(const EmCommon* u) {
  if (EmGoreOn()) return 1;
  const uint16_t room = g_SystemWork->game.currentRoom;
  if (room == 0x400 || room == 0x403 || room == 0x404) return 0;
  switch (u->variant) {
    case 0: case 1: case 3: case 4: case 11: case 12: case 26: break;
    default: return 1;
  }
  const bool gory = (room >= 0x10C && room <= 0x118) || (room >= 0x11A && room <= 0x11E) ||
                    (room >= 0x300 && room <= 0x4FF) || (room > 0x507 && !(room >= 0x50C && room <= 0x510));
  return gory ? 1 : 0;
}

int EmCommonGoalToTurn(EmCommon* u) {
  if (!u->orderKind) return 0;
  EmSetMove(u, kGoalTurn);
  return 1;
}

// Returns 0 without touching the unit when neither the shared counter nor the cooldown holds it
// back. Behaviour kind 3 backs off at any distance, and its back-off is not restarted while it
// runs.
int EmTryBackOff(EmCommon* u) {
  if (!EmSharedTest(u->sharedCounters, kSharedBackOff) && u->attackCooldown == 0) return 0;
  const bool inBackOff = u->routine[0] == EM_ROUTINE_NORMAL && u->routine[1] == kBackOff;
  if (u->behaviourKind == 3) {
    if (!inBackOff) EmSetMove(u, kBackOff);
    return 1;
  }
  // Distances are compared squared, which avoids a root. Beyond 2000, kinds 2, 6 and 7 and a unit
  // already backing off get 0, so the caller carries on with its own choice.
  if (u->playerDist2 > 2000.0f * 2000.0f) {
    if (u->behaviourKind == 2 || u->behaviourKind == 6 || u->behaviourKind == 7 || inBackOff) return 0;
    EmSetMove(u, kBackOff);
    return 1;
  }
  // Within 2000 the move is set even if the unit is already in it. Held kind 4 counts only while
  // its object still exists.
  EmSetMove(u, u->heldObject.Get() && u->heldKind == 4 ? kBackOff : kHoldBack);
  return 1;
}

// ---- The chase point --------------------------------------------------------------------------------

int EmCommonPickChasePoint(EmCommon* u) {
  // A unit with an order keeps it: 0 is returned and chasePoint stays as it was, as it does on
  // every other path that returns 0.
  if (u->orderKind) return 0;
  if (StatFlagTest(34)) {
    // Takes the first matching event in list order, not the nearest one. An event within 20000
    // takes precedence over the player, and kind 2 also ends the throw pause.
    for (AlertEvent* e = AlertEventHead(&g_AlertEventPool); e; e = e->next) {
      if ((e->kind != 1 && e->kind != 2) || e->shapeKind != ALERT_SHAPE_CYLINDER) continue;
      if (MathDistSq(&e->cylinder.centre, &u->position) > 20000.0f * 20000.0f) continue;
      u->chasePoint = e->cylinder.centre;
      if (e->kind == 2) u->throwPause = 0;
      return 1;
    }
  }
  const ModelObject* player = g_PlayerUnit;
  if (!player) return 0;
  const float d2 = u->playerDist2;
  // The player's routine pair (0, 3) widens the reach used with flag 32. At a distance of 5000 the
  // player is picked in that state, since 5000 is under 8000, but not otherwise, since it is over
  // 3500. Within 1000 no flag is needed.
  const bool runs = player->routine[0] == 0 && player->routine[1] == 3;
  const float reach = runs ? 8000.0f : 3500.0f;
  if (d2 <= 1000.0f * 1000.0f || (StatFlagTest(32) && d2 <= reach * reach) ||
      (StatFlagTest(8) && u->routeDist[0] < 25000.0f)) {
    u->chasePoint = player->position;
    return 1;
  }
  return 0;
}

// ---- Shared by the family's helpers ------------------------------------------------------------------

Vec4 EmPartPoint(ModelObject* unit, int part, float x, float y, float z) {
  const ModelPart* p = ModelGetJoint(unit, part);
  if (!p) return EmFramePoint(unit, x, y, z);
  const Vec4 local{x, y, z, 1.0f};
  Vec4 out;
  MtxApplyPoint(&p->world, &local, &out);
  out.w = 1.0f;
  return out;
}

Vec4 EmPartPosition(ModelObject* unit, int part) {
  const ModelPart* p = ModelGetJoint(unit, part);
  return p ? Vec4{p->jointWorld.x, p->jointWorld.y, p->jointWorld.z, 1.0f} : unit->position;
}

// The window is 0.6 wide: for frame 10, times 9.7 to 10.3 match. Playback that advances by less
// than that per call can match on more than one call, so a one-time action needs its own guard.
bool EmAtFrame(const ModelObject* unit, float frame) {
  const float now = MotGetTime(&unit->motion);
  return now >= frame - 0.3f && now <= frame + 0.3f;
}

// Projects the player's root onto the segment and clamps the result to its ends. With a at x 0, b
// at x 100 and the root at x 30, t is 3000 / 10000 = 0.3 and the centre lies at x 30; a root at x
// 140 gives t 1 and the centre at b.
int EmAttackAlong(const EmAttackParam* attack, const Vec4& a, const Vec4& b, int playerOnly) {
  Vec4 centre = b;
  if (ModelObject* player = g_PlayerUnit) {
    const Vec4 root = EmRootJointPosition(player);
    const Vec4 ab{b.x - a.x, b.y - a.y, b.z - a.z, 0.0f};
    const float n = ab.x * ab.x + ab.y * ab.y + ab.z * ab.z;
    // A segment of no length would divide by zero, so t becomes 1 and the blow stays at b.
    float t = n > 0.0f ? ((root.x - a.x) * ab.x + (root.y - a.y) * ab.y + (root.z - a.z) * ab.z) / n : 1.0f;
    t = t < 0.0f ? 0.0f : t > 1.0f ? 1.0f : t;
    centre = Vec4{a.x + ab.x * t, a.y + ab.y * t, a.z + ab.z * t, 1.0f};
  }
  return EmAttackPlayer(attack, &centre, &a, playerOnly);
}
