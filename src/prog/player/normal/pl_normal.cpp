/*
 * Runs the player's normal main state: PlStateNormal picks a routine from PlNormalTable by
 * routine[1], and the routine keeps its step in routine[2] and an entry argument in routine[3].
 * The free-movement routines advance their motion and call PlNormalCheck, which may enter another
 * sub-state and otherwise probes the surroundings and offers action prompts. A prompt's callback
 * enters the matching context action. The probes leave their findings on the player (wallAttr,
 * wallHit, wallNormalProbe, the ledge fields, a heading in stateWork word 8) and in two panel
 * globals, and the actions read them at their first step. Entering a sub-state leaves stateWork
 * untouched, so these findings survive the change.
 */
#include "prog/player/normal/pl_normal.h"

#include <bit>
#include <cmath>

#include "prog/enemy/seam/em_objem_port.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/player/base/pl_flags.h"
#include "prog/player/base/pl_package.h"
#include "prog/player/damage/pl_damage.h"
#include "prog/player/family/knife.h"
#include "prog/player/iface/pl_iface.h"
#include "prog/player/partner/partner_base.h"
#include "prog/player/seam/pl_effect_port.h"
#include "prog/runtime/input/pad.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/camera/cam_follow.h"
#include "prog/world/collision/hit_mesh.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/motion/motion.h"
#include "prog/world/objects/unit_refs.h"
#include "prog/world/prompt/action_prompt.h"

// Runs the ride sub-state through NormalRide; while it is null that sub-state falls back to idle.
EmRoutine PlCharacterHook = nullptr;

namespace {

// The word is shared: the probes keep the heading towards the wall or panel here, the ladder keeps
// a height in it and the crouch look the player's yaw. A heading must therefore be used before one
// of those routines starts.
constexpr uint32_t kWordFacing = 8;  // stateWork word 8 as a float
constexpr float kRunPhase = 255.0f;
// Counted in calls of PlNormalRun, so the breath sound can start only after 150 frames of unbroken
// running.
constexpr int kRunTimeMax = 150;
constexpr uint8_t kBreathFrame = 5;
// A player up to this far above the floor counts as landed and is then set exactly on it.
constexpr float kPlLandingTolerance = 10.0f;

uint64_t On() { return g_PadWork.ON; }
uint64_t Trg() { return g_PadWork.TRG; }

// Writes all four routine bytes, so an omitted step or argument goes back to 0 and the next
// routine begins with its set-up. stateWork is not cleared, which lets a caller hand values over
// in it, as the wall prompt does with its variant.
void Enter(PlayerBase* p, uint8_t sub, uint8_t step = 0, uint8_t argument = 0) {
  p->routine[0] = PL_MAIN_NORMAL, p->routine[1] = sub, p->routine[2] = step, p->routine[3] = argument;
}
void ToIdle(PlayerBase* p) { Enter(p, PL_NORMAL_IDLE); }

uint16_t Step(PlayerBase* p) { return ModelMotUpdate(p); }
bool Ended(uint16_t status) { return PlMotionEnded(status); }
float Frame(const PlayerBase* p) { return p->motion.position; }
bool AtFrame(const PlayerBase* p, float f) { return MotCheckFrame(&p->motion, f); }

void NoHit(PlayerBase* p, int frames) { EmHitSetTimer(&p->hitRecord, 0, frames); }
// ToIdle does not touch this flag, so an action that switches it off has to switch it on again
// before it leaves, or free movement would go on without it.
void CollisionBits(PlayerBase* p, bool on) {
  if (on)
    p->body.flags |= HIT_BODY_ON;
  else
    p->body.flags &= static_cast<uint16_t>(~HIT_BODY_ON);
}

// Data slot n (its key table in slot n + 1 when paired).
PlPair Data(uint32_t slot) { return PlDataPair(slot, PL_PACKAGE_SLOTS); }
PlPair DataPair(uint32_t slot) { return PlDataPair(slot, slot + 1); }

// The motion frames of a pair, 0 without one.
float FramesOf(const PlPair& pair) {
  if (!pair.motion) return 0.0f;
  if (pair.table) return static_cast<float>(pair.table->count);
  // Without a key table the count is the low 14 bits of the frame word; the bits above them are
  // masked off.
  return static_cast<float>(pair.motion->frameWord & 0x3FFF);
}

// The phase (0 to 255 of a cycle) of the current motion; a motion of no frames has phase 0.
uint8_t PhaseOf(const PlayerBase* p) {
  const float frames = p->motion.playLength;
  if (frames <= 0.0f) return 0;
  // Frame 15 of a 30-frame motion gives 15 * 255 / 30 = 127.5, stored as 127.
  const float phase = std::floor(Frame(p) * kRunPhase / frames);
  // Clamped before the cast, because converting a float outside the range of the byte is
  // undefined.
  return static_cast<uint8_t>(std::fmin(std::fmax(phase, 0.0f), kRunPhase));
}

// The start frame for a phase: phase / 256 of the frames (0 for a motion of no frames).
int StartOfPhase(uint8_t phase, float frames) {
  if (frames <= 0.0f) return 0;
  // Dividing by 256 while the phase stops at 255 keeps the result below the frame count: phase 255
  // of 40 frames gives 39, phase 127 gives 19.
  return static_cast<int>(std::floor(static_cast<float>(phase) * frames / 256.0f));
}

// The two tests are separate, so holding both turn buttons cancels out. The angle is wrapped on
// every call to keep it from growing without bound.
void TurnByPad(PlayerBase* p, float rate) {
  const uint64_t on = On();
  if (on & PL_PAD_TURN_DOWN) p->rotation.y -= rate;
  if (on & PL_PAD_TURN_UP) p->rotation.y += rate;
  p->rotation.y = MathWrapAngle(p->rotation.y);
}

// The ready button held: a weapon ready is asked for (PlNormalCheck has already taken it when the
// weapon may act).
bool ReadyRequested() { return On() & PL_PAD_READY; }

// A healthy player's pair comes from the motion table, a hurt player's from the package slots, so
// the two numbers index different things and cannot be swapped.
void HeadLookPair(PlayerBase* p, uint32_t tablePair, uint32_t hurtDataPair, int start) {
  const PlPair pair = PlIsHealthy(p) ? PlTablePair(p, tablePair) : DataPair(hurtDataPair);
  PlHeadLookSet(&p->headLook, pair, pair, start);
}

}  // namespace

// The float's bit pattern is stored in the integer word, so nothing is rounded. A word written by
// PlWordSetFloat must be read back here; read as an integer it is a meaningless number.
float PlWordFloat(const PlayerBase* p, uint32_t i) { return std::bit_cast<float>(p->stateWork[i]); }
void PlWordSetFloat(PlayerBase* p, uint32_t i, float v) { p->stateWork[i] = std::bit_cast<int32_t>(v); }

// ---- Helpers -----------------------------------------------------------------------------------------

PlPair PlTablePair(PlayerBase* player, uint32_t first) {
  // A pair takes two neighbouring entries, so the second one must also lie inside the table.
  // Otherwise the result is an empty pair.
  if (!player->motionTable || first + 1 >= PL_MOTION_ENTRIES) return PlPair{};
  return PlPairOf(&player->motionTable->entries[first], &player->motionTable->entries[first + 1]);
}

// A flags value of 0 stands for the default 5, so a caller cannot ask for a motion with no flags
// at all.
void PlSetMotionByHealth(PlayerBase* player, uint32_t pair, uint32_t hurtPair, uint32_t blend, int start,
                         uint32_t flags) {
  const PlPair p = PlTablePair(player, PlIsHealthy(player) ? pair : hurtPair);
  PlPlayPair(player, p, blend, start, flags ? flags : 5);
}

