/*
 * Turns levers between on and off and passes the result to gates, a cart and further levers. A
 * prompt or a shot does not move a lever directly: both go through the chain functions, which set
 * each willing lever moving, and the turning states then step the angle in Move until it reaches
 * its end. Gates and cart act only at that end. While a lever turns, state reads as moving and
 * onFlag already holds the position it is heading for. Setup should place the lever first and then
 * attach gates and links, because attaching copies the lever's position at that moment.
 */
#include "prog/objem/lever/em_lever.h"

#include <cmath>

#include "prog/enemy/family/sense/em_frame.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/objem/explosive/em_explosive.h"
#include "prog/objem/frame/objem_frame.h"
#include "prog/world/objects/unit_refs.h"
#include "prog/objem/gate/em_gate.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/prompt/action_prompt.h"

namespace {

constexpr float kStep = 0.17453294f;  // 10 degrees a frame
constexpr float kQuarterPi = 0.7853982f, kHalfPi = 1.5707964f;
constexpr float kWidePrompt = 2000.0f;
enum : int { PROMPT_TEXT = 20, PROMPT_BUCKET = 5, PROMPT_LEVER_KIND = 1, SOUND_TURN = 35, HIT_EFFECT_BANK = 102 };
const Vec4 kCartStart{-63.0f, 20000.0f, -11699.0f, 1.0f};
const Vec4 kCartTurn{0.0f, 1.3744469f, 0.0f, 0.0f};

// The hit kinds a lever ignores (the common list less 14), and those that only show nothing.
bool Ignored(uint8_t kind) { return kind != 14 && ObjemIgnoredKind(kind); }
bool Inert(uint8_t kind) { return kind == 13 || kind == 18 || kind == 19 || kind == 41 || kind == 45; }
// Decides only whether a hit effect is shown. A kind that is neither here nor a blast shows
// nothing but still toggles the lever.
bool PlainHit(uint8_t kind) {
  return kind <= 6 || (kind >= 9 && kind <= 12) || (kind >= 14 && kind <= 17) || kind == 27 || kind == 29 ||
         (kind >= 38 && kind <= 40) || kind == 43 || kind == 44;
}

void ModelUpdate(EmLever* l) {
  // The angle is written before Update so that the model is posed with this frame's value.
  if (ModelPart* handle = ModelGetJoint(l, 1)) handle->rotation.x = l->angle;
  l->Update();
}

void PutOn(EmLever* l) { l->angle = 0.0f, l->state = LEVER_ON, l->onFlag = 1; }
void PutOff(EmLever* l) { l->angle = LEVER_OFF_ANGLE, l->state = LEVER_OFF, l->onFlag = 0; }

// A driven gate put at once in the lever's position.
void PutGate(const EmLever* l, EnemyBase* gate) {
  // A moving lever leaves the gate alone; the end of the turn will move it.
  if (l->state == LEVER_ON) EmGateSetOpen(gate);
  else if (l->state == LEVER_OFF) EmGateSetClosed(gate);
}

// The chain functions test the state again, so a lever that began to move after the prompt was
// offered is left as it is.
void PromptOn(void* target, int32_t) { EmLeverResetChain(static_cast<EnemyBase*>(target)); }
void PromptOff(void* target, int32_t) { EmLeverThrowChain(static_cast<EnemyBase*>(target)); }

void PromptCheck(EmLever* l) {
  const ModelObject* player = g_PlayerUnit;
  if (!l->promptOn || l->state == LEVER_MOVING || !player) return;
  if (EmFlatDist2(player->position, l->position) > l->promptRadius * l->promptRadius) return;
  // Accepts a lever whose y is from 0 to 2000 above the player's: the middle of the band is 1000
  // up and the margin is 1000.
  if (std::fabs(l->position.y - (player->position.y + 1000.0f)) > 1000.0f) return;
  if (std::fabs(MathYawDelta(&player->position, &l->position, player->rotation.y)) > kQuarterPi) return;
  // Except for variant 1, the player must stand in the half circle the lever faces.
  if (l->variant != 1 && std::fabs(MathYawDelta(&l->position, &player->position, l->rotation.y)) > kHalfPi) return;
  if (l->state == LEVER_OFF)
    ActionPromptAdd(g_ActionPrompts, PROMPT_TEXT, PROMPT_BUCKET, PromptOn, l, 0, PROMPT_LEVER_KIND, PROMPT_CALL, 0);
  else if (l->mode != LEVER_MODE_STAYS_ON)
    ActionPromptAdd(g_ActionPrompts, PROMPT_TEXT, PROMPT_BUCKET, PromptOff, l, 0, PROMPT_LEVER_KIND, PROMPT_CALL, 0);
}

void TakeHit(EmLever* l) {
  uint8_t kind = 0;
  if (!ObjemTakePending(l, &kind) || Ignored(kind)) return;
  // Set before the inert kinds return, so they hold the timer as well.
  l->hitRecord.timer = kind == 16 ? 17 : 1;
  if (Inert(kind)) return;
  if (ObjemBlastKind(kind)) ObjemHitEffect(l, HIT_EFFECT_BANK, ObjemHitDistance2(l) < OBJEM_NEAR2 ? 1 : 0);
  else if (PlainHit(kind)) ObjemHitEffect(l, HIT_EFFECT_BANK, 0);
  if (!l->shotToggle) return;
  // onFlag picks the direction, but the chain functions want a settled state. A shot at a turning
  // lever therefore changes nothing.
  if (l->onFlag) EmLeverThrowChain(l);
  else EmLeverResetChain(l);
}

void Idle(EmLever* l) {
  ModelUpdate(l);
  PromptCheck(l);
}

void TurnOn(EmLever* l) {
  if (l->routine[2] == 0) ObjemRoomSound(l, SOUND_TURN), l->routine[2] = 1;
  l->angle -= kStep;
  // From 78 degrees in steps of 10, the eighth frame gives -2, which is cut to 0 and ends the
  // turn.
  if (l->angle < 0.0f) {
    l->angle = 0.0f;
    if (EnemyBase* g = l->gateA.Get()) EmGateOpen(g, 0);
    if (EnemyBase* g = l->gateB.Get()) EmGateOpen(g, 0);
    l->state = LEVER_ON;
    if (l->mode == LEVER_MODE_SPRINGS_OFF) {
      // Sent back at once, without an idle frame in between: the gates told to open above are told
      // to close when the return turn ends.
      l->state = LEVER_MOVING, l->onFlag = 0;
      ObjemSetState(l, LEVER_TURNING_OFF);
    } else {
      ObjemSetState(l, LEVER_IDLE);
    }
  }
  ModelUpdate(l);
}

void TurnOff(EmLever* l) {
  if (l->routine[2] == 0) ObjemRoomSound(l, SOUND_TURN), l->routine[2] = 1;
  l->angle += kStep;
  // The eighth step reaches 80 degrees, past 78, and is cut back to the exact off angle, so errors
  // never build up over many turns.
  if (l->angle > LEVER_OFF_ANGLE) {
    l->angle = LEVER_OFF_ANGLE;
    if (EnemyBase* g = l->gateA.Get()) EmGateClose(g, 0);
    if (EnemyBase* g = l->gateB.Get()) EmGateClose(g, 0);
    // The cooldown limits the launches only; the lever and its gates go on working while it runs.
    if (l->cartLaunch && l->cartCooldown == 0) {
      EmExplosiveLaunchCart(&kCartStart, &kCartTurn);
      l->cartCooldown = LEVER_CART_COOLDOWN;
    }
    l->state = LEVER_OFF;
    if (l->mode == LEVER_MODE_SPRINGS_ON) {
      l->state = LEVER_MOVING, l->onFlag = 1;
      ObjemSetState(l, LEVER_TURNING_ON);
    } else {
      ObjemSetState(l, LEVER_IDLE);
    }
  }
  ModelUpdate(l);
}

// The chain walked from a lever while `step` takes it (at most one visit a pool slot, so that a chain
// that closes on itself ends).
template <class Step>
void Walk(EnemyBase* first, Step step) {
  EmLever* l = LeverOf(first);
  // The next lever is looked up only after the step accepted this one, so a refusal also shields
  // all levers behind it.
  for (uint32_t n = 0; l && n < g_EnemyPool.Capacity() && step(l); ++n) l = LeverOf(l->next.Get());
}

}  // namespace

