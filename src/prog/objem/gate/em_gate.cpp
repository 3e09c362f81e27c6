/*
 * Runs gates that either slide aside by themselves when somebody comes near or rise and fall on
 * request. Each frame EmGate::Move takes the pending hit, runs the idle, opening, closing or
 * broken routine and then brings the collision walls to the new position. The routines measure
 * their travel from the rest position stored at creation. A linked pair moves together, the second
 * gate silently. Outside callers go through the EmGate functions, which change the state and
 * routine bytes that the next Move acts on.
 */
#include "prog/objem/gate/em_gate.h"

#include <cmath>

#include "prog/enemy/family/sense/em_frame.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/object/common/obj_calls.h"
#include "prog/objem/frame/objem_frame.h"
#include "prog/world/objects/unit_refs.h"
#include "prog/runtime/maths/random.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/maths/game_math.h"

namespace {

constexpr float kPi = 3.1415927f;
// The open reach is the longer one so that a gate does not flutter: somebody 3000 away keeps an
// open gate open but does not open a closed one.
constexpr float kOpenReach = 3500.0f, kClosedReach = 2500.0f;
constexpr float kSetOpenRise = 2500.0f;
constexpr float kGuardHeight = 2200.0f;
constexpr int kCloseDelay = 30, kJitterFrames = 5;
enum : int { SOUND_SLIDE = 15, SOUND_RISE = 36, SOUND_TOP = 37, SOUND_DOWN = 39, SOUND_PANEL = 59 };
enum : uint16_t { SHAPE_KIND = 65 };
enum : uint32_t { WALL_FLAGS = 0x400000u, WALL_FLAGS_LOW = 0x404000u };

// These kinds slide sideways and work automatically; the others travel vertically and wait for a
// call.
bool Sliding(const EmGate* g) { return g->variant == 5 || g->variant == 6 || g->variant == 8 || g->variant == 9; }

struct KindRow {
  float bodyHeight, bodyRadius, pushRadius;
  float shapeRadius, shapeLength, shapeSecond;  // radius 0: no shape
  float wallHalfThickness, wallHalfWidth, wallHeight;
  uint32_t wallFlags;
  float lift, halfWidth;
};
// Kind 5 uses the default row, as does a kind without a row of its own. The sliding kinds have a
// lift of 0 because their travel is set in Opening.
KindRow Row(int kind) {
  switch (kind) {
    case 0: return {1200, 800, 120, 0, 0, 0, 60, 675, 2350, WALL_FLAGS_LOW, 2300, 675};
    case 1: return {1200, 800, 120, 800, 2400, 140, 60, 675, 2350, WALL_FLAGS, 2300, 675};
    case 2: return {1300, 800, 120, 800, 2700, 120, 60, 750, 2600, WALL_FLAGS, 2600, 750};
    case 3: return {2400, 4150, 230, 4150, 4800, 250, 125, 4150, 4800, WALL_FLAGS, 3800, 4150};
    case 4: return {1500, 1500, 230, 1650, 3150, 250, 125, 1500, 3000, WALL_FLAGS, 3000, 1500};
    case 6: return {1200, 800, 120, 490, 1880, 140, 60, 675, 2350, WALL_FLAGS, 0, 675};
    case 7: return {1750, 1950, 230, 0, 0, 0, 115, 2000, 3500, WALL_FLAGS_LOW, 3500, 2000};
    case 8: return {1300, 850, 120, 850, 2600, 140, 60, 875, 2650, WALL_FLAGS, 0, 875};
    case 9: return {1550, 750, 120, 750, 3100, 140, 60, 875, 2650, WALL_FLAGS, 0, 875};
    default: return {1200, 800, 120, 800, 2400, 140, 60, 675, 2350, WALL_FLAGS, 0, 675};
  }
}

// A wall of the gate's local space: x from x0 to x1 at the foot height, that high.
struct Wall {
  float x0, x1, from, height;
};
// Fills the walls and returns how many are used. For kind 6 the panel must stay at index 0, since
// WallUpkeep switches off that entry once the panel is broken; what remains leaves a hole from 260
// to 2090 high and 1030 wide.
int Walls(const EmGate* g, Wall out[GATE_WALLS]) {
  if (g->variant == 6) {
    out[0] = {-515, 515, 260, 2090};   // the panel
    out[1] = {-675, -515, 0, 2350};    // the posts
    out[2] = {515, 675, 0, 2350};
    out[3] = {-675, 675, 0, 260};      // the sill
    out[4] = {-675, 675, 2090, 260};   // the lintel
    return 5;
  }
  const KindRow r = Row(g->variant);
  out[0] = {-r.wallHalfWidth, r.wallHalfWidth, 0, r.wallHeight};
  return 1;
}

void StopLoop(EmGate* g) { ObjSoundStop(&g->loopSound); }

void StartLoop(EmGate* g) {
  // The old loop is stopped before its handle is overwritten, or it could not be stopped any more.
  StopLoop(g);
  if (!g->routine[3]) g->loopSound = ObjSound(OBJEM_ROOM_SOUND, Sliding(g) ? SOUND_SLIDE : SOUND_RISE, &g->position, 0);
}

bool Near(const Vec4& a, const Vec4& b, float reach) { return EmDist2(a, b) <= reach * reach; }

// Somebody near an automatic gate: the player or a live character with hit points.
bool SomebodyNear(const EmGate* g) {
  // A locked gate reports nobody, so it neither opens by itself nor turns back while closing.
  if (!Sliding(g) || g->lock) return false;
  // A moving gate counts as not open here, so a closing one turns back at the shorter reach.
  // Distance is taken from the rest position, so the slide itself does not shift it.
  const float reach = g->state == GATE_OPEN ? kOpenReach : kClosedReach;
  if (g_PlayerUnit && Near(g_PlayerUnit->position, g->rest, reach)) return true;
  for (BaseObject* b = g_EnemyPool.LiveHead(); b; b = b->next) {
    const auto* u = static_cast<const EnemyBase*>(b);
    // The id limit leaves out object enemies, this gate among them, and the hit points leave out
    // the dead.
    if (u != g_PlayerUnit && u->id < EM_ID_OBJECT_FIRST && u->hp > 0 && Near(u->position, g->rest, reach)) return true;
  }
  return false;
}

// A unit under a guarded rising gate that is still low enough to come down on it.
bool UnitUnder(const EmGate* g) {
  // From 2200 above rest upward the gate does not look beneath itself, so a unit there does not
  // yet stop the fall.
  if (!(g->hold & GATE_HOLD_GUARD) || Sliding(g) || g->position.y - g->rest.y >= kGuardHeight) return false;
  const auto under = [&](const ModelObject* u, float zFrom, float zTo) {
    // In the gate's own frame x runs across the opening and z through it. The height limit of 100
    // keeps a unit on another floor from counting.
    const Vec4 p = EmToYawFrame(g->rest, g->rotation.y, u->position);
    return std::fabs(p.x) < g->halfWidth && std::fabs(p.y) < 100.0f && p.z > zFrom && p.z < zTo;
  };
  if (g_PlayerUnit && under(g_PlayerUnit, -200.0f, 200.0f)) return true;
  // The partner's range reaches 2100 on the positive z side, so the gate does not shut between the
  // partner and the player.
  if (g_PartnerUnit && under(g_PartnerUnit, -200.0f, 2100.0f)) return true;
  for (BaseObject* b = g_EnemyPool.LiveHead(); b; b = b->next) {
    const auto* u = static_cast<const EnemyBase*>(b);
    if (u == g_PlayerUnit || u == g_PartnerUnit || u->id >= EM_ID_OBJECT_FIRST || u->hp <= 0 ||
        !(u->flags & OBJEM_FLAG_DRAWN))
      continue;
    if (under(u, -200.0f, 200.0f)) return true;
  }
  return false;
}

void StartOpening(EmGate* g, uint8_t silent) {
  // openFlag takes the target at once while state stays GATE_MOVING until arrival, so EmGateIsOpen
  // tells where the gate is heading and EmGateGetState whether it is there.
  g->state = GATE_MOVING, g->openFlag = 1;
  ObjemSetState(g, GATE_OPENING, silent);
}

void StartClosing(EmGate* g, uint8_t silent) {
  g->state = GATE_MOVING, g->openFlag = 0;
  ObjemSetState(g, GATE_CLOSING, silent);
}

void Reopen(EmGate* g) {
  StartOpening(g, 0);
  // The other gate opens silently so that the pair makes one sound. If it is already open or
  // opening, the call changes nothing.
  if (EnemyBase* pair = g->paired.Get()) EmGateOpen(pair, 1);
}

void Jitter(EmGate* g, const Vec4& at, bool sideways) {
  // Starting from the fixed point each frame keeps the random offsets from adding up.
  g->position = at;
  if (sideways) {
    g->position.x += (MathRandF() - 0.5f) * 40.0f;
    g->position.z += (MathRandF() - 0.5f) * 40.0f;
  }
  g->position.y += MathRandF() * 20.0f;
}

Vec4 Top(const EmGate* g) { return Vec4{g->rest.x, g->rest.y + g->lift, g->rest.z, 1.0f}; }

void Idle(EmGate* g) {
  g->Update();
  if (g->routine[2] == 0) {
    g->timer = 0;
    // A sliding gate goes to idle without stopping its loop, so its sound ends here.
    StopLoop(g);
    g->routine[2] = 1;
  }
  if (!Sliding(g)) return;
  if (SomebodyNear(g)) {
    g->timer = 0;
    if (g->state != GATE_OPEN && !g->lock) {
      StartOpening(g, 0);
      if (EnemyBase* pair = g->paired.Get()) EmGateOpen(pair, 1);
    }
  } else if (!(g->hold & GATE_HOLD_OPEN)) {
    ++g->timer;
    // With nobody near, the gate closes on the 31st frame. The timer keeps counting while locked,
    // so a gate unlocked after a longer wait closes at once.
    if (g->state == GATE_OPEN && g->timer > kCloseDelay && !g->lock) {
      StartClosing(g, 0);
      if (EnemyBase* pair = g->paired.Get()) EmGateClose(pair, 1);
    }
  }
}

void Opening(EmGate* g) {
  const bool silent = g->routine[3] != 0;
  switch (g->routine[2]) {
    case 0:
      StartLoop(g);
      g->routine[2] = 1;
      break;
    case 1:
      if (Sliding(g)) {
        const Vec4 step = EmYawFramePoint(Vec4{}, g->rotation.y, 100.0f, 0.0f, 0.0f);
        g->position.x += step.x, g->position.z += step.z;
        const float reach = g->variant == 8 || g->variant == 9 ? 1700.0f : 1300.0f;
        // Sliding from rest at 100 a frame, the 14th step at 1400 is the first beyond 1300. The
        // sliding kinds skip the top sound and the shake.
        if (EmDist2(g->position, g->rest) > reach * reach) g->state = GATE_OPEN, ObjemSetState(g, GATE_IDLE);
      } else {
        g->position.y += g->variant == 4 ? 50.0f : 100.0f;
        // Kind 1 takes 23 steps for its lift of 2300, and kind 4 takes 60 for 3000. A gate turned
        // back halfway may overshoot a little, which the last step corrects with Top.
        if (g->position.y >= g->rest.y + g->lift) g->routine[2] = 2;
      }
      break;
    case 2:
      if (!silent) StopLoop(g), ObjemRoomSound(g, SOUND_TOP);
      g->timer = kJitterFrames, g->routine[2] = 3;
      break;
    default:
      // The timer starts at 5, so the gate shakes for five frames and settles on the sixth.
      if (g->timer-- > 0) {
        Jitter(g, Top(g), true);
      } else {
        g->position = Top(g);
        g->state = GATE_OPEN;
        ObjemSetState(g, GATE_IDLE);
      }
      break;
  }
  g->Update();
}

void Closing(EmGate* g) {
  const bool silent = g->routine[3] != 0;
  switch (g->routine[2]) {
    case 0:
      g->fallSpeed = g->variant == 4 ? -10.0f : -50.0f;
      StartLoop(g);
      g->routine[2] = 1;
      break;
    case 1:
      if (Sliding(g)) {
        const float d = std::sqrt(EmDist2(g->position, g->rest));
        // The last stretch of 100 or less is covered in one go, which also keeps a distance of 0
        // out of the division below. At a distance of 400, f is 0.25.
        if (d <= 100.0f) {
          g->position = g->rest, g->routine[2] = 2;
        } else {
          const float f = 100.0f / d;
          g->position.x += (g->rest.x - g->position.x) * f, g->position.y += (g->rest.y - g->position.y) * f;
          g->position.z += (g->rest.z - g->position.z) * f;
        }
      } else {
        // The fall speeds up each frame: kind 1 drops 50, 65, 80 and so on, and from 2300 it
        // passes rest on the 15th step and is put exactly on it.
        g->position.y += g->fallSpeed;
        g->fallSpeed += g->variant == 4 ? -10.0f : -15.0f;
        if (g->position.y < g->rest.y) g->position = g->rest, g->routine[2] = 2;
      }
      // The test is made just while the gate is still falling. Opening then carries on from the
      // current height, as it adds to the position it finds.
      if (g->routine[2] == 1 && UnitUnder(g)) Reopen(g);
      break;
    case 2:
      if (!Sliding(g) && !silent) StopLoop(g), ObjemRoomSound(g, SOUND_DOWN);
      g->timer = kJitterFrames, g->routine[2] = 3;
      break;
    default:
      if (g->timer-- > 0) {
        Jitter(g, g->rest, false);
      } else {
        g->position = g->rest;
        g->state = GATE_CLOSED;
        ObjemSetState(g, GATE_IDLE);
      }
      break;
  }
  // The routine byte is tested again because the switch above may have just finished the closing
  // and gone to idle.
  if (Sliding(g) && g->routine[1] == GATE_CLOSING && !g->lock && g->state != GATE_OPEN && SomebodyNear(g)) Reopen(g);
  g->Update();
}

void Broken(EmGate* g) {
  // The work is done once; the step byte marks it as done. The record bit lets EmGateCreate bring
  // the gate back broken.
  if (g->routine[2]) return;
  g->routine[2] = 1;
  g->hp = 0;
  g->flags &= ~OBJEM_FLAG_DRAWN;
  EmFlagClear(g, OBJEM_STATE_INTACT);
  g->body.flags &= static_cast<uint16_t>(~HIT_BODY_ON);
  StopLoop(g);
  ObjemRecordMark(g->record, OBJEM_RECORD_DESTROYED);
}

void HidePanel(EmGate* g) {
  // The record is not marked here because EmGateCreate also uses this to restore a panel already
  // broken. Scaling joint 1 to zero hides the panel while the frame stays drawn.
  g->panelBroken = 1;
  g->hitShape.kind &= static_cast<uint16_t>(~HIT_SHAPE_ACTIVE);
  if (ModelPart* p = ModelGetJoint(g, 1)) p->scale = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
}

// The yaw of an effect on the side of a point: the gate's own within a right angle of it, else the
// opposite one.
Vec4 FacingSide(const EmGate* g, const Vec4& point) {
  const bool front = EmToYawFrame(g->position, g->rotation.y, point).z >= 0.0f;
  return Vec4{0.0f, front ? g->rotation.y : MathWrapAngle(g->rotation.y + kPi), 0.0f, 0.0f};
}

int HitEffectNumber(const EmGate* g, uint8_t kind) {
  // Blast kinds choose between number 1 when near and 0 when far. A kind in none of the ranges
  // gives -1, which means no effect.
  if (ObjemBlastKind(kind)) return ObjemHitDistance2(g) < OBJEM_NEAR2 ? 1 : 0;
  if (kind <= 6 || (kind >= 9 && kind <= 19) || kind == 27 || kind == 29 || (kind >= 38 && kind <= 41) ||
      (kind >= 43 && kind <= 45))
    return 0;
  return -1;
}

void TakeHit(EmGate* g) {
  uint8_t kind = 0;
  // The pending bit is cleared before the kind is judged, so an ignored hit does not come back
  // next frame. Hits do not lower the hit points here.
  if (!ObjemTakePending(g, &kind) || ObjemIgnoredKind(kind)) return;
  g->hitRecord.timer = kind == 16 ? 17 : 1;
  // The panel breaks just when the hit came through the gate's own shape and an effect bank has
  // been set; a hit on one of the frame shapes gets the ordinary effect.
  if (g->variant == 6 && !g->panelBroken && g->hitRecord.source == &g->hitShape && g->effectBank != OBJEM_BANK_NONE) {
    const Vec4 turn = FacingSide(g, g->hitRecord.position);
    ObjEffect(nullptr, -1, &g->position, &turn, g->effectBank, 3, 0, 0, g);
    HidePanel(g);
    ObjemRoomSound(g, SOUND_PANEL);
    ObjemRecordMark(g->record, GATE_RECORD_PANEL);
    return;
  }
  const int number = HitEffectNumber(g, kind);
  if (number >= 0) ObjemHitEffect(g, g->effectBank, number);
}

void WallUpkeep(EmGate* g) {
  // Switching the boxes off here covers a gate broken by a call as well as one created from a
  // destroyed record, whose boxes are still null.
  if (g->hp <= 0) {
    g->body.flags &= static_cast<uint16_t>(~HIT_BODY_ON);
    for (HitObject* w : g->walls) ObjemBoxOff(w);
    return;
  }
  const KindRow r = Row(g->variant);
  Wall walls[GATE_WALLS];
  const int n = Walls(g, walls);
  const float t = r.wallHalfThickness;
  for (int i = 0; i < n; ++i) {
    if (g->variant == 6 && i == 0 && g->panelBroken) {
      ObjemBoxOff(g->walls[0]);
      continue;
    }
    const Wall& w = walls[i];
    // The footprint lies at the wall's foot height, half the thickness to each side: kind 1 gives
    // x from -675 to 675, z from -60 to 60 and a height of 2350.
    const Vec4 corners[4] = {{w.x0, w.from, -t, 1.0f}, {w.x1, w.from, -t, 1.0f}, {w.x1, w.from, t, 1.0f},
                             {w.x0, w.from, t, 1.0f}};
    g->walls[i] = ObjemBoxPlace(g->walls[i], &HitSysEat, g->position, g->rotation, corners, w.height, r.wallFlags);
  }
}

}  // namespace

