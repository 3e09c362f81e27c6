/*
 * Runs objects that explode when hit and the cart that rolls along a track until something stops
 * it. Each Move takes a hit, runs the current state, and then, if the object is still live, steps
 * its body, keeps its wall and counts down to the blast. BlowUp is the common end of hits, track
 * and collision: it zeroes the hit points, which bars a second explosion, and enters the blown
 * state. The area blast is only prepared there and fired by a later Move, so the object has to
 * stay in the pool until the countdown is over. A blown cart is then released, while a standing
 * object stays, hidden, with its record marked.
 */
#include "prog/objem/explosive/em_explosive.h"

#include <algorithm>
#include <cmath>

#include "prog/enemy/family/path/emi_block.h"
#include "prog/enemy/family/sense/em_frame.h"
#include "prog/enemy/lib/em_damage.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/object/common/obj_calls.h"
#include "prog/object/etc/room_tint.h"
#include "prog/objem/frame/objem_frame.h"
#include "prog/world/objects/unit_refs.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/model/model_pmd.h"

namespace {

constexpr float kBlastRise = 500.0f, kBlastReach = 6000.0f, kCartReach = 4000.0f;
// kTurn is a 512th of a full turn, about 0.7 degrees. kRoll turns the wheels once round for every
// 10000 units travelled.
constexpr float kTurn = 0.012271847f, kRoll = 0.002f * 0.31415927f;
constexpr float kPointReach = 500.0f;
// BLOWN_FRAMES must stay longer than BLAST_COUNTDOWN: a cart released before the countdown ends
// would never fire its blast.
enum : int { BLAST_SHOT_KIND = 19, BLAST_SHOT_FLAGS = 3, BLAST_COUNTDOWN = 2, BLOWN_FRAMES = 10 };
enum : int { COMMON_BANK = 1, CART_PLAYER_DAMAGE = 600, CART_PLAYER_REACTION = 8, CART_VIBRATION = 7 };
enum : uint8_t { TRACK_KIND = 6 };
enum : uint16_t { ROOM_OTHER_BLAST = 0x404 };  // kind 2's blast sounds 6/83 in this room
enum : uint32_t { WALL_FLAGS = HIT_ATTR_400000 };
enum : uint32_t { STAT_BLAST_FIRED = 8 };  // 0x800000 of the first status word
enum : uint8_t { COMMON_DAMAGE_ROUTINE = 2, COMMON_CRUSHED = 4 };

bool Standing(const EmExplosive* e) { return e->variant != EXPLOSIVE_CART; }

// The screen shake of a blast by the camera's squared distance from the object's first part.
void Shake(EmExplosive* e) {
  const Vec4& at = e->parts ? e->parts->jointWorld : e->position;
  const Vec4 eye = g_SystemWork->camera.eye;
  const float d = EmDist2(at, Vec4{eye.x, eye.y, eye.z, 1.0f});
  if (d >= 400000000.0f) return;
  // The limits are the squares of 20000, 15000, 10000 and 5000. A camera 12000 away gives
  // 144000000, which is over 10000 squared but not over 15000 squared, so the amplitude is 6.
  const float amplitude = d > 225000000.0f ? 4.0f : d > 100000000.0f ? 6.0f : d > 25000000.0f ? 8.0f : 10.0f;
  ObjShake(0, 5, amplitude, 2);
}

// Point and reach are stored now because the shot comes later, from the end of Move; the shake
// starts at once.
void Blast(EmExplosive* e, float reach) {
  e->blastPoint = EmRaised(e->position, kBlastRise);
  e->blastCountdown = BLAST_COUNTDOWN;
  e->blastReach = reach;
  Shake(e);
}

void BlowUp(EmExplosive* e) {
  e->hp = 0;
  e->flags &= ~OBJEM_FLAG_DRAWN;
  ObjSoundStop(&e->loopSound);
  if (!Standing(e)) {
    // The old effects go first: the explosion is put in the same group, so killing the group
    // afterwards would take it away too.
    ObjEffectsKill(0, e->effectGroup, e);
    ObjEffect(nullptr, -1, &e->position, &e->rotation, COMMON_BANK, e->fuse ? 5 : 6, 0, e->effectGroup, e);
    ObjemRoomSound(e, 3);
    // Only a cart with a fuse blasts its surroundings and shakes the screen; one without just
    // breaks up with effect 6.
    if (e->fuse) {
      ObjemRoomSound(e, 8);
      Blast(e, kCartReach);
    }
  } else if (e->effectBank != OBJEM_BANK_NONE) {
    // Reached only with an effect bank set. Without one a standing object vanishes with no sound,
    // effect, shake or blast.
    int sound = e->variant == 0 ? 72 : 86;
    if (e->variant != 0 && g_SystemWork->game.currentRoom == ROOM_OTHER_BLAST) sound = 83;
    ObjemRoomSound(e, sound);
    ObjEffect(nullptr, -1, &e->position, &e->rotation, e->effectBank, 0, 0, 0, e);
    Blast(e, kBlastReach);
  }
  ObjemSetState(e, EXPLOSIVE_BLOWN);
}

// The order of the tests matters: a kind in the first two lists keeps its fixed damage even if a
// later test would match it too. Blast kinds do 9999 near and 500 farther off, and a kind that no
// test matches does 9999.
int CartDamage(const EmExplosive* e, uint8_t kind) {
  if (kind <= 4 || kind == 17 || kind == 38 || kind == 43) return 500;
  if (kind == 9 || kind == 10 || kind == 16 || kind == 20 || kind == 21 || kind == 40) return 1000;
  if (ObjemTimerClearingKind(kind)) return 400;
  if (ObjemBlastKind(kind)) return ObjemHitDistance2(e) < OBJEM_NEAR2 ? 9999 : 500;
  return 9999;
}

// A blown object takes no more hits: it blows up once.
void TakeHit(EmExplosive* e) {
  if (e->hp <= 0) return;
  // An alert at its position blows it up whatever its kind, before any pending hit is looked at.
  if (ObjemBlastAlert(e->position)) return BlowUp(e);
  uint8_t kind = 0;
  if (!ObjemTakePending(e, &kind) || ObjemIgnoredKind(kind)) return;
  // Any hit that is not of an ignored kind finishes a standing object, whatever its damage; only
  // the cart wears down through its hit points.
  if (Standing(e)) {
    if (ObjemTimerClearingKind(kind)) e->hitRecord.timer = 0;
    e->hp = 0;
    return BlowUp(e);
  }
  e->hitRecord.timer = 1;
  EmApplyDamage(e, CartDamage(e, kind), 0);
  if (e->hp > 0) ObjemHitEffect(e, COMMON_BANK, 2);
  else BlowUp(e);
}

// Update runs on entry only, as the object stays put; the rest flag is set again each frame
// because Move clears it.
void StandingState(EmExplosive* e) {
  if (e->routine[2] == 0) e->Update(), e->routine[2] = 1;
  e->flags |= OBJEM_FLAG_REST;
}

void Blown(EmExplosive* e) {
  if (e->routine[2] == 0) {
    // The cart is made without a record, so only standing objects are marked.
    if (Standing(e)) ObjemRecordMark(e->record, OBJEM_RECORD_DESTROYED);
    e->body.flags &= static_cast<uint16_t>(~HIT_BODY_PUSH);
    e->hp = 0;
    e->flags &= ~OBJEM_FLAG_DRAWN;
    EmFlagClear(e, OBJEM_STATE_INTACT);
    e->timer = BLOWN_FRAMES;
    e->routine[2] = 1;
    return;
  }
  // The entry call sets 10 and returns, so a cart is released on the tenth call after it. A
  // standing object is never released here.
  if (--e->timer <= 0 && !Standing(e)) g_EnemyPool.Release(e);
}

// The next point of the track after `from` in list order (-1: none).
int NextTrackPoint(int from) {
  // A start of -1 becomes index 0, so the same search also finds the first track point. Points of
  // other kinds are skipped.
  EmiPoint p{};
  for (uint32_t i = static_cast<uint32_t>(from + 1); i < EmiPointCount(); ++i)
    if (EmiPointGet(i, &p) && p.kind == TRACK_KIND) return static_cast<int>(i);
  return -1;
}

// Toward the current point at the horizontal speed plus 1 (50 to 150); false at the track's end.
bool Steer(EmExplosive* e) {
  EmiPoint p{};
  if (!EmiPointGet(static_cast<uint32_t>(e->routePoint), &p)) return false;
  // Within 500 of the point the cart heads for the next one, at most one point a frame. After the
  // last, routePoint is -1 and the false return makes Rolling blow the cart up.
  if (EmFlatDist2(e->position, p.position) < kPointReach * kPointReach) {
    e->routePoint = NextTrackPoint(e->routePoint);
    if (e->routePoint < 0 || !EmiPointGet(static_cast<uint32_t>(e->routePoint), &p)) return false;
  }
  const float dx = p.position.x - e->position.x, dz = p.position.z - e->position.z;
  const float length = std::sqrt(dx * dx + dz * dz);
  const float speed = std::clamp(std::sqrt(e->velocity.x * e->velocity.x + e->velocity.z * e->velocity.z) + 1.0f,
                                 50.0f, 150.0f);
  // Exactly on the point there is no direction to divide out, so the old velocity is kept.
  if (length > 0.0f) e->velocity.x = dx / length * speed, e->velocity.z = dz / length * speed;
  return true;
}

// The box turns with the cart, with its long side along local x. The cart's origin rides 700 above
// the floor, so a point on level floor has a height of -700 and counts as inside, as does one up
// to 1400 above the floor.
bool InCartBox(const EmExplosive* e, const Vec4& point) {
  const Vec4 p = EmToYawFrame(e->position, e->rotation.y, point);
  return std::fabs(p.x) <= 1250.0f && p.y >= -2500.0f && p.y <= 700.0f && std::fabs(p.z) <= 700.0f;
}

// The player in its way is struck (the cart blows up: true); else the common enemies in it are crushed.
bool Contact(EmExplosive* e) {
  auto* player = static_cast<EnemyBase*>(g_PlayerUnit);
  // A player who is dead or still has an active hit is passed over, and the cart rolls on.
  if (player && player->hp > 0 && !EmHitIsActive(&player->hitRecord) && InCartBox(e, player->position)) {
    EmApplyDamage(player, CART_PLAYER_DAMAGE, 0);
    PlTakeHit(CART_PLAYER_REACTION, 0, 0);
    ObjVibrate(CART_VIBRATION);
    ObjShake(0, 5, 22.0f, 2);
    BlowUp(e);
    return true;
  }
  for (BaseObject* b = g_EnemyPool.LiveHead(); b; b = b->next) {
    auto* u = static_cast<EnemyBase*>(b);
    if (u == player || !EmIsCommonFamily(u->id) || u->hp <= 0 || !InCartBox(e, u->position)) continue;
    // Crushing bypasses the damage calculation: the hit points go straight to zero and the unit's
    // routine is forced. All four routine bytes are written so that its damage state begins from
    // its first step.
    u->hp = 0;
    u->hitRecord.position = e->position;
    u->routine[0] = COMMON_DAMAGE_ROUTINE, u->routine[1] = COMMON_CRUSHED, u->routine[2] = 0, u->routine[3] = 0;
  }
  return false;
}

void Rolling(EmExplosive* e) {
  if (e->routine[2] == 0) {
    e->routePoint = NextTrackPoint(-1);
    // With no track the cart goes straight to the blown state, skipping BlowUp and so its effect
    // and sound.
    if (e->routePoint < 0) {
      e->Update();
      ObjemSetState(e, EXPLOSIVE_BLOWN);
      return;
    }
    e->body.flags &= static_cast<uint16_t>(~HIT_BODY_ON);
    // One cart in four gets a fuse. It decides the burning effect, the looping sound and whether
    // the end brings an area blast.
    e->fuse = (MathRand() & 3) == 0;
    if (e->fuse) ObjEffect(e, -1, nullptr, nullptr, COMMON_BANK, 4, 0, e->effectGroup, e);
    e->soundTimer = 0, e->floorOffset = 700.0f, e->velocity = Vec4{};
    e->routine[2] = 1;
  }
  if (!Steer(e)) return BlowUp(e);
  // The test reads the timer before lowering it, so after a reset to 29 the sound starts again on
  // the 30th frame. The previous one is stopped first, so the two do not overlap.
  if (e->fuse && e->soundTimer-- <= 0) {
    e->soundTimer = 29;
    ObjSoundStop(&e->loopSound);
    e->loopSound = ObjSound(OBJEM_ROOM_SOUND, 6, &e->position, 0);
  }
  const Vec4 before = e->position;
  e->velocity.y -= 10.0f;
  e->position.x += e->velocity.x, e->position.y += e->velocity.y, e->position.z += e->velocity.z;
  const float floor = HitGetFloorY(&HitSysEat, &e->position, nullptr, 600.0f, 100000.0f, 0) + e->floorOffset;
  if (e->position.y < floor) {
    e->position.y = floor;
    e->velocity.y *= -0.3f;
    // Only a hard landing shows the effect: falling at 80 rebounds at 24 and passes, while the 10
    // that gravity adds in a frame rebounds at 3 and stays silent.
    if (e->velocity.y > 20.0f) {
      const Vec4 wheels = EmRaised(e->position, -700.0f);
      ObjEffect(nullptr, -1, &wheels, &e->rotation, COMMON_BANK, 3, 0, e->effectGroup, e);
      ObjemRoomSound(e, 2);
    }
  }
  const float dx = e->position.x - before.x, dz = e->position.z - before.z;
  // Without horizontal movement there is no heading to turn to, so the yaw is left alone.
  if (dx != 0.0f || dz != 0.0f) {
    const Vec4 ahead{e->position.x + dx, e->position.y, e->position.z + dz, 1.0f};
    e->rotation.y = MathWrapAngle(e->rotation.y + MathYawStepTo(&e->position, &ahead, e->rotation.y, kTurn));
  }
  // The distance is capped at 500, a turn of about 18 degrees a frame; at 150 it is about 5. The
  // joint is turned before Update so that this frame's pose includes it.
  if (ModelPart* wheels = ModelGetJoint(e, 0))
    wheels->rotation.x = MathWrapAngle(wheels->rotation.x + std::min(std::sqrt(EmDist2(before, e->position)), 500.0f) * kRoll);
  e->Update();
  // Comes last because it may blow the cart up; nothing after it relies on the rolling state, so
  // its result is not needed.
  Contact(e);
}

void WallUpkeep(EmExplosive* e) {
  if (!Standing(e)) return;
  // The wall goes in the same Move that blows the object up, ahead of the area blast one frame
  // later.
  if (e->hp <= 0) return ObjemBoxOff(e->wall);
  const Vec4 corners[4] = {{-330.0f, 0.0f, -330.0f, 1.0f}, {330.0f, 0.0f, -330.0f, 1.0f}, {330.0f, 0.0f, 330.0f, 1.0f},
                           {-330.0f, 0.0f, 330.0f, 1.0f}};
  e->wall = ObjemBoxPlace(e->wall, &HitSysEat, e->position, e->rotation, corners, 1250.0f, WALL_FLAGS);
}

// Shared setup for all kinds. It leaves the state and the intact flag to the caller, which has to
// set both before the object is used.
EmExplosive* Make(const PlacementData& data, const Vec4* position, const Vec4* rotation, int kind, int record) {
  auto* e = static_cast<EmExplosive*>(ObjemTake(OBJEM_EXPLOSIVE, false, data, position, rotation));
  if (!e) return nullptr;
  e->variant = static_cast<uint8_t>(kind);
  EtcApplyTint(e, kind == 0 ? 10 : 1);
  e->effectBank = OBJEM_BANK_NONE;
  HitBodyInit(&e->body, 0.0f, 750.0f, 0.0f, 300.0f, 300.0f, 300, 750.0f, 1, 0x2000, 10);
  HitBodySetMode(&e->body, 3);
  e->body.flags &= static_cast<uint16_t>(~HIT_BODY_BACKGROUND);
  if (kind == EXPLOSIVE_CART)
    HitShapeInit(e, 0.0f, 0.0f, 0.0f, 700.0f, 1250.0f, 1, HIT_SHAPE_ACTIVE | HIT_SHAPE_AXIS_X);
  else
    HitShapeInitEx(e, 0.0f, 0.0f, 0.0f, 330.0f, 1250.0f, 330.0f, 0, 1);
  e->hp = e->hpMax = OBJEM_HP_FULL;
  const Vec4 centre{0.0f, 0.0f, 0.0f, 1.0f}, size{2000.0f, 2000.0f, 2000.0f, 1.0f};
  ModelVolumeSet(&e->volume, 0, 0, &centre, &size, 0);
  EmFlagSet(e, OBJEM_STATE_HITTABLE);
  e->record = static_cast<uint8_t>(record);
  return e;
}

}  // namespace

