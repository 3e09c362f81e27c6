/*
 * Runs a hanging object that swings when struck and then marks a noise point for a while. Hits
 * arrive through an invisible companion unit; TakeHit turns one into a push on the two chain
 * joints and starts the noise timer. While the timer runs, Intact writes the noise point to the
 * record behind ObjNoiseGet and raises a status bit, which is how other code learns of it.
 * Breaking is requested from outside and carried out on the next Move.
 */
#include "prog/object/props/obj_noise_maker.h"

#include "prog/enemy/lib/em_hit_effect.h"
#include "prog/object/pool/obj_pool.h"
#include "prog/object/seam/obj_objem_port.h"
#include "prog/runtime/memory/work.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/model/model_data.h"
#include "prog/world/model/model_pmd.h"

namespace {

constexpr const char* kModel = "XFile\\Obj\\obm\\obm5d00.pmd";
constexpr int16_t kNoiseFrames = 90;
constexpr uint32_t kStatus2Noise = 0x20000000u;  // a noise point is marked this frame
constexpr float kNoiseAhead = 250.0f;
constexpr int kNoiseKind = 2;
constexpr uint16_t kQuietRoom = 4;  // the room that shows no hit effect on it
constexpr float kSecondPartShare = 0.8f;
constexpr uint32_t kChainFlags = CHAIN_NO_FLOOR;
// The chain: joints 1 and 2, the second hanging from the first.
const uint8_t kChainJoints[] = {1, 2}, kChainParents[] = {CHAIN_NONE, 1}, kChainTips[] = {2, CHAIN_NONE};

int PushOfKind(int kind) {
  switch (kind) {
    case 1: case 2: case 3: case 4: case 14: case 17: case 38: case 43: return 50;
    case 11: case 12: case 25: case 27: case 29: case 31: case 32: case 39: return 30;
    default: return 100;
  }
}

void Push(ObjNoiseMaker* n, int part, const Vec4& push) {
  if (ModelPart* p = ModelGetJoint(n, part)) VecAdd(&p->chain.velocity, &push, &p->chain.velocity);
}

void TakeHit(ObjNoiseMaker* n, EnemyBase* companion) {
  const int kind = ObjObjemPortGet().EmAnimPropGetHitKind(companion);
  if (!kind) return;
  if (g_SystemWork->game.currentRoom != kQuietRoom)
    EmSpawnHitEffect(companion, 1, kind == 7 || kind == 8 || kind == 33 ? 6 : 5, 0, 0, 0);
  ObjSound(OBJ_SOUND_ROOM, 14, &n->position);
  // A new hit restarts the 90 frames; it does not add to them.
  n->noiseTimer = kNoiseFrames;
  Vec4 from = companion->hitRecord.position, rotation;
  EmGetHitPos(companion, &from, &rotation);
  // The push is level and leads away from the hit point. A hit exactly above or below the object
  // gives a zero direction and so no push.
  Vec4 d{n->position.x - from.x, 0.0f, n->position.z - from.z, 0.0f}, dir;
  VecNormalizeOrZero(&d, &dir);
  // Kind 11 gives 30, so the second joint gets 24; a kind that PushOfKind does not list gives 100
  // and 80.
  const float amount = static_cast<float>(PushOfKind(kind));
  const Vec4 push{dir.x * amount, 0.0f, dir.z * amount, 0.0f};
  const Vec4 second{push.x * kSecondPartShare, 0.0f, push.z * kSecondPartShare, 0.0f};
  Push(n, 1, push);
  Push(n, 2, second);
  ObjObjemPortGet().EmAnimPropClearEvent(companion);
}

void Intact(ObjNoiseMaker* n) {
  n->MatrixUpdate();
  if (n->noiseTimer <= 0) return;
  // Move calls TakeHit before this, so the frame of the hit already counts and one hit marks the
  // noise on 90 frames.
  --n->noiseTimer;
  g_SystemWork->game.status2 |= kStatus2Noise;
  const Vec4 ahead = ObjJointPoint(n, -1, Vec4{0.0f, 0.0f, kNoiseAhead, 1.0f});
  const float floor = HitGetFloorY(&HitSysSat, &ahead, nullptr, 1000.0f, 100000.0f, OBJ_HIT_ANY);
  ObjNoise& noise = ObjNoiseGet();
  // The point lies on the floor ahead of the object, or at the height of the probe if no floor is
  // found. There is a single record, so the last noise maker to run in a frame wins.
  noise.point = Vec4{ahead.x, floor == kHitNoFloor ? ahead.y : floor, ahead.z, 1.0f};
  noise.kind = kNoiseKind;
}

void Broken(ObjNoiseMaker* n) {
  if (n->routine[2] == 0) {
    n->routine[2] = 1;
    ObjShow(n, false);
    if (EnemyBase* c = n->companion.Get()) c->hp = 0;
    ObjEffect(n, -1, &n->position, nullptr, 1, 7);
  }
  n->MatrixUpdate();
}

ObjNoiseMaker* NoiseMaker(ModelObject* o) { return ObjAs<ObjNoiseMaker>(o); }

}  // namespace

