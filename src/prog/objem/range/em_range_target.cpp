/*
 * Runs a shooting-range target from set-up to release. Set-up gives it a body, hit shapes and a
 * command stream, and starts it popping up. On each move the pending hit is handled first, then
 * the main routine named by routine[0] runs; a finished routine steps the stream to its next
 * command, whose opcode becomes the new routine. Shooting it down or retiring it leads to the
 * fall, which ends by releasing the unit to the pool. Hits and scores go out to the room through
 * the range port.
 */
#include "prog/objem/range/em_range_target.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "prog/effect/area/eff_hit.h"
#include "prog/enemy/family/sense/em_frame.h"
#include "prog/enemy/lib/em_hit_effect.h"
#include "prog/enemy/lib/em_pack.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/object/common/obj_calls.h"
#include "prog/objem/frame/objem_frame.h"
#include "prog/objem/seam/objem_range_port.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/world/model/model_data.h"
#include "prog/world/model/model_pmd.h"

const char EM_RANGE_MODULE_FILE[] = "rel\\emmark.rel";

namespace {

// Ten of these steps make pi/2, so kTurnFrames moves carry the target exactly between flat and
// upright. Changing one of the two means changing the other.
constexpr float kTiltStep = 0.15707964f;  // pi/20
constexpr float kHitTilt = 0.44879895f;   // pi/7
constexpr float kFlat = 1.5707964f;
constexpr int kTurnFrames = 10, kRetireFrames = 10, kGroupHold = 10;
enum : uint32_t { EFFECT_SLOT = 3 };
enum : uint16_t { SCENERY_SHAPE = 65 };
enum : int { SOUND_TURN = 0, SOUND_HIT = 1, SOUND_BREAK = 2, SOUND_BURST = 7 };
enum : int { BLAST_KIND = 19, BLAST_REACH = 6000 };
enum : uint16_t { RANGE_ROOM = 0x22c };

// Gives null for a null or dead unit and for a live enemy of another type, so callers can pass
// whatever the pool holds.
EmRangeTarget* TargetOf(EnemyBase* unit) {
  return unit && UnitIsLive(unit) ? dynamic_cast<EmRangeTarget*>(unit) : nullptr;
}

// ---- The command stream, read only within its record --------------------------------------------

uint32_t CommandSize(uint32_t opcode) {
  // Sizes include the opcode word: a move is 4 + 3 * 4 + 4 = 20 bytes. Hold and unknown opcodes
  // give 0, so the stream never steps past them.
  switch (opcode) {
    case RANGE_POP_UP: case RANGE_FALL: return 4;
    case RANGE_WAIT: return 8;
    case RANGE_MOVE: return 20;
    default: return 0;
  }
}

// Compares the bytes left instead of adding to the pointer, so a large size cannot run past the
// end. With no stream it is false, which Opcode turns into a hold.
bool Fits(const EmRangeTarget* t, const uint8_t* at, uint32_t bytes) {
  return t->command && at >= t->command && at <= t->streamEnd && static_cast<size_t>(t->streamEnd - at) >= bytes;
}

// Copied byte by byte because a command in the record need not be aligned for an int32_t.
int32_t Word(const uint8_t* at) {
  int32_t v = 0;
  std::memcpy(&v, at, 4);
  return v;
}

// The opcode of the command at the pointer: a hold when the stream ends before the whole command.
uint32_t Opcode(const EmRangeTarget* t, const uint8_t* at) {
  if (!Fits(t, at, 4)) return RANGE_HOLD;
  // Unknown opcodes are returned before any size check, since they have no size. A known one must
  // fit whole: a move with only 16 bytes left reads as a hold, so MoveTo and Wait can read their
  // words without checking again.
  const auto op = static_cast<uint32_t>(Word(at));
  if (op > RANGE_HOLD) return op;
  const uint32_t size = op == RANGE_HOLD ? 4u : CommandSize(op);
  return Fits(t, at, size) ? op : uint32_t{RANGE_HOLD};
}

// ---- Actions --------------------------------------------------------------------------------------

void Sound(EmRangeTarget* t, int index) { ObjemRoomSound(t, index); }
void Effect(EmRangeTarget* t, int number, const Vec4& at) {
  ObjEffect(nullptr, -1, &at, &t->rotation, RANGE_BANK, number, 0, 0, t);
}

// A hit leaves the tilt negative, and this brings it back by pi/20 a move without passing upright.
// From -pi/7 that takes three moves, the last cut short by the clamp.
void Recover(EmRangeTarget* t) {
  if (t->rotation.x < 0.0f) t->rotation.x = std::fmin(0.0f, t->rotation.x + kTiltStep);
}

// The first move only lays the target flat; the next ten raise it. Setting the tilt to zero at the
// end removes rounding left by the steps, and any hit tilt taken meanwhile.
void PopUp(EmRangeTarget* t) {
  if (t->routine[1] == 0) {
    if (t->variant <= 9) Sound(t, SOUND_TURN);
    t->rotation.x = kFlat;
    t->routine[1] = 1, t->counter = 0;
    return;
  }
  t->rotation.x -= kTiltStep;
  if (++t->counter >= kTurnFrames) {
    t->rotation.x = 0.0f;
    EmRangeTargetNextCommand(t);
  }
}

void Fall(EmRangeTarget* t) {
  switch (t->routine[1]) {
    case 0:
      // Hit points tell the two ways in apart. A retired target still has some and waits ten moves
      // before it turns; one shot down has none and turns at once. Clearing them here makes Hit
      // ignore it from now on.
      t->counter = t->hp > 0 ? kRetireFrames : 0;
      t->hp = 0;
      t->routine[1] = 1;
      [[fallthrough]];
    case 1:
      if (t->counter-- > 0) return;
      Sound(t, SOUND_TURN);
      t->counter = 0, t->routine[1] = 2;
      return;
    default:
      t->rotation.x += kTiltStep;
      // The tenth step lays it down and gives the unit back to the pool.
      if (++t->counter >= kTurnFrames) g_EnemyPool.Release(t);
      return;
  }
}

void Wait(EmRangeTarget* t) {
  if (t->routine[1] == 0) {
    t->waitCounter = Word(t->command + 4);
    t->routine[1] = 1;
  }
  // A wait of 3 ends on its third move; 0 or less still takes one. The next command is chosen
  // here, but its routine first runs on the next move.
  if (t->waitCounter-- <= 1) EmRangeTargetNextCommand(t);
  Recover(t);
}

void MoveTo(EmRangeTarget* t) {
  const uint8_t* c = t->command;
  const Vec4 to{static_cast<float>(Word(c + 4)), static_cast<float>(Word(c + 8)), static_cast<float>(Word(c + 12)), 1.0f};
  const float speed = static_cast<float>(Word(c + 16));
  const float d2 = EmDist2(t->position, to);
  // Comparing squares avoids a root on arrival, and a distance of zero never reaches the division.
  // From 300 away at speed 100, two steps leave 100, which is no longer more than the speed, so
  // the third move lands exactly on the goal.
  if (d2 > speed * speed) {
    const float f = speed / std::sqrt(d2);
    t->position.x += (to.x - t->position.x) * f, t->position.y += (to.y - t->position.y) * f;
    t->position.z += (to.z - t->position.z) * f;
  } else {
    t->position = to;
    EmRangeTargetNextCommand(t);
  }
  Recover(t);
}

// Kind 2: it stays while an older scoring target stands, and leaves 10 frames after the last.
void FollowGroup(EmRangeTarget* t) {
  if (t->variant != 2) return;
  bool older = false;
  for (BaseObject* b = g_EnemyPool.LiveHead(); b && !older; b = b->next) {
    const EmRangeTarget* o = TargetOf(static_cast<EnemyBase*>(b));
    // An equal age counts as older. Only kinds 2 and 3 are left out, so a scenery piece with hit
    // points also holds the group.
    older = o && o != t && o->hp > 0 && o->variant != 2 && o->variant != 3 && o->upCounter >= t->upCounter;
  }
  if (older) {
    // The hold is refilled while such a target stands, then runs down 10 to 0. It starts at 0, so
    // a kind 2 that never sees one is retired the first time this runs.
    t->groupHold = kGroupHold;
  } else if (--t->groupHold <= 0) {
    EmRangeTargetReset(t);
  }
}

// ---- Models and shapes --------------------------------------------------------------------------------

struct KindModel {
  uint32_t model, texture;
  const char* drawing;
};
KindModel ModelOf(int kind) {
  switch (kind) {
    case 1: return {8, 9, "XFile\\Obj\\obm\\obm8000.pmd"};
    case 2: case 4: return {12, 13, "XFile\\Obj\\obm\\obm8100.pmd"};
    case 3: return {20, 21, "XFile\\Obj\\obm\\obm8200.pmd"};
    case 5: return {14, 15, "XFile\\Obj\\obm\\obm7902.pmd"};
    default: return {4, 5, "XFile\\Obj\\obm\\obm7900.pmd"};
  }
}

// The package's model of two slots with its drawing model; a missing or refused one: one line, and the
// target keeps what it had (false).
bool SwitchBody(EmRangeTarget* t, uint32_t model, uint32_t texture, const char* drawing) {
  // Both slots are looked up before the model is touched, so a missing texture cannot leave a
  // half-changed body.
  const EmBlock m = EmPackSlot(t, model), x = EmPackSlot(t, texture);
  if (!m || !x) {
    EmTypeReport(t, !m ? model : texture, "(a model of the target) is absent: the target keeps its model");
    return false;
  }
  if (!ModelSetData(t, m.data, m.length, x.data, x.length)) {
    EmTypeReport(t, model, "(a model of the target) is refused: the target keeps its model");
    return false;
  }
  if (drawing) ModelPmdAttach(drawing, t, nullptr, MODEL_PMD_CLASS_ROOM);
  return true;
}

// A scenery kind's model: the room's set object with its drawing model, drawn ten times larger.
bool SceneryBody(EmRangeTarget* t, int kind) {
  // Kinds 10 and 11 use set objects 5 and 6, kinds 12 to 15 use 51 to 54. Kind 10 therefore draws
  // r22c_005.pmd.
  const int object = kind <= 11 ? kind - 5 : kind + 39;
  ModelObject* source = SetObjGet(object);
  ModelData* node = source ? source->dataList : nullptr;
  char name[48];
  std::snprintf(name, sizeof name, "xScr\\r%03x\\r%03x_%03d.pmd", RANGE_ROOM, RANGE_ROOM, object);
  if (!node || !ModelSetData(t, node->block, node->blockLength, node->textures, node->textureLength)) {
    char fault[96];
    std::snprintf(fault, sizeof fault, "set object %d (scenery of kind %d) is absent: the target is not built", object,
                  kind);
    ObjemReport(EmTypeFileName(t), fault);
    return false;
  }
  ModelPmdAttach(name, t, nullptr, MODEL_PMD_CLASS_ROOM);
  if (ModelData* own = t->dataList) {
    own->nodeScaleOn = 1;
    own->nodeScale[0] = own->nodeScale[1] = own->nodeScale[2] = 10.0f;
  }
  return true;
}

// The first shape, the highest at 1800, must stay first: Zone treats index 0 as a zone hit. The
// fourth extra shape is left free for kind 5.
void FigureShapes(EmRangeTarget* t) {
  HitShapeInitEx(t, 0.0f, 1800.0f, 0.0f, 180.0f, 400.0f, 150.0f, 1, 1);
  HitShapeAddEx(t, &t->extraShapes[0], 0.0f, 1400.0f, 0.0f, 370.0f, 400.0f, 150.0f, 1, 1);
  HitShapeAddEx(t, &t->extraShapes[1], 0.0f, 1000.0f, 0.0f, 350.0f, 500.0f, 150.0f, 1, 1);
  HitShapeAddEx(t, &t->extraShapes[2], 0.0f, 400.0f, 0.0f, 300.0f, 600.0f, 150.0f, 1, 1);
}

void SceneryShapes(EmRangeTarget* t, int kind) {
  const bool left = kind == 10 || kind == 12 || kind == 14;
  // Even kinds stand on the negative x side and odd ones on the positive. This large shape is
  // index 0, which starts no event.
  HitShapeInitEx(t, left ? -2600.0f : 2600.0f, 0.0f, -27000.0f, 2600.0f, 6000.0f, 150.0f, 1, SCENERY_SHAPE);
  struct Part {
    float x, y, radius, length;
  };
  const Part k12[] = {{-2700, 800, 1700, 4000}};
  const Part k13[] = {{600, 2800, 500, 1500}, {3900, 2400, 600, 1200}, {1300, 700, 500, 1500}};
  const Part k14[] = {{400, 2200, 400, 1500}, {-2300, 3600, 2300, 1800}, {-600, 3900, 700, 1400}};
  const Part k15[] = {{1400, 2200, 1400, 1600}, {2300, 3600, 2300, 1800}};
  const Part* parts = kind == 12 ? k12 : kind == 13 ? k13 : kind == 14 ? k14 : kind == 15 ? k15 : nullptr;
  const int n = kind == 12 ? 1 : kind == 13 || kind == 14 ? 3 : kind == 15 ? 2 : 0;
  // The order of the parts matters, because SceneryHit picks the event by a shape's place in the
  // chain. Kinds 10 and 11 have no parts and skip the loop.
  for (int i = 0; i < n; ++i)
    HitShapeAddEx(t, &t->extraShapes[i], parts[i].x, parts[i].y, -26800.0f, parts[i].radius, parts[i].length, 150.0f, 1,
                  SCENERY_SHAPE);
}

// ---- Hits -------------------------------------------------------------------------------------------

// The index of the struck shape in the chain (-1: none of its own).
int StruckShape(const EmRangeTarget* t) {
  int i = 0;
  for (const HitShape* s = &t->hitShape; s; s = s->next, ++i)
    if (s == t->hitRecord.source) return i;
  return -1;
}

// Zero is a plain hit and anything else a zone hit. Hit kinds 18 and 19 are tested first, so they
// give 5 whichever shape they struck, even the arm of kind 5.
int Zone(const EmRangeTarget* t) {
  const uint8_t kind = t->hitRecord.kind;
  if (kind == 18 || kind == 19) return 5;
  if (t->variant == 5 && t->hitRecord.source == &t->extraShapes[3]) return 2;
  return StruckShape(t) == 0 ? 1 : 0;
}

// Changes to the broken model, then plays the effect and sound even if that model was missing. A
// kind 1 target struck by hit kind 7 gets effect 5, by a lighter hit effect 3.
void Break(EmRangeTarget* t) {
  const uint8_t hitKind = t->hitRecord.kind;
  const bool heavy = hitKind == 7 || hitKind == 19;
  if (t->variant == 1) SwitchBody(t, 10, 11, "XFile\\Em\\em3e\\em3eb01.pmd");
  else if (t->variant == 5) SwitchBody(t, 16, 17, "XFile\\Em\\em3e\\em3ed01.pmd");
  else SwitchBody(t, 6, 7, "XFile\\Em\\em3e\\em3ea01.pmd");
  int number = heavy ? 4 : 2;
  if (t->variant == 1 || t->variant == 4) number = heavy ? 5 : 3;
  if (t->variant == 2 || t->variant == 3) number = heavy ? 9 : 8;
  Effect(t, number, t->position);
  Sound(t, SOUND_BREAK);
}

void React(EmRangeTarget* t, int zone, Vec4* point) {
  const uint8_t hitKind = t->hitRecord.kind;
  switch (t->variant) {
    case 3:
      // The burst is placed 500 below the position, the height of this kind's only hit shape.
      // Clearing the drawn flag hides the body while the unit stays in the pool until Fall
      // releases it.
      Effect(t, hitKind == 7 || hitKind == 19 ? 9 : 8, EmRaised(t->position, -500.0f));
      Sound(t, SOUND_BURST);
      t->flags &= ~OBJEM_FLAG_DRAWN;
      return;
    case 2: case 4:
      ObjEffect(t, -1, point, nullptr, RANGE_BANK, hitKind == 7 ? 1 : 0, 0, 0, t);
      Sound(t, SOUND_HIT);
      return;
    default: break;
  }
  if (zone == 2) {
    // Only the arm goes, so no drawing model is attached here, and the target's position raised by
    // 1000 is used for both the effect and the blast.
    SwitchBody(t, 18, 19, nullptr);
    const Vec4 at = EmRaised(t->position, 1000.0f);
    Effect(t, 6, at);
    Sound(t, SOUND_HIT);
    ObjShoot(nullptr, &at, &at, BLAST_KIND, 0, BLAST_REACH);
  } else if (zone != 0) {
    Break(t);
  } else if (hitKind == 19) {
    Break(t);
    *point = EmRaised(t->position, 1500.0f);
  } else {
    Effect(t, hitKind == 7 ? 1 : 0, *point);
    Sound(t, SOUND_HIT);
  }
}

void SceneryHit(EmRangeTarget* t, const Vec4& point) {
  const Vec4 up{0.0f, 1.0f, 0.0f, 0.0f};
  EffHitSurface(&point, &up, 0, t->hitRecord.kind);
  const int shape = StruckShape(t);
  int event = -1;
  // Shape 0 and strangers to the chain give no event. On kind 14 parts 1, 2 and 3 start events 5,
  // 4 and 6; kind 15 shares the first two.
  switch (t->variant) {
    case 12: event = shape == 1 ? 0 : -1; break;
    case 13: event = shape >= 1 && shape <= 3 ? shape : -1; break;
    case 14: event = shape == 1 ? 5 : shape == 2 ? 4 : shape == 3 ? 6 : -1; break;
    case 15: event = shape == 1 ? 5 : shape == 2 ? 4 : -1; break;
    default: break;
  }
  if (event >= 0) ObjemRangePortGet().R22cSpecialEvent(event);
}

void Hit(EmRangeTarget* t) {
  if (t->hp <= 0 || !(t->hitRecord.state & EM_HIT_PENDING)) return;
  Vec4 point = t->hitRecord.position, turn{};
  EmGetHitPos(t, &point, &turn);
  // The pending mark is cleared before the reaction, so one hit is counted once.
  t->hitRecord.state &= static_cast<uint8_t>(~EM_HIT_PENDING);
  // Scenery never loses hit points: it starts its event, reports a score and can be struck again.
  if (t->variant >= 10) {
    SceneryHit(t, point);
    ObjemRangePortGet().R22cScoreHit(t->variant, RANGE_SHOT_DOWN, point, 1, t->upCounter);
    return;
  }
  --t->hp;
  const int zone = Zone(t);
  React(t, zone, &point);
  if (t->hp > 0) {
    ObjemRangePortGet().R22cScoreHit(t->variant, zone ? RANGE_ZONE_HIT : RANGE_HIT, point, 0, t->upCounter);
    t->rotation.x -= kHitTilt;
  } else {
    ObjemRangePortGet().R22cScoreHit(t->variant, zone ? RANGE_SHOT_DOWN_ZONE : RANGE_SHOT_DOWN, point, 1, t->upCounter);
    // Move runs its routine after Hit, so the fall begins on this same move.
    EmSetRoutine(t, RANGE_FALL, 0);
  }
}

}  // namespace

