/*
 * Runs a board that hangs on a carrier's joint and is broken up piece by piece. Creation gives it
 * one main hit shape and a shape for each piece; attaching makes it follow the joint, and
 * launching turns it into a loose body that tumbles, lands, fades and is removed. Each frame Move
 * takes in a hit, steps the state in routine[1], and then, if the board still lives, handles its
 * look, its trail and the loss of its carrier. Hits wear down one counter shared by the pieces,
 * and enough broken pieces destroy the whole board. As with other state handlers, routine[2] marks
 * a state as started.
 */
#include "prog/objem/em60/em60.h"

#include <cmath>

#include "prog/enemy/hit/em_hit.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/object/common/obj_calls.h"
#include "prog/enemy/lib/em_hit_effect.h"
#include "prog/objem/frame/objem_frame.h"
#include "prog/runtime/maths/random.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/model/model_data.h"
#include "prog/world/motion/motion.h"
#include "prog/world/view/camera_view.h"

namespace {

constexpr uint32_t kEffectId = 2048;
enum : int { kBank = 16, kSoundEnemy = 8 };
// The carrier's board sounds: struck, a piece off, destroyed, landed.
enum : int { kSoundStruck = 172, kSoundPiece = 173, kSoundDestroyed = 174, kSoundLanded = 175 };
enum : int { kEffectHit = 96, kEffectPiece = 97, kEffectDestroyed = 98, kEffectPiece4 = 99 };
constexpr float kFloorUp = 600.0f, kFloorDown = 100000.0f, kFloorLift = 80.0f;
enum : int { kLandFrames = 90 };

// The tumble's points in the board's own frame.
constexpr float kPoints[3][3] = {{-200.0f, 30.0f, 500.0f}, {-200.0f, 30.0f, -800.0f}, {500.0f, 30.0f, 0.0f}};

struct Piece {
  int part;  // the shape's joint + 1
  float x, y, z, radius, length, second;
};
// The order matters: entry i describes the shape b->pieces[i], so the index StruckPiece returns
// serves both arrays. Part numbers start at 1, hence the "- 1" wherever a model part is looked up.
constexpr Piece kPieces[EM60_PIECES] = {
    {2, 0, 0, -70, 100, 90, 300}, {3, 0, 0, 100, 150, 90, 300}, {4, 0, 0, 0, 100, 90, 300},
    {5, 0, 0, 0, 100, 90, 300},   {6, 0, 0, 0, 150, 90, 200},   {7, 0, 0, -75, 100, 90, 300},
    {8, 0, 0, 0, 150, 90, 250},   {9, 0, 0, 0, 150, 90, 250},   {10, -50, 0, 0, 150, 90, 250},
};
enum : int { kPiece4 = 3 };

// Hit kinds by what they do to the board.
bool BreaksAtOnce(uint8_t k) { return k == 5 || k == 6 || k == 9 || k == 10 || k == 15 || k == 40 || k == 44; }
// This set, the one above and the one below share no kind, so the order in which HitIntake tests
// them does not matter. A kind in none of them, such as the Em5f dart's 14, wears down the
// counter; the Em5f bolt's 28 and blast's 19 destroy the board.
bool Blast(uint8_t k) { return k == 7 || k == 8 || k == 33; }
bool Destroys(uint8_t k) { return k == 13 || k == 18 || k == 19 || k == 21 || k == 28 || k == 41 || k == 45; }

// Liveness is checked before the cast, which would otherwise read a released object. The public
// functions go through here and so do nothing for null or for another kind of unit.
Em60* BoardOf(ModelObject* o) { return o && UnitIsLive(o) ? dynamic_cast<Em60*>(o) : nullptr; }

// Gives 2, 3 or 4: a low byte of 200 leaves 2 after the division by 3 and so gives 4.
int NewCounter() { return 2 + static_cast<int>(MathRand() & 0xFFu) % 3; }

Vec4 PartPoint(Em60* b, int part) {
  ModelPart* p = b->parts ? ModelGetJoint(b, part) : nullptr;
  return p ? ObjemMatrixPoint(p->world) : b->position;
}

// The sound is chosen by the carrier's id, so a board without a living carrier stays silent here.
void CarrierSound(Em60* b, int index) {
  const EnemyBase* c = b->carrier.Get();
  if (!c) return;
  const Vec4 at = PartPoint(b, 0);
  ObjSound(kSoundEnemy, index, &at, c->id);
}

// An effect of bank 16 at a part of the board with the part's rotation.
void PartEffect(Em60* b, int part, int number) {
  ModelPart* p = b->parts ? ModelGetJoint(b, part) : nullptr;
  Vec4 at = b->position, rotation = b->rotation;
  // Both values come from the part's matrix; without a part the board's own position and rotation
  // stand in.
  if (p) at = ObjemMatrixPoint(p->world), MtxToEulerXYZ(&p->world, &rotation);
  ObjEffect(nullptr, -1, &at, &rotation, kBank, number, 0, b->effectGroup, b);
}

void KillEffects(Em60* b) { ObjEffectsKill(0, b->effectGroup, b); }

void Destroyed(Em60* b) {
  PartEffect(b, 0, kEffectDestroyed);
  CarrierSound(b, kSoundDestroyed);
  b->hp = 0;
  ObjemSetState(b, EM60_REMOVAL);
}

// The piece off: its part scaled to nothing and its shape switched off.
void PieceOff(Em60* b, int piece) {
  // Scaling to zero hides the piece while the model keeps its parts, so the other part numbers
  // stay valid.
  if (FrameObject* part = ModelGetPart(b, kPieces[piece].part - 1)) part->scale = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
  // With its shape inactive the lost piece should take no further hits, which keeps it from being
  // counted twice in brokenParts.
  b->pieces[piece].kind &= static_cast<uint16_t>(~HIT_SHAPE_ACTIVE);
  CarrierSound(b, kSoundPiece);
}

void Break(Em60* b, int piece) {
  ++b->brokenParts;
  b->partCounter = NewCounter();
  // Checked before the piece's own effect, so the last break shows the destruction of the whole
  // board instead.
  if (b->brokenParts >= EM60_PIECES_TO_DESTROY) return Destroyed(b);
  PartEffect(b, kPieces[piece].part - 1, piece == kPiece4 ? kEffectPiece4 : kEffectPiece);
  PieceOff(b, piece);
}

int StruckPiece(const Em60* b) {
  // Compares addresses: the hit record points at the struck shape itself. The main shape matches
  // none and gives -1.
  for (int i = 0; i < EM60_PIECES; ++i)
    if (b->hitRecord.source == &b->pieces[i]) return i;
  return -1;
}

void HitIntake(Em60* b) {
  uint8_t kind = 0;
  if (!ObjemTakePending(b, &kind)) return;
  EmHitSetTimer(&b->hitRecord, 0, 1);
  if (ObjemIgnoredKind(kind)) return;
  if (b->carrier.Get()) CarrierSound(b, kSoundStruck);
  const int piece = StruckPiece(b);
  // On the struck shape (a shot posts its muzzle as the hit's position), turned as the board is.
  const auto hitEffect = [b] {
    // The fallback is used when the first call reports failure; it places the effect at the hit's
    // recorded position.
    if (!EmSpawnHitEffectOwnRot(b, kBank, kEffectHit, 0, 0, b->effectGroup))
      ObjEffect(nullptr, -1, &b->hitRecord.position, &b->rotation, kBank, kEffectHit, 0, b->effectGroup, b);
  };
  if (BreaksAtOnce(kind)) {
    // A hit on the main shape names no piece, so there is nothing to break and the effect alone is
    // shown.
    if (piece < 0) return hitEffect();
    return Break(b, piece);
  }
  if (Blast(kind)) {
    // A squared distance, compared with squared limits, from the struck piece or else from the
    // main shape.
    const float d2 = piece >= 0 ? b->pieces[piece].lastDistance[0] : b->hitShape.lastDistance[0];
    if (d2 > EM60_BLAST_REACH2) return;
    // Close blasts destroy outright, and so does one within reach once four pieces are gone.
    if (d2 <= EM60_BLAST_DESTROY2 || b->brokenParts > 3) return Destroyed(b);
    if (piece < 0) return;
    PartEffect(b, kPieces[piece].part - 1, piece == kPiece4 ? kEffectPiece4 : kEffectPiece);
    // Takes three from the counter where a plain hit takes one: a fresh counter of 4 is left at 1
    // and the piece holds, while 3 or 2 falls below 1 and the piece comes off.
    b->partCounter -= 3;
    if (b->partCounter >= 1) return;
    ++b->brokenParts;
    b->partCounter = NewCounter();
    return PieceOff(b, piece);
  }
  if (Destroys(kind)) return Destroyed(b);
  if (piece < 0) return hitEffect();
  // A fresh counter of 2 means the first hit shows the effect and the second breaks the piece. The
  // counter belongs to the board, so hits on different pieces add up.
  if (--b->partCounter >= 1) return hitEffect();
  Break(b, piece);
}

void Rest(Em60* b) {
  // With a motion loaded the motion drives the pose; otherwise the matrices are built from
  // position and rotation. The links come last in both cases.
  if (b->motion.data) {
    MotUpdate(b);
  } else {
    b->CalcMatrix();
    ModelCalcPartMatrices(b);
  }
  ModelLinkPartMatrices(b);
}

void Landed(Em60* b) {
  if (b->routine[2] == 0) {
    EmFlagSet(b, OBJEM_STATE_HITTABLE);
    b->counter = kLandFrames;
    b->routine[2] = 1;
  }
  // Lies still for 90 frames, then loses 0.1 of opacity a frame, so a fully opaque board is gone
  // after about ten more.
  if (b->counter > 0) {
    --b->counter;
  } else {
    const float a = ObjemOpacity(b) - 0.1f;
    ObjemSetOpacity(b, a);
    if (a <= 0.0f) return ObjemSetState(b, EM60_REMOVAL);
  }
  Vec4 screen{};
  CamProjectPoint(&b->position, &screen);
  // A projected depth beyond 1 ends the state early, whether or not the fade has begun.
  if (screen.z > 1.0f) ObjemSetState(b, EM60_REMOVAL);
}

void Removal(Em60* b) {
  // Keeps the slot from being released twice. The effects are ended before the release, while the
  // board still owns them.
  if (b->routine[2] != 0) return;
  b->routine[2] = 1;
  b->flags &= ~(uint32_t{UNIT_ACTIVE} | OBJEM_FLAG_DRAWN);
  b->hp = 0;
  EmFlagSet(b, OBJEM_STATE_HITTABLE);
  KillEffects(b);
  g_EnemyPool.Release(b);
}

void Carried(Em60* b) {
  ObjemCarryMatrix(b, b->carrier.Get(), b->joint, b->holdFlags & EM60_KEEP_SCALE);
  ObjemStepParts(b);
}

void Tumble(Em60* b) {
  const float floor = HitGetFloorY(&HitSysEat, &b->position, nullptr, kFloorUp, kFloorDown, 0) + kFloorLift;
  if (b->routine[2] == 0) {
    ObjemTumbleStart(&b->tumble, b->world, kPoints);
    b->routine[2] = 1;
  }
  bool contact[3];
  ObjemTumbleMove(&b->tumble, b->gravity, floor, contact);
  for (int i = 0; i < 3; ++i) {
    float keep = 0.0f, bounce = 0.0f;
    if (contact[i]) {
      // The landing counts once, and just for a point falling faster than 50; gentler touches
      // bounce without sound or effect.
      if (!b->landed && b->tumble.velocity[i].y < -50.0f) {
        b->landed = 1;
        // Its own effects end first, so that the landing effect is not ended in the frame it starts.
        ObjEffectsKill(0, b->effectGroup, b);
        const EnemyBase* c = b->lastCarrier.Get();
        if (!b->inWater && b->lastCarrier.Held()) {
          const Vec4 at = PartPoint(b, 0);
          ObjSound(kSoundEnemy, kSoundLanded, &at, c ? c->id : b->lastCarrier.unit->id);
        }
        // Bank 255 stands for "no effect", here and for the water and trail effects.
        if (b->landingEffect.bank != 255)
          ObjEffect(b, -1, nullptr, nullptr, b->landingEffect.bank, b->landingEffect.number, kEffectId, 0, nullptr);
      }
      keep = 0.5f + 0.2f * MathRandF();
      bounce = 0.5f + 0.2f * MathRandF();
    }
    ObjemTumbleVelocity(&b->tumble, i, contact[i], keep, bounce, b->gravity);
  }
  ObjemTumbleMatrix(b->tumble, kPoints[0], &b->world);
  b->position = ObjemMatrixPoint(b->world);
  if (ObjemTumbleEnergy(b->tumble) < OBJEM_TUMBLE_REST) {
    // While tumbling, the matrix is worked on directly and rotation is left behind. It is brought
    // into line here, since effects started later are turned by it.
    MtxToEulerXYZ(&b->world, &b->rotation);
    ObjemSetState(b, EM60_LANDED);
  }
  ModelLinkPartMatrices(b);
  float surface = 0.0f;
  // The mark limits the splash to the first time under water. It also silences the landing sound
  // if the board reaches the floor afterwards.
  if (!b->inWater && ObjWaterHeight(&b->position, &surface) && surface > b->position.y) {
    if (b->waterEffect.bank != 255)
      ObjEffect(nullptr, -1, &b->position, &b->rotation, b->waterEffect.bank, b->waterEffect.number);
    const Vec4 at = PartPoint(b, 0);
    ObjSound(OBJEM_ROOM_SOUND, 23, &at, 0);
    b->inWater = 1;
  }
}

void Dispatch(Em60* b) {
  if (b->routine[0] == EM_ROUTINE_INIT) return ObjemSetState(b, EM60_REST);
  if (b->routine[0] != EM_ROUTINE_NORMAL) return;
  switch (b->routine[1]) {
    case EM60_REST: return Rest(b);
    case EM60_LANDED: return Landed(b);
    case EM60_REMOVAL: return Removal(b);
    case EM60_CARRIED: return Carried(b);
    case EM60_TUMBLING: return Tumble(b);
    default: return;
  }
}

void Trail(Em60* b) {
  if (!(b->flags & OBJEM_FLAG_DRAWN) || b->trailEffect.bank == 255 || b->trailInterval == 0) return;
  // An interval of 5 returns on four calls and starts the effect on the fifth, then counts again.
  // An interval of 0 was already refused above and turns the trail off.
  if (b->trailCountdown > 0 && --b->trailCountdown > 0) return;
  Vec4 at = b->position;
  if (ModelPart* p = b->parts ? ModelGetJoint(b, b->trailPart) : nullptr) MtxApplyPoint(&p->world, &b->trailOffset, &at);
  ObjEffect(nullptr, -1, &at, &b->rotation, b->trailEffect.bank, b->trailEffect.number, kEffectId, b->effectGroup, b);
  b->trailCountdown = b->trailInterval;
}

}  // namespace

