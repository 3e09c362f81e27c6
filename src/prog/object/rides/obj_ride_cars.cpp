/*
 * Runs a three-section vehicle as a small state machine: it waits on its first leg, rides two legs
 * with whatever stands on it, then ends by a jump or a crash. The posed model gives the section
 * matrices, kept for this frame and the last, which drive the carrying, the collision meshes and
 * the running over. The end hands the player to one of two external routines, which find the
 * vehicle again through g_ride and play motions stored on it. routine[1] holds the step within
 * riding and ending, and the room script steers through bits in roomState.
 */
#include "prog/object/rides/obj_ride_cars.h"

#include <cmath>

#include "prog/enemy/seam/em_player_port.h"
#include "prog/enemy/common/em_common.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/object/pool/obj_pool.h"
#include "prog/object/rides/ride_carry.h"
#include "prog/object/seam/obj_game_port.h"
#include "prog/object/seam/obj_menu_port.h"
#include "prog/object/seam/obj_objem_port.h"
#include "prog/runtime/input/pad.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/seam/rt_sound_port.h"
#include "prog/sound/music/bgm.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/model/model_data.h"
#include "prog/world/model/model_pmd.h"
#include "prog/world/motion/motion.h"
#include "prog/world/objects/unit_refs.h"
#include "prog/world/prompt/action_prompt.h"