// Null, dead units and units of other classes all give null, so the calls below do nothing or
// return 0 for them.
EmGate* GateOf(EnemyBase* unit) { return unit && UnitIsLive(unit) ? dynamic_cast<EmGate*>(unit) : nullptr; }

EnemyBase* EmGateCreate(const PlacementData& data, const Vec4* position, const Vec4* rotation, int record, int kind) {
  const Vec4 origin{0.0f, 0.0f, 0.0f, 1.0f};
  auto* g = static_cast<EmGate*>(ObjemTake(OBJEM_GATE, false, data, position ? position : &origin, rotation));
  if (!g) return nullptr;
  g->record = static_cast<uint8_t>(record);
  g->variant = static_cast<uint8_t>(kind);
  const KindRow r = Row(kind);
  const Vec4 centre{0.0f, 0.0f, 0.0f, 1.0f}, size{3000.0f, 3000.0f, 3000.0f, 1.0f};
  ModelVolumeSet(&g->volume, 0, 0, &centre, &size, 0);
  HitBodyInit(&g->body, 0.0f, r.bodyHeight, 0.0f, r.bodyRadius, r.pushRadius, static_cast<int32_t>(r.pushRadius),
              r.bodyHeight, 0, 0, 0);
  HitBodySetMode(&g->body, 3);
  g->body.flags &= static_cast<uint16_t>(~HIT_BODY_BACKGROUND);
  if (kind == 6) {
    HitShapeInitEx(g, 0.0f, 260.0f, 0.0f, 490.0f, 1880.0f, 140.0f, 0, SHAPE_KIND);
    HitShapeAddEx(g, &g->frameShapes[0], -490.0f, 0.0f, 0.0f, 80.0f, 2400.0f, 140.0f, 0, SHAPE_KIND);
    HitShapeAddEx(g, &g->frameShapes[1], 490.0f, 0.0f, 0.0f, 80.0f, 2400.0f, 140.0f, 0, SHAPE_KIND);
    HitShapeAddEx(g, &g->frameShapes[2], 0.0f, 0.0f, 0.0f, 650.0f, 260.0f, 140.0f, 0, SHAPE_KIND);
    HitShapeAddEx(g, &g->frameShapes[3], 0.0f, 2040.0f, 0.0f, 650.0f, 260.0f, 140.0f, 0, SHAPE_KIND);
  } else if (r.shapeRadius > 0.0f) {
    HitShapeInitEx(g, 0.0f, 0.0f, 0.0f, r.shapeRadius, r.shapeLength, r.shapeSecond, 0, SHAPE_KIND);
  }
  g->SetPauseRun(1);
  EmFlagSet(g, OBJEM_STATE_HITTABLE), EmFlagSet(g, OBJEM_STATE_OBJECT), EmFlagSet(g, OBJEM_STATE_INTACT);
  g->hp = g->hpMax = OBJEM_HP_FULL;
  g->prevPosition = g->position;
  // This is taken after placement and serves as the zero point for travel, nearness and the guard
  // test.
  g->rest = g->position;
  g->lift = r.lift, g->halfWidth = r.halfWidth;
  g->effectBank = OBJEM_BANK_NONE;
  const uint16_t* word = ObjemRecordWord(record);
  // This has to follow the shape setup, since it clears the active bit of the panel's shape.
  if (word && (*word & GATE_RECORD_PANEL) && kind == 6) HidePanel(g);
  g->state = Sliding(g) ? GATE_CLOSED : GATE_OPEN;
  g->openFlag = Sliding(g) ? 0 : 1;
  ObjemSetState(g, GATE_IDLE);
  // This block comes after the normal start values because it overrides them. With no hit points
  // left, the WallUpkeep below makes no walls.
  if (word && (*word & OBJEM_RECORD_DESTROYED)) {
    g->hp = 0;
    g->flags &= ~OBJEM_FLAG_DRAWN;
    g->body.flags &= static_cast<uint16_t>(~HIT_BODY_ON);
    EmFlagClear(g, OBJEM_STATE_INTACT);
    ObjemSetState(g, GATE_BROKEN);
  }
  WallUpkeep(g);
  return g;
}

