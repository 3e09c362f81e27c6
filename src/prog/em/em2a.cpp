/*
 * Runs two sorts of trap in one class: a spring trap that closes on the player or his partner, and
 * a wire that blows up when it is crossed or hit. Move reads hits first and then runs the current
 * state, so a hit changes the state within the same frame. Hit points mostly act as the armed
 * mark: at 0 shots and crossings no longer set the trap off. The spring trap also writes its open
 * or closed kind back to its placement entry, while the wire goes from armed through a short fuse
 * to its blast.
 */
#include "prog/em/em2a.h"

#include <cmath>
#include <cstdio>

#include "prog/em/em2a_catch.h"
#include "prog/enemy/family/sense/em_frame.h"
#include "prog/enemy/lib/em_damage.h"
#include "prog/enemy/lib/em_hit_effect.h"
#include "prog/enemy/lib/em_link.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/enemy/seam/em_player_port.h"
#include "prog/enemy/seam/em_shot_port.h"
#include "prog/enemy/variants/em_variants.h"
#include "prog/runtime/draw/model_volume.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/reader/read.h"
#include "prog/runtime/states/rank.h"
#include "prog/scenario/modules/read_module.h"
#include "prog/world/helper/helper_pool.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/motion/motion.h"
#include "prog/world/objects/unit_refs.h"

const char EM2A_MODULE_FILE[] = "rel\\em2a.rel";