EmLever* LeverOf(EnemyBase* unit) { return unit && UnitIsLive(unit) ? dynamic_cast<EmLever*>(unit) : nullptr; }

EnemyBase* EmLeverCreate(const PlacementData& data, const Vec4* position, const Vec4* rotation, int record) {
  // Tested before a slot is taken, so a used-up lever costs nothing.
  if (const uint16_t* word = ObjemRecordWord(record); word && (*word & OBJEM_RECORD_DESTROYED)) return nullptr;
  const Vec4 origin{0.0f, 0.0f, 0.0f, 1.0f};
  auto* l = static_cast<EmLever*>(ObjemTake(OBJEM_LEVER, true, data, position ? position : &origin, rotation));
  if (!l) return nullptr;
  const Vec4 centre{0.0f, 0.0f, 0.0f, 1.0f}, size{2000.0f, 2000.0f, 2000.0f, 1.0f};
  ModelVolumeSet(&l->volume, 0, 0, &centre, &size, 16);
  HitBodyInit(&l->body, 0.0f, 0.0f, -700.0f, 350.0f, 700.0f, 700, 2000.0f, 0, 2, 0);
  l->body.flags &= static_cast<uint16_t>(~HIT_BODY_ON);
  HitBodySetMode(&l->body, 3);
  EmFlagSet(l, OBJEM_STATE_HITTABLE), EmFlagSet(l, OBJEM_STATE_OBJECT);
  HitShapeInitEx(l, 0.0f, -300.0f, 0.0f, 250.0f, 600.0f, 200.0f, 0, 1);
  l->hp = 0, l->hpMax = OBJEM_HP_FULL;
  l->prevPosition = l->position;
  l->record = static_cast<uint8_t>(record);
  // A new lever is on; callers that want it off must say so before attaching gates.
  PutOn(l);
  ObjemSetState(l, LEVER_IDLE);
  return l;
}

