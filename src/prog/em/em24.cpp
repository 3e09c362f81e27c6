/*
 * Runs a unit that either lies in wait and leaps or wanders away from the player, and that sinks
 * and leaves a pickup when killed. Each frame Move checks for damage, runs the routine that is
 * set, tilts the matrix, links the parts, and then settles the position by pushes, floor, water
 * and walls. The water flag is written at the end of a frame and read in the next by the damage
 * check and the death, so the order inside Move matters. Blocked frames are counted there too, and
 * the wander reads the count to know when to give up its heading.
 */
#include "prog/em/em24.h"

#include <cmath>

#include "prog/enemy/family/sense/em_frame.h"
#include "prog/enemy/lib/em_drop.h"
#include "prog/enemy/lib/em_hit_effect.h"
#include "prog/enemy/lib/em_pack.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/enemy/seam/em_objem_port.h"
#include "prog/enemy/seam/em_shot_port.h"
#include "prog/enemy/variants/em_variants.h"
#include "prog/runtime/draw/model_volume.h"
#include "prog/scenario/area/area_items.h"
#include "prog/runtime/maths/random.h"
#include "prog/scenario/modules/read_module.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/motion/motion.h"
#include "prog/world/objects/unit_refs.h"
#include "prog/world/view/cam_shake.h"

const char EM24_MODULE_FILE[] = "rel\\em24.rel";
const EmAttackParam EM24_ATTACK{500.0f, 8, 100, EM_ATTACK_KEEP_ONE, 0, 10};

