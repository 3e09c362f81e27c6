/*
 * Drives a shop character as a state machine held in the bytes of routine: byte 0 picks the
 * routine, byte 1 idle or talk, byte 2 the step within it. The module's prolog sets the create
 * hook, and the first Move builds model, hit shapes and motions from the data package. Later Moves
 * look for a killing hit, run the current routine, then update head, matrices and collision. The
 * prompt offered while idle calls back into Em18PromptUse, which requests the shop or starts the
 * talk steps that lead back to idle. Step 0 starts a routine's motion, so changing routine must
 * also reset the step.
 */
#include "prog/enemy/variants/em18.h"

#include <new>

#include "prog/enemy/seam/em_blocks.h"
#include "prog/enemy/seam/em_item_port.h"
#include "prog/enemy/chain/chain_presets.h"
#include "prog/enemy/lib/em_hit_effect.h"
#include "prog/enemy/lib/em_pack.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/runtime/draw/model_volume.h"
#include "prog/runtime/input/pad.h"
#include "prog/runtime/memory/work.h"
#include "prog/runtime/reader/alert_event.h"
#include "prog/runtime/reader/dvdreq.h"
#include "prog/scenario/modules/read_module.h"
#include "prog/sound/request/snd_request.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/model/model_data.h"
#include "prog/world/model/model_pmd.h"
#include "prog/world/motion/motion.h"
#include "prog/world/objects/unit_refs.h"
#include "prog/world/prompt/action_prompt.h"

