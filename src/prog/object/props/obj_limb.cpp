/*
 * Runs a limb that an enemy owns: it poses the limb from the owner, plays the motion it is handed
 * and tests its joints against the player. ObjLimbStartAttack picks the motion, the frame window
 * and the routine; Move then poses the limb, does the tests and last of all advances the frame
 * counter that the window is measured in. Owner and limb share state through the EmLimbOwner
 * record, whose seized flag blocks further hits once one has landed. A hit may hand the player to
 * ObjLimbSeizedRoutine, which holds him until its motion ends.
 */
#include "prog/object/props/obj_limb.h"

#include <algorithm>
#include <cmath>

#include "prog/enemy/seam/em_player_port.h"
#include "dwr/files/dwr_stream.h"
#include "prog/enemy/lib/em_damage.h"
#include "prog/enemy/lib/em_hit_effect.h"
#include "prog/object/pool/obj_pool.h"
#include "prog/object/seam/obj_objem_port.h"
#include "prog/player/iface/pl_iface.h"
#include "prog/runtime/input/vibration.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/work.h"
#include "prog/runtime/reader/data_pack.h"
#include "prog/scenario/data/read.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/model/model_data.h"
#include "prog/world/model/model_pmd.h"
#include "prog/world/motion/motion.h"
#include "prog/world/objects/unit_refs.h"
#include "prog/world/view/cam_shake.h"