namespace {

constexpr const char* kModel = "XFile\\Obj\\obm\\obm6200.pmd";
constexpr uint16_t kPlay = 0x8001, kPlayerPlay = 0x201;
constexpr int kParts[RIDE_SECTIONS] = {0, 4, 8};
constexpr uint32_t kUnitMeshes[RIDE_SECTIONS] = {3, 2, 1}, kBackgroundMeshes[RIDE_SECTIONS] = {6, 5, 4};
constexpr uint32_t kStatusRiding = 26, kStatusLastLeg = 68;
constexpr float kRunOver = 50.0f, kRunOverReach = 400.0f;
constexpr int kRunOverKind = 18;
constexpr int kPromptCaption = 26, kPromptBucket = 11, kMashCaption = 25, kMashKind = 5;
constexpr uint32_t kMashButton = 0x80000000u;
constexpr int kMashFrames = 90;
constexpr int kPlayerSound = 1, kFootSound = 5;
constexpr uint32_t kGameOverDelay = 60;
const Vec4 kEndPlace{-201000.0f, -52400.0f, 78000.0f, 1.0f};
const Vec4 kJumpPlace{-201027.56f, -51832.78f, 73851.43f, 1.0f};
const Vec4 kHangPlace{-201073.98f, -52360.74f, 95662.8f, 1.0f};
const Vec4 kLandPlace{-201078.39f, -52361.7f, 95633.43f, 1.0f};
const Vec4 kCrashPlace{-201000.0f, -52400.0f, 87300.0f, 1.0f};

// The ride the player's routines belong to, and their counters.
UnitRef<ModelObject> g_ride;
struct Mash {
  int timer = 0, presses = 0;
} g_mash;

ObjRideCars* Cars(ModelObject* o) { return ObjAs<ObjRideCars>(o); }

// Gives null for a motion whose block is not bound, so a caller can test a leg before playing it.
const MotionData* Motion(ObjRideCars* c, int n) { return c->motions[n].base ? &c->motions[n] : nullptr; }

void Play(ObjRideCars* c, int n) { MotSet(c, &c->motion, Motion(c, n), nullptr, 0, kPlay, 0); }

void RoomSound(ObjRideCars* c, int index) { ObjSound(OBJ_SOUND_ROOM, index, &c->position, 0, &c->flags); }

// Builds the section's box in its own frame, 1800 wide, 1000 high and 3900 long, with the matrices
// of the last frame and this one. The turn is a copy, so a step made on the deck has to be written
// back.
RideDeck Deck(const ObjRideCars* c, int i) {
  RideDeck d;
  d.before = c->sectionBefore[i];
  d.after = c->sectionNow[i];
  d.turn = c->sectionTurn[i];
  d.low = Vec4{-900.0f, 0.0f, -1950.0f, 1.0f};
  d.high = Vec4{900.0f, 1000.0f, 1950.0f, 1.0f};
  return d;
}

// Call it once a frame, after the pose is updated: a second call would make both matrix sets equal
// and the sections would seem to stand still.
void CopySections(ObjRideCars* c) {
  for (int i = 0; i < RIDE_SECTIONS; ++i) {
    c->sectionBefore[i] = c->sectionNow[i];
    c->sectionNow[i] = *ObjJointMatrix(c, kParts[i]);
  }
}

// Places two meshes a section, one in each hit system, 500 above the section's origin and turned
// by its heading alone. A mesh not there yet is asked for again on the next call. Each has its own
// bit in reported: section 2 with k 1 gives bit 2 * 2 + 1 = 5.
void SectionMeshes(ObjRideCars* c) {
  for (int i = 0; i < RIDE_SECTIONS; ++i) {
    const Mtx44& m = c->sectionNow[i];
    const Vec4 at{m.at(3, 0), m.at(3, 1) + 500.0f, m.at(3, 2), 1.0f}, rotation{0.0f, ObjHeading(m), 0.0f, 0.0f};
    HitObject** meshes[2] = {&c->unitMeshes[i], &c->backgroundMeshes[i]};
    HitSystem* systems[2] = {&HitSysSat, &HitSysEat};
    const uint32_t entries[2] = {kUnitMeshes[i], kBackgroundMeshes[i]};
    for (int k = 0; k < 2; ++k) {
      if (*meshes[k]) {
        (*meshes[k])->state |= HIT_OBJ_ENABLED;
        HitObjSetMatrix(*meshes[k], &at, &rotation);
      } else {
        *meshes[k] = ObjRoomTableMesh(systems[k], entries[k], &at, &rotation, &c->reported, 1u << (2 * i + k));
      }
    }
  }
}

void SectionSteps(ObjRideCars* c) {
  const Vec4 point{0.0f, 500.0f, 0.0f, 1.0f};
  for (int i = 0; i < RIDE_SECTIONS; ++i) {
    Vec4 a, b;
    MtxApplyPoint(&c->sectionBefore[i], &point, &a);
    MtxApplyPoint(&c->sectionNow[i], &point, &b);
    c->sectionMove[i] = Vec4{b.x - a.x, b.y - a.y, b.z - a.z, 0.0f};
    // The deck step works out the turn, and it is stored because CarryUnit builds its decks afresh
    // from sectionTurn.
    RideDeck d = Deck(c, i);
    RideDeckStep(&d);
    c->sectionTurn[i] = d.turn;
  }
}

// Stops at the first section that takes the unit, so one standing where two boxes meet is not
// moved twice in a frame.
void CarryUnit(ObjRideCars* c, ModelObject* unit) {
  for (int i = 0; i < RIDE_SECTIONS; ++i)
    if (RideDeckCarry(unit, Deck(c, i), true)) return;
}

void CarryOne(ModelObject* unit, void* context) { CarryUnit(static_cast<ObjRideCars*>(context), unit); }

void FollowHeld(ModelObject* unit, void*) { ObjObjemPortGet().EmHeldObjectFollowHolder(unit); }
bool IsHeldObject(ModelObject* unit) { return unit->id == OBJEM_HELD_OBJECT; }

void RunOver(ObjRideCars* c) {
  const Vec4 before{c->sectionBefore[0].at(3, 0), c->sectionBefore[0].at(3, 1), c->sectionBefore[0].at(3, 2), 1.0f};
  const Vec4 now{c->sectionNow[0].at(3, 0), c->sectionNow[0].at(3, 1), c->sectionNow[0].at(3, 2), 1.0f};
  // Section 0 has to cover at least 50 units in the frame, so a slow or standing vehicle hits
  // nothing.
  if (MathDistance(&before, &now) < kRunOver) return;
  // Three shots, at the middle and 800 to each side, each with the same start and end point: the
  // reach alone gives them their size.
  for (float x : {0.0f, 800.0f, -800.0f}) {
    const Vec4 local{x, 0.0f, 0.0f, 1.0f};
    Vec4 at;
    MtxApplyPoint(&c->sectionNow[0], &local, &at);
    at.w = 1.0f;
    ObjShoot(c, &at, &at, kRunOverKind, OBJ_SHOT_QUIET, kRunOverReach);
  }
}

void Waiting(ObjRideCars* c) {
  // Setting leg 1 on each waiting frame poses the vehicle by that leg before the ride. Until the
  // room has bound the motions, only the matrices are built.
  if (Motion(c, RIDE_LEG1)) {
    Play(c, RIDE_LEG1);
    MotUpdate(c);
  } else {
    c->MatrixUpdate();
  }
  ModelStorePrevPos(c);
  CopySections(c);
  SectionMeshes(c);
  // The start bit stays set in roomState, so a start asked for before this routine runs is still
  // taken here. Carrying begins with the ride, not while waiting.
  if (c->roomState & RIDE_START) {
    StatFlagSet(kStatusRiding);
    c->carry = 1;
    ObjSetRoutine(c, RIDE_RIDING, 0);
  }
}

void LastLeg(ObjRideCars* c, bool ended) {
  // Still carrying at the end of the leg means the prompt was not answered, as its callback clears
  // carry. The trailing 0 is routine[3], which makes Ending choose the crash motion.
  if (ended && c->carry) {
    c->carry = 0;
    g_ride.Set(c);
    EmPlayerPortGet().PlSetExtRoutine(nullptr, PlRideCrash);
    ObjSetRoutine(c, RIDE_ENDING, 0, 0, 0);
    return;
  }
  const float frame = MotGetTime(&c->motion);
  if (frame > 2250.0f) StatFlagSet(kStatusLastLeg);
  if (frame > 2300.0f) ObjEffect(c, -1, nullptr, nullptr, 1, 19, 0, 0, c);
  // The prompt is added anew each frame past 2865. Its variant, 3 or 4, was drawn once when leg 2
  // began, so it does not change while shown.
  if (frame > 2865.0f && c->carry)
    ActionPromptAdd(g_ActionPrompts, kPromptCaption, kPromptBucket, ObjRideCarsPrompt, c, 0, c->promptChoice ? 4 : 3,
                    PROMPT_CALL, 0);
}

// Steps: 0 starts leg 1, 1 waits for its end, 2 waits for the room, 4 starts leg 2 and 5 runs it
// to the jump or the crash. The shared part below then moves sections and passengers.
void Riding(ObjRideCars* c) {
  switch (c->routine[1]) {
    case 0:
      Play(c, RIDE_LEG1);
      RoomSound(c, 0), RoomSound(c, 1);
      c->routine[1] = 1;
      MotUpdate(c);
      break;
    case 1:
      if (ObjMotionEnded(c)) {
        RoomSound(c, 2), RoomSound(c, 3);
        c->roomState |= RIDE_FIRST_LEG_DONE;
        c->routine[1] = 2;
      }
      break;
    case 2:
    case 3:
      if (c->motion.data) MotUpdate(c);
      // The continue bit is not cleared, so if the room sets it during leg 1, the second leg
      // follows as soon as the first is done.
      if (c->roomState & RIDE_CONTINUE) c->routine[1] = 4;
      break;
    case 4:
      Play(c, RIDE_LEG2);
      RoomSound(c, 0), RoomSound(c, 1);
      c->frameCounter = 20;
      c->promptChoice = static_cast<uint8_t>(MathRand() & 1);
      c->routine[1] = 5;
      MotUpdate(c);
      break;
    default: LastLeg(c, ObjMotionEnded(c)); break;
  }
  // LastLeg may just have begun the ending. Leaving here keeps the meshes switched off, as Move
  // left them, and carries nobody on that frame.
  if (c->routine[0] != RIDE_RIDING) return;
  ModelStorePrevPos(c);
  // The order matters: the matrices shift first, the steps derive each turn from them, and only
  // then can units be carried by the new values.
  CopySections(c);
  SectionSteps(c);
  if (c->carry && g_PlayerUnit) CarryUnit(c, g_PlayerUnit);
  RideEachCharacter(RideCarriesRange, CarryOne, c);
  // Held objects come after the characters, so they follow holders that have already been moved.
  RideEachCharacter(IsHeldObject, FollowHeld, nullptr);
  SectionMeshes(c);
  RunOver(c);
}

void Kill(ModelObject* unit, void*) {
  auto* u = static_cast<EnemyBase*>(unit);
  // Units already at 0 hp are passed over, so a death under way is not started again.
  if (u->hp <= 0) return;
  u->hp = 0;
  ObjSetRoutine(u, 2, 7, 0, 1);
  u->flags |= EM_FLAG_DROP_DONE;
}

void Vanish(ModelObject* unit, void*) {
  auto* u = static_cast<EnemyBase*>(unit);
  // The cast to EmCommon holds only for this unit class, which is why it is tested here although
  // the caller already chose by id.
  if (ObjDrawn(u) && u->unitClass == EM_UNIT_CLASS_COMMON) static_cast<EmCommon*>(u)->Vanish();
}

bool IsCommon(ModelObject* unit) { return EmIsCommonFamily(unit->id); }

void Ending(ObjRideCars* c) {
  if (c->routine[1] == 0) {
    c->position = kEndPlace;
    c->rotation.y = 0.0f;
    // routine[3] was set along with the routine: 1 by the prompt's callback, 0 by the crash.
    Play(c, c->routine[3] == 1 ? RIDE_END_JUMP : RIDE_END_CRASH);
    RoomSound(c, 2), RoomSound(c, 3), RoomSound(c, 9);
    RideEachCharacter(IsCommon, Kill, nullptr);
    c->routine[1] = 1;
    return;
  }
  if (c->routine[1] == 1 && ObjMotionEnded(c)) {
    // The common enemies were killed in the first step but go only now, with the vehicle, when the
    // end motion is over.
    RideEachCharacter(IsCommon, Vanish, nullptr);
    ObjShow(c, false);
    c->routine[1] = 2;
  }
}

// ---- The player's routines ----------------------------------------------------------------------------

void PlacePlayer(EnemyBase* player, const Vec4& at) {
  ModelSetPos(player, &at);
  player->rotation.y = 0.0f;
  player->MatrixUpdate();
}

void PlayOnPlayer(EnemyBase* player, int n, uint16_t flags) {
  // The player's motions are stored on the vehicle, so g_ride must be set before either external
  // routine starts.
  ObjRideCars* c = Cars(g_ride.Get());
  MotSet(player, &player->motion, c ? Motion(c, n) : nullptr, nullptr, 0, flags, 0);
}

void JointSound(EnemyBase* player, int index) {
  const Vec4 at = ObjJointPoint(player, 4, Vec4{0, 0, 0, 1});
  ObjSound(kPlayerSound, index, &at);
}

int PressesNeeded() {
  const int rank = g_SystemWork->game.rank;
  // Rank 2 needs 5 presses, ranks 3 to 7 need 10, and rank 8 needs 15.
  return rank < 3 ? 5 : rank > 7 ? 15 : 10;
}

}  // namespace