// The offset is turned by the given yaw and not by the player's own, which lets the probes work
// square to a wall the player faces at an angle. Local z is ahead: at yaw 0 the offset (0, 400,
// 1000) lies 400 up and 1000 along +z.
Vec4 PlTurnedPoint(const PlayerBase* player, float yaw, float x, float y, float z) {
  const Vec4 local{x, y, z, 1.0f}, angles{0.0f, yaw, 0.0f, 0.0f};
  Vec4 out;
  VecRotateXYZ(&local, &angles, &out);
  return Vec4{player->position.x + out.x, player->position.y + out.y, player->position.z + out.z, 1.0f};
}

Vec4 PlFramePoint(const PlayerBase* player, float x, float y, float z) {
  return PlTurnedPoint(player, player->rotation.y, x, y, z);
}

namespace {

Vec4 Along(const Vec4& from, const Vec4& direction, float distance) {
  return Vec4{from.x + direction.x * distance, from.y + direction.y * distance, from.z + direction.z * distance, 1.0f};
}
// Wall normals point back at the player, so the reversed one leads into and through the wall. The
// w of 0 marks a direction, where Along gives points a w of 1.
Vec4 Reverse(const Vec4& n) { return Vec4{-n.x, -n.y, -n.z, 0.0f}; }
bool Clear(const Vec4& a, const Vec4& b) { return HitCheckLine(&HitSysSat, &a, &b, nullptr, nullptr, 0, 0) == 0; }

}  // namespace

// ---- Pads --------------------------------------------------------------------------------------------

void PlPadFlags() {
  // The flags are only raised here, not lowered. The free-movement routines call this last, so a
  // frame that has already changed the sub-state does not raise them.
  const uint64_t on = On(), trg = Trg();
  if (trg & PL_PAD_ACTION) StatFlagSet(PL_STAT_ACTION_PRESSED);
  if (on & PL_PAD_ACTION) StatFlagSet(PL_STAT_ACTION_HELD);
  if (trg & PL_PAD_ACTION_PRESS) StatFlagSet(PL_STAT_ACTION_PRESS);
}

// The quick-turn bit of TRG is made here, so this has to run before PlNormalCheck reads it. A
// press opens a window of 2 that shrinks by one per call before the next press is looked at: back
// counts on the press frame and the one after it, and on the second frame after it the window is
// 0.
void PlQuickTurnInput(PlayerBase* player) {
  g_PadWork.TRG &= ~PL_PAD_QUICK_TURN;
  if (player->quickTurnWindow) --player->quickTurnWindow;
  if (Trg() & PL_PAD_QUICK_TURN_PRESS) player->quickTurnWindow = 2;
  if ((On() & PL_PAD_BACK) && player->quickTurnWindow) g_PadWork.TRG |= PL_PAD_QUICK_TURN;
}

// The motion frame that must be passed before input may cut the quick turn short. The caller
// compares with "greater than", so a value of 16 still holds the player at frame 16 itself.
int PlQuickTurnThreshold(uint8_t kind, bool healthy) {
  switch (kind) {
    case PL_KIND_PARTNER: return healthy ? 21 : 23;
    case PL_KIND_2: return healthy ? 14 : 17;
    case PL_KIND_4: return healthy ? 14 : 19;
    default: return healthy ? 16 : 19;
  }
}

// The first test relies on the order of the sub-state numbers: idle, walk, walk back, run and turn
// come first in PlNormalTable. A sub-state placed among them would count as free too.
bool PlIsFreeState(const PlayerBase* p) {
  if (p->routine[0] != PL_MAIN_NORMAL) return false;
  const uint8_t sub = p->routine[1], step = p->routine[2];
  if (sub <= PL_NORMAL_TURN || sub == PL_NORMAL_CROUCH_LOOK) return true;
  // Steps 2, 4 and 5 are the busy ones; step 4 is where PlNormalCheck enters for a reload.
  if (sub == PL_NORMAL_WEAPON_READY || sub == PL_NORMAL_KNIFE) return step != 2 && step != 4 && step != 5;
  if (sub == PL_NORMAL_RIDE) return step == 2 || step == 10;
  return false;
}

// Sub-states without a case here allow prompts, so a new action that must not be interrupted by
// one needs its own entry.
bool PlPromptAllowed(const PlayerBase* p) {
  if (p->playerFlags & PL_FLAG_VIEW_LOCK) return false;
  if (p->routine[0] != PL_MAIN_NORMAL) return false;
  switch (p->routine[1]) {
    case PL_NORMAL_QUICK_TURN:
    case PL_NORMAL_WALL_A:
    case PL_NORMAL_WALL_B:
    case PL_NORMAL_PUSH:
    case PL_NORMAL_JUMP_DOWN:
    case PL_NORMAL_WINDOW_JUMP:
    case PL_NORMAL_LADDER: return false;
    // For kind 4 this sub-state is its special attack, which a prompt must not break off.
    case PL_NORMAL_CUSTOM: return g_SystemWork->game.playerKind != PL_KIND_4;
    default: return true;
  }
}

// PL_STAT_FREE_CONTROL is raised even when the request is refused. Unlike PlNormalCheck, this also
// asks for an equipped weapon.
int PlReadyRequest(PlayerBase* player) {
  StatFlagSet(PL_STAT_FREE_CONTROL);
  if (PlCanUseWeaponAction() && g_SystemWork->game.weaponId != WEAPON_NONE) {
    Enter(player, PL_NORMAL_WEAPON_READY);
    return 1;
  }
  return 0;
}

// ---- The check of every free frame -------------------------------------------------------------------

int PlNormalCheck(PlayerBase* p) {
  // The tests run in order of priority and the first that applies wins, so the order decides what
  // happens when several buttons are down. On a result of 1 the routine bytes already belong to
  // another sub-state, and the caller must return without touching them.
  if (p->routine[0] != PL_MAIN_NORMAL) return 0;
  const uint64_t on = On();
  // Opposite directions together stop the whole check: no flag, no probe and no prompts in that
  // frame.
  if ((on & PL_PAD_FORWARD) && (on & PL_PAD_BACK)) return 0;
  StatFlagSet(PL_STAT_FREE_CONTROL);
  const uint8_t sub = p->routine[1];
  if (PlCanUseWeaponAction()) {
    p->playerFlags &= ~PL_FLAG_KNIFE;
    Enter(p, PL_NORMAL_WEAPON_READY);
    return 1;
  }
  if (PlKnifeButton()) {
    Enter(p, PL_NORMAL_KNIFE);
    return 1;
  }
  if (sub != PL_NORMAL_QUICK_TURN && (Trg() & PL_PAD_QUICK_TURN)) {
    Enter(p, PL_NORMAL_QUICK_TURN);
    return 1;
  }
  // Only idle starts a turn on the spot, since walking and running steer by TurnByPad. Steps 0 and
  // 2 choose the two turn motions, and the down direction wins when both are held.
  if (sub == PL_NORMAL_IDLE && (on & PL_PAD_TURNS)) {
    Enter(p, PL_NORMAL_TURN, (on & PL_PAD_TURN_DOWN) ? 0 : 2);
    return 1;
  }
  // Walk and run are left out because they handle forward themselves; entering walk again each
  // frame would restart its motion.
  if (sub != PL_NORMAL_WALK && sub != PL_NORMAL_RUN && (on & PL_PAD_FORWARD)) {
    Enter(p, PL_NORMAL_WALK);
    return 1;
  }
  if (sub != PL_NORMAL_WALK_BACK && (on & PL_PAD_BACK)) {
    Enter(p, PL_NORMAL_WALK_BACK);
    return 1;
  }
  // A reload enters the weapon routine part-way, at step 4, with stateWork[0] set to 1, and only
  // when the ammunition query allows it.
  if (PlReloadPressed() && WeaponAmmoQuery(p->weaponHolder.mainWeapon)) {
    Enter(p, PL_NORMAL_WEAPON_READY, 4);
    p->stateWork[0] = 1;
    return 1;
  }
  // The probe has to come first: the window, ledge and wall prompts read the attributes, hit point
  // and normal it stores.
  PlWallProbe(p);
  PlOfferPrompts(p);
  // The kind's hook may take the frame (kind 4 starts its attack): that counts as a change.
  const uint32_t before = p->routine[0] | p->routine[1] << 8 | p->routine[2] << 16 | uint32_t{p->routine[3]} << 24;
  // All four bytes are packed into one word, so a change of step or argument counts as much as a
  // new sub-state. A hook that writes the same bytes back goes unnoticed.
  p->FreeStateHook();
  const uint32_t after = p->routine[0] | p->routine[1] << 8 | p->routine[2] << 16 | uint32_t{p->routine[3]} << 24;
  return before != after ? 1 : 0;
}