namespace {

constexpr float kPi = kMathPi;
enum : uint32_t { kEffects = 3, kModel = 4, kTexture = 5, kPickupModel = 24, kPickupTextures = 25 };
enum : int { kBank = 28, kPickupKindBase = 290 };
constexpr uint16_t kPlay1 = MOT_PLAY_ROOT_MOTION, kPlay5 = MOT_PLAY_ROOT_MOTION | MOT_PLAY_LOOP;

bool Alive(const Em24* u) { return u->hp > 0; }

// hp goes to 0 before the routine changes, so Alive already fails for the rest of this frame and
// Tilt and the water test leave the body alone.
void Kill(Em24* u) {
  u->hp = 0;
  EmHitSetTimer(&u->hitRecord, 0, EM_HIT_TIMER_HOLD);
  EmSetRoutine(u, EM_ROUTINE_DYING, 0);
}

// The floor under a point from 600 above, raised to a water surface above it; `fallback` without one.
float GroundAt(const Vec4& point, float fallback, bool* water = nullptr) {
  const float floor = EmTypeFloorAt(point);
  float ground = floor > static_cast<float>(EM_TYPE_NO_FLOOR) ? floor : fallback;
  float surface = 0.0f;
  const bool wet = EmEffectPortGet().EffWaterHeight(&point, &surface) && surface > ground;
  if (wet) ground = surface;
  if (water) *water = wet;
  return ground;
}

// The leap's strike: once, the blow of the record at the joint against the player alone.
void StrikeTest(Em24* u, int joint) {
  if (u->attackLanded) return;
  const FrameObject* j = ModelGetPart(u, joint);
  if (!j) return;
  const int hit = EmAttackPlayer(&EM24_ATTACK, &j->jointWorld, &j->jointPrev, 1);
  if (!hit) return;
  u->attackLanded = 1;
  if (!(hit & 1)) return;
  PlSpawnHitEffectToward(&j->jointWorld, 1, kBank, 6);
  CamShakeStart(0, 0, 5, 22.0f, 2);
  EmTypeVibrate(7);
}

// routine[2] is 1 while it waits and 2 while it leaps. The ambushing flag has to be set again on
// each call, because Move clears it before the routines and would otherwise snap the leaping body
// to the floor.
void Ambush(Em24* u) {
  u->typeFlags |= EM24_AMBUSHING;
  if (EmEnterStep(u)) {
    EmTypePlay(u, 22, EM_NO_KEYS, 0, kPlay5);
    u->body.flags &= static_cast<uint16_t>(~HIT_BODY_ON);
    u->timerA = 45;
  }
  // This stands outside the step tests, so the unit keeps turning to the player in mid-leap, and
  // the velocity, held in its own axes, turns with it.
  if (const ModelObject* player = EmTypePlayer()) u->rotation.y = MathYawTo(&u->position, &player->position);
  if (u->routine[2] == 1) {
    EmTypeStep(u);
    if (!(u->placeFlags & EM24_PLACE_LEAP)) {
      EmHitSetTimer(&u->hitRecord, 0, 2);  // it cannot be hit while it only lies in wait
      return;
    }
    // The 45 frames begin to count when the placement flag is set, since the return above comes
    // first until then.
    if (!EmTimerRun(u->timerA)) return;
    EmTypePlay(u, 16, 23, 3, kPlay1);
    // Forward speed stays 200 while the fall starts at 100 a frame and gains 20 each airborne
    // frame: 100, 120, 140, so 360 down after three frames, before the world matrix scales or
    // turns it.
    u->leapVelocity = Vec4{0.0f, -100.0f, 200.0f, 0.0f};
    u->landed = u->attackLanded = 0;
    EmTypeSound(u, 4);
    EmTypeEffect(u, kBank, 5);
    u->routine[2] = 2;
  }
  EmHitSetTimer(&u->hitRecord, 0, 2);
  const uint16_t status = EmTypeStep(u);
  const uint8_t events = EmTypeEvents(u);
  if (events & 0x1) StrikeTest(u, 5);
  // Event bit 0x80 ends the travel. Until then a landed unit still slides forward, with its fall
  // speed put back to 0 on each contact.
  if (!(events & 0x80)) {
    u->body.flags |= HIT_BODY_BACKGROUND;
    Vec4 v;
    MtxApplyVector(&u->world, &u->leapVelocity, &v);
    u->position.x += v.x, u->position.y += v.y, u->position.z += v.z;
    u->leapVelocity.y -= 20.0f;
    // A floor above puts it there; without a floor under it, it lands at the miss height.
    const float floor = EmTypeFloorAt(u->position);
    const float ground = floor > static_cast<float>(EM_TYPE_NO_FLOOR) ? floor : static_cast<float>(EM_TYPE_NO_FLOOR);
    if (ground >= u->position.y) {
      u->position.y = ground;
      u->leapVelocity.y = 0.0f;
      u->landed = 1;
    }
  }
  // Both are needed: a motion that ends in the air must wait for the ground, and a landed unit
  // must finish its motion. The body flag cleared on entry comes back here.
  if (EmEnded(status) && u->landed) {
    u->body.flags |= HIT_BODY_ON;
    EmSetMoveState(u, EM24_WANDER);
  }
}

void Wander(Em24* u) {
  if (u->routine[2] == 0) {
    EmTypePlay(u, (EmTypeRand() & 1) ? 6 : 7, EM_NO_KEYS, 3, kPlay5);
    const ModelObject* player = EmTypePlayer();
    // The yaw is taken from the player to the unit, so the base heading points away from the
    // player before the random offset is added.
    u->heading = MathWrapAngle((player ? MathYawTo(&player->position, &u->position) : u->rotation.y) +
                               MathRandSF() * kPi / 2.0f);
    u->stuckCount = 0;
    // A draw of 100 gives 30 + 100 % 30 = 40 frames on the first heading; the later draws are
    // shorter, here 15 + 100 % 15 = 25.
    u->headingTimer = static_cast<int16_t>(30 + EmTypeRand() % 30);
    u->routine[2] = 1;
  }
  if (u->routine[2] == 1) {
    if (u->headingTimer == 0) {
      u->headingTimer = static_cast<int16_t>(15 + EmTypeRand() % 15);
      u->heading = MathWrapAngle(u->heading + MathRandSF() * kPi / 4.0f);
    } else {
      --u->headingTimer;
    }
    // At pi/128 a frame a quarter turn takes 64 frames, so a new heading may be drawn before the
    // old one is reached.
    u->rotation.y = MathWrapAngle(u->rotation.y + MathAngleStep(u->rotation.y, u->heading, kPi / 128.0f));
    // EmTypeStep stands first so that the motion advances whatever the count is. At the end of a
    // cycle, two or more blocked frames in a row lead to a single motion, after which step 0 picks
    // a fresh heading.
    if (EmCycled(EmTypeStep(u)) && u->stuckCount > 1) {
      EmTypePlay(u, (EmTypeRand() & 1) ? 8 : 9, EM_NO_KEYS, 3, kPlay1);
      u->routine[2] = 2;
    }
    return;
  }
  if (EmEnded(EmTypeStep(u))) u->routine[2] = 0;
}

// The damage routine: back to the wander (the type has no hit reaction; damaging hits kill).
void ToWander(Em24* u) { EmSetMoveState(u, EM24_WANDER); }

void RunMove(Em24* u) {
  static void (*const kMove[EM24_MOVE_STATES])(Em24*) = {Ambush, nullptr, Wander};
  EmDispatch(u, kMove);
}

void PickupDrop(Em24* u) {
  const int item = Em24PickupItem(EmTypeRand() & 0xF);
  const EmBlock model = EmPackSlot(u, kPickupModel);
  // Item 9 takes texture slot 25 + 1 = 26 and object kind 290 + 9 = 299. An item below 8 would
  // wrap the unsigned slot number.
  const uint32_t textureSlot = kPickupTextures + static_cast<uint32_t>(item - 8);
  const EmBlock texture = EmPackSlot(u, textureSlot);
  EmObjemPort& objem = EmObjemPortGet();
  // Without its blocks the pickup is its item area alone, and one line names the slot.
  ModelObject* object = nullptr;
  if (model && texture) object = objem.EmHeldObjectCreate(model, texture, &u->position, &u->rotation, 1, kPickupKindBase + item);
  else EmTypeReport(u, model ? textureSlot : kPickupModel, "(the pickup's block) is absent: its item lies alone");
  const int area = AreaDropItem(&u->position, item, 0, 255, -1, nullptr, -1);
  if (!object) return;
  // A negative area means none was made, and the object is then left unbound but still gets its
  // hit settings.
  if (area >= 0) {
    AreaBindItemModel(area, object);
    objem.EmHeldObjectSetArea(object, area);
  }
  objem.EmHeldObjectSetHitShape(object, 100.0f, 10.0f, nullptr);
  objem.EmHeldObjectSetHitEffect(object, kBank, 31);
  objem.EmHeldObjectSetHitSound(object, EM_TYPE_SOUND_CATEGORY, 12, u->id);
}

// The death counts its phases in the sub-state byte.
void Death(Em24* u) {
  u->motion.stateFlags &= ~MOT_STATE_VIEW_CULL;
  switch (u->routine[1]) {
    case 0:
      u->body.flags &= static_cast<uint16_t>(~HIT_BODY_LINE_TESTS);
      if (u->typeFlags & EM24_ON_WATER) {
        // The water flag must be copied now: Move sets it for live units alone, so it is gone by
        // the time phase 2 chooses its effect.
        u->deathOnWater = 1;
        EmTypePlay(u, 20, EM_NO_KEYS, 3, kPlay1);
        EmTypeEffect(u, kBank, 7);
      } else {
        EmTypePlay(u, 18, EM_NO_KEYS, 3, kPlay1);
      }
      EmRecordKill(u);
      u->routine[1] = 1;
      [[fallthrough]];
    case 1:
      if (EmEnded(EmTypeStep(u))) u->routine[1] = 2;
      break;
    case 2:
      u->timerA = 60;
      EmTypeEffect(u, kBank, u->deathOnWater ? 3 : 1);
      PickupDrop(u);
      EmTypeSound(u, EM_TYPE_HIT_SOUND);
      u->routine[1] = 3;
      break;
    case 3:
      EmTypeStep(u);
      u->position.y -= 2.0f;
      // Starting from 1.0 the fade takes about 20 frames, in which the body sinks about 40.
      u->factors[1] -= 0.05f;
      if (u->factors[1] < 0.0f) {
        u->factors[1] = 0.0f;
        EmTypeLeaveInert(u);
        // Move tests this flag right after the routines, so pushing, floor and wall checks stop in
        // this same frame.
        u->typeFlags |= EM24_GONE;
        u->routine[1] = 4;
      }
      break;
    default: break;
  }
}

// The alert is tried first and needs no hit. For a hit, the ignored kinds return before sound,
// effect or death, and the amount of damage is never looked at.
void DamageCheck(Em24* u) {
  if (Alive(u) && !EmHitIsActive(&u->hitRecord) && EmTypeAlertKills(u)) return Kill(u);
  if (!EmTypeTakeHit(u)) return;
  if (Em24IgnoresKind(u->hitRecord.kind)) return;
  if (!Alive(u)) return;
  EmTypeSound(u, 8);
  EmSpawnHitEffect(u, kBank, (u->typeFlags & EM24_ON_WATER) ? 2 : 0, 0, 0, 0);
  Kill(u);
}

// The body pitched to the slope under it (the floors at two probes 200 ahead and behind, raised to the
// water).
void Tilt(Em24* u) {
  if (!Alive(u)) return;
  const Vec4 front = EmFramePoint(u, 0.0f, 1000.0f, 200.0f), back = EmFramePoint(u, 0.0f, 1000.0f, -200.0f);
  float d = GroundAt(front, u->position.y) - GroundAt(back, u->position.y);
  d = d > 400.0f ? 400.0f : d < -400.0f ? -400.0f : d;
  u->pitch = u->pitch * 0.95f + (-std::atan2(d, 400.0f)) * 0.05f;
  Mtx44 turn, turned;
  MtxMakeRotAxis(&turn, 'x', u->pitch);
  // The pitch is applied first, in the unit's own axes, then the world matrix. It must be done
  // before Move links the part matrices, or the parts would stay level.
  MtxMul(&u->world, &turn, &turned);
  u->world = turned;
}

void Em24Init(Em24* u) {
  // Without a body it returns before a move state is set, and none of the collision setup below is
  // done.
  if (!EmTypeSetBody(u, kModel, kTexture, "XFile\\Em\\em24\\em2400.pmd")) return;
  // A draw of 128 gives 1.1 + 0.075 = 1.175.
  const float s = 1.1f + static_cast<float>(EmTypeRand()) * 0.15f / 256.0f;
  u->scale = Vec4{s, s, s, 1.0f};
  EmTypeRegisterEffects(u, kEffects);
  const Vec4 centre{0.0f, 0.0f, 0.0f, 1.0f}, size{1000.0f, 1000.0f, 1000.0f, 1.0f};
  ModelVolumeSet(&u->volume, 0, 0, &centre, &size, 2);
  HitBodyInit(&u->body, 0.0f, -50.0f, 0.0f, 350.0f, 150.0f, 150, 100.0f, 0, 0x2000, 10);
  u->body.flags &= static_cast<uint16_t>(~HIT_BODY_BOX);
  EmFlagSet(u, 1);
  EmFlagSet(u, 11);
  u->flags &= ~EM_OBJ_ROOM_LIT;
  HitShapeInit(u, 0, 0, 0, 50, 50, 0, 5);
  const uint16_t joints[5] = {2, 5, 7, 9, 11};
  for (int i = 0; i < 5; ++i) HitShapeAdd(u, &u->shapes[i], 0, 0, 0, 50, 50, joints[i], 5);
  u->typeFlags = 0;
  u->stuckCount = 0;
  u->rippleTimer = 2;
  u->pitch = 0.0f;
  EmTypePlay(u, 14, EM_NO_KEYS, 0, kPlay5);
  EmTypeStep(u);
  EmSetMoveState(u, u->startKind != 0 ? EM24_WANDER : EM24_AMBUSH);
  // The chosen state runs at once, so its entry step is done in the frame of creation.
  RunMove(u);
}

}  // namespace