void EmGate::Move() {
  TakeHit(this);
  switch (routine[1]) {
    case GATE_IDLE: Idle(this); break;
    case GATE_OPENING: Opening(this); break;
    case GATE_CLOSING: Closing(this); break;
    case GATE_BROKEN: Broken(this); break;
    default: break;
  }
  HitBodyStep(&body);
  // The walls are placed last so that they match the position the routine has just set.
  WallUpkeep(this);
}

void EmGateSetEffectBank(EnemyBase* gate, int bank) {
  if (EmGate* g = GateOf(gate)) g->effectBank = static_cast<uint8_t>(bank);
}

// Returns 0 both when the opening starts and when there is no gate; otherwise it returns the state
// or routine that made the call needless. A closing gate is turned round from where it is.
int EmGateOpen(EnemyBase* gate, int silent) {
  EmGate* g = GateOf(gate);
  if (!g) return 0;
  if (g->routine[1] == GATE_BROKEN) return GATE_BROKEN;
  if (g->state == GATE_OPEN) return GATE_OPEN;
  if (g->routine[1] == GATE_OPENING) return GATE_OPENING;
  StartOpening(g, silent ? 1 : 0);
  return 0;
}

int EmGateClose(EnemyBase* gate, int silent) {
  EmGate* g = GateOf(gate);
  if (!g) return 0;
  if (g->routine[1] == GATE_BROKEN) return GATE_BROKEN;
  if (g->state == GATE_CLOSED) return GATE_CLOSED;
  if (g->routine[1] == GATE_CLOSING) return GATE_CLOSING;
  StartClosing(g, silent ? 1 : 0);
  return 0;
}