namespace {

constexpr const char* kModels[2] = {"XFile\\Em\\em3f\\em3f02.pmd", "XFile\\Em\\em3f\\em3f03.pmd"};
constexpr uint32_t kModelEntry[2] = {11, 12}, kTextureEntry[2] = {5, 6}, kMotionEntry[2] = {79, 95};
constexpr uint32_t kSeizeEntry = 111;
constexpr int kOwnerJoint = 36, kTipJoint = 14;
constexpr uint32_t kOwnerShielded = 0x10000000u, kOwnerShortReach = 0x8000000u;
constexpr int kSoundCategory = OBJ_SOUND_ENEMY;
constexpr int kSeizeKind = 13;
constexpr float kNearReach = 350.0f, kNearLift = 1500.0f;
constexpr int kSeizedState = 10;

struct Target {
  int joint;
  float radius, length;
};
constexpr Target kTargets[LIMB_TARGETS] = {{2, 100, 400}, {4, 75, 300}, {6, 75, 300}, {8, 50, 150}, {11, 50, 150}};

// The limb attack table (the enemy attack record's layout).
constexpr EmAttackParam kRows[5] = {{400, 8, 600, 0, 0, 0}, {400, 8, 700, 0, 0, 0}, {300, 8, 500, 0, 0, 0},
                                    {300, 8, 500, 0, 0, 0}, {400, 8, 650, 0, 0, 0}};
struct Window {
  int kind;
  float start, end;
  int row;
};
// A kind without a row here gets no hit window and runs as LIMB_IDLE. The end is exclusive: kind
// 11 tests at counter 42 to 53, which is 12 frames.
constexpr Window kWindows[] = {{11, 42, 54, 0}, {12, 68, 74, 1}, {13, 0, 30, 1}, {14, 12, 30, 1},
                               {15, 16, 30, 1}, {18, 22, 32, 2}, {19, 21, 28, 3}, {23, 25, 37, 4}};
constexpr int kNearJoints[] = {3, 4, 5, 6, 7, 10, 13};
constexpr int kWideJoints[] = {3, 4, 5, 6, 7, 8, 10, 12, 14};

// The global position in the cue list.
uint32_t g_cueIndex = 0;
// The seize motion the player plays, bound from the owner's package.
MotionData g_seize{};

ObjLimb* Limb(ModelObject* o) { return ObjAs<ObjLimb>(o); }

// Callers need no null check: without an owner or a record they get a shared dummy that is reset
// on each such call, so what is written to it does not last.
EmLimbOwner* Bytes(const ObjLimb* l) {
  static EmLimbOwner none;
  EnemyBase* o = l->owner.Get();
  EmLimbOwner* b = o ? ObjObjemPortGet().EmLimbOwnerOf(o) : nullptr;
  return b ? b : &(none = EmLimbOwner{});
}

// The null test comes first, and ObjLimbNearPlayer relies on it when it dereferences g_PlayerUnit
// after a false result.
bool PlayerBusy() { return !g_PlayerUnit || g_SystemWork->game.playerHp <= 0 || PlSpecialState() != 0; }

bool SeizeReady(const ObjLimb* l) { return l->attackKind == kSeizeKind && Bytes(l)->seizeReady; }

// The limb's matrix, then one frame of its motion (none on the first frame after a start) with the
// matrix as root; true when the motion ended this frame.
bool Matrix(ObjLimb* l) {
  EnemyBase* owner = l->owner.Get();
  if (l->form == 1 && owner) {
    l->rotation = owner->rotation, l->scale = owner->scale, l->position = owner->position;
    l->CalcMatrix();
  } else if (SeizeReady(l)) {
    // A ready seize stands in the world and not on the owner: position is then the spot that
    // Attack stored, and rotation and scale play no part.
    MtxMakeTranslation(&l->world, l->position.x, l->position.y, l->position.z);
  } else if (owner) {
    l->CalcMatrix();
    Mtx44 own = l->world;
    MtxMul(ObjJointMatrix(owner, l->joint), &own, &l->world);
  } else {
    l->CalcMatrix();
  }
  bool ended = false;
  if (l->motion.data && l->skipFirst) {
    l->skipFirst = 0;
  } else if (l->motion.data) {
    l->motion.stateFlags |= MOT_STATE_KEEP_MATRIX;
    ended = (MotUpdate(l) & MOT_STATUS_AT_END) != 0;
    l->motion.stateFlags &= ~MOT_STATE_KEEP_MATRIX;
    EmLimbOwner* b = Bytes(l);
    if (l->trail) ObjEffect(l, -1, nullptr, nullptr, b->effectBank, 30, 0, b->effectGroup, l);
    // The last frame of the motion still gets its trail effect above.
    if (ended) l->trail = 0;
  }
  if (!l->motion.data && l->parts) {
    ModelCalcPartMatrices(l);
    ModelLinkPartMatrices(l);
  }
  ModelVolumeRefresh(l);
  return ended;
}

// Tests the origin of one joint against the player. The first hit sets seized, so the joints
// tested after it return early while the flag stays set, and one swing does its damage once.
bool AttackAt(ObjLimb* l, int joint) {
  EnemyBase* owner = l->owner.Get();
  EmLimbOwner* b = Bytes(l);
  if (!owner || owner->hp <= 0 || PlayerBusy() || b->seized) return false;
  EmAttackParam attack = kRows[l->damageRow];
  bool seize = false;
  // Kinds 13 to 15 do plain damage. Other kinds, while the owner's phase is at most 1, do a
  // quarter more and also hold the player: a damage of 400 becomes 500.
  if ((l->attackKind < 13 || l->attackKind > 15) && b->phase <= 1) {
    attack.damage = static_cast<uint16_t>(attack.damage * 1.25f);
    seize = true;
  }
  const Vec4 at = ObjJointPoint(l, joint, Vec4{0, 0, 0, 1});
  if (!(EmAttackPlayer(&attack, &at, &at, 1) & 1)) return false;
  if (const uint8_t* table = CoreDataSlot(CORE_SLOT_VIBRATION)) PadVibratePattern(table, 7, 1);
  CamShakeStart(0, 0, 5, 20.0f, 2);
  PlSpawnHitEffect(attack.unused4, EM_EFFECT_DEFAULT_BANK, EM_EFFECT_DEFAULT_NUMBER);
  if (!b->seized) {
    b->seized = 1;
    ObjEffect(owner, -1, nullptr, nullptr, b->effectBank, 44, 0, b->effectGroup, owner);
    ObjSound(kSoundCategory, 34, &at, b->soundBank);
  }
  // A player killed by this hit is not put into the hold routine.
  if (seize && g_SystemWork->game.playerHp > 0) EmPlayerPortGet().PlSetExtRoutine(owner, ObjLimbSeizedRoutine);
  return true;
}

void Attack(ObjLimb* l) {
  // Matrix runs first so that the tests below use this frame's joint positions. When the motion
  // ends the limb goes to idle, but this frame's window is still tested.
  if (Matrix(l)) ObjSetRoutine(l, 1, LIMB_IDLE);
  if (l->frameCounter < l->windowStart || l->frameCounter >= l->windowEnd) return;
  AttackAt(l, 1);
  AttackAt(l, 2);
  EnemyBase* owner = l->owner.Get();
  // With kOwnerShortReach set, just joints 1 and 2 can hit.
  if (!owner || !(owner->flags & kOwnerShortReach))
    for (int j : kWideJoints) AttackAt(l, j);
  // At counters 0 and 1 the limb is sent to the floor under the player, or to his own height if no
  // floor is found; after that it stays there while he may move off. Matrix has already run, so
  // the new place shows from the next frame.
  if (SeizeReady(l) && l->frameCounter < 2.0f && g_PlayerUnit) {
    const Vec4& p = g_PlayerUnit->position;
    const Vec4 from{p.x, p.y, p.z, 1.0f};
    const float floor = HitGetFloorY(&HitSysSat, &from, nullptr, 600.0f, 100000.0f, OBJ_HIT_ANY);
    l->position = Vec4{p.x, floor == kHitNoFloor ? p.y : floor, p.z, 1.0f};
  }
}

int EffectOfKind(int kind, float distance) {
  switch (kind) {
    case 5: case 6: case 13: case 15: case 18: case 19: case 41: case 44: case 45: return 5;
    case 7: case 8: case 33: return distance < 4000.0f ? 5 : 4;
    case 11: case 12: case 27: case 29: case 39: return 6;
    case 16: return 9;
    default: return 4;
  }
}

// Reads the hit kind off each target, shows its effect and, if the owner is shielded, flags a
// reaction in the owner's record. Form 1 carries no targets, and for a dead owner nothing is
// forwarded.
void ForwardHits(ObjLimb* l) {
  EnemyBase* owner = l->owner.Get();
  if (l->form != 0 || !owner || owner->hp <= 0) return;
  EmLimbOwner* b = Bytes(l);
  for (UnitRef<EnemyBase>& ref : l->targets) {
    EnemyBase* t = ref.Get();
    if (!t) continue;
    const int kind = ObjObjemPortGet().EmAnimPropGetHitKind(t);
    if (!kind) continue;
    const float distance = g_PlayerUnit ? MathDistance(&g_PlayerUnit->position, &t->position) : 0.0f;
    const int effect = EffectOfKind(kind, distance);
    EmSpawnHitEffect(t, b->effectBank, effect, 0, 0, b->effectGroup);
    if (effect == 6) EmSpawnHitEffect(t, b->effectBank, 7, 0, 0, b->effectGroup);
    if ((owner->flags & kOwnerShielded) && kind != 16) b->hitReaction = 1;
    // Left in place, the same hit would be read again on the next frame.
    ObjObjemPortGet().EmAnimPropClearEvent(t);
  }
}

// A cue plays once when the motion's time reaches its frame and is armed again when the time is
// seen below it, as when a motion loops. For a cue at 22, time 21 clears done and time 22 plays
// it. Cues are matched to their motion by pointer, so those of another motion lie dormant.
void Cues(ObjLimb* l) {
  EnemyBase* owner = l->owner.Get();
  const float frame = MotGetTime(&l->motion);
  for (int i = 0; i < l->cueCount && i < LIMB_CUES; ++i) {
    ObjLimbCue& c = l->cues[i];
    if (c.motion != l->motion.data) continue;
    if (frame < c.frame) {
      c.done = 0;
    } else if (!c.done) {
      c.done = 1;
      const Vec4 at = c.atLimb || !owner ? l->position : owner->position;
      ObjSound(kSoundCategory, c.sound, &at, Bytes(l)->soundBank, owner ? &owner->flags : nullptr);
    }
  }
}

void AddCue(ObjLimb* l, const MotionData* motion, uint8_t sound, float frame) {
  if (l->cueCount >= LIMB_CUES) return;
  l->cues[l->cueCount++] = ObjLimbCue{motion, sound, frame, 0, 1};
}

}  // namespace