namespace {

constexpr float kPi = kMathPi;
enum : uint32_t { kEffects = 17 };
enum : int { kBank = 34, kHitEffect = 9, kSnapEffect = 2, kWaterBlast = 6 };
enum : int { kSnapSound = 0, kShotSound = 2, kBlastSound = 20, kPlayerCategory = 1, kCaughtSound = 57 };
enum : int { kRankTrapSprung = 9, kCatchVibration = 7 };
enum : uint32_t { kArmedEffectId = 0x800 };
constexpr uint16_t kPlay1 = MOT_PLAY_ROOT_MOTION, kPlay5 = MOT_PLAY_ROOT_MOTION | MOT_PLAY_LOOP;
// A catch: the player within 300, the partner within 500, either within 500 in height.
constexpr float kPlayerStep = 300.0f, kPartnerStep = 500.0f, kStepHeight = 500.0f;
enum : uint8_t { kPartnerUncatchable = 2 };  // the partner's id that no trap catches

// The effect numbers are read on the wire's paths only, so the spring trap's -1 is never played.
struct Look {
  uint32_t model, texture;
  const char* drawModel;
  int armedEffect, blastEffect;
  float volume;
};
// Indexed by variant without a range test; Em2aInit replaces a variant past the end before the
// first lookup.
const Look kLooks[EM2A_VARIANTS] = {
    {3, 4, "XFile\\Em\\em2a\\em2a00.pmd", -1, -1, 750.0f},
    {5, 6, "XFile\\Em\\em2a\\em2a01.pmd", 3, 0, 8000.0f},
    {7, 8, "XFile\\Em\\em2a\\em2a02.pmd", 5, 4, 8000.0f},
};

bool IsWire(const Em2a* u) { return u->variant == EM2A_WIRE || u->variant == EM2A_WIRE_2; }

// The hit kinds that play no hit sound or effect (a knife's slip, a kick and the like).
bool Quiet(uint8_t kind) { return kind == 25 || kind == 31 || kind == 32; }

// True for a hit not yet taken and while the hit timer runs. Such a target cannot be caught, and a
// hit on a caught one can cut the catch short.
bool HitActive(const EnemyBase* c) { return (c->hitRecord.state & EM_HIT_PENDING) || c->hitRecord.timer != 0; }

// ---- Hit checks -------------------------------------------------------------------------------------

void ShotCheck(Em2a* u) {
  if (!EmTypeTakeHit(u)) return;
  const uint8_t kind = u->hitRecord.kind;
  switch (kind) {
    // These kinds do nothing to the trap, but the hit has already been taken above and does not
    // stay pending.
    case 14: case 19: case 20: case 22: case 23: case 41: case 42: case 45: return;
    default: break;
  }
  if (u->hp <= 0) return;  // a closed trap takes no more shots
  u->hp = 0;
  if (!Quiet(kind)) {
    EmTypeSound(u, kShotSound);
    EmSpawnHitEffect(u, kBank, kHitEffect, 0, 0, 0);
  }
  // A shot opens a holding trap instead of closing it and raises no rank event. With hit points at
  // 0 it ignores further shots until SpringOpen restores them.
  if (u->routine[1] == EM2A_HOLD) return EmSetMoveState(u, EM2A_SPRING_OPEN);
  GameRankEvent(kRankTrapSprung);
  EmSetMoveState(u, EM2A_SNAP);
}

void Trip(Em2a* u) {
  u->hp = 0;
  EmRecordKill(u);
  EmSetMoveState(u, EM2A_FUSE);
}

void WireCheck(Em2a* u) {
  if (u->hp <= 0) return;
  // Crossing the wire is tested before hits and raises no rank event; only setting it off with a
  // hit does.
  if (Em2aPlayerInWire(u) || Em2aEnemyInWire(u)) return Trip(u);
  if (!EmTypeTakeHit(u)) return;
  const uint8_t kind = u->hitRecord.kind;
  switch (kind) {
    // A shorter list than ShotCheck's: kinds 19, 41 and 45 set off a wire although they leave a
    // spring trap alone.
    case 14: case 20: case 22: case 23: case 42: return;
    default: break;
  }
  if (!Quiet(kind)) EmSpawnHitEffect(u, kBank, kHitEffect, 0, 0, 0);
  GameRankEvent(kRankTrapSprung);
  Trip(u);
}

// The step-in check (the pre function of the open trap): the player first, then the partner.
void StepInCheck(Em2a* u) {
  if (const EnemyBase* p = EmTypePlayer();
      p && EmFlatDist2(u->position, p->position) <= kPlayerStep * kPlayerStep && !HitActive(p) &&
      g_SystemWork->game.playerHp > 0 && std::fabs(p->position.y - u->position.y) <= kStepHeight) {
    // The trap takes the height of whoever stepped in, which may differ by up to 500, so that both
    // are level for the linked motion.
    u->position.y = p->position.y;
    return EmSetMoveState(u, EM2A_CATCH_PLAYER);
  }
  const auto* partner = static_cast<const EnemyBase*>(g_PartnerUnit);
  if (!partner || partner->id == kPartnerUncatchable || StatFlagTest(EM2A_STAT_PARTNER_CAUGHT) || HitActive(partner) ||
      g_SystemWork->game.partnerHp <= 0)
    return;
  if (EmFlatDist2(u->position, partner->position) > kPartnerStep * kPartnerStep ||
      std::fabs(partner->position.y - u->position.y) > kStepHeight)
    return;
  u->position.y = partner->position.y;
  EmSetMoveState(u, EM2A_CATCH_PARTNER);
}

// ---- The spring trap's states ------------------------------------------------------------------------

void Open(Em2a* u) {
  if (EmEnterStep(u)) EmTypePlay(u, 9, EM_NO_KEYS, 0, kPlay5);
}

// One frame of a catch's slide: linked for the slide's frames, then the motion alone; the motion's end.
uint16_t CatchStep(Em2a* u) {
  uint16_t status = 0;
  if (u->stateTimer2 > 0) {
    --u->stateTimer2;
    status = EmMoveWithLinked(u, 1.0f, 1.0f);
    // Without a motion of its own the trap would have no end to report, so one is added here and
    // CatchPlayer can finish.
    if (u->ownMissing) status |= MOT_STATUS_AT_END;
  } else {
    status = EmTypeStep(u);
  }
  return status;
}

void CatchPlayer(Em2a* u) {
  EnemyBase* player = EmTypePlayer();
  if (EmEnterStep(u)) {
    EmTypePlay(u, 10, 12, 5, kPlay1);
    EmTypeSound(u, kSnapSound);
    if (player) EmTypeSoundOf(player, kPlayerCategory, kCaughtSound, nullptr);
    EmPlayerPortGet().PlSetFaceAnim(1);
    EmCatchPlayer(u, 0.0f, 0, 34.69f, 0.0f, 250.42f, Em2aPlayerCaught);
    u->stateTimer = 120;
    // The slide is linked for 10 frames, while the catch camera runs for up to 120; CatchStep
    // counts the first and the block below the second.
    u->stateTimer2 = 10;
    EmTypeVibrate(kCatchVibration);
    Em2aWriteKind(u, EM2A_KIND_CLOSED);
  }
  // Past step 1 the catch is over for the trap and it rests as it is.
  if (u->routine[2] != 1) return;
  if (EmEnded(CatchStep(u))) {
    u->routine[2] = 2;
    u->hp = 0;
  }
  if (u->stateTimer > 0) {
    Em2aCatchCamera(u);
    --u->stateTimer;
  }
  // A hit on the player while event bit 0x4 is up ends the catch early: the trap jumps to the
  // motion's last frame, and the raised step keeps this body from running again.
  if ((EmTypeEvents(u) & 0x4) && player && HitActive(player)) {
    Em2aCatchMotionEnd(u);
    ++u->routine[2];
    u->hp = 0;
    return;
  }
  u->linkPos = u->position;
}

void CatchPartner(Em2a* u) {
  EnemyBase* partner = static_cast<EnemyBase*>(g_PartnerUnit);
  uint8_t& step = u->routine[2];
  if (step == 0) {
    EmTypePlay(u, 21, EM_NO_KEYS, 5, kPlay5);
    EmPlayerPortGet().PartnerSignal(1);
    EmTypeSound(u, kSnapSound);
    PartnerCatch(u, partner, kPi / 2.0f, 0, 409.6f, 0.0f, -12.87f, Em2aPartnerCaught);
    u->stateTimer2 = 10;
    // Disarmed at once, whereas CatchPlayer waits for the end of the motion.
    u->hp = 0;
    Em2aWriteKind(u, EM2A_KIND_CLOSED);
    step = 1;
  }
  switch (step) {
    case 1:
      if (EmCycled(CatchStep(u))) step = 2;
      break;
    case 2:
      EmTypePlay(u, 22, EM_NO_KEYS, 5, kPlay5);
      step = 3;
      [[fallthrough]];
    case 3:
      EmTypeStep(u);
      if (partner && HitActive(partner)) {
        Em2aCatchMotionEnd(u);
        u->hp = 0;
        return;
      }
      break;
    // No branch above leads here: steps 1 to 3 hold the partner until the step is set to 4. Motion
    // 23 then plays once, and the link position is no longer renewed.
    case 4:
      EmTypePlay(u, 23, 24, 5, kPlay1);
      step = 5;
      [[fallthrough]];
    default:
      EmTypeStep(u);
      return;
  }
  u->linkPos = u->position;
}

void Snap(Em2a* u) {
  if (EmEnterStep(u)) {
    // routine[3] is 1 for a trap placed closed: it uses key table 14 and makes no sound or effect,
    // as nothing has just sprung.
    if (u->routine[3] == 1) {
      EmTypePlay(u, 11, 14, 0, kPlay1);
    } else {
      EmTypePlay(u, 11, 13, 0, kPlay1);
      EmTypeSound(u, kSnapSound);
      EmTypeEffect(u, kBank, kSnapEffect);
    }
    Em2aWriteKind(u, EM2A_KIND_CLOSED);
    EmFlagClear(u, 5);
  }
  if (u->routine[2] == 1 && EmEnded(EmTypeStep(u))) u->routine[2] = 2;
}

void SpringOpen(Em2a* u) {
  if (EmEnterStep(u)) {
    Em2aWriteKind(u, EM2A_KIND_OPEN);
    EmTypePlay(u, 20, EM_NO_KEYS, 0, kPlay1);
    EmTypeSound(u, kSnapSound);
  }
  if (!EmEnded(EmTypeStep(u))) return;
  // Armed again only when the opening motion has ended; until then ShotCheck ignores shots.
  u->hp = 1;
  EmSetRoutine(u, EM_ROUTINE_NORMAL, EM2A_OPEN, 1);  // the open pose kept: motion 9 is not started again
}

void Hold(Em2a* u) {
  uint8_t& step = u->routine[2];
  if (step == 0) step = 1;
  if (step == 1) {
    // Starting the motion anew in each frame keeps it at its first frame until the placement flag
    // frees the trap.
    EmTypePlay(u, 18, 19, 0, kPlay1);  // held at the motion's start
    EmTypeStep(u);
    if (!(u->placeFlags & EM2A_PLACE_FREED)) return;
    Em2aWriteKind(u, EM2A_KIND_CLOSED);
    EmFlagClear(u, 5);
    u->hp = 0;
    EmTypePlay(u, 18, 19, 0, kPlay1);
    step = 2;
  }
  // Step 4 matches no branch, so the closed trap rests there.
  if (step == 2 && EmEnded(EmTypeStep(u))) step = 4;
}

// ---- The wire's states ---------------------------------------------------------------------------------

void RebuildMatrices(Em2a* u) {
  // The wire's states step no motion, so the matrices are rebuilt here, the unit's own before its
  // parts'. The crossing test and the blast points read them.
  u->CalcMatrix();
  ModelCalcPartMatrices(u);
}

void WireArmed(Em2a* u) { RebuildMatrices(u); }

void Blast(Em2a* u) {
  u->hp = 0;
  EmRecordKill(u);
  u->flags &= ~EM_OBJ_DRAWN;
  EmFlagClear(u, 5);
  EmTypeSoundOf(u, kPlayerCategory, kBlastSound, nullptr);
  EmEffectKillGroup(EM2A_EFFECT_GROUP, u);
  float surface = 0.0f;
  // Under water means that a water surface exists here and the floor lies below it; the water
  // blast then replaces the variant's own.
  const bool underWater = EmEffectPortGet().EffWaterHeight(&u->position, &surface) && EmTypeFloorAt(u->position) < surface;
  EmTypeEffect(u, kBank, underWater ? kWaterBlast : kLooks[u->variant].blastEffect);
  Vec4 points[2];
  Em2aBlastPoints(u, &points[0], &points[1]);
  // Each shot starts and ends at the same point, so it goes off on the spot, once near each end of
  // the wire.
  for (const Vec4& p : points) EmShotPortGet().WepShoot(nullptr, &p, &p, 19, WEP_SHOT_NOT_COUNTED, EM2A_BLAST_REACH);
}

void Fuse(Em2a* u) {
  if (EmEnterStep(u)) u->stateTimer = 3;
  // Step 2 keeps the blast from repeating, while the matrices are still rebuilt in each frame.
  if (u->routine[2] == 1 && EmTimerRun(u->stateTimer)) {
    Blast(u);
    u->routine[2] = 2;
  }
  RebuildMatrices(u);
}

void RunStates(Em2a* u) {
  // Only the open state has a step-in check in front of it, so no other state can begin a catch.
  static const EmStatePair<Em2a> kStates[EM2A_STATES] = {
      {StepInCheck, Open}, {nullptr, CatchPlayer}, {nullptr, CatchPartner}, {nullptr, Snap},
      {nullptr, SpringOpen}, {nullptr, Hold}, {nullptr, WireArmed}, {nullptr, Fuse},
  };
  EmDispatchPairs(u, kStates);
}

// ---- Init --------------------------------------------------------------------------------------------

void ReportVariant(Em2a* u) {
  char text[128];
  std::snprintf(text, sizeof text, "variant %u of set %u is past the type's variants (0 to 2): the spring trap",
                u->variant, u->setNumber);
  ReadErrorPrint("enemy", EmTypeFileName(u), text);
}

void HitShapes(Em2a* u) {
  if (!IsWire(u)) {
    HitShapeInitEx(u, 0, 0, 0, 500, 200, 500, 0, HIT_SHAPE_ACTIVE | HIT_SHAPE_BOX);
    return;
  }
  const ModelPart* middle = ModelGetJoint(u, 1);
  // Reads the joint after Em2aInit has scaled it, so the shapes fit the placed length. A missing
  // joint gives 0.
  const float a = 0.4f * std::fabs(middle ? middle->position.z : 0.0f);
  HitShapeInit(u, 0, -150, -100, 130, 300, 1, HIT_SHAPE_ACTIVE);
  HitShapeAdd(u, &u->shapes[0], 0, -150, 100, 130, 300, 3, HIT_SHAPE_ACTIVE);
  const float sag[5] = {-30.0f, -50.0f, -70.0f, -50.0f, -30.0f};
  // With joint 1 at z 500, `a` is 200 and the five shapes start at 0, 200, 400, 600 and 800, each
  // 200 long, sagging to -70 in the middle.
  for (int i = 0; i < 5; ++i)
    HitShapeAdd(u, &u->shapes[1 + i], 0, sag[i], a * static_cast<float>(i), 130, a, 1,
                HIT_SHAPE_ACTIVE | HIT_SHAPE_AXIS_Z);
}

void Em2aInit(Em2a* u) {
  if (u->variant >= EM2A_VARIANTS) {
    ReportVariant(u);
    u->variant = EM2A_SPRING_TRAP;
  }
  const Look& look = kLooks[u->variant];
  if (!EmTypeSetBody(u, look.model, look.texture, look.drawModel)) return;
  if (IsWire(u)) {
    const float scale = Em2aWireScale(u->variant, u->hp);
    // WireCheck takes 0 hit points for a wire already tripped, so this variant keeps at least 1.
    if (u->variant == EM2A_WIRE_2 && u->hp < 1) u->hp = 1;
    // Only the joints' z is stretched, which lengthens the wire without thickening it; it must be
    // done before HitShapes measures joint 1.
    for (int j : {1, 2})
      if (ModelPart* part = ModelGetJoint(u, j)) part->position.z *= scale;
  }
  u->flags &= ~EM_OBJ_ROOM_LIT;
  const Vec4 centre{0.0f, 0.0f, 0.0f, 1.0f}, size{look.volume, look.volume, look.volume, 1.0f};
  ModelVolumeSet(&u->volume, 0, 3, &centre, &size, 2);
  u->aimPart = IsWire(u) ? 1 : 0;
  u->aimOffset[0] = 0.0f, u->aimOffset[1] = IsWire(u) ? 0.0f : 300.0f, u->aimOffset[2] = 0.0f;
  HitBodyInit(&u->body, 0.0f, 0.0f, 0.0f, 500.0f, 400.0f, 400, 1500.0f, 3, 0x2000, 10);
  u->body.flags &= static_cast<uint16_t>(~HIT_BODY_ON);
  EmFlagSet(u, 11);
  HitShapes(u);
  EmTypeRegisterEffects(u, kEffects);
  u->typeFlags = 0;
  EmFlagSet(u, 5);
  uint8_t start = EM2A_OPEN, argument = 0;
  if (IsWire(u)) {
    EmTypeEffect(u, kBank, look.armedEffect, kArmedEffectId, EM2A_EFFECT_GROUP);
    start = EM2A_WIRE_ARMED;
  } else if (u->startKind == EM2A_KIND_HOLDING) {
    start = EM2A_HOLD;
  } else if (u->startKind == EM2A_KIND_CLOSED) {
    // A trap placed closed starts in the snap state without hit points, so it neither catches nor
    // takes shots.
    u->hp = 0;
    EmFlagClear(u, 5);
    start = EM2A_SNAP, argument = 1;
  } else if (u->startKind > EM2A_KIND_CLOSED) {
    EmTypeReportKind(u, EM2A_KIND_CLOSED);
  }
  EmSetMoveState(u, start, argument);
  RunStates(u);
}

}  // namespace