void EmLever::Move() {
  // Counts down in every state, so a launch is possible again 150 moves after the last one.
  if (cartCooldown > 0) --cartCooldown;
  // Before the switch, so that a shot can start the turn in the same frame.
  TakeHit(this);
  switch (routine[1]) {
    case LEVER_IDLE: Idle(this); break;
    case LEVER_TURNING_ON: TurnOn(this); break;
    case LEVER_TURNING_OFF: TurnOff(this); break;
    default: break;
  }
}

int EmLeverGetState(EnemyBase* lever) {
  const EmLever* l = LeverOf(lever);
  // A unit that is not a live lever gives 0, the same value as LEVER_MOVING.
  return l ? l->state : 0;
}
int EmLeverIsOn(EnemyBase* lever) {
  const EmLever* l = LeverOf(lever);
  // Tells where the lever is heading, so it already changes when a turn starts, before the gates
  // move.
  return l && l->onFlag ? 1 : 0;
}

void EmLeverSetOn(EnemyBase* lever) {
  if (EmLever* l = LeverOf(lever)) PutOn(l);
}
void EmLeverSetOff(EnemyBase* lever) {
  if (EmLever* l = LeverOf(lever)) PutOff(l);
}

void EmLeverDrive(EnemyBase* lever, EnemyBase* gate) {
  EmLever* l = LeverOf(lever);
  if (!l) return;
  l->gateA.Set(gate);
  PutGate(l, gate);
}
void EmLeverDriveSecond(EnemyBase* lever, EnemyBase* gate) {
  EmLever* l = LeverOf(lever);
  if (!l) return;
  l->gateB.Set(gate);
  PutGate(l, gate);
}

void EmLeverLink(EnemyBase* lever, EnemyBase* next) {
  EmLever* l = LeverOf(lever);
  if (!l) return;
  l->next.Set(next);
  if (EmLever* n = LeverOf(next)) {
    // Only the next lever is placed, not the ones behind it or its gates. Link from the head
    // onwards: with A off, linking B to C first and A to B afterwards leaves C on, and a later
    // reset would stop there.
    if (l->state == LEVER_ON) PutOn(n);
    else if (l->state == LEVER_OFF) PutOff(n);
  }
}

void EmLeverResetChain(EnemyBase* lever) {
  Walk(lever, [](EmLever* l) {
    if (l->state != LEVER_OFF) return false;
    l->state = LEVER_MOVING, l->onFlag = 1;
    ObjemSetState(l, LEVER_TURNING_ON);
    return true;
  });
}

void EmLeverThrowChain(EnemyBase* lever) {
  Walk(lever, [](EmLever* l) {
    // A lever that stays on ends the walk, so those behind it stay on too.
    if (l->state != LEVER_ON || l->mode == LEVER_MODE_STAYS_ON) return false;
    l->state = LEVER_MOVING, l->onFlag = 0;
    ObjemSetState(l, LEVER_TURNING_OFF);
    return true;
  });
}

void EmLeverSetPrompt(EnemyBase* lever, int on) {
  if (EmLever* l = LeverOf(lever)) l->promptOn = on ? 1 : 0;
}
void EmLeverSetVariant(EnemyBase* lever, int variant) {
  if (EmLever* l = LeverOf(lever)) l->variant = static_cast<uint8_t>(variant);
}
void EmLeverSetMode1(EnemyBase* lever) {
  // The modes share one field, so the last call wins, and none of these setters goes back to
  // LEVER_MODE_STAYS.
  if (EmLever* l = LeverOf(lever)) l->mode = LEVER_MODE_STAYS_ON;
}
void EmLeverSetMode2(EnemyBase* lever) {
  if (EmLever* l = LeverOf(lever)) l->mode = LEVER_MODE_SPRINGS_OFF;
}
void EmLeverSetMode3(EnemyBase* lever) {
  if (EmLever* l = LeverOf(lever)) l->mode = LEVER_MODE_SPRINGS_ON;
}
void EmLeverSetCart(EnemyBase* lever) {
  if (EmLever* l = LeverOf(lever)) l->cartLaunch = 1;
}
void EmLeverNoShoot(EnemyBase* lever) {
  // Shots still show their hit effect; only the toggle is dropped.
  if (EmLever* l = LeverOf(lever)) l->shotToggle = 0;
}
void EmLeverWidePrompt(EnemyBase* lever) {
  if (EmLever* l = LeverOf(lever)) l->promptRadius = kWidePrompt;
}