void ObjLimb::Move() {
  // Read before the pose is updated, so tip holds the joint's place from the previous update.
  if (form == 0) tip = ObjJointPoint(this, kTipJoint, Vec4{0, 0, 0, 1});
  if (routine[0]) ForwardHits(this);
  if (routine[1] == LIMB_ATTACK) {
    Attack(this);
  } else {
    Matrix(this);
  }
  EnemyBase* o = owner.Get();
  if (form == 0 && o) {
    const bool off = (o->flags & kOwnerShielded) || o->hp <= 0;
    for (UnitRef<EnemyBase>& ref : targets)
      if (EnemyBase* t = ref.Get()) ObjObjemPortGet().EmAnimPropSetDisabled(t, off);
  }
  ObjShow(this, form == 0 || (attackKind >= 24 && attackKind <= 26));
  if (routine[0]) Cues(this);
  // Counting last lets the first Move after ObjLimbStartAttack run at counter 0, where the window
  // of kind 13 opens.
  frameCounter += 1.0f;
}

ObjLimb* ObjCreateLimb(EnemyBase* owner, int form) {
  // The form indexes two-entry tables below, so other values are refused first.
  if (!owner || !owner->parts || form < 0 || form > 1) return nullptr;
  PlacementData data;
  data.model = const_cast<uint8_t*>(
      DataPackSlotSized(owner->dataBlock, owner->dataSize, kModelEntry[form], &data.modelLength));
  data.texture = const_cast<uint8_t*>(
      DataPackSlotSized(owner->dataBlock, owner->dataSize, kTextureEntry[form], &data.textureLength));
  auto* l = ObjMakeAs<ObjLimb>(data, nullptr, nullptr, true);
  if (!l) return nullptr;
  l->form = static_cast<uint8_t>(form);
  ModelPmdAttach(kModels[form], l, nullptr, MODEL_PMD_CLASS_ROOM);
  ObjVolume(l, 0, 2000.0f, 2000.0f, 2000.0f, OBJ_VOLUME_2);
  // The limb's own body is switched off; form 0 takes its hits through the target units made
  // below.
  l->body.flags &= ~HIT_BODY_ON;
  l->owner.Set(owner);
  l->joint = form == 0 ? kOwnerJoint : -1;
  l->MatrixUpdate();
  if (form == 0) {
    const PlacementData dummy = ObjDummyModel();
    for (int i = 0; i < LIMB_TARGETS; ++i) {
      EnemyBase* t = ObjObjemPortGet().EmAnimPropCreate(dummy, &l->position, &l->rotation, 1);
      // A failed target leaves its slot empty, and the loops over targets skip empty slots.
      if (!t) continue;
      ObjObjemPortGet().EmAnimPropAttach(t, l, kTargets[i].joint, 1);
      HitShapeInit(t, 0.0f, 0.0f, 0.0f, kTargets[i].radius, kTargets[i].length, 0, HIT_SHAPE_ACTIVE);
      l->targets[i].Set(t);
    }
  }
  uint32_t motionLength = 0;
  const uint8_t* motion = DataPackSlotSized(owner->dataBlock, owner->dataSize, kMotionEntry[form], &motionLength);
  if (motion && MotionDataBind(&l->entryMotion, motion, motionLength, "limb motion"))
    MotSet(l, &l->motion, &l->entryMotion, nullptr, 0, 0, 0);
  l->attackKind = 1;
  l->frameCounter = 0.0f;
  l->cueCount = 0;
  ObjSetRoutine(l, 1, LIMB_IDLE);
  if (owner->flags & UNIT_PAUSE_RUNNER) l->SetPauseRun(1);
  return l;
}