ObjNoise& ObjNoiseGet() {
  static ObjNoise noise;
  return noise;
}

void ObjNoiseMaker::Move() {
  EnemyBase* c = companion.Get();
  if (c && routine[1] == NOISE_MAKER_INTACT) TakeHit(this, c);
  if (routine[1] == NOISE_MAKER_INTACT)
    Intact(this);
  else
    Broken(this);
  // Runs last so that a push from this frame's hit already moves the chain; it goes on after a
  // break too.
  ChainUpdate(this, &chain, false);
}

ObjNoiseMaker* ObjCreateNoiseMaker(const PlacementData& data, const Vec4* position, const Vec4* rotation) {
  auto* n = ObjMakeAs<ObjNoiseMaker>(data, position, rotation);
  if (!n) return nullptr;
  ModelPmdAttach(kModel, n, nullptr, MODEL_PMD_CLASS_ROOM);
  n->MatrixUpdate();
  // The count has to match the entries in the joint tables, to which the chain keeps pointers.
  n->chain.count = 2;
  n->chain.joints = kChainJoints;
  n->chain.parent = kChainParents;
  n->chain.tip = kChainTips;
  n->chain.gravity = 15.0f;
  n->chain.damping = 1.0f;
  n->chain.flags = kChainFlags;
  ChainSetup(n, &n->chain, 100.0f);
  // Hits come in through the companion instead; if it cannot be made, the object does not react to
  // them.
  n->body.flags &= ~HIT_BODY_ON;
  ObjVolume(n, 0, 1000.0f, 1000.0f, 0.0f, OBJ_VOLUME_16);
  n->noiseTimer = 0;
  if (EnemyBase* c = ObjObjemPortGet().EmAnimPropCreate(ObjDummyModel(), &n->position, &n->rotation, 1)) {
    ObjObjemPortGet().EmAnimPropAttach(c, n, 1, 0);
    HitShapeInit(c, 0.0f, -650.0f, 0.0f, 300.0f, 50.0f, 1, HIT_SHAPE_ACTIVE);
    n->companion.Set(c);
  }
  ObjSetRoutine(n, 1, NOISE_MAKER_INTACT);
  return n;
}

void ObjNoiseMakerBreak(ModelObject* o) {
  if (ObjNoiseMaker* n = NoiseMaker(o)) ObjSetRoutine(n, 1, NOISE_MAKER_BROKEN);
}

bool ObjNoiseMakerIsIntact(ModelObject* o) {
  const ObjNoiseMaker* n = NoiseMaker(o);
  return n && n->routine[0] == 1 && n->routine[1] == NOISE_MAKER_INTACT;
}

bool ObjNoiseMakerIsBroken(ModelObject* o) {
  const ObjNoiseMaker* n = NoiseMaker(o);
  return n && n->routine[0] == 1 && n->routine[1] == NOISE_MAKER_BROKEN;
}