void Em60::Move() {
  HitIntake(this);
  Dispatch(this);
  // Dispatch may have released the board in Removal, and nothing below may touch it then.
  if (!UnitIsLive(this)) return;
  if (EnemyBase* c = carrier.Get()) ObjemFollowLook(this, c);
  // Cleared again each frame, after ObjemFollowLook, so that hiding wins over whatever look was
  // taken from the carrier.
  if (holdFlags & EM60_HIDDEN) flags &= ~OBJEM_FLAG_DRAWN;
  Trail(this);
  if (!carrier.Held() || routine[1] != EM60_CARRIED) return;
  const EnemyBase* c = carrier.Get();
  // A carrier was set but no longer exists: the board is released straight away. A carrier that
  // exists but has no hit points sends it through the removal state instead.
  if (!c) {
    g_EnemyPool.Release(this);
  } else if (c->hp < 1) {
    hp = 0;
    ObjemSetState(this, EM60_REMOVAL);
  }
}

void Em60::Reserved1(uintptr_t) {
  // A board still on a living carrier is kept; its carrier's fate decides in Move.
  if (!carrier.Get()) g_EnemyPool.Release(this);
}

EnemyBase* Em60Create(const EmBlock& model, const EmBlock& texture, const Vec4* position, const Vec4* rotation) {
  const PlacementData data{model.data, model.length, texture.data, texture.length};
  auto* b = static_cast<Em60*>(ObjemTake(OBJEM_BOARD, true, data, position, rotation));
  if (!b) return nullptr;
  // The main shape is set up before the pieces are added to the same unit.
  HitShapeInitEx(b, 0.0f, -50.0f, -100.0f, 200.0f, 100.0f, 300.0f, 0, 0);
  for (int i = 0; i < EM60_PIECES; ++i) {
    const Piece& p = kPieces[i];
    HitShapeAddEx(b, &b->pieces[i], p.x, p.y, p.z, p.radius, p.length, p.second, static_cast<uint16_t>(p.part),
                  HIT_SHAPE_ACTIVE);
  }
  HitBodyInit(&b->body, 0.0f, 0.0f, 0.0f, 150.0f, 150.0f, 150, 300.0f, 1, 0x2000, 10);
  b->hp = b->hpMax = OBJEM_HP_FULL;
  const Vec4 centre{0.0f, 0.0f, 0.0f, 1.0f}, size{2000.0f, 2000.0f, 2000.0f, 1.0f};
  ModelVolumeSet(&b->volume, 0, 0, &centre, &size, 2);
  EmFlagSet(b, OBJEM_STATE_HITTABLE);
  EmFlagSet(b, OBJEM_STATE_OBJECT);
  b->flags &= ~OBJEM_FLAG_CLEARED;
  HitBodySetMode(&b->body, 3);
  b->body.flags &= static_cast<uint16_t>(~HIT_BODY_ON);
  b->partCounter = NewCounter();
  ObjemSetState(b, EM60_REST);
  // Builds the matrices at once, so the board can be attached or launched before its first Move;
  // Em60Launch reads world.
  Rest(b);
  return b;
}