namespace {

enum : uint32_t {
  kSlotEffects = 3, kSlotBody = 4, kSlotTexture = 5, kSlot1801 = 6, kSlot1801Texture = 7, kSlotLookA = 10,
  kSlotLookB = 11, kSlot1803 = 12, kSlot1804 = 13, kSlotLookTexture = 14, kSlotHandRight = 17, kSlotHandLeft = 18,
  kSlotIdle = 19, kSlotGreeting = 20, kSlotGreetingKeys = 21, kSlotFarewell = 22, kSlotDeath = 23,
};
// Em18Init registers the effect data under this bank and Em18HitBlood spawns from it, so both must
// use the same number.
enum : int { kEffectBank = 21, kSoundCategory = 8 };
enum : uint32_t { kStateAwake = 5 };
enum : uint8_t { kRoutineIdle = 0, kRoutineTalk = 1 };
enum : int32_t { kAlertHit = 1, kAlertBlast = 7 };
constexpr uint32_t kPadLockLow = 0xEFCF1000u, kPadLockHigh = 0x540u;
const char kLookA[] = "XFile\\Em\\em18\\em1802.pmd";
const char kLookB[] = "XFile\\Em\\em18\\em1802a.pmd";

Em18* AsEm18(EnemyBase* u) { return static_cast<Em18*>(u); }
EmBlock Slot(const Em18* u, uint32_t slot) { return EmPackSlot(u, slot); }

// Gives null when a block is absent or the node can't be created, and the unit goes on without
// that piece. Callers must test the result before touching its flags.
ModelData* AddPart(Em18* u, uint32_t model, uint32_t texture, const char* file) {
  const EmBlock m = Slot(u, model), t = Slot(u, texture);
  if (!m || !t) {
    if (!m) EmPackReport(u, EmPackSlotOffset(model), "is absent: its piece is skipped");
    if (!t) EmPackReport(u, EmPackSlotOffset(texture), "is absent: its piece is skipped");
    return nullptr;
  }
  ModelData* node = ModelDataCreate(g_DataPool, m.data, m.length, t.data, t.length);
  if (!node) return nullptr;
  ModelAddData(u, node);
  ModelPmdAttach(file, u, node, MODEL_PMD_CLASS_ROOM);
  return node;
}

// The new node is built before the old one is touched, so an absent block or failed creation
// leaves the present look in place. The first call adds a node; later calls exchange the one kept
// in u->swappable.
void SetLook(Em18* u, bool second) {
  const uint32_t slot = second ? kSlotLookB : kSlotLookA;
  const EmBlock m = Slot(u, slot), t = Slot(u, kSlotLookTexture);
  if (!m || !t) return;
  ModelData* node = ModelDataCreate(g_DataPool, m.data, m.length, t.data, t.length);
  if (!node) return;
  if (u->swappable)
    ModelRemoveData(u, u->swappable->block, node);
  else
    ModelAddData(u, node);
  node->flags |= EM18_PART_SHOWN;
  u->swappable = node;
  u->swappableFile = second ? kLookB : kLookA;
  ModelPmdAttach(u->swappableFile, u, node, MODEL_PMD_CLASS_ROOM);
}

void Show1803(Em18* u, bool on) {
  if (!u->part1803) return;
  if (on)
    u->part1803->flags |= MODEL_DATA_FLAG8;
  else
    u->part1803->flags &= ~MODEL_DATA_FLAG8;
}

void Play(Em18* u, const MotionData& m, const MotFrameTable* keys, uint32_t blend, uint32_t flags) {
  // A motion without a base is not started, so whichever motion was set before stays.
  if (m.base) MotSet(u, &u->motion, &m, keys, blend, flags, 0);
}

void Sound(Em18* u, int index) { SndSeRequest(kSoundCategory, index, &u->position.x, u->id, 0, &u->flags); }

// Strictly within 0.3 of the frame.
bool AtFrame(const Em18* u, float frame) {
  // The window is 0.6 wide: for frame 36 a time of 35.8 passes and 36.8 does not. A motion
  // advancing one whole frame per update therefore hits it once, while smaller steps could hit it
  // twice.
  const float now = MotGetTime(&u->motion);
  return now > frame - 0.3f && now < frame + 0.3f;
}

void Routine(Em18* u, uint8_t main, uint8_t sub, uint8_t step, uint8_t argument) {
  u->routine[0] = main, u->routine[1] = sub, u->routine[2] = step, u->routine[3] = argument;
}

EnemyBase* Player() { return static_cast<EnemyBase*>(g_PlayerUnit); }

void SetPlayerTimer(uint8_t frames) {
  // The player's timer is overwritten whatever it holds; the partner's is set only when its hit
  // record is not active, so a running one is left alone.
  if (EnemyBase* p = Player()) p->hitRecord.timer = frames;
  if (auto* partner = static_cast<EnemyBase*>(g_PartnerUnit))
    if (!EmHitIsActive(&partner->hitRecord)) partner->hitRecord.timer = frames;
}

// Zero hp closes the alert test in Em18DamageCheck. As that check runs before the dispatch in
// Move, step 0 of Em18Die follows in the same update.
void Die(Em18* u) {
  u->hp = 0;
  EmRecordKill(u);
  Routine(u, EM_ROUTINE_DYING, 0, 0, 0);
}

bool IgnoredKind(uint8_t kind) {
  switch (kind) {
    case 14: case 20: case 22: case 23: case 25: case 31: case 32: return true;
    default: return false;
  }
}

// Any slot without a case gets the left hand's file, so a new part needs its own case here.
const char* BodyFile(uint32_t slot) {
  switch (slot) {
    case kSlot1804: return "XFile\\Em\\em18\\em1804.pmd";
    case kSlot1801: return "XFile\\Em\\em18\\em1801.pmd";
    case kSlot1803: return "XFile\\Em\\em18\\em1803.pmd";
    case kSlotHandRight: return "XFile\\Em\\em18\\em18rh00.pmd";
    default: return "XFile\\Em\\em18\\em18lh00.pmd";
  }
}

}  // namespace

Em18::~Em18() {
  // Only the sounds kept in lastSound can be stopped; those started through Sound drop their
  // handle.
  if (lastSound) SndSeStop(lastSound);
}