// ---- Probes ------------------------------------------------------------------------------------------

void PlWallProbe(PlayerBase* p) {
  // Cleared first, so that each early return leaves a probe without a wall. The hit point and
  // normal keep their old values in that case, so they may be used only after a test of wallAttr.
  p->wallAttr = 0;
  const Vec4 start{p->position.x, p->position.y + 400.0f, p->position.z, 1.0f};
  const Vec4 ahead = PlFramePoint(p, 0.0f, 400.0f, 1000.0f);
  Vec4 point, normal;
  if (!HitCheckLine(&HitSysSat, &start, &ahead, &point, &normal, 0, 0)) return;
  // The first line follows the player's facing and may meet the wall at a slant. The second goes
  // straight in along the reversed normal, so the stored point is the one squarely in front of the
  // player.
  const Vec4 back = Reverse(normal);
  const Vec4 end = Along(start, back, 1000.0f);
  Vec4 hit, hitNormal;
  const uint32_t centre = HitCheckLine(&HitSysSat, &start, &end, &hit, &hitNormal, 0, 0);
  if (!centre) return;
  // The heading that looks into the wall: a normal of (0, 0, -1) gives atan2(0, 1) = 0, which
  // faces +z.
  const float facing = std::atan2(-hitNormal.x, -hitNormal.z);
  PlWordSetFloat(p, kWordFacing, facing);
  const Vec4 reverse = Reverse(hitNormal);
  uint32_t attributes = centre;
  // The wall is tested again 350 to each side and the results are ANDed, so an attribute counts
  // only if all three lines meet it. With 0x30 in the centre and 0x20 at both sides, 0x20 remains;
  // a side line that hits nothing clears everything. This keeps prompts away from the edges of a
  // marked wall.
  for (float side : {350.0f, -350.0f}) {
    const Vec4 from = PlTurnedPoint(p, facing, side, 300.0f, 0.0f);
    const Vec4 to = Along(from, reverse, 1000.0f);
    Vec4 q, n;
    attributes &= HitCheckLine(&HitSysSat, &from, &to, &q, &n, 0, 0);
  }
  p->wallAttr = attributes;
  if (attributes) {
    p->wallHit = hit;
    p->wallNormalProbe = hitNormal;
  }
}

// Needs the results of this frame's PlWallProbe, including the heading in stateWork, and a wall
// with bit 0x20.
bool PlLedgeCheck(PlayerBase* p) {
  if (StatFlagTest(PL_STAT_NO_LEDGE) || !(p->wallAttr & 0x20)) return false;
  // Across at the player and across 1000 beyond the wall, 300 up: both clear.
  const float facing = PlWordFloat(p, kWordFacing);
  const Vec4 reverse = Reverse(p->wallNormalProbe);
  const Vec4 left = PlTurnedPoint(p, facing, 400.0f, 300.0f, 0.0f),
             right = PlTurnedPoint(p, facing, -400.0f, 300.0f, 0.0f);
  if (!Clear(left, right) || !Clear(Along(left, reverse, 1000.0f), Along(right, reverse, 1000.0f))) return false;
  // The floor is looked for 1500 past the wall and has to lie within 300 of the player's height:
  // with the player at 0, a floor at -250 passes and one at -400 does not.
  Vec4 beyond = Along(p->wallHit, reverse, 1500.0f);
  beyond.y = p->position.y;
  const float floor = HitGetFloorY(&HitSysSat, &beyond, nullptr, 300.0f, 9700.0f, 0);
  if (floor == kHitNoFloor || std::fabs(floor - p->position.y) > 300.0f) return false;
  return true;
}

bool PlFenceCheck(PlayerBase* p) {
  if (StatFlagTest(PL_STAT_NO_FENCE)) return false;
  Vec4 hits[2], normals[2];
  for (int i = 0; i < 2; ++i) {
    const float x = i == 0 ? 300.0f : -300.0f;
    const Vec4 from = PlFramePoint(p, x, 400.0f, 0.0f), to = PlFramePoint(p, x, 400.0f, 600.0f);
    if (!(HitCheckLine(&HitSysSat, &from, &to, &hits[i], &normals[i], 0, 0) & 0x80000)) return false;
  }
  // Despite its name this points across the fence, away from the player. PromptVault turns the
  // player along it.
  p->ledgeNormal = Reverse(normals[0]);
  const Vec4 middle{(hits[0].x + hits[1].x) * 0.5f, p->position.y, (hits[0].z + hits[1].z) * 0.5f, 1.0f};
  const Vec4 beyond = Along(middle, p->ledgeNormal, 3800.0f);
  const float floor = HitGetFloorY(&HitSysSat, &beyond, nullptr, 1500.0f, 100000.0f, 0);
  // No floor becomes a drop far beyond the 1500 limit, so it fails the same test as a floor that
  // is too deep. With the player at 1200 and a floor at 500 the drop is -700 and passes.
  const float drop = floor == kHitNoFloor ? -100000.0f : floor - p->position.y;
  p->ledgeDrop = drop;
  if (std::fabs(drop) <= 1500.0f) return true;
  // In this one room the vault is offered whatever the floor test says, and the drop is set to 0
  // so that the vault adds no height change of its own.
  if (g_SystemWork->game.currentRoom != PL_ROOM_FENCE_ALWAYS) return false;
  p->ledgeDrop = 0.0f;
  return true;
}

// Either bit of the mask is enough. The stored facing points into the window, and
// PlNormalWindowJump steers by it.
bool PlWindowCheck(PlayerBase* p) {
  if (!(p->wallAttr & 0x100010)) return false;
  p->wallFacing = Vec4{-p->wallNormalProbe.x, p->wallNormalProbe.y, -p->wallNormalProbe.z, 0.0f};
  return true;
}

// While this is set, PlNormalJumpDown slides to PlPanelTargetPoint instead of the spot in front of
// the probed wall; it clears the mark when it ends.
uint8_t PlPanelTargetMark = 0;
Vec4 PlPanelTargetPoint{};

// Returns the panel ahead, or null when there is none or the way over it is not clear. The heading
// word is overwritten as soon as a panel is found, so tests that need the wall's heading must come
// earlier.
EnemyBase* PlPanelCheck(PlayerBase* p, EmVaultPanelInfo* out) {
  const Vec4 from{p->position.x, p->position.y + 400.0f, p->position.z, 1.0f};
  const Vec4 to = PlFramePoint(p, 0.0f, 400.0f, 1000.0f);
  EmVaultPanelInfo& info = *out;
  EnemyBase* panel = EmObjemPortGet().EmVaultPanelAhead(p, &from, &to, &info);
  if (!panel) return nullptr;
  const float facing = std::atan2(-info.normal.x, -info.normal.z);
  PlWordSetFloat(p, kWordFacing, facing);
  const Vec4 target = Along(info.point, info.normal, 400.0f);
  // The panel must be wide enough: four segments across it at plus and minus 0.35 of its width.
  const Vec4 across{info.normal.z, 0.0f, -info.normal.x, 0.0f};
  // For a width of 1000 the lines lie 350 to each side of the hit point, at 300 and 800 above the
  // player, and run from 600 before the panel to 600 behind it. One blocked line refuses the
  // panel.
  for (float share : {0.35f, -0.35f}) {
    const Vec4 base = Along(info.point, across, share * info.width);
    for (float height : {300.0f, 800.0f}) {
      Vec4 a = Along(base, info.normal, 600.0f), b = Along(base, info.normal, -600.0f);
      a.y = b.y = p->position.y + height;
      if (!Clear(a, b)) return nullptr;
    }
  }
  // Written only after every line was clear, so a refused panel leaves the previous target in
  // place.
  PlPanelTargetPoint = target;
  return panel;
}