void Em60Attach(EnemyBase* board, ModelObject* carrier, int joint, int keepScale) {
  Em60* b = BoardOf(board);
  if (!b) return;
  // Pool membership is checked because the cast to EnemyBase holds just for units from that pool.
  // Other objects leave the board with no carrier.
  b->carrier.Set(g_EnemyPool.Holds(carrier) ? static_cast<EnemyBase*>(carrier) : nullptr);
  b->joint = joint;
  // Replaces the scale bit alone, so a hidden board stays hidden when it is attached again.
  b->holdFlags = (b->holdFlags & ~EM60_KEEP_SCALE) | (keepScale ? EM60_KEEP_SCALE : 0u);
  ObjemSetState(b, EM60_CARRIED);
}

void Em60Launch(EnemyBase* board, const Vec4* velocity, float gravity) {
  Em60* b = BoardOf(board);
  if (!b) return;
  b->motion.data = nullptr;
  if (velocity)
    ObjemTumbleSpread(&b->tumble, *velocity);
  else
    for (Vec4& v : b->tumble.velocity) v = Vec4{MathRandSF() * 20.0f, MathRandSF() * 20.0f, MathRandSF() * 20.0f, 0.0f};
  // Copied before the carrier is cleared, because the landing sound in Tumble still needs the
  // carrier's id.
  b->lastCarrier = b->carrier;
  b->carrier.Clear();
  b->hp = 0;
  b->gravity = gravity;
  // A carried board's place is in its matrix. Position has to be read back from it, since the
  // tumble looks for the floor below position.
  b->position = ObjemMatrixPoint(b->world);
  MtxToEulerXYZ(&b->world, &b->rotation);
  ObjemSetState(b, EM60_TUMBLING);
}