bool Em24IgnoresKind(uint8_t kind) {
  switch (kind) {
    case 14: case 20: case 22: case 23: case 25: case 31: case 32: case 42: return true;
    default: return false;
  }
}

// Out of 16 values, 12 give item 8, three give 9 and one gives 10. The mask accepts larger input:
// 0x1D becomes 13 and gives item 9.
int Em24PickupItem(uint32_t nibble) {
  const uint32_t n = nibble & 0xF;
  return n < 12 ? 8 : n < 15 ? 9 : 10;
}

void Em24::Move() {
  if (routine[0] != EM_ROUTINE_INIT) DamageCheck(this);
  typeFlags &= ~EM24_AMBUSHING;
  static void (*const kRoutines[])(Em24*) = {Em24Init, RunMove, ToWander, Death};
  if (!EmRunRoutine(this, kRoutines)) return;
  Tilt(this);
  ModelLinkPartMatrices(this);
  typeFlags &= ~EM24_ON_WATER;
  if (typeFlags & EM24_GONE) return EmTypeKeepFinite(this);
  // Taken after the routine's own move, so the blocked test compares against where the unit meant
  // to be before pushes, floor, water and walls shifted it.
  const Vec4 before = position;
  UnitPushApart(this);
  HitBodyStep(&body);
  if (Alive(this)) {
    if (!(typeFlags & EM24_AMBUSHING)) {
      const float floor = EmTypeFloorAt(position);
      if (floor > static_cast<float>(EM_TYPE_NO_FLOOR)) position.y = floor;
    }
    float surface = 0.0f;
    // This follows the floor snap because the surface is compared with the settled height; water
    // level with the floor or under it does not count.
    if (EmEffectPortGet().EffWaterHeight(&position, &surface) && surface > position.y) {
      typeFlags |= EM24_ON_WATER;
      position.y = surface;
      if (EmTimerRepeat(rippleTimer, int16_t{2})) EmTypeEffect(this, kBank, 4);
    }
    HitBodyCheckBgMask(&HitSysSat, this, 0);
  }
  stuckCount = EmTypeBlocked(this, before) ? static_cast<int16_t>(stuckCount + 1) : int16_t{0};
  EmTypeKeepFinite(this);
}

EM_TYPE_MODULE(Em24, EM24_MODULE_FILE);