// Looks at the space 1200 to the player's negative side, in the wall's frame and 500 up, then at
// the way there from the root part. PlNormalJumpDown chooses its motion by the answer.
bool PlBackClear(PlayerBase* p) {
  const float facing = PlWordFloat(p, kWordFacing);
  const Vec4 a = PlTurnedPoint(p, facing, -1200.0f, 500.0f, -500.0f);
  const Vec4 b = PlTurnedPoint(p, facing, -1200.0f, 500.0f, 500.0f);
  const uint32_t hit = HitCheckLine(&HitSysSat, &a, &b, nullptr, nullptr, 0, 0);
  // A hit is tolerated only if bit 0x20 is its sole attribute besides the plain hit bit; a wall
  // with no attributes at all blocks.
  if (hit && (hit & ~uint32_t{HIT_ATTR_HIT}) != 0x20) return false;
  const Vec4 root = PlPartPosition(p, 0);
  return Clear(root, a);
}

// Moves the player 50 sideways per call, so a crowded player is shifted gradually over several
// frames. The positive side is tested first and only one shift is made, which prevents the two
// from undoing each other. It keeps 300 free on that side and 700 on the other.
void PlPushBack(PlayerBase* p) {
  const auto blocked = [p](float side) {
    const Vec4 from = PlFramePoint(p, side, 400.0f, 0.0f), to = PlFramePoint(p, side, 400.0f, 1000.0f);
    const uint32_t hit = HitCheckLine(&HitSysSat, &from, &to, nullptr, nullptr, 0, 0);
    return hit && (hit & ~uint32_t{HIT_ATTR_HIT}) != 0x20;
  };
  const auto move = [p](float x) {
    const Vec4 to = PlFramePoint(p, x, 0.0f, 0.0f);
    p->position.x = to.x, p->position.z = to.z;
  };
  if (blocked(300.0f))
    move(-50.0f);
  else if (blocked(-700.0f))
    move(50.0f);
}

// Falls back to the player's own height when no floor is found, so the caller gets a usable target
// height in either case.
float PlFloorBeyond(PlayerBase* p) {
  Vec4 beyond = Along(p->wallHit, Reverse(p->wallNormalProbe), 1000.0f);
  beyond.y = p->position.y;
  const float y = HitGetFloorY(&HitSysSat, &beyond, nullptr, 600.0f, 100000.0f, 0);
  return y == kHitNoFloor ? p->position.y : y;
}

// The player has come down onto a floor (searched from 600 above, 100000 deep): put on it.
bool PlFloorFound(PlayerBase* p) {
  const float y = HitGetFloorY(&HitSysSat, &p->position, nullptr, 600.0f, 100000.0f, 0);
  // Over a floor at 0, a player at 12 is still in the air, while one at 8 is set to 0. A player
  // below the found floor is lifted onto it.
  if (y == kHitNoFloor || p->position.y > y + kPlLandingTolerance) return false;
  p->position.y = y;
  return true;
}

// ---- Prompts -----------------------------------------------------------------------------------------

PlWallPrompt PlWallPromptFor(uint32_t a) {
  // The first matching bit wins when a wall carries several. An attribute word with none of them
  // gives the empty prompt, which PlOfferPrompts recognises by its label of 0.
  if (a & 0x200000) return {8, 0, PL_NORMAL_WALL_A};
  if (a & 0x2000) return {9, 0, PL_NORMAL_WALL_B};
  if (a & 0x1000) return {8, 1, PL_NORMAL_WALL_A};
  return {};
}

// The flag in the result says who acts: true runs the panel's own action, false sends the player
// into the jump-down. Only a set record bit with a side kind other than 2 leads to the jump.
PlPanelPrompt PlPanelPromptFor(bool recordBit0, int sideKind) {
  if (recordBit0) return sideKind == 2 ? PlPanelPrompt{2, true} : PlPanelPrompt{5, false};
  return sideKind == 1 ? PlPanelPrompt{3, true} : PlPanelPrompt{2, true};
}

namespace {

enum : int { kPromptBucket = 2, kPromptKind = 1 };
enum : int32_t { kUserLedge = 1, kUserPanel = 0 };
// The callback receives just a target and an integer, so the panel is passed through this
// reference, which is tested again when the prompt is taken because the unit may be gone by then.
PlUnitRef g_promptPanel;

PlayerBase* Target(void* target) { return static_cast<PlayerBase*>(target); }

void PromptPush(void* target, int32_t) { Enter(Target(target), PL_NORMAL_PUSH); }
void PromptWindow(void* target, int32_t) {
  Enter(Target(target), PL_NORMAL_WINDOW_JUMP);
  NoHit(Target(target), 128);
}
void PromptJumpDown(void* target, int32_t user) {
  PlayerBase* p = Target(target);
  uint8_t argument;
  if (user == kUserLedge) {
    argument = 0;
    PlPanelTargetMark = 0;
  } else {
    // The value 5 is bits 4 and 1 of the jump-down argument: bit 4 rules out the PlBackClear
    // choice of motion, and bit 1 switches off the sideways shift by PlPushBack.
    argument = 5;
    PlPanelTargetMark = 1;
  }
  Enter(p, PL_NORMAL_JUMP_DOWN, 0, argument);
  NoHit(p, 10);
}
void PromptVault(void* target, int32_t) {
  PlayerBase* p = Target(target);
  Enter(p, PL_NORMAL_VAULT);
  // The vault has no slide that would turn the player, so the facing is set here at once.
  p->rotation.y = std::atan2(p->ledgeNormal.x, p->ledgeNormal.z);
  NoHit(p, 128);
}
void PromptWall(void* target, int32_t user) {
  PlayerBase* p = Target(target);
  // The attributes come from the moment of the offer, so the action matches the label that was
  // shown even if the probe has found something else since.
  const PlWallPrompt w = PlWallPromptFor(static_cast<uint32_t>(user));
  Enter(p, w.subState);
  // Tells the two forms of wall action A apart; WallAction reads it at its first step to choose
  // the motion.
  p->stateWork[0] = w.variant;
  NoHit(p, 10);
}
// The panel's own action runs as an event task on the highest free level; the task's argument is
// the panel's pool ticket (slot index and serial), never its address.
void PanelActionTask(uint32_t ticket) { EmObjemPortGet().EmVaultPanelAction(ticket); }
// Leaves the player's routine alone and only starts the task. The mark is set so that a jump-down
// that follows goes to the panel's target point.
void PromptPanel(void*, int32_t) {
  EnemyBase* panel = g_promptPanel.Get();
  if (!panel) return;
  EvtTaskStart(EVT_LEVEL_HIGHEST_FREE, PanelActionTask, EnemyPoolTicket(panel), 0, 0, 0);
  PlPanelTargetMark = 1;
}

void Offer(PlayerBase* p, int label, ActionPromptCallback callback, uint32_t flags, int32_t user) {
  ActionPromptAdd(g_ActionPrompts, label, kPromptBucket, callback, p, flags, kPromptKind, PROMPT_CALL, user);
}

}  // namespace

