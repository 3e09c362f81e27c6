/*
 * Runs a small prop that can be hit, hung on another unit's joint, broken, or dropped to the
 * floor. Each Move first takes a waiting hit, which may change the state through Break, and then
 * runs the handler for the state, so a break shows its first step in the same frame. The handlers
 * use routine[2] as their own step, with 0 meaning just entered. Destruction is written to the
 * room record, and Em57Create reads it back so that a destroyed prop starts out broken. Effects
 * need a bank, which is set after creation.
 */
#include "prog/objem/em57/em57.h"

#include "prog/enemy/lib/em_damage.h"
#include "prog/object/common/obj_calls.h"
#include "prog/object/etc/room_tint.h"
#include "prog/objem/frame/objem_frame.h"
#include "prog/world/collision/hit_system.h"

namespace {

enum : int { SOUND_PLAYER = 1, SOUND_KNOCK = 63, SOUND_BREAK = 64, SOUND_SMASH = 42, SOUND_CLINK = 18 };
enum : int { SOUND_FALL = 45, SOUND_LAND = 88, ALERT_OBJECT_BLAST = 5, ALERT_FRAMES = 75 };
enum : uint8_t { BREAK_LIGHT = 0, BREAK_NEAR = 1, BREAK_HEAVY = 2 };

struct VariantRow {
  float a, b, c;
  bool shape;
  int16_t hp;
};
// Sizes, whether the prop gets a hit shape, and hit points. With 1 hit point even the light damage
// of 999 breaks variants 1 to 5; the default row starts with full points.
VariantRow Row(int variant) {
  switch (variant) {
    case 1: return {250, 700, 250, false, 1};
    case 2: return {300, 300, 300, false, 1};
    case 3: return {300, 600, 300, false, 1};
    case 4: return {250, 500, 250, false, 1};
    case 5: return {400, 600, 400, true, 1};
    default: return {300, 300, 450, true, OBJEM_HP_FULL};
  }
}

// The light kinds, which deal 999.
bool LightKind(uint8_t kind) {
  return kind <= 4 || (kind >= 9 && kind <= 12) || kind == 16 || kind == 17 || kind == 21 || kind == 27 ||
         kind == 29 || (kind >= 38 && kind <= 40) || kind == 43;
}

uint32_t Sound(Em57* p, int category, int index) { return ObjSound(category, index, &p->position, 0, &p->flags); }

// Started under the prop's effect id, group and owner, the same three that ObjEffectsKill is given
// when the lasting effect has to stop.
void OwnEffect(Em57* p, int number) {
  ObjEffect(p, -1, nullptr, nullptr, p->effectBank, number, EM57_EFFECT_ID, p->effectGroup, p);
}

void Break(Em57* p, uint8_t reason) {
  p->hp = 0;
  // The lasting effect is stopped before the break effect starts, because both share one group and
  // the kill would take the new one too. Variant 5 keeps its effect until it lands.
  if (p->effectBank != OBJEM_BANK_NONE && p->variant != 4 && p->variant != 5) {
    ObjEffectsKill(EM57_EFFECT_ID, p->effectGroup, p);
    OwnEffect(p, reason == BREAK_HEAVY ? 3 : 2);
  }
  switch (p->variant) {
    case 0:
      p->flags &= ~OBJEM_FLAG_DRAWN;
      Sound(p, SOUND_PLAYER, SOUND_BREAK);
      ObjemSetState(p, EM57_BROKEN);
      break;
    case 1: case 4:
      p->flags &= ~OBJEM_FLAG_DRAWN;
      Sound(p, OBJEM_ROOM_SOUND, SOUND_SMASH);
      ObjemSetState(p, EM57_BROKEN);
      break;
    case 5: ObjemSetState(p, EM57_FALLING); break;
    // No state change here, so these two remain drawn and are not marked destroyed in the record.
    case 2: case 3: Sound(p, OBJEM_ROOM_SOUND, SOUND_CLINK); break;
    default: break;
  }
}

// A prop broken or falling takes no more hits; variants 2 and 3 never leave their state and answer
// every hit.
void TakeHit(Em57* p) {
  if (p->routine[1] == EM57_BROKEN || p->routine[1] == EM57_FALLING) return;
  uint8_t kind = 0;
  if (!ObjemTakePending(p, &kind) || ObjemIgnoredKind(kind)) return;
  if (ObjemTimerClearingKind(kind)) p->hitRecord.timer = 0;
  // A blast from beyond the near distance does only light damage. The reason chosen further down
  // measures the distance separately, from the hit.
  const bool light = LightKind(kind) || (ObjemBlastKind(kind) && p->playerDist2 > OBJEM_NEAR2);
  EmApplyDamage(p, light ? 999 : 9999, 0);
  if (p->variant == 5) ObjEffect(nullptr, -1, &p->position, &p->rotation, p->effectBank, 1, 0, 0, p);
  if (p->hp > 0) {
    if (p->variant == 0) Sound(p, SOUND_PLAYER, SOUND_KNOCK);
    if (p->effectBank != OBJEM_BANK_NONE) OwnEffect(p, 1);
    return;
  }
  uint8_t reason = BREAK_HEAVY;
  if (LightKind(kind)) reason = BREAK_LIGHT;
  else if (ObjemBlastKind(kind)) reason = ObjemHitDistance2(p) <= OBJEM_NEAR2 ? BREAK_NEAR : BREAK_LIGHT;
  Break(p, reason);
}

void Idle(Em57* p) {
  // A standing prop doesn't move, so its matrices are refreshed once on entry and not every frame.
  if (p->routine[2] == 0) p->Update(), p->routine[2] = 1;
  p->flags |= OBJEM_FLAG_REST;
}

// Follows the holder's joint each frame, so it does not set the rest flag that the other states
// set.
void Held(Em57* p) {
  ObjemCarryMatrix(p, p->holder.Get(), p->holderJoint, (p->holdFlags & EM57_KEEP_SCALE) != 0);
  ObjemStepParts(p);
}

void Broken(Em57* p) {
  if (p->routine[2] == 0) {
    // The hit points and draw flag are cleared here as well because Em57SetBroken and Em57Create
    // enter this state without going through Break.
    ObjemRecordMark(p->record, OBJEM_RECORD_DESTROYED);
    p->hp = 0;
    p->flags &= ~OBJEM_FLAG_DRAWN;
    p->routine[2] = 1;
  }
  p->flags |= OBJEM_FLAG_REST;
}

void Falling(Em57* p) {
  p->flags |= OBJEM_FLAG_REST;
  if (p->routine[2] == 0) {
    ObjemRecordMark(p->record, OBJEM_RECORD_DESTROYED);
    p->hp = 0;
    p->flags &= ~OBJEM_FLAG_DRAWN;
    p->fallVelocity = Vec4{};
    ObjemRoomSound(p, SOUND_FALL);
    p->routine[2] = 1;
  }
  if (p->routine[2] != 1) return;
  // The speed is applied before gravity is added, so the drops per frame are 0, 20, 40: 60 units
  // after three frames.
  p->position.x += p->fallVelocity.x, p->position.y += p->fallVelocity.y, p->position.z += p->fallVelocity.z;
  p->fallVelocity.y -= 20.0f;
  const float floor = HitGetFloorY(&HitSysEat, &p->position, nullptr, 600.0f, 100000.0f, 0);
  if (floor > p->position.y) {
    // Landing clamps the prop to the floor, so a fast last step does not leave it below. Step 2
    // then makes later calls return early, and the landing effect, sound and alert happen once.
    p->position.y = floor;
    ObjEffectsKill(EM57_EFFECT_ID, p->effectGroup, p);
    ObjEffect(nullptr, -1, &p->position, &p->rotation, p->effectBank, 2, 0, 0, p);
    ObjemRoomSound(p, SOUND_LAND);
    ObjAlert(ALERT_OBJECT_BLAST, ALERT_FRAMES, &p->position, 2500.0f, 1500.0f);
    p->flags &= ~OBJEM_FLAG_DRAWN;
    p->routine[2] = 2;
  }
  p->Update();
}

}  // namespace