// Constructs in memory supplied by the caller. A null slot yields null, which Em18Create turns
// into 0.
Em18* Em18Construct(void* slot) { return slot ? new (slot) Em18() : nullptr; }
int Em18Create(void* slot) { return Em18Construct(slot) ? 1 : 0; }

int Em18Prolog(int, ModuleRecord*) {
  EnemyCreateHook = Em18Create;
  return 1;
}

MODULE_REGISTER("rel\\em18.rel", Em18Prolog, nullptr, nullptr);

void Em18Register() { ModuleRegister("rel\\em18.rel", ModuleEntries{Em18Prolog, nullptr, nullptr}); }

void Em18Init(EnemyBase* base) {
  Em18* u = AsEm18(base);
  const EmBlock body = Slot(u, kSlotBody), texture = Slot(u, kSlotTexture);
  if (!body || !texture || !ModelSetData(u, body.data, body.length, texture.data, texture.length)) {
    // Nothing else is set up without the body. Move sees this value right after its switch and
    // releases the unit in the same update.
    u->routine[0] = EM_ROUTINE_REMOVE;
    return;
  }
  ModelPmdAttach("XFile\\Em\\em18\\em1800.pmd", u, nullptr, MODEL_PMD_CLASS_ROOM);
  if (ModelData* n = AddPart(u, kSlot1804, kSlotLookTexture, BodyFile(kSlot1804))) n->flags |= EM18_PART_SHOWN;
  AddPart(u, kSlot1801, kSlot1801Texture, BodyFile(kSlot1801));
  u->handRight = AddPart(u, kSlotHandRight, kSlotTexture, BodyFile(kSlotHandRight));
  u->handLeft = AddPart(u, kSlotHandLeft, kSlotTexture, BodyFile(kSlotHandLeft));
  // The second look is the resting one; the greeting changes to the first and the farewell changes
  // back.
  SetLook(u, true);
  u->part1803 = AddPart(u, kSlot1803, kSlotTexture, BodyFile(kSlot1803));
  Show1803(u, true);
  const Vec4 centre{0.0f, 0.0f, 0.0f, 1.0f}, size{10000.0f, 10000.0f, 10000.0f, 1.0f};
  ModelVolumeSet(&u->volume, 0, 0, &centre, &size, 0);
  HitBodyInit(&u->body, 0.0f, 0.0f, 0.0f, 800.0f, 700.0f, 700, 1800.0f, 1, 8192, 10);
  u->body.flags |= HIT_BODY_RANK1;
  EmFlagSet(u, 1);
  EmFlagSet(u, 11);
  HitShapeInit(u, 0, 0, 0, 150, 120, 5, 1);
  struct Shape {
    float x, y, z, radius, length;
    uint16_t joint, kind;
  };
  // Row 0 reads as offset (0, -30, 0), radius 200, length 300, joint 2, kind 1. The row count must
  // match both the loop below and Em18::shapes, which provides the storage.
  static const Shape kShapes[9] = {{0, -30, 0, 200, 300, 2, 1},    {-20, -400, 0, 150, 400, 20, 1},
                                   {20, -400, 0, 150, 400, 24, 1}, {-300, 0, 0, 100, 400, 9, 3},
                                   {0, 0, 0, 100, 400, 15, 3},     {-20, -300, 0, 170, 300, 19, 1},
                                   {20, -300, 0, 170, 300, 23, 1}, {-300, 0, 0, 120, 300, 8, 3},
                                   {0, 0, 0, 120, 300, 14, 3}};
  for (int i = 0; i < 9; ++i) {
    const Shape& s = kShapes[i];
    HitShapeAdd(u, &u->shapes[i], s.x, s.y, s.z, s.radius, s.length, s.joint, s.kind);
  }
  EmPackMotion(u, EmPackSlotOffset(kSlotIdle), &u->idle);
  EmPackMotion(u, EmPackSlotOffset(kSlotGreeting), &u->greeting);
  EmPackKeys(u, EmPackSlotOffset(kSlotGreetingKeys), &u->greetingKeys);
  EmPackMotion(u, EmPackSlotOffset(kSlotFarewell), &u->farewell);
  EmPackMotion(u, EmPackSlotOffset(kSlotDeath), &u->death);
  if (const EmBlock effects = Slot(u, kSlotEffects)) EmEffectDataRegister(effects, kEffectBank);
  ChainPresetInit27(u, &u->chain, false);
  // Must come before the Em18Idle call below, which sets the head tracking bit.
  u->flagWord = 0;
  u->headYaw = 0.0f;
  Routine(u, EM_ROUTINE_NORMAL, kRoutineIdle, 0, 0);
  // Sets the first pose without a blend. Em18Idle then finds step 0 and starts the same motion
  // again, looped and with a blend of 30.
  Play(u, u->idle, nullptr, 0, MOT_PLAY_ROOT_MOTION);
  MotUpdate(u);
  EmFlagClear(u, kStateAwake);
  Em18Idle(u);
}