void PlOfferPrompts(PlayerBase* p) {
  // The offers are independent of each other, so several can stand in the same frame.
  if (PlPushFind(&p->pushFinder)) Offer(p, 6, PromptPush, PROMPT_HELD, 0);
  if (PlWindowCheck(p)) Offer(p, 4, PromptWindow, 0, 0);
  // Has to come before the panel test, which replaces the wall heading in stateWork that the ledge
  // check uses.
  if (PlLedgeCheck(p)) Offer(p, 5, PromptJumpDown, 0, kUserLedge);
  if (PlFenceCheck(p)) Offer(p, 5, PromptVault, 0, 0);
  EmVaultPanelInfo panelInfo;
  if (EnemyBase* panel = PlPanelCheck(p, &panelInfo)) {
    // Set before the offer, so that the reference belongs to the prompt the player sees.
    g_promptPanel.Set(panel);
    const PlPanelPrompt offer = PlPanelPromptFor(panelInfo.record & 1, panelInfo.sideKind);
    Offer(p, offer.label, offer.panel ? PromptPanel : PromptJumpDown, 0, kUserPanel);
  }
  const PlWallPrompt wall = PlWallPromptFor(p->wallAttr);
  if (wall.label) Offer(p, wall.label, PromptWall, 0, static_cast<int32_t>(p->wallAttr));
}

// ---- The state ---------------------------------------------------------------------------------------

void PlStateNormal(EnemyBase* unit) {
  PlayerBase* p = static_cast<PlayerBase*>(unit);
  // The stagger value lasts only while something sets the mark again between two calls; the first
  // frame without it resets the value.
  if (!p->staggerMark) p->stagger = 0;
  p->staggerMark = 0;
  const uint8_t sub = p->routine[1];
  // The range is tested before the table is read. Numbers past the end and the table's null
  // entries both end in idle.
  const PlRoutine routine = sub < PL_NORMAL_STATES ? PlNormalTable[sub] : nullptr;
  if (routine)
    routine(p);
  else
    ToIdle(p);
}

namespace {

void NormalCustom(PlayerBase* p) {
  if (p->sub10Routine)
    p->sub10Routine(p);
  else
    ToIdle(p);
}
void NormalKnife(PlayerBase* p) { WepFamilyKnife(p); }
void NormalRide(PlayerBase* p) {
  if (PlCharacterHook)
    PlCharacterHook(p);
  else
    ToIdle(p);
}

}  // namespace

// Indexed directly by the sub-state number, so the order must follow the PL_NORMAL values. The
// null entries at 13 and 18 hold their places; removing one would shift the routines after it.
const PlRoutine PlNormalTable[PL_NORMAL_STATES] = {
    PlNormalIdle,
    PlNormalWalk,
    PlNormalWalkBack,
    PlNormalRun,
    PlNormalTurn,
    PlNormalQuickTurn,
    PlNormalWeaponReady,
    PlNormalWallActionA,
    PlNormalWallActionB,
    PlNormalPush,
    NormalCustom,
    NormalKnife,
    PlNormalJumpDown,
    nullptr,
    PlNormalWindowJump,
    NormalRide,
    PlNormalLadder,
    PlNormalCrouchLook,
    nullptr,
    PlNormalVault,
    PlNormalNoiseAct,
};

void PlResetPartRotations(PlayerBase* p) {
  // Only kind 2 in costume 3 has joints 90 to 97 reset, and a joint the model lacks is skipped.
  if (!p || g_SystemWork->game.playerKind != PL_KIND_2 || g_SystemWork->game.costume != 3) return;
  for (int n = 90; n <= 97; ++n)
    if (ModelPart* part = ModelGetJoint(p, n)) part->rotation = Vec4{};
}

// ---- Free movement -----------------------------------------------------------------------------------

void PlNormalIdle(PlayerBase* p) {
  // Step 0 sets up the idle motion and falls through to the same frame's update. Step 2 is the
  // entry for actions that have just started a closing motion, such as the push, crouch look and
  // vault: it lets that motion end, without taking input, before the set-up runs.
  if (p->routine[2] == 0) {
    // Bit 0 of the argument means that the caller has left a start frame and a blend length; here
    // the start is a plain frame number, not a phase.
    const bool given = p->routine[3] & 1;
    PlSetMotionByHealth(p, PL_MT_IDLE, PL_MT_HURT_IDLE, given ? p->idleBlendFrames : 8, given ? p->idleStartFrame : 0,
                        MOT_PLAY_LOOP);
    HeadLookPair(p, PL_MT_LOOK_IDLE, 63, 0);
    PlResetPartRotations(p);
    p->routine[2] = 1;
  } else if (p->routine[2] == 2) {
    if (Ended(Step(p))) p->routine[2] = 0;
    return;
  }
  Step(p);
  if (PlNormalCheck(p)) return;
  if ((On() & PL_PAD_FORWARD) && (On() & PL_PAD_RUN) && !ReadyRequested()) {
    Enter(p, PL_NORMAL_RUN);
    return;
  }
  PlPadFlags();
}

void PlNormalWalk(PlayerBase* p) {
  if (p->routine[2] == 0) {
    const PlPair walk = PlTablePair(p, PlIsHealthy(p) ? PL_MT_WALK : PL_MT_HURT_WALK);
    int start = 0;
    uint32_t blend = 8;
    // Bit 4 means that idleStartFrame holds a phase of the run cycle, so the walk starts at the
    // same point of the stride: phase 127 in a 32-frame walk gives frame 15.
    if (p->routine[3] & 4) {
      start = StartOfPhase(p->idleStartFrame, FramesOf(walk));
      blend = p->idleBlendFrames;
    }
    PlPlayPair(p, walk, blend, start, 5);
    HeadLookPair(p, PL_MT_LOOK_WALK, 65, start);
    p->routine[2] = 1;
  }
  Step(p);
  if (PlNormalCheck(p)) return;
  const uint64_t on = On();
  if ((on & PL_PAD_RUN) && !ReadyRequested()) {
    // Saved while the walk is still the current motion, because the phase is measured on it. Step
    // 2 of the run is a set-up step, and argument 4 tells it to read the phase.
    p->idleStartFrame = PhaseOf(p);
    p->idleBlendFrames = 5;
    Enter(p, PL_NORMAL_RUN, 2, 4);
    return;
  }
  if (!(on & PL_PAD_FORWARD)) {
    ToIdle(p);
    return;
  }
  TurnByPad(p, kPlTurnRate);
  PlPadFlags();
}

void PlNormalWalkBack(PlayerBase* p) {
  if (p->routine[2] == 0) {
    PlSetMotionByHealth(p, PL_MT_WALK_BACK, PL_MT_HURT_WALK_BACK, 8, 0, 0);
    PlHeadLookOff(&p->headLook);
    p->routine[2] = 1;
  }
  Step(p);
  if (PlNormalCheck(p)) return;
  if (!(On() & PL_PAD_BACK)) {
    ToIdle(p);
    return;
  }
  TurnByPad(p, kPlTurnRate);
  PlPadFlags();
}