EmRangeTarget::EmRangeTarget() {
  EmFlagSet(this, OBJEM_STATE_HITTABLE);
  EmFlagSet(this, OBJEM_STATE_OBJECT);
}

// Removal is tested first, so a target whose set-up failed is released before any other step
// touches it.
void EmRangeTarget::Move() {
  if (routine[0] == EM_ROUTINE_REMOVE) {
    g_EnemyPool.Release(this);
    return;
  }
  Hit(this);
  if (routine[0] >= RANGE_WAIT) FollowGroup(this);
  switch (routine[0]) {
    case RANGE_POP_UP: PopUp(this); break;
    case RANGE_FALL: Fall(this); break;
    case RANGE_WAIT: Wait(this); break;
    case RANGE_MOVE: MoveTo(this); break;
    default: break;
  }
  // Only waiting and moving add to the age; a target that pops up or holds does not grow older.
  // The age goes out with every score and orders the group in FollowGroup.
  if (routine[0] == RANGE_WAIT || routine[0] == RANGE_MOVE) ++upCounter;
  Update();
}

// Steps over the finished command and starts the one behind it. At a hold the size is 0, so the
// same hold is read again.
void EmRangeTargetNextCommand(EmRangeTarget* t) {
  const uint32_t op = Opcode(t, t->command);
  if (op > RANGE_HOLD) return;
  t->command += CommandSize(op);
  const uint32_t next = Opcode(t, t->command);
  EmSetRoutine(t, next <= RANGE_HOLD ? static_cast<uint8_t>(next) : uint8_t{RANGE_UNKNOWN}, 0);
}