void Em18DamageCheck(Em18* u) {
  EmHitRecord& hit = u->hitRecord;
  if (u->hp > 0 && !EmHitIsActive(&hit)) {
    // An alert of either kind kills without the blood and hit sound of a direct hit.
    const int32_t kind = AlertEventFind(&g_AlertEventPool, u->position, nullptr);
    if (kind == kAlertHit || kind == kAlertBlast) {
      Die(u);
      return;
    }
  }
  if (!(hit.state & EM_HIT_PENDING)) return;
  const uint8_t kind = hit.kind;
  // The timer is set before ignored kinds drop out, so they get one too: 17 for kind 16, otherwise
  // 1. No damage amount is read; any other kind takes hp straight to 0.
  EmHitSetTimer(&hit, 0, kind == 16 ? 17 : 1);
  if (IgnoredKind(kind)) return;
  u->hp = 0;
  Em18HitBlood(u);
  Sound(u, 4);
  Die(u);
}

void Em18HitBlood(Em18* u) {
  int number = -1;
  switch (u->hitRecord.kind) {
    case 5: case 6: case 13: case 14: case 15: case 18: case 19: case 21: number = 1; break;
    case 7: case 8: {
      const auto* shape = static_cast<const HitShape*>(u->hitRecord.source);
      bool own = false;
      // The source is dereferenced only if it is found in this unit's own shape list. A null or
      // foreign pointer falls through to effect 0.
      for (const HitShape* s = &u->hitShape; s; s = s->next) own = own || s == shape;
      number = own && shape->lastDistance[0] < 36000000.0f ? 1 : 0;
      break;
    }
    case 1: case 2: case 3: case 4: case 9: case 10: case 11: case 12: case 16: number = 0; break;
    // Kinds not listed leave number at -1 and spawn nothing.
    default: break;
  }
  if (number >= 0) EmSpawnHitEffect(u, kEffectBank, number, 0, 0, 0);
}

void Em18HeadTrack(Em18* u) {
  if ((u->flagWord & EM18_HEAD_TRACK) && g_PlayerUnit) {
    const float s = MathYawStepTo(&u->position, &g_PlayerUnit->position, u->rotation.y, kMathPi / 3.0f);
    // Eases a tenth of the way to the target each update, the target being limited to 60 degrees
    // either side of the body. With a steady target of 1.0, headYaw goes 0.1, 0.19, 0.271. Without
    // tracking it shrinks by a tenth instead, so the head returns to centre during talk and death.
    u->headYaw = 0.9f * u->headYaw + 0.1f * s;
  } else {
    u->headYaw *= 0.9f;
  }
  if (ModelPart* head = ModelGetJoint(u, 3)) {
    head->extraRotation[0] = 0.0f, head->extraRotation[1] = u->headYaw, head->extraRotation[2] = 0.0f;
    head->partFlags |= PART_EXTRA_ROTATION;
  }
}