void EmGateSetOpen(EnemyBase* gate) {
  EmGate* g = GateOf(gate);
  if (!g || g->hp <= 0) return;
  g->state = GATE_OPEN, g->openFlag = 1;
  g->position.y = g->rest.y + kSetOpenRise;
  StopLoop(g);
  ObjemSetState(g, GATE_IDLE);
}

void EmGateSetClosed(EnemyBase* gate) {
  EmGate* g = GateOf(gate);
  if (!g || g->hp <= 0) return;
  g->state = GATE_CLOSED, g->openFlag = 0;
  // Restoring the whole position undoes a rise, a slide or a shake alike.
  g->position = g->rest;
  StopLoop(g);
  ObjemSetState(g, GATE_IDLE);
}

void EmGateSetLock(EnemyBase* gate, int on) {
  // The lock stops just the automatic moves; EmGateOpen and EmGateClose work regardless.
  if (EmGate* g = GateOf(gate)) g->lock = on ? 1 : 0;
}
int EmGateGetState(EnemyBase* gate) {
  const EmGate* g = GateOf(gate);
  return g ? g->state : 0;
}
int EmGateIsOpen(EnemyBase* gate) {
  const EmGate* g = GateOf(gate);
  return g ? g->openFlag : 0;
}

void EmGateLinkPair(EnemyBase* gate, EnemyBase* other) {
  EmGate* g = GateOf(gate);
  EmGate* o = GateOf(other);
  if (!g || !o) return;
  // The link goes both ways, but EmGateOpen and EmGateClose do not pass the call on, so the two
  // cannot set each other off in a circle.
  g->paired.Set(o);
  o->paired.Set(g);
}

void EmGateHoldOpen(EnemyBase* gate) {
  // This stops the timed closing in Idle, while EmGateClose still closes the gate.
  if (EmGate* g = GateOf(gate)) g->hold |= GATE_HOLD_OPEN;
}
void EmGateSetGuard(EnemyBase* gate) {
  if (EmGate* g = GateOf(gate)) g->hold |= GATE_HOLD_GUARD;
}

void EmGateBreak(EnemyBase* gate, const Vec4* position) {
  EmGate* g = GateOf(gate);
  if (!g || g->hp <= 0) return;
  const Vec4 at = position ? *position : g->position;
  // Without a position the point is the gate itself, whose depth is 0, so the effect takes the
  // gate's own yaw.
  const Vec4 turn = FacingSide(g, at);
  ObjEffect(nullptr, -1, &at, &turn, g->effectBank, 3, 0, 0, g);
  g->body.flags &= static_cast<uint16_t>(~HIT_BODY_ON);
  g->hp = 0;
  // Hiding the model and marking the record are left to Broken, on the next Move.
  ObjemSetState(g, GATE_BROKEN);
}