void PlNormalRun(PlayerBase* p) {
  uint8_t& step = p->routine[2];
  // Steps 0 and 2 both set up the run and go to step 3, the running itself. Step 1 lets the motion
  // already playing end first.
  if (step == 0 || step == 2) {
    const PlPair run = PlTablePair(p, PlIsHealthy(p) ? PL_MT_RUN : PL_MT_HURT_RUN);
    int start = 0;
    uint32_t blend = 8;
    const uint8_t argument = p->routine[3];
    // Bit 4 gives the start as a phase to be scaled to this motion, bit 2 as a plain frame; bit 4
    // wins if both are set.
    if (argument & 4) {
      start = StartOfPhase(p->idleStartFrame, FramesOf(run));
      blend = p->idleBlendFrames;
    } else if (argument & 2) {
      start = p->idleStartFrame;
      blend = p->idleBlendFrames;
    }
    PlPlayPair(p, run, blend, start, 5);
    HeadLookPair(p, PL_MT_LOOK_RUN, 67, start);
    p->twistSource.twist = 0.0f;
    p->stateWork[0] = 0;
    p->stateWork[1] = 0;
    step = 3;
  } else if (step == 1) {
    if (Ended(Step(p))) step = 2;
    return;
  }
  Step(p);
  const SystemWorkGame& g = g_SystemWork->game;
  // More than two thirds of full health, compared in whole numbers to avoid a division: with a
  // maximum of 1200, 801 passes and 800 does not.
  if (g.playerHp * 3 > g.playerHpMax * 2) {
    if (p->stateWork[0] < kRunTimeMax) {
      ++p->stateWork[0];
    } else if (AtFrame(p, kBreathFrame)) {
      // After the waiting time each pass of the breath frame is counted and the even ones sound,
      // so the breath comes on every second cycle, first on the second.
      if (++p->stateWork[1] % 2 == 0) PlSound(p, 1, 37, 3);
    }
  }
  if (PlNormalCheck(p)) return;
  const uint64_t on = On();
  if ((on & PL_PAD_FORWARD) && !(on & PL_PAD_RUN)) {
    p->idleStartFrame = PhaseOf(p);
    p->idleBlendFrames = 5;
    Enter(p, PL_NORMAL_WALK, 0, 4);
    return;
  }
  TurnByPad(p, kPlRunTurnFactor * kPlTurnRate);
  if (ReadyRequested() || !(on & PL_PAD_FORWARD)) {
    ToIdle(p);
    return;
  }
  PlPadFlags();
}

void PlNormalTurn(PlayerBase* p) {
  uint8_t& step = p->routine[2];
  // The increment turns set-up step 0 into 1 and 2 into 3, so the step goes on telling which way
  // the player turns, and the test below watches the matching button.
  if (step == 0 || step == 2) {
    PlSetMotionByHealth(p, step == 0 ? PL_MT_TURN_A : PL_MT_TURN_B, step == 0 ? PL_MT_HURT_TURN_A : PL_MT_HURT_TURN_B,
                        7, 0, 0);
    PlHeadLookOff(&p->headLook);
    ++step;
  }
  Step(p);
  const uint64_t held = step == 1 ? PL_PAD_TURN_DOWN : PL_PAD_TURN_UP;
  if (!(On() & held)) {
    ToIdle(p);
    return;
  }
  if (PlNormalCheck(p)) return;
  PlPadFlags();
}

void PlNormalQuickTurn(PlayerBase* p) {
  if (p->routine[2] == 0) {
    PlSetMotionByHealth(p, PL_MT_QUICK_TURN, PL_MT_HURT_QUICK_TURN, 5, 0, 0);
    const Vec4 aim = PlFramePoint(p, 0.0f, 0.0f, 1000.0f);
    CamSetAimPoint(&aim);
    CamStartAimTurn(30);
    PlHeadLookOff(&p->headLook);
    p->routine[2] = 1;
  }
  const uint16_t status = Step(p);
  const float frame = Frame(p);
  // The camera's aim point is renewed from the player's facing up to frame 5 and then left alone,
  // and frame 6 changes the camera turn's setting from 30 to 0.
  if (frame <= 5.0f) {
    const Vec4 aim = PlFramePoint(p, 0.0f, 0.0f, 1000.0f);
    CamSetAimPoint(&aim);
  } else if (AtFrame(p, 6.0f)) {
    CamStartAimTurn(0);
  }
  const int threshold = PlQuickTurnThreshold(g_SystemWork->game.playerKind, PlIsHealthy(p));
  // The quick-turn bit is masked out of the held buttons and read from TRG instead, since
  // PlQuickTurnInput writes it only there.
  const bool moving = (On() & (PL_PAD_MOVES & ~PL_PAD_QUICK_TURN)) || (Trg() & PL_PAD_QUICK_TURN);
  const bool cut = frame > threshold && (moving || ReadyRequested());
  if (Ended(status) || cut) {
    // Closes the input window, so that the press behind this turn cannot start another one from
    // idle.
    p->quickTurnWindow = 0;
    ToIdle(p);
    CamStartAimTurn(0);
    return;
  }
  p->FreeStateHook();
}

void PlNormalWeaponReady(PlayerBase* p) {
  if (g_SystemWork->game.playerKind == PL_KIND_PARTNER || !PlWeaponReadyHook) {
    ToIdle(p);
    return;
  }
  // A module switch replaces the family: the new one starts at its first step, never on the old
  // one's step bytes.
  if (PlWeaponReadyHook != p->familySeen) {
    p->familySeen = PlWeaponReadyHook;
    p->routine[2] = p->routine[3] = 0;
  }
  PlWeaponReadyHook(p);
  p->FreeStateHook();
}

// ---- Context actions ---------------------------------------------------------------------------------

namespace {

// Brings the player to 400 in front of the wall, facing it. It reads the probe's hit point, normal
// and heading, so it belongs in an action's first step, before they are replaced.
void SlideToWall(PlayerBase* p, float height) {
  Vec4 target = Along(p->wallHit, p->wallNormalProbe, 400.0f);
  target.y = height;
  const Vec4 rotation{0.0f, PlWordFloat(p, kWordFacing), 0.0f, 0.0f};
  UnitSlideStart(&p->slide, p, &target, &rotation, 10);
}

PlPair Hook(PlayerBase* p, uint32_t word) {
  if (!p->eventHooks) return PlPair{};
  return PlPairOf(&p->eventHooks->words[word], &p->eventHooks->words[word + 1]);
}

// The hit timer is set to 10 again on every call, so it cannot run out while the action lasts and
// ends by itself soon after.
void WallAction(PlayerBase* p, bool actionB) {
  NoHit(p, 10);
  if (p->routine[2] == 0) {
    p->playerFlags &= ~PL_FLAG_NEAR_FADE;
    CollisionBits(p, false);
    // The start of the motion's two hook words: 10 for action B, 0 for action A with variant 1,
    // and 8 for action A otherwise.
    const uint32_t word = actionB ? 10 : (p->stateWork[0] == 1 ? 0 : 8);
    PlPlayPair(p, Hook(p, word), 6, 0, 5);
    PlHeadLookOff(&p->headLook);
    SlideToWall(p, p->position.y);
    p->routine[2] = 1;
  }
  if (!Ended(Step(p))) return;
  if (actionB) {
    if (p->stateWork[0] == 1) p->position.y -= 1000.0f;
    p->playerFlags |= PL_FLAG_NEAR_FADE;
  }
  CollisionBits(p, true);
  ToIdle(p);
}

}  // namespace

void PlNormalWallActionA(PlayerBase* p) { WallAction(p, false); }
void PlNormalWallActionB(PlayerBase* p) { WallAction(p, true); }

void PlNormalPush(PlayerBase* p) {
  uint8_t& step = p->routine[2];
  PlPushFinder* f = &p->pushFinder;
  const bool held = On() & PL_PAD_ACTION;
  // Asked again each frame, because the object can vanish or be destroyed while the player is
  // holding it.
  const auto propGone = [f] {
    const EnemyBase* prop = PlPushProp(f);
    return !prop || prop->hp <= 0;
  };
  // Step 1 takes hold, 20 starts the push, 21 pushes and 22 waits with the button held after the
  // push has ended. Steps 40 and 50 let go: 40 with a release motion, 50 straight into idle
  // because no push had begun.
  switch (step) {
    case 0:
      CamStartObjectView();
      PlPlayPair(p, Data(31), 6, 0, 5);
      PlHeadLookOff(&p->headLook);
      p->playerFlags |= PL_FLAG_CLOSE_VIEW;
      p->stateWork[0] = 0;
      step = 1;
      break;
    case 1:
      if (!held || propGone()) {
        step = 50;
        break;
      }
      PlPushAlign(f);
      if (Ended(Step(p))) step = 20;
      break;
    case 20:
      PlPushStart(f, 0);
      // The push flag stays off while the object moves. Both ways out of step 21 set it again, and
      // a further exit would have to do the same.
      p->body.flags &= static_cast<uint16_t>(~HIT_BODY_PUSH);
      PlPlayPair(p, Data(32), 0, 0, MOT_PLAY_LOOP | MOT_PLAY_ROOT_MOTION);
      PlSound(p, 6, 85, 0);
      step = 21;
      break;
    case 21: {
      const uint16_t status = Step(p);
      if (status & MOT_STATUS_WRAPPED) PlSound(p, 6, 85, 0);
      if (!held || propGone()) {
        PlPushStop(f);
        p->body.flags |= HIT_BODY_PUSH;
        step = 40;
        break;
      }
      PlPushAlign(f);
      if (PlPushStep(f)) {
        PlPlayPair(p, Data(48), 3, 0, 5);
        p->body.flags |= HIT_BODY_PUSH;
        step = 22;
      }
      break;
    }
    case 22:
      Step(p);
      if (!held || propGone()) step = 40;
      break;
    case 40:
    case 50:
      CamReturnIfOverride();
      p->playerFlags &= ~PL_FLAG_CLOSE_VIEW;
      if (step == 40)
        PlPlayPair(p, Data(33), 5, 0, 5);
      else
        PlSetMotionByHealth(p, PL_MT_IDLE, PL_MT_HURT_IDLE, 15, 0, MOT_PLAY_LOOP);
      // Idle is entered at step 2 so that the motion just started is not replaced at once by
      // idle's set-up.
      Enter(p, PL_NORMAL_IDLE, 2);
      break;
    default: ToIdle(p); break;
  }
}