float Em2aWireScale(uint8_t variant, int16_t hp) {
  const int16_t least = variant == EM2A_WIRE_2 ? 1 : 0;
  // The placed hit points double as the wire's length: 2000 gives scale 1, 1000 gives 0.5, and a
  // negative value counts as the least.
  return static_cast<float>(hp < least ? least : hp) * 0.0005f;
}

bool Em2aInWire(const Em2a* u, const Vec4& point) {
  const ModelPart* first = ModelGetJoint(const_cast<Em2a*>(u), 0);
  const ModelPart* last = ModelGetJoint(const_cast<Em2a*>(u), 2);
  if (!first || !last) return false;
  const float length = VecDistance(&first->jointWorld, &last->jointWorld) + 100.0f;
  Mtx44 inverse;
  // The point is brought into the wire's own frame, where z runs along it, so a turned wire needs
  // only a plain box test. A rigid inverse suits a matrix of rotation and translation alone.
  MtxInverseRigid(&u->world, &inverse);
  Vec4 local;
  MtxApplyPoint(&inverse, &point, &local);
  // The box reaches 400 to each side, 250 up and 2000 down. The extra 100 of length is at the far
  // end only.
  return local.z >= 0.0f && local.z <= length && std::fabs(local.x) <= 400.0f && local.y >= -2000.0f &&
         local.y <= 250.0f;
}