void ObjLimbStartAttack(ModelObject* o, int kind, const MotionData* motion, int trail) {
  ObjLimb* l = Limb(o);
  if (!l) return;
  EmLimbOwner* b = Bytes(l);
  // Clears the world spot that a seize may have left. For a limb on a joint, position is an offset
  // from that joint.
  l->position = Vec4{0, 0, 0, 1};
  // Has to come before attackKind changes, since it asks about the attack being left.
  if (l->form == 1 && (l->attackKind == 25 || l->attackKind == 26)) ObjEffectsKill(0, b->effectGroup, l);
  MotSet(l, &l->motion, motion, nullptr, 0, 0, 0);
  l->attackKind = kind;
  l->frameCounter = 0.0f;
  l->skipFirst = 1;
  l->trail = static_cast<uint8_t>(trail);
  l->windowStart = l->windowEnd = 0.0f;
  bool window = false;
  for (const Window& w : kWindows) {
    if (w.kind != kind) continue;
    // A seize that is not ready keeps the empty window 0 to 0 and so ends up in LIMB_IDLE.
    if (kind == kSeizeKind && !b->seizeReady) break;
    l->windowStart = w.start, l->windowEnd = w.end, l->damageRow = w.row;
    window = true;
  }
  if (kind >= 24 && kind <= 26 && l->form == 1)
    ObjEffect(l, -1, nullptr, nullptr, b->effectBank, 47 + (kind - 24), 0, b->effectGroup, l);
  if (kind == kSeizeKind && b->seizeReady) {
    // Starting from an empty list keeps repeated seizes from filling it up.
    l->cueCount = 0;
    AddCue(l, motion, 33, 0.0f);
    AddCue(l, motion, 38, 22.0f);
    ObjEffect(l, -1, nullptr, nullptr, b->effectBank, 45, 0, b->effectGroup, l);
  }
  ObjSetRoutine(l, 1, window ? LIMB_ATTACK : LIMB_IDLE);
}