void Em18PromptCheck(Em18* u) {
  const ModelObject* player = g_PlayerUnit;
  if (u->hp <= 0 || !player || !UnitIsFacing(player, u, kMathPi / 4.0f)) return;
  // The unit in the player's frame.
  Mtx44 frame, inverse;
  MtxMakeRotAxis(&frame, 'y', player->rotation.y);
  MtxSetTrans(&frame, &player->position);
  MtxInverseRigid(&frame, &inverse);
  Vec4 p;
  MtxApplyPoint(&inverse, &u->position, &p);
  const float dx = u->position.x - player->position.x, dz = u->position.z - player->position.z;
  const bool side = p.x >= -700.0f && p.x <= 700.0f;
  bool inside;
  // Variant 1 accepts any direction within 1500 units on the ground (2250000 is 1500 squared), or
  // a strip 1000 to 2500 ahead of the player; the side limit applies only to the strip. Other
  // variants need the unit 0 to 1200 ahead. At 1400 straight ahead, variant 1 offers the prompt
  // and the others do not.
  if (u->variant == 1)
    inside = dx * dx + dz * dz <= 2250000.0f || (p.z >= 1000.0f && p.z <= 2500.0f && side);
  else
    inside = p.z >= 0.0f && p.z <= 1200.0f && side;
  if (!inside || p.y < -700.0f || p.y > 700.0f) return;
  ActionPromptAdd(g_ActionPrompts, 0, 0, Em18PromptUse, u, 0, 2, PROMPT_CALL, 1);
}

void Em18PromptUse(void* target, int32_t) {
  auto* u = static_cast<Em18*>(target);
  if (!u || !UnitIsLive(u)) return;
  if (u->variant == 1 || (u->flagWord & EM18_GREETED)) {
    EmItemPortGet().SsRequest(EM_SS_REQUEST_SHOP, 0);
    SetPlayerTimer(30);
    return;
  }
  // This bit lies outside EM18_FRAME_BITS, so it survives the clearing in Move and later uses skip
  // the greeting.
  u->flagWord |= EM18_GREETED;
  Routine(u, EM_ROUTINE_NORMAL, kRoutineTalk, 0, 0);
  SetPlayerTimer(120);
}

void Em18Idle(EnemyBase* base) {
  Em18* u = AsEm18(base);
  u->flagWord |= EM18_HEAD_TRACK;
  if (u->routine[2] == 0) {
    Play(u, u->idle, nullptr, 30, MOT_PLAY_LOOP);
    u->routine[2] = 1;
  }
  MotUpdate(u);
  Em18PromptCheck(u);
}

void Em18Talk(EnemyBase* base) {
  Em18* u = AsEm18(base);
  switch (u->routine[2]) {
    case 0:
      Play(u, u->greeting, u->greetingKeys.entries ? &u->greetingKeys : nullptr, 10, MOT_PLAY_ROOT_MOTION);
      // The handle is kept so that Em18Die or the destructor can cut the voice off.
      u->lastSound = SndSeRequest(kSoundCategory, 9, &u->position.x, u->id, 0, &u->flags);
      PadLock(kPadLockLow, kPadLockHigh);
      u->routine[2] = 1;
      break;
    case 1: {
      // Rewritten on every update of this step, so the timer starts again from 2 until the
      // greeting ends.
      u->hitRecord.timer = 2;
      // Frame tests come before MotUpdate, so they see the time left by the previous update.
      if (AtFrame(u, 36.0f)) {
        SetLook(u, false);
        Sound(u, 10);
      }
      if (AtFrame(u, 41.0f)) Show1803(u, true);
      if (g_PlayerUnit)
        u->rotation.y = MathWrapAngle(u->rotation.y + MathYawStepTo(&u->position, &g_PlayerUnit->position,
                                                                      u->rotation.y, kMathPi / 16.0f));
      if (MotUpdate(u)) u->routine[2] = 2;
      break;
    }
    case 2:
      // Asked again on each update until the request is accepted. The motion is not advanced
      // meanwhile, so the greeting's last pose holds.
      if (EmItemPortGet().SsRequest(EM_SS_REQUEST_SHOP, 0)) u->routine[2] = 3;
      break;
    case 3:
      Play(u, u->farewell, nullptr, 10, MOT_PLAY_ROOT_MOTION);
      Sound(u, 10);
      u->lastSound = SndSeRequest(kSoundCategory, 7, &u->position.x, u->id, 0, &u->flags);
      g_SystemWork->room.gameFlags &= ~GAME_FLAG_INPUT_LOCKED;
      u->routine[2] = 4;
      break;
    default:
      if (AtFrame(u, 34.0f)) SetLook(u, true);
      if (AtFrame(u, 27.0f)) Show1803(u, false);
      // Step 0 makes Em18Idle blend back into its loop on the next update.
      if (MotUpdate(u)) Routine(u, EM_ROUTINE_NORMAL, kRoutineIdle, 0, 0);
      break;
  }
}