bool Em2aPlayerInWire(Em2a* u) {
  const EnemyBase* player = EmTypePlayer();
  if (!player || !Em2aInWire(u, player->position)) return false;
  u->hp = 0;
  return true;
}

bool Em2aEnemyInWire(const Em2a* u) {
  for (BaseObject* o = g_EnemyPool.LiveHead(); o; o = o->next) {
    const auto* e = static_cast<const EnemyBase*>(o);
    // Other units, such as a second trap, do not trip the wire: only living enemies of the common
    // family do.
    if (e == u || !UnitIsLive(e) || !EmIsCommonFamily(e->id) || e->hp <= 0) continue;
    if (Em2aInWire(u, e->position)) return true;
  }
  return false;
}

void Em2aBlastPoints(const Em2a* u, Vec4* first, Vec4* second) {
  Em2a* self = const_cast<Em2a*>(u);
  const ModelPart* j0 = ModelGetJoint(self, 0);
  const ModelPart* j1 = ModelGetJoint(self, 1);
  const ModelPart* j2 = ModelGetJoint(self, 2);
  const auto toward = [](const Vec4& from, const Vec4& to) {
    const Vec4 d{to.x - from.x, to.y - from.y, to.z - from.z, 0.0f};
    const float length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    if (!(length > 0.0f)) return Vec4{from.x, from.y, from.z, 1.0f};  // coinciding joints: the joint itself
    const float k = EM2A_BLAST_OFFSET / length;
    // Each point lies a fixed offset from its end joint toward the middle one, whatever the wire's
    // length.
    return Vec4{from.x + d.x * k, from.y + d.y * k, from.z + d.z * k, 1.0f};
  };
  if (!j0 || !j1 || !j2) {
    *first = *second = Vec4{u->position.x, u->position.y, u->position.z, 1.0f};
    return;
  }
  *first = toward(j0->jointWorld, j1->jointWorld);
  *second = toward(j2->jointWorld, j1->jointWorld);
}