void ObjRideCars::Move() {
  // All meshes go off first, and SectionMeshes turns them on again. A frame that does not reach
  // it, as in the ending, leaves the vehicle without collision.
  for (int i = 0; i < RIDE_SECTIONS; ++i)
    for (HitObject* mesh : {unitMeshes[i], backgroundMeshes[i]})
      if (mesh) mesh->state &= ~HIT_OBJ_ENABLED;
  switch (routine[0]) {
    case RIDE_WAITING: Waiting(this); break;
    case RIDE_RIDING: Riding(this); break;
    case RIDE_ENDING: Ending(this); break;
    default: break;
  }
}

ObjRideCars* ObjRideCarsCreate(const PlacementData& data, const Vec4* position, const Vec4* rotation) {
  auto* c = ObjMakeAs<ObjRideCars>(data, position, rotation);
  if (!c) return nullptr;
  ModelPmdAttach(kModel, c, nullptr, MODEL_PMD_CLASS_ROOM);
  ObjVolume(c, 1, 5000.0f, 5000.0f, 5000.0f, OBJ_VOLUME_4);
  ObjBoxBody(c);
  ObjSetRoutine(c, RIDE_WAITING, 0);
  c->MatrixUpdate();
  // Called twice so that the before set holds the real starting matrices too. With one call it
  // would still be zero and the first movement would be measured from there.
  CopySections(c);
  CopySections(c);
  SectionMeshes(c);
  return c;
}