EmExplosive* ExplosiveOf(EnemyBase* unit) {
  return unit && UnitIsLive(unit) ? dynamic_cast<EmExplosive*>(unit) : nullptr;
}

EnemyBase* EmExplosiveCreate(const PlacementData& data, const Vec4* position, const Vec4* rotation, int kind,
                             int record) {
  EmExplosive* e = Make(data, position, rotation, kind, record);
  if (!e) return nullptr;
  const uint16_t* word = ObjemRecordWord(record);
  // An object already destroyed starts blown with no hit points, so BlowUp does not run and its
  // explosion is not repeated.
  if (word && (*word & OBJEM_RECORD_DESTROYED)) {
    e->hp = 0;
    EmFlagClear(e, OBJEM_STATE_INTACT);
    ObjemSetState(e, EXPLOSIVE_BLOWN);
  } else {
    EmFlagSet(e, OBJEM_STATE_INTACT);
    ObjemSetState(e, EXPLOSIVE_STANDING);
  }
  // Places the wall at once, so it stands before the first Move.
  WallUpkeep(e);
  return e;
}

EnemyBase* EmExplosiveLaunchCart(const Vec4* position, const Vec4* rotation) {
  if (g_SystemWork->game.currentRoom != EXPLOSIVE_CART_ROOM) return nullptr;
  PlacementData data;
  data.model = ObjemRoomBlock(EXPLOSIVE_CART_MODEL_BLOCK, &data.modelLength);
  data.texture = ObjemRoomBlock(EXPLOSIVE_CART_TEXTURE_BLOCK, &data.textureLength);
  // The first missing requirement gives the message; with none missing, a null from Make is
  // reported as refused blocks. Another room returns above without a report.
  const char* fault = !data.model              ? "block 32 (the cart's model data) is absent: no cart"
                      : !data.texture          ? "block 33 (the cart's textures) is absent: no cart"
                      : NextTrackPoint(-1) < 0 ? "the marker points hold no track point (kind 6): no cart"
                                               : nullptr;
  EmExplosive* e = fault ? nullptr : Make(data, position, rotation, EXPLOSIVE_CART, OBJEM_RECORD_NONE);
  if (!e) {
    ObjemReport(ObjemRoomFileName().name, fault ? fault : "blocks 32 and 33 (the cart's model) are refused: no cart");
    return nullptr;
  }
  ModelPmdAttach(kExplosiveCartDrawing, e, nullptr, MODEL_PMD_CLASS_ROOM);
  e->effectGroup = EXPLOSIVE_CART_GROUP;
  // Replaces the shape set by Make, moved 350 back along local x; the volume below likewise grows
  // from 2000 to 4000.
  HitShapeInit(e, -350.0f, 0.0f, 0.0f, 700.0f, 1250.0f, 1, HIT_SHAPE_ACTIVE | HIT_SHAPE_AXIS_X);
  const Vec4 centre{0.0f, 0.0f, 0.0f, 1.0f}, size{4000.0f, 4000.0f, 4000.0f, 1.0f};
  ModelVolumeSet(&e->volume, 0, 0, &centre, &size, 0);
  EmFlagSet(e, OBJEM_STATE_INTACT);
  ObjemSetState(e, EXPLOSIVE_ROLLING);
  return e;
}