Em57* Em57Of(EnemyBase* unit) { return unit && UnitIsLive(unit) ? dynamic_cast<Em57*>(unit) : nullptr; }

EnemyBase* Em57Create(const PlacementData& data, const Vec4* position, const Vec4* rotation, int variant, int record) {
  auto* p = static_cast<Em57*>(ObjemTake(OBJEM_57, false, data, position, rotation));
  if (!p) return nullptr;
  p->variant = static_cast<uint8_t>(variant);
  EtcApplyTint(p, variant == 5 ? 12 : 0);
  const VariantRow r = Row(variant);
  p->size[0] = r.a, p->size[1] = r.b, p->size[2] = r.c;
  HitBodyInit(&p->body, 0.0f, 0.0f, 0.0f, 700.0f, 400.0f, 500, 500.0f, 0, 2, 0);
  HitBodySetMode(&p->body, 3);
  p->body.flags &= static_cast<uint16_t>(~HIT_BODY_ON);
  // The shape reaches 50 units past half the size: variant 5 gets 400 / 2 + 50 = 250, the default
  // 200 by 275. Variant 5's shape is also shifted down by its height plus 100, which is 700.
  if (r.shape)
    HitShapeInitEx(p, 0.0f, variant == 5 ? -r.b - 100.0f : 0.0f, 0.0f, r.a / 2.0f + 50.0f, r.b, r.c / 2.0f + 50.0f, 0, 1);
  const Vec4 centre{0.0f, 0.0f, 0.0f, 1.0f}, size{1000.0f, 1000.0f, 1000.0f, 1.0f};
  ModelVolumeSet(&p->volume, 0, 0, &centre, &size, 16);
  EmFlagSet(p, OBJEM_STATE_HITTABLE), EmFlagSet(p, OBJEM_STATE_OBJECT);
  p->flags &= ~OBJEM_FLAG_CLEARED;
  p->hp = p->hpMax = r.hp;
  p->record = static_cast<uint8_t>(record);
  p->effectGroup = EM57_EFFECT_GROUP;
  p->effectBank = OBJEM_BANK_NONE;
  // A missing record word counts as not destroyed, so the prop starts intact.
  if (const uint16_t* word = ObjemRecordWord(record); word && (*word & OBJEM_RECORD_DESTROYED)) {
    p->hp = 0;
    ObjemSetState(p, EM57_BROKEN);
  } else {
    ObjemSetState(p, EM57_IDLE);
  }
  return p;
}