void Em2aWriteKind(Em2a* u, uint8_t kind) {
  u->startKind = kind;
  uint8_t* entry = EmGetSetEntry(u);
  // The entry is written only while it still carries this unit's id, so another type's placement
  // is left untouched.
  if (entry && entry[EM_SET_ENTRY_ID] == u->id) entry[EM_SET_ENTRY_START_KIND] = kind;
}

void Em2aCatchMotionEnd(Em2a* u) {
  // Played once from the start so that the motion's data is in place and its length can be read
  // below.
  EmTypePlay(u, 10, EM_NO_KEYS, 0, kPlay1);
  if (u->ownMissing || !u->motion.data) return;
  // The low 14 bits hold the frame count: 100 frames give 99 as the last. With a single frame the
  // motion already stands there and is not played again.
  const int last = (u->motion.data->frameWord & 0x3FFF) - 1;
  if (last > 0) EmTypePlay(u, 10, EM_NO_KEYS, 0, kPlay1, last);
  EmTypeStep(u);
}

void Em2a::Move() {
  if (routine[0] != EM_ROUTINE_INIT) {
    if (IsWire(this)) WireCheck(this);
    else ShotCheck(this);
  }
  typeFlags &= ~0xFu;
  // The damage and dying slots are empty because the hit checks answer with move states; no code
  // here may set those two routines.
  static void (*const kRoutines[])(Em2a*) = {Em2aInit, RunStates, nullptr, nullptr, EmTypeMotionOnly<Em2a>};
  if (!EmRunRoutine(this, kRoutines)) return;
  ModelLinkPartMatrices(this);
  EmTypeKeepFinite(this);
}

EM_TYPE_MODULE(Em2a, EM2A_MODULE_FILE);