void EmExplosive::Move() {
  TakeHit(this);
  flags &= ~OBJEM_FLAG_REST;
  if (routine[0] == EM_ROUTINE_INIT) ObjemSetState(this, EXPLOSIVE_STANDING);
  if (routine[0] == EM_ROUTINE_NORMAL) switch (routine[1]) {
      case EXPLOSIVE_STANDING: StandingState(this); break;
      case EXPLOSIVE_BLOWN: Blown(this); break;
      case EXPLOSIVE_ROLLING: Rolling(this); break;
      default: break;
    }
  // Blown may just have released this object, so nothing below may touch it unless it is still
  // live.
  if (!UnitIsLive(this)) return;
  HitBodyStep(&body);
  WallUpkeep(this);
  // The count starts at 2 and is lowered in the same Move that blew the object up, leaving 1; the
  // next Move brings it to 0 and fires once.
  if (blastCountdown > 0 && --blastCountdown == 0) {
    ObjShoot(nullptr, &blastPoint, &blastPoint, BLAST_SHOT_KIND, BLAST_SHOT_FLAGS, blastReach);
    StatFlagSet(STAT_BLAST_FIRED);
  }
}

void EmExplosiveSetEffectBank(EnemyBase* object, int bank) {
  if (EmExplosive* e = ExplosiveOf(object)) e->effectBank = static_cast<uint8_t>(bank);
}