void Em60Destroy(EnemyBase* board) {
  Em60* b = BoardOf(board);
  if (!b) return;
  // Disappears at once without the effect and sound that Destroyed gives; the slot is released
  // when the removal state next runs.
  b->holdFlags |= EM60_HIDDEN;
  b->flags &= ~OBJEM_FLAG_DRAWN;
  b->hp = 0;
  ObjemSetState(b, EM60_REMOVAL);
}

// Changes the bit alone. Hiding takes effect in the next Move, and showing just stops Move from
// clearing the drawn flag.
void Em60Show(EnemyBase* board, int on) {
  Em60* b = BoardOf(board);
  if (!b) return;
  if (on)
    b->holdFlags &= ~EM60_HIDDEN;
  else
    b->holdFlags |= EM60_HIDDEN;
}

void Em60SpawnEffect(EnemyBase* board, int bank, int number) {
  if (Em60* b = BoardOf(board)) ObjEffect(b, -1, nullptr, nullptr, bank, number, kEffectId, b->effectGroup, b);
}

void Em60SetLandingEffect(EnemyBase* board, int bank, int number) {
  if (Em60* b = BoardOf(board)) b->landingEffect = ObjemEffectPair{uint8_t(bank), uint8_t(number)};
}

void Em60SetWaterEffect(EnemyBase* board, int bank, int number) {
  if (Em60* b = BoardOf(board)) b->waterEffect = ObjemEffectPair{uint8_t(bank), uint8_t(number)};
}

void Em60SetTrailEffect(EnemyBase* board, int bank, int number, int part, const Vec4& offset, int interval) {
  Em60* b = BoardOf(board);
  if (!b) return;
  b->trailEffect = ObjemEffectPair{uint8_t(bank), uint8_t(number)};
  b->trailPart = part;
  // The w of 1 makes the offset a point, so the part's translation is applied to it as well as its
  // rotation.
  b->trailOffset = Vec4{offset.x, offset.y, offset.z, 1.0f};
  // The countdown starts full, so the first trail effect comes after one whole interval.
  b->trailInterval = b->trailCountdown = static_cast<uint16_t>(interval);
}