void PlNormalJumpDown(PlayerBase* p) {
  // Renewed every frame with a short time, so it covers the whole jump and lapses almost at once
  // afterwards.
  NoHit(p, 2);
  const uint8_t argument = p->routine[3];
  const uint8_t kind = g_SystemWork->game.playerKind;
  if (p->routine[2] == 0) {
    p->body.flags &= static_cast<uint16_t>(~HIT_BODY_BACKGROUND);
    HitBodySetMode(&p->body, 2);
    // The partner, kind 2 and kind 4 take the first motion pair without further tests. For the
    // others argument bit 4 forbids it, bit 2 forces it, and with neither PlBackClear decides.
    const bool shortDrop = kind == PL_KIND_PARTNER || kind == PL_KIND_2 || kind == PL_KIND_4 ||
                           (!(argument & 4) && ((argument & 2) || PlBackClear(p)));
    PlPlayPair(p, shortDrop ? DataPair(82) : DataPair(84), 3, 0, 5);
    PlHeadLookOff(&p->headLook);
    Vec4 target = Along(p->wallHit, p->wallNormalProbe, 400.0f);
    target.y = PlFloorBeyond(p);
    // For a panel the stored point replaces the wall target, and the player's present height
    // replaces the floor found beyond the wall.
    if (PlPanelTargetMark) target = Vec4{PlPanelTargetPoint.x, p->position.y, PlPanelTargetPoint.z, 1.0f};
    const Vec4 rotation{0.0f, PlWordFloat(p, kWordFacing), 0.0f, 0.0f};
    UnitSlideStart(&p->slide, p, &target, &rotation, 10);
    p->routine[2] = 1;
  }
  const uint16_t status = Step(p);
  const float frame = Frame(p);
  if (frame < 24.0f && !(argument & 1)) PlPushBack(p);
  if (AtFrame(p, 28.0f)) PlSound(p, 5, 14, 0);
  if (AtFrame(p, 30.0f)) PlSound(p, 5, 13, 0);
  // From this frame on a movement button may cut the rest of the motion short; without one it
  // plays to its end.
  const float free = (kind == PL_KIND_PARTNER || kind == PL_KIND_2) ? 60.0f : 30.0f;
  if (Ended(status) || (frame >= free && (On() & PL_PAD_MOVES))) {
    HitBodySetMode(&p->body, 0);
    p->body.flags |= HIT_BODY_BACKGROUND;
    PlPanelTargetMark = 0;
    ToIdle(p);
  }
}

void PlNormalWindowJump(PlayerBase* p) {
  const uint8_t kind = g_SystemWork->game.playerKind;
  // The floor is not looked for before this frame: at the start the player still stands on one,
  // and PlFloorFound would report a landing immediately.
  const float threshold = (kind == PL_KIND_PARTNER || kind == PL_KIND_2) ? 30.0f : 20.0f;
  uint8_t& step = p->routine[2];
  if (step == 0) {
    PlPlayPair(p, DataPair(44), 3, 0, 5);
    CollisionBits(p, false);
    HitBodySetMode(&p->body, 2);
    // Done before the slide starts, so the wait point is the spot from which the player jumps.
    if (EnemyBase* partner = static_cast<EnemyBase*>(g_PartnerUnit))
      if (partner->id != PARTNER_ID_NO_COMMANDS) PartnerSetWaitPoint(&p->position, p->rotation.y);
    p->playerFlags &= ~PL_FLAG_NEAR_FADE;
    p->stateWork[0] = 0;
    SlideToWall(p, p->position.y);
    step = 3;
    return;
  }
  const uint16_t status = Step(p);
  if (step == 3) {
    const float frame = Frame(p);
    if (frame < 10.0f) {
      // Looks to both sides of the jump direction, from 400 to 1400 out from the root part, and
      // moves the player 40 away from a blocked side. With both sides blocked the two moves cancel
      // out.
      for (int s = -1; s <= 1; s += 2) {
        const float yaw = std::atan2(p->wallFacing.x, p->wallFacing.z) + s * kMathHalfPi;
        const Vec4 root = PlPartPosition(p, 0);
        const Vec4 dir{std::sin(yaw), 0.0f, std::cos(yaw), 0.0f};
        const Vec4 from = Along(root, dir, 400.0f), to = Along(from, dir, 1000.0f);
        if (!Clear(from, to)) p->position.x -= dir.x * 40.0f, p->position.z -= dir.z * 40.0f;
      }
    }
    float water = 0.0f;
    // The water height is read only when the query succeeds. The mark makes the splash happen once
    // and also suppresses the ordinary landing effect further down.
    if (!p->stateWork[0] && PlEffectPortGet().EffWaterHeight(&p->position, &water) && p->position.y < water) {
      PlEffectPortGet().EffSpawn(p, 254, &p->position, nullptr, 1, 36, 0, 0, p, nullptr);
      p->stateWork[0] = 1;
    }
    if (frame > threshold && PlFloorFound(p)) {
      if (!p->stateWork[0])
        PlEffectPortGet().EffSpawn(p, 254, &p->position, nullptr, 3,
                                   PlEffectPortGet().EffWeatherExposed(&p->position) ? 18 : 17, 0, 0, p, nullptr);
      PlPlayPair(p, DataPair(46), 0, 0, 5);
      p->playerFlags |= PL_FLAG_NEAR_FADE;
      step = 4;
      return;
    }
    p->rotation.y += MathAngleStep(p->rotation.y, std::atan2(p->wallFacing.x, p->wallFacing.z), 0.3135f);
    return;
  }
  if (step == 4 && Ended(status)) {
    // Undoes what step 0 changed in the collision body; the hit record is cleared here too, which
    // ends the hit timer that the prompt had set.
    HitBodySetMode(&p->body, 0);
    CollisionBits(p, true);
    EmHitClear(&p->hitRecord);
    ToIdle(p);
  }
}