void Em18React(EnemyBase* base) {
  Em18* u = AsEm18(base);
  u->flagWord |= EM18_HEAD_TRACK;
  if (u->routine[2] == 0) {
    Play(u, u->idle, nullptr, 3, MOT_PLAY_ROOT_MOTION);
    u->routine[2] = 1;
  }
  // The idle motion is played once without looping, so its end hands control back to Em18Idle.
  if (MotUpdate(u)) Routine(u, EM_ROUTINE_NORMAL, kRoutineIdle, 0, 10);
}

void Em18Die(EnemyBase* base) {
  Em18* u = AsEm18(base);
  switch (u->routine[2]) {
    case 0:
      Play(u, u->death, nullptr, 3, MOT_PLAY_ROOT_MOTION);
      if (u->lastSound) SndSeStop(u->lastSound);
      // Cleared so the destructor does not stop the same handle again.
      u->lastSound = 0;
      Sound(u, 8);
      // Death can interrupt the talk while the first look is on, so the resting look is put back.
      SetLook(u, true);
      u->routine[2] = 1;
      break;
    case 1:
      if (AtFrame(u, 35.0f)) Sound(u, 5);
      if (AtFrame(u, 66.0f)) Sound(u, 6);
      if (MotUpdate(u)) {
        EmFlagClear(u, kStateAwake);
        u->body.flags &= static_cast<uint16_t>(~HIT_BODY_ON);
        Show1803(u, true);
        // Step 2 does nothing and never asks for removal, so the dead unit stays in place with its
        // body flag off.
        u->routine[2] = 2;
      }
      break;
    default: break;
  }
}

void Em18::Move() {
  if (routine[0] != EM_ROUTINE_INIT) Em18DamageCheck(this);
  // Each routine sets its bits again below, so Em18HeadTrack sees only what this update asked for.
  flagWord &= ~EM18_FRAME_BITS;
  switch (routine[0]) {
    case EM_ROUTINE_INIT: Em18Init(this); break;
    case EM_ROUTINE_NORMAL:
      if (routine[1] == kRoutineTalk)
        Em18Talk(this);
      else
        Em18Idle(this);
      break;
    case EM_ROUTINE_DAMAGE:
      flagWord |= EM18_IN_REACTION;
      Em18React(this);
      break;
    case EM_ROUTINE_DYING:
      flagWord |= EM18_IN_REACTION;
      Em18Die(this);
      break;
    default: break;
  }
  if (routine[0] == EM_ROUTINE_REMOVE) {
    g_EnemyPool.ReleaseNow(this);  // destroys this unit
    // The object no longer exists here, so no member may be touched after the release.
    return;
  }
  // Runs after the routine has advanced the motion and before the part matrices are linked, since
  // it writes the head joint's extra rotation.
  Em18HeadTrack(this);
  ModelLinkPartMatrices(this);
  UnitPushApart(this);
  HitBodyStep(&body);
  HitBodyCheckBg(&HitSysSat, this, 0);
  ChainPresetMove27(this, &chain);
}