void EmRangeTargetSetup(EmRangeTarget* t, int kind, float x, float y, float z, const uint8_t* stream,
                        uint32_t streamLength) {
  if (!t) return;
  t->position = t->prevPosition = Vec4{x, y, z, 1.0f};
  t->variant = static_cast<uint8_t>(kind);
  // The stream is kept by pointer, not copied, so its bytes must outlive the target. It should
  // open with a pop-up: that routine starts whatever the first opcode is, and its end skips the
  // first command.
  t->command = stream;
  t->streamEnd = stream ? stream + streamLength : nullptr;
  t->upCounter = 0;
  EmSetRoutine(t, RANGE_POP_UP, 0);
  if (kind < 0 || kind > 15) {
    char fault[80];
    std::snprintf(fault, sizeof fault, "target kind %d is past the kinds (0 to 15): the target is not built", kind);
    ObjemReport(EmTypeFileName(t), fault);
    t->routine[0] = EM_ROUTINE_REMOVE;
    return;
  }
  const bool built = kind >= 10 ? SceneryBody(t, kind) : SwitchBody(t, ModelOf(kind).model, ModelOf(kind).texture,
                                                                    ModelOf(kind).drawing);
  if (!built) {
    t->routine[0] = EM_ROUTINE_REMOVE;
    return;
  }
  t->unitClass = kind >= 6 ? 2 : 0;
  const Vec4 centre{0.0f, 0.0f, 0.0f, 1.0f}, size{10000.0f, 10000.0f, 0.0f, 1.0f};
  ModelVolumeSet(&t->volume, 0, 0, &centre, &size, kind < 10 ? 2 : 16);
  // Kinds 0 to 6 fall to one hit. For scenery the 1000 is never used up and only keeps Hit from
  // turning it away.
  t->hp = t->hpMax = kind < 7 ? 1 : 1000;
  EmTypeRegisterEffects(t, EFFECT_SLOT, RANGE_BANK);
  if (kind >= 10) {
    SceneryShapes(t, kind);
  } else if (kind == 3) {
    HitShapeInitEx(t, 0.0f, -500.0f, 0.0f, 300.0f, 150.0f, 150.0f, 1, 1);
  } else if (kind <= 5) {
    FigureShapes(t);
    if (kind == 5) {
      // Zone recognises the arm by the address of this very shape, so it must stay in
      // extraShapes[3].
      HitShapeAddEx(t, &t->extraShapes[3], -650.0f, 1200.0f, 0.0f, 200.0f, 1100.0f, 50.0f, 1, 1);
      ObjEffect(t, -1, nullptr, nullptr, RANGE_BANK, 7, 0, 0, t);
    }
  }
}