// Measures from the joints to a point 1500 above the player's position. With him at height 0, a
// joint straight above him at 1600 is 100 away and counts; one at 1100 is 400 away and does not.
bool ObjLimbNearPlayer(ModelObject* o) {
  ObjLimb* l = Limb(o);
  EnemyBase* owner = l ? l->owner.Get() : nullptr;
  if (!owner || owner->hp <= 0 || PlayerBusy()) return false;
  const Vec4& p = g_PlayerUnit->position;
  const Vec4 raised{p.x, p.y + kNearLift, p.z, 1.0f};
  for (int j : kNearJoints) {
    const Vec4 at = ObjJointPoint(l, j, Vec4{0, 0, 0, 1});
    if (MathDistance(&at, &raised) <= kNearReach) return true;
  }
  return false;
}

void ObjLimbCueReset() { g_cueIndex = 0; }

// Plays at most one entry per call, so entries due on the same frame come out on successive calls.
// An entry also holds back those behind it, so the list has to be in frame order. The index is
// global: one list runs at a time.
bool ObjLimbCueStep(const uint8_t* list, uint32_t length) {
  constexpr uint32_t kHeader = 2, kEntry = 6;
  if (!list || length < kHeader || !g_PlayerUnit) return false;
  // The length is at least 2 here, so the subtraction cannot wrap. A 20-byte list has room for (20
  // - 2) / 6 = 3 entries, and a stored count of 5 is cut to 3.
  const uint32_t fits = (length - kHeader) / kEntry;
  const uint32_t count = std::min<uint32_t>(DwrLoadLE16(list), fits);
  if (g_cueIndex >= count) return false;
  const uint8_t* e = list + kHeader + kEntry * g_cueIndex;
  if (MotGetTime(&g_PlayerUnit->motion) < static_cast<float>(DwrLoadLE16(e))) return false;
  ObjSound(DwrLoadLE16(e + 2), DwrLoadLE16(e + 4), &g_PlayerUnit->position);
  ++g_cueIndex;
  return true;
}

// routine[1] is the step: at 0 the hold is set up once, and each call then checks whether the
// motion has ended. Both ways out clear the special state and the routine together.
void ObjLimbSeizedRoutine(EnemyBase* player) {
  EnemyBase* owner = player->linkedUnit.Get();
  if (!owner) {
    PlSetSpecialState(0);
    EmPlayerPortGet().PlClearExtRoutine();
    return;
  }
  player->dataBlock = owner->dataBlock;
  if (player->routine[1] == 0) {
    player->routine[1] = 1;
    // A nonzero special state makes PlayerBusy true, so limbs do not hit him again during the
    // hold.
    PlSetSpecialState(kSeizedState);
    EmPlayerPortGet().PlPlayVoice(0);
    ObjLimbCueReset();
    uint16_t flags = (MathRand() & 1) ? MOT_PLAY_ROOT_MOTION | MOT_PLAY_MIRRORED : MOT_PLAY_ROOT_MOTION;
    const float toward = MathYawTo(&player->position, &owner->position);
    const bool facing = std::fabs(MathWrapAngle(toward - player->rotation.y)) < kMathHalfPi;
    int attack = 0;
    for (BaseObject* u = g_ObjPool.LiveHead(); u; u = u->next) {
      auto* limb = static_cast<ModelObject*>(u);
      if (limb->id == ObjLimb::kKind && static_cast<ObjLimb*>(limb)->owner.Get() == owner)
        attack = static_cast<ObjLimb*>(limb)->attackKind;
    }
    // These attacks settle the mirroring that is otherwise random. The player is turned straight
    // toward the owner or straight away from it, whichever is nearer. Facing the owner, kind 18
    // plays mirrored and kind 23 does not; with his back to it, the reverse.
    if (attack == 18 || attack == 19 || attack == 23) {
      const bool mirrored = (attack == 23) != facing;
      player->rotation.y = facing ? toward : MathWrapAngle(toward + kMathPi);
      flags = mirrored ? MOT_PLAY_ROOT_MOTION | MOT_PLAY_MIRRORED : MOT_PLAY_ROOT_MOTION;
    }
    uint32_t length = 0;
    const uint8_t* block = DataPackSlotSized(owner->dataBlock, owner->dataSize, kSeizeEntry, &length);
    const bool bound = block && MotionDataBind(&g_seize, block, length, "seize motion");
    MotSet(player, &player->motion, bound ? &g_seize : nullptr, nullptr, 5, flags, 0);
  }
  if (ObjMotionEnded(player)) {
    PlSetSpecialState(0);
    EmPlayerPortGet().PlClearExtRoutine();
  }
}