void Em57::Move() {
  TakeHit(this);
  // Cleared every frame and set again by the states that rest, so a prop that becomes held loses
  // it without further work.
  flags &= ~OBJEM_FLAG_REST;
  if (routine[0] == EM_ROUTINE_INIT) ObjemSetState(this, EM57_IDLE);
  if (routine[0] != EM_ROUTINE_NORMAL) return;
  switch (routine[1]) {
    case EM57_IDLE: Idle(this); break;
    case EM57_HELD: Held(this); break;
    case EM57_BROKEN: Broken(this); break;
    case EM57_FALLING: Falling(this); break;
    default: break;
  }
}

void Em57SetEffectBank(EnemyBase* prop, int bank) {
  Em57* p = Em57Of(prop);
  if (!p) return;
  // Until this call the bank is OBJEM_BANK_NONE, and a break then has its sound but none of the
  // prop's own effects.
  p->effectBank = static_cast<uint8_t>(bank);
  if (p->hp > 0) OwnEffect(p, 0);
}

void Em57Trigger(EnemyBase* prop) {
  if (Em57* p = Em57Of(prop); p && p->hp > 0) Break(p, BREAK_LIGHT);
}

void Em57SetBroken(EnemyBase* prop) {
  // Goes straight to the broken state, without the break's effect or sound.
  if (Em57* p = Em57Of(prop)) ObjemSetState(p, EM57_BROKEN);
}

void Em57Attach(EnemyBase* prop, ModelObject* holder, int joint, int keepScale) {
  Em57* p = Em57Of(prop);
  if (!p) return;
  p->holder.Set(holder);
  p->holderJoint = joint;
  p->holdFlags = keepScale ? EM57_KEEP_SCALE : 0;
  ObjemSetState(p, EM57_HELD);
}