void ObjRideCarsSetMotions(ModelObject* o, const ObjBlock motions[RIDE_MOTIONS]) {
  ObjRideCars* c = Cars(o);
  if (!c || !motions) return;
  for (int i = 0; i < RIDE_MOTIONS; ++i) ObjBindMotion(&c->motions[i], motions[i], "ride motion");
  if (Motion(c, RIDE_LEG1)) Play(c, RIDE_LEG1);
}

void ObjRideCarsStart(ModelObject* o) {
  if (ObjRideCars* c = Cars(o)) c->roomState |= RIDE_START;
}

void ObjRideCarsContinue(ModelObject* o) {
  ObjRideCars* c = Cars(o);
  if (!c) return;
  c->roomState |= RIDE_CONTINUE;
  // Clearing the done bit lets the room wait on it without seeing the old answer after it has told
  // the ride to go on.
  c->roomState &= ~RIDE_FIRST_LEG_DONE;
}

bool ObjRideCarsFirstLegDone(ModelObject* o) {
  const ObjRideCars* c = Cars(o);
  return c && (c->roomState & RIDE_FIRST_LEG_DONE);
}

int ObjRideCarsSectionAt(ModelObject* o, const Vec4* point, Vec4* local) {
  ObjRideCars* c = Cars(o);
  if (!c || !point) return -1;
  for (int i = 0; i < RIDE_SECTIONS; ++i)
    if (RideDeckLocal(Deck(c, i), *point, local, &c->sectionNow[i])) return i;
  return -1;
}