void PlNormalLadder(PlayerBase* p) {
  StatFlagSet(PL_STAT_LADDER);
  uint8_t& step = p->routine[2];
  const bool armoured = g_SystemWork->game.playerKind == PL_KIND_PARTNER &&
                        g_SystemWork->game.costumeChoice == PL_COSTUME_SETTING_ARMOURED;
  const auto contact = [p, armoured](int category, int number) {
    PlSound(p, category, number, -1);
    if (armoured) PlSound(p, 1, 83, -1);
  };
  const auto top = [p](uint8_t next, uint32_t slot) {
    PlPlayPair(p, Data(slot), 3, 0, 5);
    p->nearAlpha = 255;
    p->routine[2] = next;
  };
  // Steps 0 to 3 climb up and 10 to 13 climb down. Both run through the same cases, with the base
  // taken off the step and the sign reversing the heights. Whoever enters must have put the number
  // of middle cycles in stateWork[0].
  const bool up = step < 10;
  const float sign = up ? 1.0f : -1.0f;
  const uint8_t base = up ? 0 : 10;
  const uint32_t first = up ? 38 : 41, middle = up ? 39 : 42, last = up ? 40 : 43;
  switch (step - base) {
    case 0:
      // The height is tallied here apart from the motion: 500 for the first part, 1000 for each
      // middle cycle and 1500 for the last. From 0 upwards with two cycles it goes 500, 1500, 2500
      // and ends at 4000.
      PlWordSetFloat(p, kWordFacing, p->position.y);
      PlPlayPair(p, Data(first), 5, 0, 1);
      PlHeadLookOff(&p->headLook);
      p->playerFlags &= ~PL_FLAG_NEAR_FADE;
      step = static_cast<uint8_t>(base + 1);
      break;
    case 1: {
      const uint16_t status = Step(p);
      if (AtFrame(p, 10.0f)) contact(6, 96);
      if (!Ended(status)) break;
      PlWordSetFloat(p, kWordFacing, PlWordFloat(p, kWordFacing) + sign * 500.0f);
      if (p->stateWork[0] > 0) {
        PlPlayPair(p, Data(middle), 3, 0, MOT_PLAY_LOOP | MOT_PLAY_ROOT_MOTION);
        step = static_cast<uint8_t>(base + 2);
      } else {
        top(static_cast<uint8_t>(base + 3), last);
      }
      break;
    }
    case 2: {
      const uint16_t status = Step(p);
      if (AtFrame(p, 5.0f)) contact(6, 97);
      if (AtFrame(p, 15.0f)) contact(5, 2);
      if (Ended(status)) {
        PlWordSetFloat(p, kWordFacing, PlWordFloat(p, kWordFacing) + sign * 1000.0f);
        if (--p->stateWork[0] <= 0) top(static_cast<uint8_t>(base + 3), last);
      }
      break;
    }
    case 3: {
      const uint16_t status = Step(p);
      if (AtFrame(p, 10.0f)) contact(5, 3);
      if (!Ended(status)) break;
      // The player's height is set from the tally, so whatever the motions added up to on the way
      // does not matter at the end.
      p->position.y = PlWordFloat(p, kWordFacing) + sign * 1500.0f;
      EmHitClear(&p->hitRecord);
      CollisionBits(p, true);
      p->playerFlags |= PL_FLAG_NEAR_FADE;
      ToIdle(p);
      break;
    }
    default: ToIdle(p); break;
  }
}

void PlNormalCrouchLook(PlayerBase* p) {
  uint8_t& step = p->routine[2];
  const auto leave = [p, &step] {
    PlPlayPair(p, Data(91), 5, 0, 5);
    p->flags &= ~0x40u;
    step = 20;
  };
  if (step == 0) {
    PlScopeViewEnd(p);
    CamCrouchViewStart();
    PlPlayPair(p, Data(89), 3, 0, 1);
    PlHeadLookOff(&p->headLook);
    p->flags |= 0x40u;
    PlWordSetFloat(p, kWordFacing, p->rotation.y);
    step = 1;
    return;
  }
  const uint16_t status = Step(p);
  if (step == 1) {
    if (Ended(status)) {
      PlPlayPair(p, Data(90), 3, 0, 5);
      step = 10;
    }
    return;
  }
  if (step >= 10 && step <= 12) {
    ModelPart* first = p->parts;
    const uint64_t on = On();
    const float turn = (on & PL_PAD_TURN_DOWN) ? -kPlTurnRate : (on & PL_PAD_TURN_UP) ? kPlTurnRate : 0.0f;
    if (first && turn != 0.0f) {
      const float limit = 1.0471976f;
      // The first part turns against the body by the same amount, which keeps its direction in the
      // world while the body above it turns. The limit is 60 degrees to either side.
      const float next = first->rotation.y - turn;
      if (next > limit || next < -limit) {
        // At the limit the body stops turning and a shifting motion plays; steps 11 and 12 keep it
        // from being started again until it has ended.
        if (step == 10) {
          PlPlayPair(p, Data(next > 0.0f ? 103 : 104), 3, 0, 5);
          step = next > 0.0f ? 11 : 12;
        }
      } else {
        p->rotation.y = MathWrapAngle(p->rotation.y + turn);
        first->rotation.y = next;
      }
    }
    if ((step == 11 || step == 12) && Ended(status)) {
      PlPlayPair(p, Data(90), 3, 0, 5);
      step = 10;
    }
  }
  if (step >= 10 && step <= 19) {
    if (Trg() & (PL_PAD_ACTION | PL_PAD_CROUCH_LEAVE)) {
      leave();
      return;
    }
    if (ReadyRequested()) {
      // This way out does not go through leave, so the flag set at the start has to be cleared
      // here as well.
      p->flags &= ~0x40u;
      Enter(p, PL_NORMAL_WEAPON_READY);
      return;
    }
  }
  if (step == 20) {
    // Halved on each frame, so 0.8 becomes 0.4 and then 0.2, and the twist fades out smoothly; at
    // frame 8 the small remainder is set to zero.
    if (ModelPart* first = p->parts) first->rotation.y *= 0.5f;
    if (AtFrame(p, 8.0f)) {
      if (ModelPart* first = p->parts) first->rotation.y = 0.0f;
      Enter(p, PL_NORMAL_IDLE, 2);
    }
  }
}

void PlNormalVault(PlayerBase* p) {
  uint8_t& step = p->routine[2];
  const bool healthy = PlIsHealthy(p);
  if (step == 0) {
    PlPlayPair(p, Data(healthy ? 94 : 96), 5, 0, 5);
    CollisionBits(p, false);
    p->playerFlags &= ~PL_FLAG_NEAR_FADE;
    p->nearAlpha = 255;
    p->stateWork[0] = 0;
    step = 1;
    return;
  }
  const uint16_t status = Step(p);
  if (step == 1) {
    p->playerFlags |= PL_FLAG_CLIMBING;
    p->climbMark = 1;
    ++p->stateWork[0];
    // Calls 5 to 14 are ten calls with a tenth of the drop each: a drop of -700 lowers the player
    // by 70 per call. The count is of calls, not of motion frames.
    if (p->stateWork[0] >= 5 && p->stateWork[0] <= 14) p->position.y += p->ledgeDrop * 0.1f;
    // The floor is looked for only from motion frame 7, since the player begins on one and would
    // otherwise land at once.
    if (Frame(p) >= 7.0f && PlFloorFound(p)) {
      PlPlayPair(p, Data(healthy ? 95 : 97), 5, 0, 5);
      EmHitClear(&p->hitRecord);
      CollisionBits(p, true);
      p->playerFlags |= PL_FLAG_NEAR_FADE | PL_FLAG_FRAME_80;
      p->climbMark = 0;
      step = 2;
    }
    return;
  }
  // The landing motion is left at frame 20, and idle's step 2 then plays out the rest of it.
  if (step == 2 && (Frame(p) >= 20.0f || Ended(status))) Enter(p, PL_NORMAL_IDLE, 2);
}

void PlNormalNoiseAct(PlayerBase* p) {
  if (p->routine[2] == 0) {
    PlPlayPair(p, Data(123), 7, 0, 1);
    PlHeadLookOff(&p->headLook);
    p->routine[2] = 1;
  }
  const uint16_t status = Step(p);
  // The sound and the noise flag belong to one moment of the motion; leaving the routine before
  // frame 20 produces neither.
  if (AtFrame(p, 20.0f)) {
    PlSound(p, 1, 14, 0);
    StatFlagSet(PL_STAT_NOISE);
  }
  if (Ended(status)) ToIdle(p);
}