void EmRangeTargetSetupFromRecord(EnemyBase* target, const uint8_t* record, uint32_t length) {
  EmRangeTarget* t = TargetOf(target);
  if (!t) return;
  if (!record || length < RANGE_RECORD_HEADER) {
    char fault[96];
    std::snprintf(fault, sizeof fault, "a spawn record of %u bytes is shorter than its 20-byte header: no target", length);
    ObjemReport(EmTypeFileName(t), fault);
    t->routine[0] = EM_ROUTINE_REMOVE;
    return;
  }
  // The stream is whatever follows the header. A record of exactly 20 bytes has an empty one: the
  // target pops up, then holds.
  EmRangeTargetSetup(t, record[4], static_cast<float>(Word(record + 8)), static_cast<float>(Word(record + 12)),
                     static_cast<float>(Word(record + 16)), record + RANGE_RECORD_HEADER, length - RANGE_RECORD_HEADER);
}

void EmRangeTargetReset(EnemyBase* target) {
  EmRangeTarget* t = TargetOf(target);
  // A pending hit wins over retirement, so the next move can still score it. Hit points are left
  // alone because Fall needs them to choose its delay.
  if (!t || t->hp <= 0 || (t->hitRecord.state & EM_HIT_PENDING)) return;
  EmSetRoutine(t, RANGE_FALL, 0);
}

EmRangeTarget* EmRangeTargetConstruct(void* slot) { return EmTypeConstruct<EmRangeTarget>(slot); }
int EmRangeTargetCreate(void* slot) { return EmRangeTargetConstruct(slot) ? 1 : 0; }
// Loading the module puts this type's creator in the hook; registration below ties that to the
// module's file name.
int EmRangeTargetProlog(int, ModuleRecord*) {
  EnemyCreateHook = EmRangeTargetCreate;
  return 1;
}
void EmRangeTargetRegister() { EmTypeModuleRegister(EM_RANGE_MODULE_FILE, EmRangeTargetProlog); }