void ObjRideCarsPrompt(void* target, int32_t) {
  ObjRideCars* c = Cars(static_cast<ModelObject*>(target));
  if (!c) return;
  // From here the vehicle's end no longer counts as a crash, and the final 1 selects the jump
  // motion in Ending.
  c->carry = 0;
  g_ride.Set(c);
  EmPlayerPortGet().PlSetExtRoutine(nullptr, PlRideJumpOff);
  ObjSetRoutine(c, RIDE_ENDING, 0, 0, 1);
}

// Runs once a frame as the player's external routine. Steps 0 and 1 play the jump, 2 and 3 the
// hang with its button mashing, then either 4 and 5 land the player and give control back, or 6
// and 7 play the fall and end the game.
void PlRideJumpOff(EnemyBase* player) {
  ObjMenuPortGet().SsSetOpenDelay(15);
  switch (player->routine[1]) {
    case 0:
      PlacePlayer(player, kJumpPlace);
      PlayOnPlayer(player, RIDE_PL_JUMP, kPlayerPlay);
      player->body.flags &= ~HIT_BODY_ON;
      player->routine[1] = 1;
      break;
    case 1: {
      // The end result is kept until the sounds are checked, so a cue on the last frame is not
      // lost.
      const bool ended = ObjMotionEnded(player);
      if (MotCheckFrame(&player->motion, 16.0f)) JointSound(player, 16);
      if (MotCheckFrame(&player->motion, 24.0f)) JointSound(player, 52);
      if (MotCheckFrame(&player->motion, 30.0f)) JointSound(player, 79);
      if (ended) player->routine[1] = 2;
      break;
    }
    case 2:
      PlacePlayer(player, kHangPlace);
      PlayOnPlayer(player, RIDE_PL_HANG, kPlayerPlay);
      g_mash.timer = kMashFrames;
      g_mash.presses = PressesNeeded();
      player->routine[1] = 3;
      break;
    case 3:
      ActionPromptAdd(g_ActionPrompts, kMashCaption, kPromptBucket, nullptr, player, 0, kMashKind, PROMPT_CALL, 0);
      if ((g_PadWork.TRG & kMashButton) && g_mash.presses > 0) --g_mash.presses;
      if (player->motion.data) MotUpdate(player);
      // The full 90 frames run even if the presses are done early. With 10 needed, 10 or more
      // leave 0 and lead to the landing, while 9 leave 1 and lead to the fall.
      if (--g_mash.timer <= 0) player->routine[1] = g_mash.presses == 0 ? 4 : 6;
      break;
    case 4:
      PlacePlayer(player, kLandPlace);
      StatFlagClear(kStatusLastLeg);
      PlayOnPlayer(player, RIDE_PL_LAND, kPlayerPlay);
      BgmRoomStop(2);
      BgmPlay(1, 47, BGM_FLAGS_SCREEN_MUSIC, 0, 0);
      player->routine[1] = 5;
      break;
    case 5: {
      const bool ended = ObjMotionEnded(player);
      if (MotCheckFrame(&player->motion, 140.0f)) ObjSound(kFootSound, 1, &player->position);
      if (MotCheckFrame(&player->motion, 173.0f)) ObjSound(kFootSound, 0, &player->position);
      if (ended) EmPlayerPortGet().PlClearExtRoutine();
      break;
    }
    case 6:
      PlacePlayer(player, kLandPlace);
      PlayOnPlayer(player, RIDE_PL_FALL, kPlayerPlay);
      JointSound(player, 74);
      ObjGamePortGet().GameOverStart(kGameOverDelay, 0);
      g_SystemWork->game.playerHp = 0;
      player->routine[1] = 7;
      break;
    default:
      if (player->motion.data) MotUpdate(player);
      break;
  }
}

void PlRideCrash(EnemyBase* player) {
  // The first call places the player and sets hp to 0; later calls only keep the motion running,
  // as no step here ends the routine.
  if (player->routine[1] == 0) {
    PlacePlayer(player, kCrashPlace);
    PlayOnPlayer(player, RIDE_PL_CRASH, kPlayerPlay);
    player->body.flags &= ~HIT_BODY_ON;
    g_SystemWork->game.playerHp = 0;
    JointSound(player, 74);
    player->routine[1] = 1;
    return;
  }
  if (player->motion.data) MotUpdate(player);
}
