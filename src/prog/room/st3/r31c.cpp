// Room 0x31c: a large multi-level room of moving pieces and breakable targets. Nine set objects move
// between a home and an out position (each with its sounds, its collisions switched off while out and
// the door-unlock flag it holds while out); eight targets on props take damage by the kind of hit and
// fall for good; the room flags put the pieces back where the player left them on a return.
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <iterator>

#include "prog/effect/fade/fade.h"
#include "prog/enemy/actor/actor_enemy.h"
#include "prog/enemy/actor/actor_ally_foe.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/lib/em_hit_effect.h"
#include "prog/object/etc/etc_slots.h"
#include "prog/objem/animprop/em_anim_prop.h"
#include "prog/objem/door/em_door.h"
#include "prog/objem/lever/em_lever.h"
#include "prog/objem/toppler/em_toppler.h"
#include "prog/player/iface/pl_iface.h"
#include "prog/room/frame/room_script.h"
#include "prog/room/st3/st3_rooms.h"
#include "prog/room/st3/st3_script.h"
#include "prog/runtime/draw/room_item.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/shorthand.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/runtime/memory/work.h"
#include "prog/runtime/card/shop_stock.h"
#include "prog/runtime/states/rank.h"
#include "prog/menu/item/item_service.h"
#include "prog/scenario/event/evt_player.h"
#include "prog/scenario/seam/sce_player_port.h"
#include "prog/world/prompt/action_prompt.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/area/area_items.h"
#include "prog/sound/ambience/snd_room.h"
#include "prog/sound/music/bgm.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/world/collision/hit_shape.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/objects/base_object.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/model/model_pmd.h"
#include "prog/world/objects/unit_refs.h"
#include "prog/world/hud/countdown.h"
#include "prog/world/hud/hud.h"
#include "prog/scenario/modules/read_module.h"
#include "prog/scenario/seam/sce_effect_port.h"
#include "prog/scenario/seam/sce_game_port.h"
#include "prog/scenario/seam/sce_message_port.h"
#include "prog/sound/request/snd_request.h"
#include "prog/menu/subscreen/ss_context.h"
#include "prog/menu/subscreen/sscrn.h"
#include "prog/menu/item/item_inventory.h"
#include "prog/runtime/states/ps2scheduler.h"

namespace {

// Room flags.
enum : uint32_t { kFlagItemFirst = 3, kFlagTargetFirst = 7, kFlagLiftBack = 17, kFlagExit = 20,
                  kFlagToppler = 23, kFlagUpperRoute = 24 };
// TimeUp sets kProgressWrecked. On a later entry R31cInit reads it to show the wreck in place of
// the gate set, load the other rubble collision and switch off the two areas of kWreckedAreas.
enum : uint32_t { kProgressWrecked = 67, kProgressEntered = 82 };
// kUnlockItems also serves as this room's memory that all three key items were fitted: ItemsDone
// sets it, and R31cInit tests it to choose between putting piece 120 out at once and starting the
// Items task again.
enum : uint32_t { kUnlockItems = 22, kUnlockDoor = 112 };
enum : int { kBlockMain = 1, kBlockEnemy = 14, kAreaExit = 0, kAreaLiftBack = 25, kChapter = 16, kExitFade = 1,
             kExitFadeFrames = 30 };
enum : int { kEntryGate = 7, kEntryRubble = 4, kEntryRubbleWrecked = 5, kEntryRouteMain = 9, kEntryRouteEnemy = 6 };
enum : int { kObjWreck = 200, kObjRoutePanel = 181, kObjToppler = 106, kEtcToppler = 16, kEtcDoor = 8 };
enum : int { kEtcLeverA = 17, kEtcLeverB = 18, kTargetSound = 0 };
enum : uint32_t { kTopplerZoneRaised = 0x20 };
constexpr int kGateSet[] = {180, 150, 151, 153, 154, 140, 145, 141, 124, 123, 128, 109, 160};
constexpr int kWreckedAreas[] = {135, 143};
constexpr float kTopplerRaisedY = 5200.0f, kTopplerLowY = 2000.0f;
constexpr float kHalfPi = 1.5707964f, kPi = 3.1415927f;

// ---- Pieces ----------------------------------------------------------------------------------------------

enum : uint8_t { kPieceIdle = 0, kPieceOut = 1, kPieceBack = 2 };
// This is where a piece stands, as scenes see it, apart from the state that drives its motion.
// PieceWait compares against it, so home and out are written when a movement is completely over,
// and kMovedOnWay covers all the time between.
enum : int32_t { kMovedHome = 0, kMovedOut = 1, kMovedOnWay = 2 };
enum : int { kShakeFrames = 5, kSettleFrames = 30, kNoSound = -1 };
constexpr float kShake = 20.0f;

// How a piece moves: its axis (0 x, 1 y, 2 z) and travel, its collisions (room block 1 entry, and
// whether block 14 has one of the same entry), the door-unlock flag it holds while out, its out sound,
// step and arrival sound, and the return's start sound, speed, growth per frame and end sound.
struct PieceDef {
  // The axis number goes to Axis(), where 0 is x, 1 is y and anything else is z. A piece moves
  // along this one axis; its other two coordinates keep their home values except during the shake
  // at the end of a return.
  int object, axis;
  float travel;
  int wallEntry;
  bool enemyWall;
  uint32_t unlock;
  int outSound;
  // Its sign must agree with the sign of travel. PieceOut picks its arrival test from the sign of
  // this step, so a step pointing the wrong way would carry the piece off without reaching its
  // end.
  float outStep;
  int outEnd;
  int backSound;
  // backGrowth is added to the speed after each frame's step, so a non-zero value gives an
  // accelerating fall. PieceBack reads the direction from the current speed, so the growth must
  // not turn its sign round on the way home.
  float backSpeed, backGrowth;
  int backEnd;
  // When set, PieceBack plays the out-arrival sound of the piece 127 entry on each frame of the
  // return, whichever piece is moving, so another row that sets it gets the same sound.
  bool backSoundEachFrame;
};
constexpr int kNone = -1;
// In the work block's order.
constexpr PieceDef kPieces[] = {
    {120, 0, 3333.0f, kNone, false, 111, 15, 60.0f, kNoSound, kNoSound, 30.0f, 0.0f, kNoSound, false},
    {121, 1, 3000.0f, 2, false, 113, 5, 45.0f, 6, 7, -40.0f, -20.0f, 8, false},
    {124, 1, -1100.0f, 3, false, 0, 33, -30.0f, kNoSound, 33, 30.0f, 0.0f, kNoSound, false},
    {123, 2, 3583.0f, 4, true, 0, 13, 60.0f, 14, 13, -60.0f, 0.0f, 14, false},
    {125, 1, -1520.0f, kNone, false, 0, 20, -30.0f, kNoSound, kNoSound, 30.0f, 0.0f, kNoSound, false},
    {126, 1, -1060.0f, kNone, false, 0, 29, -30.0f, kNoSound, kNoSound, 30.0f, 0.0f, kNoSound, false},
    {127, 1, -2700.0f, 1, false, 117, 5, -45.0f, 6, 5, 40.0f, 0.0f, kNoSound, true},
    {128, 1, 2900.0f, 5, false, 0, 5, 45.0f, 6, 7, -40.0f, -20.0f, 8, false},
    {109, 1, 3200.0f, 8, false, 0, 5, 45.0f, 6, 7, -40.0f, -20.0f, 8, false},
};
// This also sizes the pieces array in R31cWork, so a new row in the table brings its own work slot
// with it.
constexpr int kPieceCount = static_cast<int>(std::size(kPieces));
// These indices must follow the row order of kPieces, not the object numbers: 124 comes before
// 123, and 109 is last. DefOf finds a piece's row by its position in the work array, so a mismatch
// would give a scene the wrong piece.
enum : int { kPiece120 = 0, kPiece121 = 1, kPiece124 = 2, kPiece123 = 3, kPiece125 = 4, kPiece126 = 5,
             kPiece127 = 6, kPiece128 = 7, kPiece109 = 8 };
enum : int { kItems = 3 };
constexpr int kItemFirst = 133;
// World places of the items while piece 120 is at home. ItemsMake turns them into offsets from
// that piece, so they hold good only against its home position.
constexpr Vec4 kItemAt[kItems] = {{-14604.0f, 1249.0f, -20437.0f, 1.0f}, {-14240.0f, 1106.0f, -20437.0f, 1.0f},
                                  {-13954.0f, 1460.0f, -20437.0f, 1.0f}};
constexpr const char* kItemModels[kItems] = {"XFile\\Obj\\id\\idm085.pmd", "XFile\\Obj\\id\\idm086.pmd",
                                             "XFile\\Obj\\id\\idm087.pmd"};

// Live state of one piece. state and step drive the motion in PieceOut and PieceBack, moved is the
// result that scenes wait on, and home with travel defines both end places, so either can be
// restored at any moment.
struct R31cPiece {
  uint8_t state, step;
  uint16_t object;
  RoomUnitRef unit;
  Vec4 home;
  float travel, speed;
  // Handle of the last sound this piece started. A kNoSound request leaves it as it was, so
  // PieceSet can still stop the earlier sound when a scene is cut short.
  uint32_t sound;
  HitObject* wall;
  HitObject* wallEnemy;
  // Set last in PieceMake, once the set object has been found. Requests, waits, placing and the
  // frame update all pass over a piece without it.
  uint8_t valid;
  int32_t moved, timer;
  uint32_t unlockFlag;
};

// ---- Targets ---------------------------------------------------------------------------------------------

enum : uint16_t { kTargetStanding = 0, kTargetDestroyed = 1 };
// Besides the damage, the kind of the last hit chooses the wreck: TargetDestroyed takes wreckHeavy
// after a heavy hit and wreckSmall otherwise.
enum : uint8_t { kHitSmall = 3, kHitHeavy = 4 };
struct TargetDef {
  int kind;
  Vec4 at;
  float yaw;
};
struct TargetKind {
  int modelBlock, textureBlock, wallEntry;
  // With 25 per small hit and 250 per heavy one, 1000 points last 40 small or 4 heavy hits, and
  // 500 points last 20 small or 2 heavy.
  int16_t hp;
  const char* model;
  int wreckSmall, wreckHeavy;  // the destroyed effect by the last hit
  float fallenLength;
};
constexpr TargetKind kTargetKinds[] = {
    {30, 31, 1, 1000, "XFile\\Obj\\obm\\obm8900.pmd", 2, 3, 3800.0f},
    {28, 29, 2, 1000, "XFile\\Obj\\obm\\obm8800.pmd", 0, 1, 2500.0f},
    {32, 33, 3, 500, "XFile\\Obj\\obm\\obm9400.pmd", 6, 7, 3800.0f},
};
constexpr TargetDef kTargets[] = {
    {1, {-9139.0f, 2000.0f, -3502.0f, 1.0f}, 0.0f},     {1, {7684.0f, 2000.0f, -548.0f, 1.0f}, kHalfPi},
    {1, {-700.0f, 2000.0f, -3502.0f, 1.0f}, -kHalfPi},  {1, {7870.0f, 2000.0f, -3502.0f, 1.0f}, kPi},
    {1, {-4890.0f, 0.0f, 9037.0f, 1.0f}, 0.0f},         {0, {-676.0f, 2000.0f, -521.0f, 1.0f}, 0.0f},
    {0, {-9031.0f, 2000.0f, -521.0f, 1.0f}, 0.0f},      {2, {-1245.0f, 0.0f, 7546.0f, 1.0f}, 0.0f},
};
// TargetDestroyed sets room flag 7 + index, so these eight targets use flags 7 to 14. A ninth
// would set flag 15, which Checkpoint(0) uses to record that the door was passed.
constexpr int kTargetCount = static_cast<int>(std::size(kTargets));
enum : uint16_t { kShapeJoint = 1, kShapeKind = 65 };
enum : int { kHitEffectSmall = 5, kHitEffectOther = 4 };

// One breakable target: unit is the visible model, prop the helper enemy object that receives the
// hits, and wall the enemy-side collision that is switched off when the target falls. The prop may
// be absent while the unit already stands.
struct R31cTarget {
  uint16_t state, step;
  RoomUnitRef unit;
  RoomUnitRef prop;
  // Storage for the second hit shape handed to HitShapeAdd. Kinds 0 and 1 use it; kind 2 has a
  // single shape on its prop.
  HitShape second;
  HitObject* wall;
  int kind;
  uint8_t lastHit;
  uint16_t index;
  int16_t hp;
};

struct R31cWork {
  RoomUnitRef itemModels[kItems];
  Vec4 itemOffsets[kItems];
  R31cTarget targets[kTargetCount];
  RoomUnitRef door, toppler;
  R31cPiece pieces[kPieceCount];
  RoomUnitRef leverA, leverB;
  HitObject* gateWall;
  HitObject* rubbleWall;
  ActorHandle ally;
  ActorHandle foe;
  ActorHandle guards[15];
  EventTaskSlot* talkTask;
  // The prompt callback AllyAnswer is registered with a null pointer and a zero argument, so
  // AllyTalk leaves the talk number here for it to find.
  uint32_t talkArg;
  uint32_t countdownArmed;  // 1 while the three-minute countdown may end the room
  uint32_t countdownState;  // 0 none, 1 running and shown, 2 running and hidden
  uint32_t voice;           // the current voice, loop or scene sound
  int32_t music;            // the time-out's music channel, -1 none
  uint8_t talkPromptOn;     // the ally's answer prompt offered
  uint8_t qtePromptOn;      // the quick-time prompt of scene s01 offered
  int qteButton;            // its button kind (3 or 4)
};
// Set by R31cInit before any task or callback is started. R31cFrame checks it for null, but the
// tasks and piece functions use it directly, so none of them may run before the work block is
// taken.
R31cWork* g_work = nullptr;

// Makes a collision object from one entry of a room data block. A missing block or a failed
// creation is reported through RoomFault and gives null, which CollisionOn accepts. Room pieces
// pass no place or turn; targets pass their own, since one entry serves several of them.
HitObject* Collision(HitSystem* system, int block, int entry, const Vec4* at = nullptr, const Vec4* turn = nullptr) {
  uint32_t length = 0;
  const uint8_t* bytes = RoomDataBlock(block, &length);
  HitObject* o = bytes ? ROOM_CALL(HitObjCreate, system, bytes, length, at, turn, static_cast<uint32_t>(entry)) : nullptr;
  if (!o) RoomFault("collision block %d entry %d", block, entry);
  return o;
}

// Null is accepted because PieceCollisions passes both walls of a piece, although pieces such as
// 120 have no wall entry and others have no enemy wall. Only the enable bit changes, so the object
// can be switched back on later.
void CollisionOn(HitObject* o, bool on) {
  if (!o) return;
  if (on)
    o->state |= HIT_OBJ_ENABLED;
  else
    o->state &= static_cast<uint8_t>(~HIT_OBJ_ENABLED);
}

// Returns a reference into the vector, so callers can step, clamp or offset the chosen coordinate
// in place, as PieceSet does with its += of the travel.
float& Axis(Vec4& v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }

void PieceCollisions(R31cPiece& p, bool on) {
  CollisionOn(p.wall, on);
  CollisionOn(p.wallEnemy, on);
}

// The unit at a point; the key items follow piece 120.
void PiecePlace(const R31cPiece& p, ModelObject* o, Vec4 at) {
  // The point comes in by value, so forcing w to 1 does not touch the caller's vector, which may
  // be the piece's stored home.
  at.w = 1.0f;
  ModelSetPos(o, &at);
  // Compared by object number rather than by index, because the function gets only the piece. Any
  // other piece is finished here.
  if (p.object != kPieces[kPiece120].object) return;
  for (int k = 0; k < kItems; ++k)
    if (ModelObject* item = RoomUnit<ModelObject>(g_work->itemModels[k])) {
      const Vec4& off = g_work->itemOffsets[k];
      // Adding the fixed offset to the piece's new place keeps the items in formation. Item 133
      // rests at x -14604 with the piece at home; with the piece out by 3333 it stands at x
      // -11271, whatever the home x is.
      const Vec4 i{o->position.x + off.x, o->position.y + off.y, o->position.z + off.z, 1.0f};
      ModelSetPos(item, &i);
    }
}

void PieceSound(R31cPiece& p, const ModelObject* o, int n) {
  if (n == kNoSound) return;
  const Vec4 at = o->position;
  p.sound = RoomSound(n, &at);
}

// Must run before anything moves the set object, because its current position is taken as home and
// every later place is worked out from that. A missing object raises a fault and leaves the piece
// invalid, so scenes that use it go on without it.
void PieceMake(R31cPiece& p, const PieceDef& d) {
  p.moved = kMovedHome;
  ModelObject* o = SetObjGet(d.object);
  if (!o) return RoomFault("no set object %d", d.object);
  RoomUnitSet(&p.unit, o);
  p.object = static_cast<uint16_t>(d.object);
  o->flags |= UNIT_ACTIVE;
  p.home = o->position;
  p.home.w = 1.0f;
  p.travel = d.travel;
  p.unlockFlag = d.unlock;
  if (d.wallEntry != kNone) p.wall = Collision(&HitSysSat, kBlockMain, d.wallEntry);
  // Block 14 uses the same entry number as block 1 for the same piece, so one wallEntry serves
  // both. In the table only piece 123 asks for this second collision.
  if (d.enemyWall) p.wallEnemy = Collision(&HitSysEat, kBlockEnemy, d.wallEntry);
  p.valid = 1;
}

// The index comes from the address, so the argument must be an element of g_work->pieces. A copy
// of a piece would give a meaningless index into the table.
const PieceDef& DefOf(const R31cPiece& p) { return kPieces[&p - g_work->pieces]; }

// Runs one step per frame from R31cFrame: the start sound, the travel, then the bookkeeping. Piece
// 121 covers 3000 at 45 a frame: after 66 moves it is at 2970, and the 67th would reach 3015 and
// is clamped to 3000. With the first and last steps that makes 69 calls.
void PieceOut(R31cPiece& p, ModelObject* o) {
  const PieceDef& d = DefOf(p);
  switch (p.step) {
    case 0:
      PieceSound(p, o, d.outSound);
      p.step = 1;
      break;
    case 1: {
      Vec4 at = o->position;
      float& c = Axis(at, d.axis);
      // Measured from home and not from where the motion began, so a piece turned round halfway
      // still ends at exactly the same place.
      const float end = Axis(p.home, d.axis) + p.travel;
      c += d.outStep;
      const bool arrived = d.outStep > 0.0f ? c >= end : c <= end;
      // The collisions go off only on arrival, so a piece on its way out still blocks. Clamping to
      // the end first keeps the overshoot of the last step out of the final place.
      if (arrived) {
        c = end;
        PieceCollisions(p, false);
        PieceSound(p, o, d.outEnd);
        p.step = 2;
      }
      PiecePlace(p, o, at);
      break;
    }
    default:
      // An unlock flag of 0 means that the piece has none. The flag and kMovedOut are set one call
      // after arrival, and that is what lets a waiting scene continue.
      if (p.unlockFlag) RoomDoorUnlockOn(p.unlockFlag);
      p.moved = kMovedOut;
      p.state = kPieceIdle, p.step = 0;
  }
}

// The return has more stages than the way out: travel, a short shake, a pause, then the result.
// After arrival it takes 5 shake calls, 1 to settle on home, 30 to count down and 1 to finish, so
// kMovedHome comes 37 calls later.
void PieceBack(R31cPiece& p, ModelObject* o) {
  const PieceDef& d = DefOf(p);
  switch (p.step) {
    case 0:
      // The collisions come back before the first movement, the reverse of PieceOut, so the way is
      // blocked for the whole return.
      PieceCollisions(p, true);
      p.speed = d.backSpeed;
      PieceSound(p, o, d.backSound);
      p.step = 1;
      break;
    case 1: {
      Vec4 at = o->position;
      float& c = Axis(at, d.axis);
      const float home = Axis(p.home, d.axis);
      // The step uses the speed before it grows. Piece 121 starts at -40 and gains -20 a frame, so
      // it falls 40, 60, 80 and so on: 2700 after 15 frames and 3040 after 16, where it is clamped
      // to its home 3000 below.
      c += p.speed;
      p.speed += d.backGrowth;
      if (d.backSoundEachFrame) PieceSound(p, o, kPieces[kPiece127].outEnd);
      // The direction is read from the speed, since the table gives returns in both directions:
      // positive speeds arrive from below the home value, negative ones from above.
      const bool arrived = p.speed > 0.0f ? c >= home : c <= home;
      if (arrived) {
        c = home;
        PieceSound(p, o, d.backEnd);
        p.timer = kShakeFrames;
        p.step = 2;
      }
      PiecePlace(p, o, at);
      break;
    }
    case 2:
      if (p.timer > 0) {
        --p.timer;
        // Offsets are taken from home and not from the last shaken place, so the piece cannot
        // drift during the five frames. The key items shake along when this is piece 120.
        const Vec4 at{p.home.x + MathRandSF() * kShake, p.home.y + MathRandF() * kShake,
                      p.home.z + MathRandSF() * kShake, 1.0f};
        PiecePlace(p, o, at);
        break;
      }
      // Puts the piece exactly at home again, because the last shaken place still carries a random
      // offset.
      PiecePlace(p, o, p.home);
      p.timer = kSettleFrames;
      p.step = 3;
      break;
    default:
      if (p.timer > 0) {
        --p.timer;
        break;
      }
      // The door-unlock flag stays on through the whole return and goes off only here, together
      // with the change to kMovedHome.
      if (p.unlockFlag) RoomDoorUnlockOff(p.unlockFlag);
      p.moved = kMovedHome;
      p.state = kPieceIdle, p.step = 0;
  }
}

// At once, out or home: the collisions, the place, the sound stopped and the unlock flag.
void PieceSet(int n, bool out) {
  // Used for restoring the room and for skipped scenes, where no frames may pass. Calling it again
  // with the same argument gives the same result, which LeverStep relies on when it repeats the
  // call while its flag is set.
  R31cPiece& p = g_work->pieces[n];
  ModelObject* o = RoomUnit<ModelObject>(p.unit);
  if (!p.valid || !o) return;
  p.moved = out ? kMovedOut : kMovedHome;
  // Drops any motion in progress. Otherwise R31cFrame would go on moving the piece from the place
  // set below.
  p.state = kPieceIdle, p.step = 0;
  PieceCollisions(p, !out);
  Vec4 at = p.home;
  if (out) Axis(at, DefOf(p).axis) += p.travel;
  PiecePlace(p, o, at);
  RoomSoundStop(&p.sound);
  if (!p.unlockFlag) return;
  if (out)
    RoomDoorUnlockOn(p.unlockFlag);
  else
    RoomDoorUnlockOff(p.unlockFlag);
}

// ---- Targets -----------------------------------------------------------------------------------------------

// The hit kinds that do no damage, and those that take 250.
constexpr int kHitNone[] = {0, 14, 20, 21, 22, 23, 25, 31, 32, 42};
constexpr int kHitEffect5[] = {7, 8, 33};
// Kinds that take 250 and play no hit effect. A kind found in neither this list nor kHitNone
// counts as a small hit, so an unlisted kind still does damage.
constexpr int kHitHeavyKinds[] = {13, 18, 19};
bool In(const int* first, const int* last, int v) {
  for (; first != last; ++first)
    if (*first == v) return true;
  return false;
}
enum : int16_t { kDamageSmall = 25, kDamageHeavy = 250 };

// Gives a target the prop that receives its hits. It does nothing when the model is missing or a
// prop is already attached, so a repeated call does not make a second one.
void TargetProp(R31cTarget& t) {
  ModelObject* unit = RoomUnit<ModelObject>(t.unit);
  if (!unit || RoomUnitGet(t.prop)) return;
  // Created at the origin, because EmAnimPropAttach below ties it to the target's model. The flag
  // asks for hits to be reported, and TargetHit polls for them.
  EnemyBase* prop = St3CommonProp(Vec4{0.0f, 0.0f, 0.0f, 1.0f}, Vec4{}, ST3_PROP_REPORTS_HITS);
  if (!prop) return;
  RoomUnitSet(&t.prop, prop);
  // Kind 2 gets one wide shape from HitShapeInitEx. The others get a main shape, 2600 for kind 0
  // and 1300 for kind 1 in the last size argument, and a second shape at the base.
  if (t.kind == 2) {
    HitShapeInitEx(prop, 0.0f, 0.0f, 0.0f, 2500.0f, 2150.0f, 700.0f, kShapeJoint, kShapeKind);
  } else {
    HitShapeInit(prop, 0.0f, 1200.0f, 0.0f, 600.0f, t.kind == 0 ? 2600.0f : 1300.0f, kShapeJoint, kShapeKind);
    HitShapeAdd(prop, &t.second, 0.0f, 0.0f, 0.0f, 900.0f, 500.0f, kShapeJoint, kShapeKind);
  }
  EmAnimPropAttach(prop, unit, 0, 0);
}

void TargetMake(int i) {
  R31cTarget& t = g_work->targets[i];
  const TargetDef& d = kTargets[i];
  const TargetKind& k = kTargetKinds[d.kind];
  t.index = static_cast<uint16_t>(i);
  t.kind = d.kind;
  const Vec4 turn{0.0f, d.yaw, 0.0f, 0.0f};
  ModelObject* unit = RoomSetObjFromBlocks(k.modelBlock, k.textureBlock, d.at, turn, k.model);
  // Without a model the rest is left undone. R31cFrame skips a target whose unit is gone, so such
  // a target takes no part in the room.
  if (!unit) return;
  RoomUnitSet(&t.unit, unit);
  unit->flags |= UNIT_FIXED_BOUND;
  // Room flag 0 says that the first cut-scene has played. Before that the targets stand without
  // props and cannot be damaged; AreaScene00 adds the props when the scene is over.
  if (RoomFlagIs(0)) TargetProp(t);
  t.wall = Collision(&HitSysEat, kBlockEnemy, k.wallEntry, &d.at, &turn);
  t.hp = k.hp;
  t.state = kTargetStanding;
}

// Called each frame while the target stands. One reported hit is handled per call, and a target
// without a prop simply waits.
void TargetHit(R31cTarget& t) {
  EnemyBase* prop = RoomUnit<EnemyBase>(t.prop);
  if (!prop || EmAnimPropGetHit(prop) != 1) return;
  const int kind = EmAnimPropGetHitKind(prop);
  // Cleared after the kind is read but before it is judged, so a harmless hit is used up too and
  // is not looked at again on the next frame.
  EmAnimPropClearEvent(prop);
  if (In(std::begin(kHitNone), std::end(kHitNone), kind)) return;
  if (In(std::begin(kHitHeavyKinds), std::end(kHitHeavyKinds), kind)) {
    t.hp = static_cast<int16_t>(t.hp - kDamageHeavy);
    t.lastHit = kHitHeavy;
  } else {
    const int effect = In(std::begin(kHitEffect5), std::end(kHitEffect5), kind) ? kHitEffectSmall : kHitEffectOther;
    RoomTrace("EmSpawnHitEffect 1 %d", effect);
    EmSpawnHitEffect(prop, 1, effect, 0, 0, 0);
    t.hp = static_cast<int16_t>(t.hp - kDamageSmall);
    t.lastHit = kHitSmall;
  }
  // Marks the target only; the fall itself is played by TargetDestroyed on the next frame. At 1000
  // points the 39th small hit leaves 25 and the 40th brings it here.
  if (t.hp <= 0) t.state = kTargetDestroyed, t.step = 0;
}

void TargetDestroyed(R31cTarget& t) {
  // R31cFrame keeps calling this for a fallen target, so the step makes the effect, the sound and
  // the flag happen once.
  if (t.step != 0) return;
  const TargetDef& d = kTargets[t.index];
  const TargetKind& k = kTargetKinds[t.kind];
  ModelObject* unit = RoomUnit<ModelObject>(t.unit);
  if (unit) RoomUnitShow(unit, false);
  // The model is hidden and the wall opened before the wreck effect is placed. The unit itself
  // stays, and its position is still needed for the sound below.
  CollisionOn(t.wall, false);
  // The wreck stands where the target stood, turned as it was.
  const int wreck = t.lastHit == kHitHeavy ? k.wreckHeavy : k.wreckSmall;
  const Vec4 turn{0.0f, d.yaw, 0.0f, 0.0f};
  RoomTrace("EffSpawn 1 %d", wreck);
  SceEffectPortGet().EffSpawn(nullptr, -1, &d.at, &turn, 1, wreck, 1, 0, nullptr, nullptr);
  if (EnemyBase* prop = RoomUnit<EnemyBase>(t.prop))
    HitShapeInit(prop, 0.0f, 0.0f, 0.0f, 600.0f, t.kind == 1 ? 2500.0f : 3800.0f, kShapeJoint, 0);
  if (unit) {
    const Vec4 at = unit->position;
    RoomSound(kTargetSound, &at);
  }
  RoomFlagOn(kFlagTargetFirst + t.index);
  t.step = 1;
}

// ---- Set-up steps and areas ------------------------------------------------------------------------------

void ShowGateSet(int which, bool on) {
  // 0 is the intact gate set of thirteen objects and 1 the single wreck object. Callers switch the
  // two in opposite directions, so one of them is on view.
  if (which == 0)
    for (int n : kGateSet) RoomSetObjShow(n, on);
  else
    RoomSetObjShow(kObjWreck, on);
}

// Checkpoint n (room flag 15 + n) saved once.
void Checkpoint(uint32_t n) {
  // Checkpoints 0, 1 and 2 use flags 15, 16 and 17, which are also kFlagDoorPassed,
  // kFlagLeverScene and kFlagLiftBack. Passing a checkpoint is therefore what makes R31cInit and
  // Levers rebuild the room in its later state.
  if (RoomFlagIs(15 + n)) return;
  // Goes on before the save, so the room that is saved already counts this checkpoint as passed.
  RoomFlagOn(15 + n);
  RoomSnapshotSave();
}
// Area 26's checkpoint: the lift called back.
void AreaCheckpointLift(uint32_t) {
  Checkpoint(2);
  EvtTaskEnd();
}

void AreaExit(uint32_t) {
  // The flag makes the exit run once, and R31cInit does not arm area 0 again while it is set. The
  // chapter end is called only after the fade has stopped running, so the screen is black by then.
  if (RoomFlagIs(kFlagExit)) return EvtTaskEnd();
  RoomFlagOn(kFlagExit);
  SceEventLock(0);
  RoomPauseRun(g_PlayerUnit, 1);
  SceEffectPort& fx = SceEffectPortGet();
  fx.FadeSet(kExitFade, FADE_TRANSPARENT_BLACK, FADE_OPAQUE_BLACK, kExitFadeFrames, 0);
  while (fx.FadeSlotFlags(kExitFade) & FADE_RUNNING) EvtWait(1);
  ROOM_CALL(SceChapterEnd, kChapter, 0);
  EvtWait(1);
  EvtTaskEnd();
}

// Piece 120 must still be at home when this runs, since the offsets are measured from its current
// place. R31cInit therefore calls it before it can put the piece out.
void ItemsMake() {
  const ModelObject* base = SetObjGet(kPieces[kPiece120].object);
  for (int k = 0; k < kItems; ++k) {
    const uint8_t *model = nullptr, *textures = nullptr;
    uint32_t modelLength = 0, textureLength = 0;
    // An item without data or without a model is passed over; its empty reference is then skipped
    // by PiecePlace and by Items.
    if (RoomItmGet(static_cast<uint32_t>(kItemFirst + k), &model, &textures, &modelLength, &textureLength) != 1) continue;
    const Vec4 rotation{}, scale{1.0f, 1.0f, 1.0f, 1.0f};
    ModelObject* item = ROOM_CALL(SetObjCreate, const_cast<uint8_t*>(model), modelLength, const_cast<uint8_t*>(textures),
                                  textureLength, &kItemAt[k], &rotation, &scale, 1);
    if (!item) continue;
    RoomUnitSet(&g_work->itemModels[k], item);
    ROOM_CALL(ModelPmdAttach, kItemModels[k], item, nullptr, MODEL_PMD_CLASS_ROOM);
    const Vec4 from = base ? base->position : Vec4{};
    g_work->itemOffsets[k] = Vec4{item->position.x - from.x, item->position.y - from.y, item->position.z - from.z, 1.0f};
    // Items not yet fitted exist from the start but stay out of view; Items shows them when they
    // are used at the panel.
    if (!RoomFlagIs(kFlagItemFirst + k)) item->flags &= ~UNIT_DATA_BOUND;
  }
}

// A scene's request: out when not out and not moving out, back when not home and not moving back.
void PieceRequest(int n, bool out) {
  R31cPiece& p = g_work->pieces[n];
  if (!p.valid) return;
  // A piece on its way in the opposite direction is not refused: its state is switched and it
  // starts the other motion from where it stands.
  if (out ? (p.moved == kMovedOut || p.state == kPieceOut) : (p.moved == kMovedHome || p.state == kPieceBack)) return;
  // Written at once, before R31cFrame has moved anything. A PieceWait called straight after the
  // request would otherwise still see the old result if the piece was being turned round.
  p.moved = kMovedOnWay;
  p.state = out ? kPieceOut : kPieceBack;
  p.step = 0;
}

// A scene's wait for a piece out or home (a missing piece is taken as there).
void PieceWait(int n, bool out) {
  // R31cFrame does the moving while this task yields. A request has to come first: waiting for a
  // place the piece is neither at nor heading for would not end.
  for (;;) {
    const R31cPiece& p = g_work->pieces[n];
    if (!p.valid || p.moved == (out ? kMovedOut : kMovedHome)) return;
    EvtWait(1);
  }
}

// The ally's script operations, by operation number on its handle: its arrival query (1 when at its
// goal), resume and the door and lever passed.
bool AllyAtGoal() { return ActorTestOp(&g_work->ally) == 1; }
void AllyResume() {
  RoomTrace("AllyResume");
  ActorCallOp12(&g_work->ally);
}
void AllyDoorPassed() {
  RoomTrace("AllyDoorPassed");
  ActorCallOp13(&g_work->ally);
}
void AllyLeverPassed() {
  RoomTrace("AllyLeverPassed");
  ActorCallOp19(&g_work->ally);
}

// ---- Levers and the lift ---------------------------------------------------------------------------------

enum : uint32_t { kFlagLeverScene = 16, kFlagLeverA = 18, kFlagLeverB = 19, kGlobalSkipped = 0 };
// AreaLiftBack clears both. Number 123 is also kUnlockFoeDown, which FoeDown sets, so the two
// places work on the same door-unlock flag.
enum : uint32_t { kUnlockLiftA = 122, kUnlockLiftB = 123 };
enum : int { kAreaLiftCheckpoint = 26, kCamLiftBack = 32, kCamLeverA = 19, kCamLeverB = 20 };
enum : uint32_t { kEffectId = 1, kGroupScene = 2, kGroupLever = 0 };

bool Skipped() { return FlagArrayTest(kGlobalSkipped) != 0; }

// Common end of the lever scene, reached from LeverScene itself or from the skip handler. A skip
// may come before the piece has arrived, so it is put out at once; the rest is the same on both
// ways. Lever A also moves the ally's script on and saves checkpoint 1.
void LeverSceneEnd(int c) {
  if (Skipped()) PieceSet(c == 0 ? kPiece121 : kPiece127, true);
  CamReturnToArea(0);
  if (c == 0) {
    AllyLeverPassed();
    Checkpoint(1);
  }
  SceEventUnlock(0);
  EvtTaskEnd();
}
// The skip handler is registered without an argument, so the lever is fixed by giving each its own
// small function.
void LeverSceneEndA(uint32_t) { LeverSceneEnd(0); }
void LeverSceneEndB(uint32_t) { LeverSceneEnd(1); }

// Lever A sends piece 121 out, lever B piece 127, each under its camera.
void LeverScene(uint32_t c) {
  SceEventLock(1);
  RoomSkipArm(c == 0 ? LeverSceneEndA : LeverSceneEndB, kGlobalSkipped);
  RoomCamera(c == 0 ? kCamLeverA : kCamLeverB);
  RoomEffect(nullptr, 1, c == 0 ? 17 : 18, kEffectId, kGroupLever);
  const int piece = c == 0 ? kPiece121 : kPiece127;
  PieceRequest(piece, true);
  PieceWait(piece, true);
  RoomCameraWait();
  // Disarmed before the end is called by hand, so that a skip at this moment cannot run the same
  // ending twice. The other scenes here keep the same order.
  RoomSkipDisarm();
  LeverSceneEnd(static_cast<int>(c));
}

// A lever usable (its prompt) while its piece is out; pulled on, its flag set and its scene started.
void LeverStep(const RoomUnitRef& ref, uint32_t flag, int piece, uint32_t scene) {
  EnemyBase* lever = RoomUnit<EnemyBase>(ref);
  // A pulled lever is held on without a prompt and its own piece, 125 or 126, is kept out. This
  // comes before the null test so that the piece is right even when the lever object is missing.
  if (RoomFlagIs(flag)) {
    if (lever) EmLeverSetOn(lever), EmLeverSetPrompt(lever, 0);
    PieceSet(piece, true);
    return;
  }
  if (!lever) return;
  // Pieces 125 and 126 go out in TopplerFall, so a lever offers its prompt only after the toppler
  // has fallen or a return has put the piece out.
  EmLeverSetPrompt(lever, g_work->pieces[piece].moved == kMovedOut ? 1 : 0);
  if (EmLeverGetState(lever) != LEVER_ON) return;
  // Set before the scene starts, so the next frame takes the branch above and the scene is not
  // started twice.
  RoomFlagOn(flag);
  EmLeverSetPrompt(lever, 0);
  RoomStart(LeverScene, scene);
}

void Levers(uint32_t) {
  R31cWork& w = *g_work;
  for (const RoomUnitRef* ref : {&w.leverA, &w.leverB})
    if (EnemyBase* lever = RoomUnit<EnemyBase>(*ref)) EmLeverSetOff(lever), RoomPauseRun(lever, 1);
  // Flag 16 is checkpoint 1. With it set the fall of the toppler is already past, so both pieces
  // are put out and their objects hidden without a scene.
  if (RoomFlagIs(kFlagLeverScene)) {
    PieceSet(kPiece125, true);
    PieceSet(kPiece126, true);
    RoomSetObjsShow({kPieces[kPiece125].object, kPieces[kPiece126].object}, false);
  }
  // Lever B pulled on an earlier visit: piece 127 stands out (read once, so that a pull in this visit
  // leaves its scene to move the piece).
  if (RoomFlagIs(kFlagLeverB) && !GameProgressFlagTest(kProgressWrecked)) PieceSet(kPiece127, true);
  // Runs every frame until both levers are pulled, which may be spread over several visits. With
  // both flags already set the loop ends on its first pass.
  for (;; EvtWait(1)) {
    LeverStep(w.leverA, kFlagLeverA, kPiece125, 0);
    LeverStep(w.leverB, kFlagLeverB, kPiece126, 1);
    if (RoomFlagIs(kFlagLeverA) && RoomFlagIs(kFlagLeverB)) break;
  }
  if (EnemyBase* a = RoomUnit<EnemyBase>(w.leverA)) EmLeverSetOn(a), EmLeverSetPrompt(a, 0);
  if (EnemyBase* b = RoomUnit<EnemyBase>(w.leverB)) {
    // After the time-out lever B does not count as holding piece 127 any more: the lever goes off
    // again here, and below the piece is sent home with its unlock flag.
    if (GameProgressFlagTest(kProgressWrecked)) EmLeverSetOff(b);
    EmLeverSetPrompt(b, 0);
  }
  if (GameProgressFlagTest(kProgressWrecked)) PieceSet(kPiece127, false);
  EvtTaskEnd();
}

void LiftBackEnd(uint32_t) {
  if (Skipped()) {
    PieceSet(kPiece109, false);
    RoomEffectsEnd(kGroupScene);
  }
  CamReturnToArea(0);
  SceEventUnlock(0);
  RoomAreaSet(kAreaLiftCheckpoint, AreaCheckpointLift);
  // The lift's return also undoes lever B, on both the played and the skipped way: piece 127 goes
  // home, which clears its unlock flag 117, and the lever is shown off.
  PieceSet(kPiece127, false);
  if (EnemyBase* b = RoomUnit<EnemyBase>(g_work->leverB)) EmLeverSetOff(b);
  EvtTaskEnd();
}

// Area 25: the lift (piece 109) called back under camera 32; its checkpoint armed on area 26.
void AreaLiftBack(uint32_t) {
  // Flag 17 is set by checkpoint 2 in area 26 and not here, so the call is not final until the
  // player gets there. If the area runs again before that, piece 109 is already home and the wait
  // ends at once.
  if (RoomFlagIs(kFlagLiftBack)) return EvtTaskEnd();
  RoomDoorUnlockOff(kUnlockLiftA);
  RoomDoorUnlockOff(kUnlockLiftB);
  SceEventLock(0);
  RoomSkipArm(LiftBackEnd, kGlobalSkipped);
  RoomCamera(kCamLiftBack);
  RoomEffect(nullptr, 1, 22, kEffectId, kGroupScene);
  PieceRequest(kPiece109, false);
  PieceWait(kPiece109, false);
  RoomCameraWait();
  RoomSkipDisarm();
  LiftBackEnd(0);
}


// ---- The ally, the door and the cut-scenes ----------------------------------------------------------------

enum : uint32_t { kGlobalDoorOnce = 1, kGlobalDoorOpen = 2 };
enum : uint32_t { kFlagScene00 = 0, kFlagScene02 = 2, kFlagDoorPassed = 15 };
enum : int { kAreaScene00 = 7, kAreaScene02 = 20, kAreaDoor = 17, kAreaDoorCheckpoint = 23, kAreaItem128 = 128,
             kCamDoor = 17, kCamScene02 = 19, kEntryAlly = 25, kAllySelector = 7, kDoorWaitFrames = 2700,
             kAllyDoorFrames = 90, kItemScene02 = 133 };
enum : uint32_t { kGroupDoor = 3, kShopScene02Item = 30 };
enum : int { kAreaItem129 = 129, kModuleGuards = 58 };
constexpr uint32_t kPlayerBusy = PL_STATUS_DAMAGE | PL_STATUS_LADDER | PL_STATUS_WINDOW;

void PlayerAt(float x, float y, float z, float yaw) {
  if (!g_PlayerUnit) return;
  const Vec4 at{x, y, z, 1.0f};
  ModelSetPosRotY(g_PlayerUnit, &at, yaw);
}

// Phase 3 (the scene skipped) sets the skip flag.
void SceneSkips(EventInstance* e, uint32_t) {
  // This is how a skipped cut-scene reaches Skipped(). The room's own scenes share the flag
  // through RoomSkipArm, so their end functions need one test for both.
  if (e->phase == EVT_PHASE_SKIPPED) RoomGlobalOn(kGlobalSkipped);
}

// The door opened: its lock free, the ally through and the checkpoint armed past it.
void DoorOpened(bool scene) {
  // Shared by the quiet opening and the filmed one. scene says whether a camera and an event lock
  // are held and must be given back; the release, the ally's step and the checkpoint are the same
  // for both.
  EnemyBase* door = RoomUnit<EnemyBase>(g_work->door);
  if (door) ROOM_CALL(EmDoorRelease, door);
  if (scene) CamReturnToArea(0);
  AreaEnable(kAreaDoor, 0);
  AllyDoorPassed();
  if (scene) SceEventUnlock(0);
  // Area 23 lies behind checkpoint 0, whose flag 15 is kFlagDoorPassed. On a later entry R31cInit
  // then leaves the door unclosed and does not arm area 17.
  RoomAreaSet(kAreaDoorCheckpoint, [](uint32_t) {
    Checkpoint(0);
    EvtTaskEnd();
  });
  RoomGlobalOn(kGlobalDoorOpen);
}

void DoorOpen(uint32_t) {
  DoorOpened(false);
  EvtTaskEnd();
}

// Door 8 opened once the ally stands at it (early when the player has opened it).
void AllyStart(uint32_t) {
  // The first wait lets the ally leave a goal she may already be standing at; without it the
  // second wait could end before she has walked at all. A set kGlobalDoorOnce ends the second wait
  // early.
  if (!ActorIsActive(&g_work->ally)) return EvtTaskEnd();
  while (AllyAtGoal()) EvtWait(1);
  while (!AllyAtGoal() && !FlagArrayTest(kGlobalDoorOnce)) EvtWait(1);
  DoorOpen(0);
}

// The ally's walk through door 8 after the player opened it.
void AllyDoor(uint32_t) {
  // Two ways out of the wait: the ally arrives and 90 more frames pass, or 2700 frames go by
  // without her and the scene goes ahead once no action prompt is shown. After either, the player
  // must also be out of the states in kPlayerBusy.
  for (int f = 0;; ++f, EvtWait(1)) {
    if (AllyAtGoal()) {
      EvtWait(kAllyDoorFrames);
      break;
    }
    if (f >= kDoorWaitFrames) {
      while (g_ActionPrompts.shown == 1) EvtWait(1);
      break;
    }
  }
  while (ScePlayerPortGet().PlGetStatus() & kPlayerBusy) EvtWait(1);
  SceEventLock(1);
  RoomCamera(kCamDoor);
  EvtWait(10);
  RoomEffectsEnd(kGroupDoor);
  RoomEffect(RoomUnit<ModelObject>(g_work->door), 1, 24, kEffectId, 0);
  // AreaDoor switched this flag off when the player first used the door, so the door stays shut
  // off until this scene gives it back.
  RoomDoorUnlockOn(kUnlockDoor);
  RoomSound(18);
  RoomMessage(3, 0);
  RoomCameraWait();
  DoorOpened(true);
  EvtTaskEnd();
}

// Area 17: door 8 opened once by the player (then only its shut sound).
void AreaDoor(uint32_t) {
  SceEventLock(1);
  RoomCamera(kCamDoor);
  if (FlagArrayTest(kGlobalDoorOnce)) {
    RoomSound(17);
  } else {
    // Set before the camera wait because AllyStart watches it from its own task. It also sends
    // later uses of the area to the plain sound above.
    RoomGlobalOn(kGlobalDoorOnce);
    EvtWait(10);
    RoomEffectsEnd(kGroupDoor);
    RoomEffect(RoomUnit<ModelObject>(g_work->door), 1, 23, kEffectId, kGroupDoor);
    RoomDoorUnlockOff(kUnlockDoor);
    RoomSound(18);
    RoomStart(AllyDoor);
  }
  RoomMessage(2, 0);
  RoomCameraWait();
  CamReturnToArea(0);
  SceEventUnlock(0);
  EvtTaskEnd();
}

void AreaScene02(uint32_t);
void TopplerRaise(uint32_t);
void AreaItem129(uint32_t);

// Area 7: the first cut-scene; the targets get their props.
void AreaScene00(uint32_t) {
  // Set before the scene plays. R31cInit reads it on the next entry to decide whether to arm this
  // area or go on to the second scene.
  RoomFlagOn(kFlagScene00);
  RoomPlayScene("event/evd/r31cs00.evd", 0);
  EvtPlacePlayer(627.345f, 0.0005f, 8472.52f, 0.7111f);
  RoomAreaSet(kAreaScene02, AreaScene02);
  PlayerAt(3805.0f, 0.0f, 10095.0f, -2.49f);
  ROOM_CALL(BgmSetRoomSoundSet, 0x31c, 1);
  GameRankFloor();
  // From here on the targets can be damaged. TargetMake left them without props because flag 0 was
  // still off when the room was set up.
  for (R31cTarget& t : g_work->targets) TargetProp(t);
  ROOM_CALL(BgmRoomPlay, 1, 0, 1);
  EvtTaskEnd();
}

// Reached after the camera move, from the skip handler, or directly when the cut-scene itself was
// skipped. In the skipped cases piece 121 is sent home at once. It then starts the next stage: the
// toppler's rise and the item of area 129.
void Scene02End(uint32_t) {
  if (Skipped()) {
    RoomEffectsEnd(kGroupScene);
    PieceSet(kPiece121, false);
  }
  CamReturnToArea(0);
  if (g_PlayerUnit) {
    const Vec4 turn{0.0f, -1.66f, 0.0f, 0.0f};
    ModelSetRot(g_PlayerUnit, &turn);
  }
  SceEventUnlock(0);
  AllyResume();
  RoomStart(TopplerRaise);
  RoomAreaSet(kAreaItem129, AreaItem129);
  ROOM_CALL(BgmRoomPlay, 1, 0, 0);
  EvtTaskEnd();
}

// Area 20: the second cut-scene and the first key item (given at once when the scene is skipped).
void AreaScene02(uint32_t) {
  if (RoomFlagIs(kFlagScene02)) return EvtTaskEnd();
  RoomFlagOn(kFlagScene02);
  // SceneSkips can only set this flag, so it is cleared before the event. A value left by an
  // earlier skipped scene would otherwise hand over the item as if this one had been skipped.
  RoomGlobalOff(kGlobalSkipped);
  ROOM_CALL(BgmRoomStop, 1);
  RoomPlayScene("event/evd/r31cs02.evd", 0);
  EvtPlacePlayer(33418.0f, 5200.0f, -13596.9f, 0.881f);
  SceEventLock(1);
  // The pick-up cannot be offered after a skip, so the item goes straight into the inventory, its
  // shop flag is set and area 128 is switched off so that it cannot be taken again there.
  if (Skipped()) {
    ROOM_CALL(ItemAdd, kItemScene02, 1);
    ShopFlagSet(kShopScene02Item);
    AreaEnable(kAreaItem128, 0);
  } else {
    // The lock is given back while the pick-up is offered and taken again once the item is gone
    // from the area, since the camera scene that follows needs it.
    SceEventUnlock(0);
    AreaClearCallback(kAreaItem128);
    AreaTrigger(kAreaItem128);
    while (!AreaIsItemTaken(kAreaItem128)) EvtWait(1);
    SceEventLock(1);
    RoomEffect(nullptr, 1, 26, kEffectId, kGroupScene);
    RoomCamera(kCamScene02);
    // There is no PieceWait here: the scene lasts as long as its camera, and R31cFrame finishes
    // the return of the piece even if the camera is done first.
    PieceRequest(kPiece121, false);
    RoomSkipArm(Scene02End, kGlobalSkipped);
    RoomCameraWait();
    RoomSkipDisarm();
  }
  Scene02End(0);
}

// ---- Guards and the ambush --------------------------------------------------------------------------------

enum : uint32_t { kFlagAmbush = 21, kStatusEvent = 70 };
enum : int { kAreaAmbush = 14, kAmbushFrames = 300, kGuardSelector = 7, kAmbushAtArea = 1, kAmbushWatched = 0 };

struct GuardBind {
  int slot, entry;
  bool status;
};
struct GuardArea {
  int area;
  GuardBind binds[3];
  int count;
  int areaOff;  // the area switched off after (0 none)
  bool ambush;  // the ambush at the area after
};
// Slots 0, 1 and 9 appear in two rows with the same enemy entries. Area 6 binds them without the
// status, while areas 11 and 22 ask for status 1, so the order in which the player crosses the
// areas decides what GuardBindOne is asked to do.
constexpr GuardArea kGuardAreas[] = {
    {6, {{0, 18, false}, {1, 29, false}, {9, 24, false}}, 3, 0, false},
    {11, {{0, 18, true}, {1, 29, true}}, 2, 0, true},
    {12, {{2, 35, true}, {3, 33, true}, {4, 21, true}}, 3, 21, false},
    {21, {{7, 37, true}, {8, 38, true}}, 2, 11, false},
    {22, {{9, 24, true}, {10, 32, true}}, 2, 0, false},
};

void GuardBindOne(int slot, int entry, int spawnCheck, bool status) {
  // The status is set only when the bind succeeds. A failed bind is traced and otherwise ignored.
  ActorHandle* h = &g_work->guards[slot];
  const bool bound = ActorBindEnemy(h, entry, kGuardSelector, 0, spawnCheck, 0);
  RoomTrace("ActorBindEnemy %d %s", entry, bound ? "made" : "none");
  if (bound && status) ActorSetStatus(h, 1);
}

EnemyBase* Guard(int slot) { return ActorGetEnemy(&g_work->guards[slot]); }

void AmbushEnd(int a) {
  static constexpr int kWatched[] = {11, 12}, kFromArea11[] = {0, 1};
  // Both guards get their status here even if a skip came before the second was shown, so the
  // ambush starts the same way whether it was watched or not.
  for (int slot : a == kAmbushWatched ? kWatched : kFromArea11) {
    ActorSetStatus(&g_work->guards[slot], 1);
    RoomPauseRun(Guard(slot), 0);
  }
  CamReturnToArea(0);
  StatFlagClear(kStatusEvent);
  SceEventUnlock(0);
  EvtTaskEnd();
}
void AmbushEndWatched(uint32_t) { AmbushEnd(kAmbushWatched); }
void AmbushEndAtArea(uint32_t) { AmbushEnd(kAmbushAtArea); }

// A guard shown under its camera: pause-run, status 1, the camera's move.
void AmbushShow(int slot, int camera) {
  RoomPauseRun(Guard(slot), 1);
  ActorSetStatus(&g_work->guards[slot], 1);
  RoomCamera(camera);
  RoomCameraWait();
}

// The ambush once (room flag 21): guards 0 and 1 at area 11 (camera 30), or 11 and 12 after the wait in
// area 14 (cameras 28 and 29).
void Ambush(uint32_t a) {
  if (RoomFlagIs(kFlagAmbush)) return EvtTaskEnd();
  // Set at the start because two ways lead here, area 11 and the wait in area 14. The first to
  // come uses up the ambush, and AmbushWatch ends its loop when it sees the flag.
  RoomFlagOn(kFlagAmbush);
  SceEventLock(1);
  StatFlagSet(kStatusEvent);
  RoomSkipArm(a == kAmbushWatched ? AmbushEndWatched : AmbushEndAtArea, kGlobalSkipped);
  if (a == kAmbushAtArea) {
    RoomPauseRun(Guard(0), 1);
    ActorSetStatus(&g_work->guards[0], 1);
    AmbushShow(1, 30);
    RoomSound(32);
  } else {
    AmbushShow(11, 28);
    AmbushShow(12, 29);
  }
  RoomSkipDisarm();
  AmbushEnd(static_cast<int>(a));
}

// More than 300 frames running in area 14 bring guards 11 and 12 and their ambush.
void AmbushWatch(uint32_t) {
  for (int frames = 0; !RoomFlagIs(kFlagAmbush); EvtWait(1)) {
    // Counts unbroken time: one frame outside area 14 puts it back to 0. The test below lets 300
    // pass, so the guards come on the 301st frame in a row.
    frames = AreaIsTouched(kAreaAmbush) ? frames + 1 : 0;
    if (frames <= kAmbushFrames) continue;
    GuardBindOne(11, 27, 1, false);
    GuardBindOne(12, 30, 1, false);
    RoomStart(Ambush, kAmbushWatched);
    break;
  }
  EvtTaskEnd();
}

// A guard area: its guards bound (some with status 1), then its follow-up.
void AreaGuards(uint32_t area) {
  for (const GuardArea& g : kGuardAreas) {
    if (g.area != static_cast<int>(area)) continue;
    for (int k = 0; k < g.count; ++k) GuardBindOne(g.binds[k].slot, g.binds[k].entry, 1, g.binds[k].status);
    // Area 12 switches off area 21, and area 21 switches off area 11, which also takes away that
    // area's way to the ambush.
    if (g.areaOff) AreaEnable(g.areaOff, 0);
    if (g.ambush) RoomStart(Ambush, kAmbushAtArea);
  }
  EvtTaskEnd();
}

// ---- The rising and toppling structure --------------------------------------------------------------

enum : uint32_t { kStatusCountdownRuns = 78 };
enum : int { kObjRiser = 105, kAreaTopplerFall = 18, kAreaRaisePlace = 30, kCamRaise = 33, kCamFall1 = 18,
             kCamFall2 = 26 };
constexpr float kRiserEndX = 34780.0f, kRaiseStep = 50.0f;

void TopplerFall(uint32_t);
void AllyWait(uint32_t);

EnemyBase* Toppler() { return RoomUnit<EnemyBase>(g_work->toppler); }

// Sets the final places outright instead of trusting the motion, so a skip at any point and a
// missing toppler both leave the same room. Flag 23 then makes a later entry put the toppler in
// its raised place.
void TopplerRaiseEnd(uint32_t) {
  if (Skipped()) {
    RoomSoundStop(&g_work->voice);
    RoomEffectsEnd(kGroupScene);
  }
  RoomSetObjShow(kObjRiser, false);
  RoomSetObjSetY(kObjToppler, kTopplerRaisedY);
  if (EnemyBase* t = Toppler()) {
    Vec4 at = t->position;
    at.y = kTopplerRaisedY;
    ModelSetPos(t, &at);
  }
  CamReturnToArea(0);
  SceEventUnlock(0);
  // A player standing in area 30 is moved to a fixed spot on the raised level, 5200 up, the height
  // the structure has just reached.
  if (AreaIsTouched(kAreaRaisePlace)) PlayerAt(36176.0f, 5200.0f, -4098.0f, 3.1f);
  RoomFlagOn(kFlagToppler);
  RoomStart(TopplerFall);
  EvtTaskEnd();
}

// After the second scene: once the ally stands at her goal, set object 105 slides aside and the toppler
// rises with set object 106 to 5200 under camera 33.
void TopplerRaise(uint32_t) {
  R31cWork& w = *g_work;
  RoomSetObjMoved(kObjRiser);
  RoomSetObjMoved(kObjToppler);
  EvtWait(30);
  // Starts the watch for the first talk, which runs as a task of its own while this one waits for
  // the ally to reach her goal.
  RoomStart(AllyWait, 0);
  while (!AllyAtGoal()) EvtWait(1);
  EvtWait(60);
  SceEventLock(1);
  // Without a toppler there is nothing to film, and the scene goes straight to its end. That still
  // gives back the lock taken above and starts TopplerFall.
  if (EnemyBase* t = Toppler()) {
    RoomCamera(kCamRaise);
    RoomSkipArm(TopplerRaiseEnd, kGlobalSkipped);
    RoomEffect(nullptr, 1, 28, kEffectId, kGroupScene);
    if (ModelObject* riser = SetObjGet(kObjRiser)) {
      w.voice = RoomSound(31, nullptr, riser);
      // Slides 50 a frame towards lower x. The last step may pass the end, so the exact value is
      // written after the loop.
      for (; riser->position.x > kRiserEndX; EvtWait(1)) {
        Vec4 at = riser->position;
        at.x -= kRaiseStep;
        ModelSetPos(riser, &at);
      }
      Vec4 at = riser->position;
      at.x = kRiserEndX;
      ModelSetPos(riser, &at);
    }
    w.voice = RoomSound(13, nullptr, t);
    // R31cInit left the toppler at 2000, so the 3200 up to 5200 take 64 frames of 50. Set object
    // 106 gets the same step each frame to stay level with it.
    for (; t->position.y < kTopplerRaisedY; EvtWait(1)) {
      Vec4 at = t->position;
      at.y += kRaiseStep;
      ModelSetPos(t, &at);
      RoomSetObjSetY(kObjToppler, RoomSetObjY(kObjToppler) + kRaiseStep);
    }
    const Vec4 at = t->position;
    RoomSound(14, &at);
    RoomSkipDisarm();
  }
  TopplerRaiseEnd(0);
}

// After a skip the two pieces are put out and hidden here, as the full scene would have left them.
// Their being out is what gives both levers their prompts in LeverStep.
void TopplerFallEnd(uint32_t) {
  if (Skipped()) {
    PieceSet(kPiece125, true);
    PieceSet(kPiece126, true);
    RoomSetObjsShow({kPieces[kPiece125].object, kPieces[kPiece126].object}, false);
    RoomEffectsEnd(kGroupScene);
  }
  CamReturnToArea(0);
  SceEventUnlock(0);
  EvtTaskEnd();
}

// The toppler pushed into area 18 falls: pieces 125 and 126 go down under cameras 18 and 26.
void TopplerFall(uint32_t) {
  // Waits until the toppler stands in area 18. If it disappears during the wait the task ends; if
  // there was none to begin with, the wait is passed over and the pieces go down straight away.
  if (EnemyBase* t = Toppler()) {
    while (!AreaHasObject(kAreaTopplerFall, RoomUnit<EnemyBase>(g_work->toppler))) {
      EvtWait(1);
      if (!Toppler()) return EvtTaskEnd();
    }
    // Fetched again after the yields, because the pointer from before the wait may be out of date.
    t = Toppler();
    static_cast<EmToppler*>(t)->zoneFlags |= kTopplerZoneRaised;
    const Vec4 at = t->position;
    RoomSound(19, &at);
  }
  SceEventLock(1);
  RoomSkipArm(TopplerFallEnd, kGlobalSkipped);
  struct Shot {
    int camera, effect, piece;
  };
  // One piece at a time: the first has to be out and its camera finished before the second shot
  // begins. Piece 125 then frees lever A and piece 126 lever B.
  for (const Shot& s : {Shot{kCamFall1, 16, kPiece125}, Shot{kCamFall2, 20, kPiece126}}) {
    RoomCamera(s.camera);
    RoomEffect(nullptr, 1, s.effect, kEffectId, kGroupScene);
    PieceRequest(s.piece, true);
    PieceWait(s.piece, true);
    RoomCameraWait();
  }
  RoomSetObjsShow({kPieces[kPiece125].object, kPieces[kPiece126].object}, false);
  RoomSkipDisarm();
  TopplerFallEnd(0);
}

// ---- The key items ------------------------------------------------------------------------------------

enum : int { kAreaPanel = 16, kCamItems = 23, kCamItemsDone = 24 };
enum : uint32_t { kProgressItems = 83 };

void ItemsDoneEnd(uint32_t) {
  if (Skipped()) {
    PieceSet(kPiece120, true);
    RoomEffectsEnd(kGroupScene);
  }
  CamReturnToArea(0);
  SceEventUnlock(0);
  EvtTaskEnd();
}

// The three items fitted: door-unlock 22, progress 83, the exit area on and piece 120 out under camera 24.
void ItemsDone(uint32_t) {
  // Set before the scene plays. A later entry that finds it on puts piece 120 out at once and does
  // not start Items or arm the panel.
  RoomDoorUnlockOn(kUnlockItems);
  RoomProgressOn(kProgressItems);
  AreaEnable(kAreaExit, 1);
  AreaEnable(kAreaPanel, 0);
  SceEventLock(1);
  RoomEffect(nullptr, 1, 25, kEffectId, kGroupScene);
  PieceRequest(kPiece120, true);
  RoomCamera(kCamItemsDone);
  RoomSkipArm(ItemsDoneEnd, kGlobalSkipped);
  PieceWait(kPiece120, true);
  RoomCameraWait();
  RoomSkipDisarm();
  ItemsDoneEnd(0);
}

// Each key item used at the panel is shown in its place under camera 23; the three done, their scene.
void Items(uint32_t) {
  for (;; EvtWait(1)) {
    for (int k = 0; k < kItems; ++k) {
      // The fitted flag is tested first, so an item already in place is not asked for again. Items
      // 133, 134 and 135 use room flags 3, 4 and 5.
      if (RoomFlagIs(kFlagItemFirst + k) || !ItemTakeUsed(static_cast<uint16_t>(kItemFirst + k))) continue;
      SceEventLock(1);
      RoomFlagOn(kFlagItemFirst + k);
      RoomCamera(kCamItems);
      EvtWait(15);
      if (ModelObject* item = RoomUnit<ModelObject>(g_work->itemModels[k])) RoomUnitShow(item, true);
      RoomSound(9);
      EvtWait(30);
      RoomCameraWait();
      CamReturnToArea(0);
      SceEventUnlock(0);
    }
    // Tested after the whole pass, so items fitted on an earlier visit count as well. If all three
    // were in but the end scene had not run, the first pass leads straight to it.
    if (RoomFlagIs(kFlagItemFirst) && RoomFlagIs(kFlagItemFirst + 1) && RoomFlagIs(kFlagItemFirst + 2)) break;
  }
  RoomStart(ItemsDone);
  EvtTaskEnd();
}

// Area 16: the panel's message; the item screen when the player holds one of the three items.
void AreaPanel(uint32_t) {
  bool any = false;
  for (int k = 0; k < kItems; ++k) any = any || RoomFlagIs(kFlagItemFirst + k);
  // Message 1 is used when at least one item is already in place, message 0 when the panel is
  // still empty.
  SceMessageEx(any ? 1 : 0, kCamItems, -1, 4);
  bool held = false;
  for (int k = 0; k < kItems; ++k) held = held || ItemCount(static_cast<uint16_t>(kItemFirst + k)) > 0;
  // The panel's camera is given back here only when no item screen was asked for. After a use,
  // Items returns the camera itself.
  if (held)
    ROOM_CALL(SsRequest, SS_REQUEST_ITEMS, 1);
  else
    CamReturnToArea(0);
  EvtTaskEnd();
}

// ---- The bridge and the upper route -------------------------------------------------------------------

enum : uint32_t { kGlobalBridge = 5 };
enum : int { kAreaBridge = 28, kCamBridge = 21, kCamUpper = 27, kItemRoute = 134, kAreaRouteItem = 130 };

void BridgeEnd(uint32_t) {
  if (Skipped()) {
    PieceSet(kPiece124, true);
    PieceSet(kPiece123, false);
  }
  // UpperRoute reads this to learn whether the bridge has to be raised again before its own scene.
  RoomGlobalOn(kGlobalBridge);
  CamReturnToArea(0);
  SceEventUnlock(0);
  StatFlagClear(kStatusCountdownRuns);
  EvtTaskEnd();
}

// Area 28: the bridge lowered (piece 124 out, piece 123 back) under camera 21; the countdown runs on.
void AreaBridge(uint32_t) {
  StatFlagSet(kStatusCountdownRuns);
  SceEventLock(1);
  RoomCamera(kCamBridge);
  RoomSkipArm(BridgeEnd, kGlobalSkipped);
  // The order is fixed by the waits: piece 124 must be fully out before piece 123 starts back.
  // R31cInit begins with 124 home and 123 out, so this exchanges both.
  PieceRequest(kPiece124, true);
  PieceWait(kPiece124, true);
  PieceRequest(kPiece123, false);
  RoomEffect(nullptr, 1, 19, kEffectId, 0);
  PieceWait(kPiece123, false);
  RoomCameraWait();
  RoomSkipDisarm();
  BridgeEnd(0);
}

// Adds the upper route's two collision objects without keeping their handles. They are not wanted
// until piece 128 is out, so R31cInit loads the same pair only when flag 24 is set.
void RouteCollisions() {
  Collision(&HitSysSat, kBlockMain, kEntryRouteMain);
  Collision(&HitSysEat, kBlockEnemy, kEntryRouteEnemy);
}

void UpperRouteEnd(uint32_t) {
  if (Skipped()) {
    // The bridge is put back in its raised state whether or not it had been lowered. If it had
    // not, these are the places the pieces already have.
    PieceSet(kPiece124, false);
    PieceSet(kPiece123, true);
    PieceSet(kPiece128, true);
    RoomEffectsEnd(kGroupScene);
  }
  CamReturnToArea(0);
  SceEventUnlock(0);
  // Together with flag 17 this lets R31cInit show the panel, put piece 128 out and load the
  // collisions on a return.
  RoomFlagOn(kFlagUpperRoute);
  StatFlagClear(kStatusCountdownRuns);
  RoomSetObjShow(kObjRoutePanel, true);
  RouteCollisions();
  EvtTaskEnd();
}

// Once the item of area 130 is taken (and item 134 lies dropped nowhere): the bridge raised again when
// it was lowered, then piece 128 out under camera 27, and the route's panel and collisions.
void UpperRoute(uint32_t) {
  while (!AreaIsItemTaken(kAreaRouteItem)) EvtWait(1);
  while (AreaDropFind(kItemRoute, -1) == 1) EvtWait(1);
  StatFlagSet(kStatusCountdownRuns);
  SceEventLock(1);
  RoomCamera(kCamBridge);
  RoomSkipArm(UpperRouteEnd, kGlobalSkipped);
  // Undoes AreaBridge in reverse: piece 123 goes out first, then piece 124 home. Without the
  // global flag the bridge still stands raised and this part is left out.
  if (FlagArrayTest(kGlobalBridge)) {
    PieceRequest(kPiece123, true);
    PieceWait(kPiece123, true);
    PieceRequest(kPiece124, false);
    PieceWait(kPiece124, false);
    RoomCameraWait();
  }
  RoomCamera(kCamUpper);
  RoomEffect(nullptr, 1, 21, kEffectId, kGroupScene);
  PieceRequest(kPiece128, true);
  PieceWait(kPiece128, true);
  RoomCameraWait();
  RoomSkipDisarm();
  UpperRouteEnd(0);
}

// ---- The ally's talks ---------------------------------------------------------------------------------

enum : uint32_t { kGlobalAnswered = 4, kFlagTalk0Off = 25, kFlagTalk1Off = 26, kGameFlagPromptHeld = 0x100 };
enum : int { kAreaTalk1 = 27, kTalkPromptFrames = 30, kTalkTailFrames = 30 };
struct TalkLine {
  int sound, camera, message;
};
struct Talk {
  uint32_t global;
  Vec4 allyAt;
  float allyYaw;
  bool allyTurned;
  Vec4 playerAt;
  float playerYaw;
  int sound, message, camera;
  TalkLine lines[2];
};
constexpr Talk kTalks[2] = {
    {25, {29231.0f, 8609.0f, -10844.0f, 1.0f}, 0.0f, false, {35137.0f, 5200.0f, -12965.0f, 1.0f}, -1.25f, 22, 5, 10,
     {{27, 6, 11}, {23, 7, 12}}},
    {26, {-719.0f, 2054.0f, -5022.0f, 1.0f}, -1.94f, true, {-5290.0f, -3200.0f, -7903.0f, 1.0f}, 1.18f, 24, 8, 13,
     {{28, 9, 14}, {25, 10, 15}}},
};

void MessageOpen(int message) {
  SceMessagePortGet().MesWindowOpen(message, SCE_MESSAGE_X, RoomMessageY(), 0x1000052, 0, 0, 4);
  RoomTrace("MesOpen %d", message);
}
void MessagesClose() { SceMessagePortGet().MesCloseAll(); }
bool SoundDone(uint32_t handle) { return SndSeIsPlaying(handle) != 0; }
void PauseBoth(int on) {
  RoomPauseRun(g_PlayerUnit, on);
  ActorSetPauseRun(&g_work->ally, static_cast<uint8_t>(on));
}

void TalkEnd(uint32_t t) {
  // Runs once per talk: from AllyAnswer when the prompt was answered, or else from AllyTalk or the
  // skip handler. Talk 1 brings in guards 5 and 6. Talk 0 instead shows message 11 for 30 frames,
  // if the language is 0 and the player answered.
  R31cWork& w = *g_work;
  if (Skipped()) {
    RoomSoundStop(&w.voice);
    MessagesClose();
  }
  PauseBoth(0);
  CamReturnToArea(0);
  SceEventUnlock(0);
  RoomTrace("AllyTalkEnd %u", t);
  ActorAllyTalkEnd(&w.ally, static_cast<int>(t));
  if (t == 1) {
    GuardBindOne(5, 22, 1, true);
    GuardBindOne(6, 34, 1, true);
  } else if (g_OptionWork->language == 0 && FlagArrayTest(kGlobalAnswered)) {
    MessageOpen(11);
    EvtWait(30);
    MessagesClose();
  }
  EvtTaskEnd();
}

// The prompt's answer (an event task of its own): the talk's two lines, each its sound, message and
// camera, then the talk's end.
void AllyAnswer(void*, int32_t) {
  R31cWork& w = *g_work;
  // Tells the waiting AllyTalk to withdraw its prompt and to leave the ending to this task.
  RoomGlobalOn(kGlobalAnswered);
  while (!SoundDone(w.voice)) EvtWait(1);
  for (const TalkLine& l : kTalks[w.talkArg].lines) {
    w.voice = RoomSound(l.sound);
    MessageOpen(l.message);
    RoomCamera(l.camera);
    EvtWait(1);
    while (!SoundDone(w.voice)) EvtWait(1);
    MessagesClose();
    RoomCameraWait();
  }
  TalkEnd(w.talkArg);
}

// Talk t: player and ally put face to face, the talk's voice, message and camera, then the answer prompt
// from frame 30 until the voice and the camera are done and 30 frames more (or the answer).
void AllyTalk(uint32_t t) {
  R31cWork& w = *g_work;
  const Talk& k = kTalks[t];
  w.talkArg = t;
  EvtWait(5);
  SceEventLock(0);
  PauseBoth(1);
  // Marks the talk as begun before anyone is moved or any voice starts.
  RoomGlobalOn(k.global);
  if (k.allyTurned) {
    ActorPlace(&w.ally, k.allyAt.x, k.allyAt.y, k.allyAt.z, k.allyYaw);
  } else {
    ActorSetPos(&w.ally, &k.allyAt);  // talk 0 keeps the ally's own turn
  }
  PlayerAt(k.playerAt.x, k.playerAt.y, k.playerAt.z, k.playerYaw);
  RoomTrace("AllyTalkPose %u", t);
  ActorAllyTalkPose(&w.ally, static_cast<int>(t));
  w.voice = RoomSound(k.sound);
  MessageOpen(k.message);
  RoomCamera(k.camera);
  // Three phases: 0 counts to frame 30 and then opens the prompt, 1 waits for both the voice test
  // and the camera, and 2 counts 30 passes from zero or stops at an answer. An answer in phase 1
  // removes the prompt but does not cut that phase short.
  for (int phase = 0, frames = 0;; EvtWait(1)) {
    ++frames;
    if (phase == 0 && frames >= kTalkPromptFrames) {
      MessagesClose();
      // Cleared before the prompt is offered, as an answer left over from the first talk would
      // otherwise count for the second.
      RoomGlobalOff(kGlobalAnswered);
      w.talkPromptOn = 1;
      phase = 1;
    } else if (phase == 1) {
      if (FlagArrayTest(kGlobalAnswered)) w.talkPromptOn = 0;
      if (SoundDone(w.voice) && CamMoveDone()) phase = 2, frames = 0;
    } else if (phase == 2 && (frames >= kTalkTailFrames || FlagArrayTest(kGlobalAnswered))) {
      break;
    }
    if (w.talkPromptOn) {
      // The prompt is handed in anew on every pass while the flag is on, so clearing talkPromptOn
      // is all it takes to withdraw it.
      ActionPromptAdd(g_ActionPrompts, 54, 5, AllyAnswer, nullptr, PROMPT_ANY_STATE | PROMPT_EVENT_ATTR2, 1,
                      PROMPT_EVENT, 0);
      g_SystemWork->room.gameFlags &= ~kGameFlagPromptHeld;
    }
  }
  w.talkPromptOn = 0;
  if (!FlagArrayTest(kGlobalAnswered)) TalkEnd(t);  // unanswered: the end without the answer's lines
  EvtTaskEnd();
}

// Talk t begins once the ally says she is ready (not when its room flag stands).
void AllyWait(uint32_t t) {
  if (RoomFlagIs(t == 0 ? kFlagTalk0Off : kFlagTalk1Off)) return EvtTaskEnd();
  // Gives up without a talk if the ally stops being active. The test for readiness comes round
  // once a frame.
  for (; ActorIsActive(&g_work->ally); EvtWait(1)) {
    if (!ActorAllyTalkReady(&g_work->ally, static_cast<int>(t))) continue;
    g_work->talkTask = RoomStart(AllyTalk, t);
    break;
  }
  EvtTaskEnd();
}

// ---- The quick-time scene and the foe --------------------------------------------------------------------

enum : uint32_t { kFlagQte = 1, kFlagEscaped = 27, kGlobalQteHit = 3, kGlobalQteMissed = 6, kUnlockFoeDown = 123 };
enum : int { kCamItem129 = 22, kCamFoe = 31, kCamTimeUp = 34, kAreaEscape = 24, kEntryFoe = 19, kQteCut = 11,
             kQteOn = 102, kQteOff = 120, kTimeUpMusic = 238 };
enum : uint8_t { kQteAnswered = 2, kQteMissed = 3 };
enum : uint32_t { kGroupFoe = 5 };

void FoeIntro(uint32_t);
void FoeDown(uint32_t);

void PromptHit(void*, int32_t) { RoomGlobalOn(kGlobalQteHit); }

// Scene s01's prompt: offered in cut 11 from frame 102 to 120; a retry after a miss goes straight there.
void Scene01(EventInstance* e, uint32_t) {
  R31cWork& w = *g_work;
  if (e->phase == EVT_PHASE_START) {
    // The hit flag is cleared and the button drawn each time the scene starts, so a retry may ask
    // for the other button.
    RoomGlobalOff(kGlobalQteHit);
    w.qteButton = (MathRand() & 1) ? 3 : 4;
    if (FlagArrayTest(kGlobalQteMissed)) {
      e->eventFlags |= EVT_FLAG_FF_TO_CUT;
      e->targetCut = kQteCut;
      RoomTrace("EvtFastForward %d", kQteCut);
      EvtFastForward(e, 1);
    }
  } else if (e->phase == EVT_PHASE_FRAME && e->cut == kQteCut) {
    EvtDisableSkip(e);
    // The prompt is on from frame 102 and goes off at 120, where the function returns before
    // adding it, so the last frame that offers it is 119.
    if (e->frame == kQteOn) w.qtePromptOn = 1;
    if (e->frame == kQteOff) {
      w.qtePromptOn = 0;
      return;
    }
  } else if (e->phase == EVT_PHASE_SKIPPED && !(e->eventFlags & EVT_FLAG_SKIP_NOW)) {
    // This is what AreaItem129 reads to play the second scene. The flag also makes a new start of
    // this scene run forward to cut 11.
    RoomGlobalOn(kGlobalQteMissed);
  }
  if (!w.qtePromptOn) return;
  // After a hit the prompt is withdrawn and skipping is allowed again; it was shut off for the cut
  // in which the prompt appears.
  if (FlagArrayTest(kGlobalQteHit)) {
    w.qtePromptOn = 0;
    EvtEnableSkip(e);
    return;
  }
  EvtReleaseScreen(e);
  ActionPromptAdd(g_ActionPrompts, 37, 5, PromptHit, nullptr, PROMPT_ANY_STATE | PROMPT_EVENT_ATTR2 | PROMPT_EXCLUSIVE,
                  w.qteButton, PROMPT_EVENT, 0);
  g_SystemWork->room.gameFlags &= ~kGameFlagPromptHeld;
}

// After the quick-time scene: the mark, the foe in, the ally and the guards gone, the bridge armed.
void AfterQte() {
  R31cWork& w = *g_work;
  g_SystemWork->game.qteMark = FlagArrayTest(kGlobalQteHit) ? kQteAnswered : kQteMissed;
  RoomTrace("QteMark %d", g_SystemWork->game.qteMark);
  // Bound before FoeDown and FoeIntro are started, because both look at this handle from their
  // first line: one reads its health, the other ends if it is not live.
  const bool foe = ActorBindEnemy(&w.foe, kEntryFoe, -1, 1, 1, 1);
  RoomTrace("ActorBindEnemy %d %s", kEntryFoe, foe ? "made" : "none");
  ActorRelease(&w.ally);
  CamReturnToArea(0);
  GameRankFloor();
  RoomStart(FoeDown);
  RoomStart(FoeIntro);
  // Slots that were not filled, or whose guard is gone, are passed over by the live test.
  for (ActorHandle& g : w.guards)
    if (ActorIsLive(&g)) ActorRelease(&g);
  RoomAreaSet(kAreaBridge, AreaBridge);
}

// Area 129: its item shown under camera 22 and offered; once taken, scene s01 with its prompt (and
// r31cs01c after a miss), then the foe.
void AreaItem129(uint32_t) {
  // R31cInit can arm this area as well as Scene02End, so the flag keeps the item and the scene to
  // a single run.
  if (RoomFlagIs(kFlagQte)) return EvtTaskEnd();
  RoomFlagOn(kFlagQte);
  ROOM_CALL(BgmRoomStop, 1);
  SceEventLock(1);
  ModelObject* pickup = AreaGetItemUnit(kAreaItem129);
  if (pickup) {
    RoomPauseRun(pickup, 1);
    // The item is shown lit but inactive while the camera moves to it; both changes are undone
    // before it is offered for taking.
    pickup->flags = (pickup->flags | UNIT_ROOM_LIT) & ~UNIT_ACTIVE;
  }
  RoomCamera(kCamItem129);
  RoomCameraWait();
  if (pickup) {
    RoomPauseRun(pickup, 0);
    pickup->flags = (pickup->flags & ~UNIT_ROOM_LIT) | UNIT_ACTIVE;
  }
  AreaClearCallback(kAreaItem129);
  AreaTrigger(kAreaItem129);
  while (!AreaIsItemTaken(kAreaItem129)) EvtWait(1);
  SceEventUnlock(0);
  RoomGlobalOff(kGlobalSkipped);
  RoomPlayScene("event/evd/r31cs01.evd", 0);
  if (FlagArrayTest(kGlobalQteMissed)) RoomPlayScene("event/evd/r31cs01c.evd", 0);
  EvtPlacePlayer(-4440.88f, 12000.0f, -9225.78f, 0.9038f);
  ROOM_CALL(BgmSetRoomSoundSet, 0x31c, 0);
  ROOM_CALL(BgmRoomPlay, 1, 0, 1);
  // Called after the event so that the hit flag has its final value when the mark is written.
  AfterQte();
  EvtTaskEnd();
}

void TimeUp(uint32_t);

// The three-minute countdown: shown and running until its frames are out while armed, then the time-out.
void CountdownTask(uint32_t) {
  R31cWork& w = *g_work;
  if (EventTaskSlot* self = EvtCurrent(); self && self->control) Task::SetSystemPauseRun(self->control, 0);
  CountdownSetFlags(COUNTDOWN_RUNNING);
  CountdownInit(3, 0, 0);
  CountdownSetWarning(0, 10, 0);
  CountdownShow();
  w.countdownState = 1;
  // The loop below cannot end until this is 1, so a frame count of 0 read too early does not cause
  // the time-out.
  w.countdownArmed = 1;
  while (!(w.countdownArmed == 1 && CountdownRunning() && CountdownGetFrames() == 0)) EvtWait(1);
  CountdownSetFlags(0);
  CountdownHide();
  CountdownHide();
  // Both are cleared before TimeUp starts, so the work block no longer shows a countdown in
  // progress.
  w.countdownState = w.countdownArmed = 0;
  RoomStart(TimeUp);
  StatFlagClear(kStatusCountdownRuns);
  EvtTaskEnd();
}

void FoeIntroEnd(uint32_t) {
  // Both the played and the skipped entrance come through here, so the countdown starts either
  // way.
  CamReturnToArea(0);
  SceEventUnlock(0);
  RoomStart(CountdownTask);
  EvtTaskEnd();
}

// The foe's entrance under camera 31 (a sound every 11 frames), then the countdown.
void FoeIntro(uint32_t) {
  R31cWork& w = *g_work;
  // With no foe the task ends at once, and the countdown, which is started from the entrance's
  // end, does not begin.
  if (!ActorIsLive(&w.foe)) return EvtTaskEnd();
  while (!ActorFoeReady(&w.foe)) EvtWait(1);
  SceEventLock(1);
  RoomEffect(nullptr, 1, 15, kEffectId, kGroupFoe);
  RoomSkipArm(FoeIntroEnd, kGlobalSkipped);
  RoomCamera(kCamFoe);
  const Vec4 at{1356.0f, 7882.0f, -9857.0f, 1.0f};
  // Starting at -3 delays the first sound to the fourth pass, where n is 0. The next follow at 11
  // and 22, until the camera move is done.
  for (int n = -3; !CamMoveDone(); ++n, EvtWait(1))
    if (n % 11 == 0) RoomSound(30, &at);
  RoomSkipDisarm();
  FoeIntroEnd(0);
}

// Area on the fallen foe: its look and message 4.
void AreaFoeLook(uint32_t) {
  EnemyBase* foe = ActorGetEnemy(&g_work->foe);
  if (foe) CamFocusPlayerParts(foe);
  SceEventLock(1);
  RoomPauseRun(foe, 1);
  SceMessage(4, SCE_STYLE_CAMERA, 1, SCE_MESSAGE_X, RoomMessageY());
  SceEventUnlock(0);
  CamReturnToAreaEx();
  EvtTaskEnd();
}

// Area 24: the escape reached (room flag 27); the countdown hidden unless mode5_select.
void AreaEscape(uint32_t) {
  while (ScePlayerPortGet().PlGetStatus() != PL_STATUS_IDLE) EvtWait(1);
  // TimeUpEnd reads this flag to decide whether the player lives through the time-out.
  RoomFlagOn(kFlagEscaped);
  if (g_SystemWork->game.normalDifficulty == 0) CountdownHide();
  EvtTaskEnd();
}

void FoeDownEnd(uint32_t) {
  R31cWork& w = *g_work;
  if (Skipped()) {
    RoomTrace("FoeDownEnd");
    // Needed only after a skip, when the fall has not played to its end. The steps below are
    // common to both ways.
    ActorFoeDownEnd(&w.foe);
  }
  PlayerAt(5907.0f, 12000.0f, -14740.0f, 1.88f);
  CamReturnToArea(0);
  ActorSetPauseRun(&w.foe, 0);
  StatFlagClear(kStatusEvent);
  SceEventUnlock(0);
  RoomStart(UpperRoute);
  RoomAreaSet(kAreaEscape, AreaEscape);
  if (EnemyBase* foe = ActorGetEnemy(&w.foe)) {
    // A square of 1500 by 1500 centred on the foe, given relative to it because the area is
    // attached to the unit.
    const Vec4 corners[4] = {{750.0f, 0.0f, -750.0f, 1.0f}, {750.0f, 0.0f, 750.0f, 1.0f}, {-750.0f, 0.0f, 750.0f, 1.0f},
                             {-750.0f, 0.0f, -750.0f, 1.0f}};
    AreaAddOnUnit(foe, corners, 1000.0f, 1, 8, 1, 1, 0.0f, 0.0f, 1, ROOM_TASK_LEVEL, AreaFoeLook, 0,
                  ROOM_TASK_SYSTEM_PAUSE);
  }
  // Undoes what FoeDown set before the scene: the held bit goes, the state returns to 1 and the
  // display comes back.
  g_HudWork.countdown.flags &= ~COUNTDOWN_HELD;
  w.countdownState = 1;
  CountdownShow();
  EvtTaskEnd();
}

// The foe down while the countdown runs: its fall played (the countdown hidden but running), then the
// upper route, the escape area and the look area on the foe.
void FoeDown(uint32_t) {
  R31cWork& w = *g_work;
  while (ActorGetHp(&w.foe) > 0) EvtWait(1);
  // TimeUp releases the foe after the countdown's flags are cleared, so this wait may also end
  // because the time is out. The upper route and the escape area must not be opened then.
  if (!CountdownRunning()) return EvtTaskEnd();
  RoomDoorUnlockOn(kUnlockFoeDown);
  g_HudWork.countdown.flags |= COUNTDOWN_HELD;
  w.countdownState = 2;
  CountdownHide();
  // The bridge can no longer be called from area 28 once the foe is down; UpperRoute takes over
  // pieces 123 and 124.
  AreaEnable(kAreaBridge, 0);
  ROOM_CALL(BgmRoomStop, 1);
  SceEventLock(0);
  StatFlagSet(kStatusEvent);
  ActorSetPauseRun(&w.foe, 1);
  CamClearCurrent();
  RoomTrace("FoeDownStart");
  ActorFoeDownStart(&w.foe);
  RoomSkipArm(FoeDownEnd, kGlobalSkipped);
  while (!RoomMotionEnded(ActorGetEnemy(&w.foe))) EvtWait(1);
  RoomSkipDisarm();
  FoeDownEnd(0);
}

void TimeUpEnd(uint32_t) {
  R31cWork& w = *g_work;
  if (Skipped()) {
    RoomEffectsEnd(kGroupScene);
    // The music channel stops as music does (a sound-effect stop would leave it playing).
    if (w.music != -1) ROOM_CALL(BgmControl, w.music, BGM_STOP, 0, 0);
  }
  // Both conditions are needed to live: normalDifficulty at 0 and flag 27 from the escape area. In
  // any other case the player's model is hidden and the game over is started.
  if (g_SystemWork->game.normalDifficulty == 0 && RoomFlagIs(kFlagEscaped)) {
    CamReturnToArea(0);
    SceEventUnlock(0);
  } else {
    if (g_PlayerUnit) g_PlayerUnit->flags &= ~UNIT_DATA_BOUND;
    ROOM_CALL(SceGamePortGet().GameOverStart, 0, GAME_OVER_KIND_AUTO);
  }
  EvtTaskEnd();
}

// The time out: the gate set wrecked for good under camera 34 with its music; the player survives only
// from the escape area (and not with mode5_select).
void TimeUp(uint32_t) {
  R31cWork& w = *g_work;
  if (ActorIsLive(&w.foe)) ActorRelease(&w.foe);
  // Written before the scene, so the wreck is recorded even if the player skips it or the game
  // over follows.
  RoomProgressOn(kProgressWrecked);
  SceEventLock(0);
  RoomCamera(kCamTimeUp);
  RoomEffectsEnd(kGroupFoe);
  RoomEffect(nullptr, 1, 11, kEffectId, kGroupScene);
  ShowGateSet(0, false);
  ShowGateSet(1, true);
  // The old rubble collision is deleted before the wrecked one is made, so the two do not stand in
  // the same place together.
  if (w.rubbleWall) ROOM_CALL(HitObjDelete, &HitSysEat, w.rubbleWall);
  w.rubbleWall = Collision(&HitSysEat, kBlockEnemy, kEntryRubbleWrecked);
  for (int a : kWreckedAreas) AreaEnable(a, 0);
  w.music = ROOM_CALL(BgmPlay, 1, kTimeUpMusic, BGM_RESUME, 0, 0);
  RoomSkipArm(TimeUpEnd, kGlobalSkipped);
  RoomCameraWait();
  RoomSkipDisarm();
  TimeUpEnd(0);
}

}  // namespace

void R31cInit() {
  if (!RoomWorkTake(&g_work)) return RoomFault("no work block");
  R31cWork& w = *g_work;
  // Channel numbers are compared with -1 in TimeUpEnd, so the empty value has to be set by hand.
  w.music = -1;
  EvtRegisterFunc("evt_r31cs00_func", SceneSkips);
  EvtRegisterFunc("evt_r31cs01_func", Scene01);
  EvtRegisterFunc("evt_r31cs02_func", SceneSkips);
  // All pieces are made before any is moved, because making one records its home. The three below
  // then start out; later scenes or the restoring code further down bring them back.
  for (int n = 0; n < kPieceCount; ++n) PieceMake(w.pieces[n], kPieces[n]);
  for (int n : {kPiece121, kPiece123, kPiece109}) PieceSet(n, true);

  EnemyBase* toppler = nullptr;
  if (EtcGetToppler(kEtcToppler, &toppler) && toppler) {
    RoomUnitSet(&w.toppler, toppler);
    ROOM_CALL(EmTopplerSetZone, toppler, 0.0f, 0.0f, 9000.0f, 5000.0f);
  }
  // With flag 23 set, the toppler is put at a fixed raised place with its zone bit, as
  // TopplerRaise is not started again. Otherwise it and object 106 go down to 2000 to wait for the
  // rise.
  if (RoomFlagIs(kFlagToppler)) {
    if (toppler) {
      const Vec4 at{31157.0f, kTopplerRaisedY, -8384.0f, 1.0f};
      ModelSetPos(toppler, &at);
      static_cast<EmToppler*>(toppler)->zoneFlags |= kTopplerZoneRaised;
    }
  } else {
    RoomSetObjSetY(kObjToppler, kTopplerLowY);
    if (toppler) {
      Vec4 at = toppler->position;
      at.y = kTopplerLowY;
      ModelSetPos(toppler, &at);
    }
  }

  w.gateWall = Collision(&HitSysSat, kBlockMain, kEntryGate);
  RoomAreaSet(kAreaLiftBack, AreaLiftBack);

  const bool wrecked = GameProgressFlagTest(kProgressWrecked) != 0;
  ShowGateSet(0, !wrecked);
  ShowGateSet(1, wrecked);
  if (wrecked) {
    for (int a : kWreckedAreas) AreaEnable(a, 0);
  } else {
    // The last argument is the same group number as kGroupFoe, so TimeUp ends this effect along
    // with the foe's.
    RoomEffect(nullptr, 1, 27, 1, 5);
  }
  w.rubbleWall = Collision(&HitSysEat, kBlockEnemy, wrecked ? kEntryRubbleWrecked : kEntryRubble);

  EnemyBase* lever = nullptr;
  if (EtcGetLever(kEtcLeverA, &lever) && lever) RoomUnitSet(&w.leverA, lever);
  lever = nullptr;
  if (EtcGetLever(kEtcLeverB, &lever) && lever) RoomUnitSet(&w.leverB, lever);
  RoomStart(Levers);

  ItemsMake();
  // Comes after ItemsMake, which needs piece 120 at home. PieceSet then carries the items out with
  // the piece.
  if (RoomDoorUnlockIs(kUnlockItems)) {
    PieceSet(kPiece120, true);
  } else {
    RoomStart(Items);
    AreaEnable(kAreaExit, 0);
    RoomAreaSet(kAreaPanel, AreaPanel);
  }
  ROOM_CALL(ReadModuleGet, kModuleGuards, nullptr, 0);

  for (int i = 0; i < kTargetCount; ++i) TargetMake(i);
  RoomSetObjShow(kObjRoutePanel, false);
  bool allyStart = false;
  if (RoomFlagIs(kFlagScene00)) {
    // Picks up the chain of scenes where it stopped: the second scene played but the item not yet
    // taken arms area 129, and the second scene still to come arms area 20. After flag 1 neither
    // is armed.
    if (RoomFlagIs(kFlagScene02) && !RoomFlagIs(kFlagQte)) {
      RoomAreaSet(kAreaItem129, AreaItem129);
      ROOM_CALL(BgmRoomPlay, 1, 0, 1);
    } else if (!RoomFlagIs(kFlagScene02)) {
      RoomAreaSet(kAreaScene02, AreaScene02);
      ROOM_CALL(BgmRoomPlay, 1, 0, 1);
    }
  } else {
    RoomAreaSet(kAreaScene00, AreaScene00);
    allyStart = true;
  }

  // With the lift already back the ally is no longer bound, and the room is set to its later
  // state. In the other branch she is bound, and the door and lever steps she had passed are given
  // to her again.
  if (RoomFlagIs(kFlagLiftBack)) {
    PieceSet(kPiece109, false);
    if (RoomFlagIs(kFlagUpperRoute)) {
      PieceSet(kPiece128, true);
      RoomSetObjShow(kObjRoutePanel, true);
      Collision(&HitSysSat, kBlockMain, kEntryRouteMain);
      Collision(&HitSysEat, kBlockEnemy, kEntryRouteEnemy);
    }
  } else {
    const bool bound = ActorBindEnemy(&w.ally, kEntryAlly, kAllySelector, 0, 1, 0);
    RoomTrace("ActorBindEnemy %d %s", kEntryAlly, bound ? "made" : "none");
    if (RoomFlagIs(kFlagDoorPassed)) AllyDoorPassed();
    if (RoomFlagIs(kFlagLeverScene)) AllyLeverPassed();
  }
  // Started after the ally has been bound, since the task ends at once when her handle is not
  // active.
  if (allyStart) RoomStart(AllyStart);
  for (const GuardArea& g : kGuardAreas)
    AreaSetCallback(g.area, ROOM_TASK_LEVEL, 0, AreaGuards, static_cast<uint32_t>(g.area), ROOM_TASK_PLAIN);
  RoomStart(AmbushWatch);

  RoomDoorUnlockOn(kUnlockDoor);
  EnemyBase* door = nullptr;
  if (EtcGetDoor(kEtcDoor, &door) && door) {
    RoomUnitSet(&w.door, door);
    // Placed in effect group 3, which AreaDoor and AllyDoor end before they start their own door
    // effect.
    RoomEffect(door, 1, 24, 1, 3);
    if (!RoomFlagIs(kFlagDoorPassed)) {
      ROOM_CALL(EmDoorClose, door);
      RoomAreaSet(kAreaDoor, AreaDoor);
    }
  }
  if (!RoomFlagIs(kFlagExit)) RoomAreaSet(kAreaExit, AreaExit);
  AreaSetCallback(kAreaTalk1, ROOM_TASK_LEVEL, 0, AllyWait, 1, ROOM_TASK_PLAIN);
  if (SceSkipKeyHeld(1)) {
    // The held combination goes straight on to the quick-time scene's item.
    RoomTrace("SceSkipKeyHeld");
    RoomAreaSet(kAreaItem129, AreaItem129);
    PlayerAt(-5971.0f, 12000.0f, -14945.0f, 2.86f);
    // The jump ahead leaves out the opening of door 8, so the task that waits for the ally there
    // is stopped.
    EvtTaskKillByFunc(AllyStart);
  }
  RoomProgressOn(kProgressEntered);
  ROOM_CALL(ReadModuleGet, EmSetEntryGetType(kEntryFoe), nullptr, 0);
}

// Drives everything that moves by state: one step for each target and piece per call, while the
// scene tasks only set requests and wait. If it stopped being called, each PieceWait on a moving
// piece would hang.
void R31cFrame() {
  if (!g_work) return;
  for (R31cTarget& t : g_work->targets) {
    // Covers targets whose model could not be made as well as models that have since gone.
    if (!RoomUnitGet(t.unit)) continue;
    if (t.state == kTargetStanding)
      TargetHit(t);
    else
      TargetDestroyed(t);
  }
  for (R31cPiece& p : g_work->pieces) {
    if (!p.valid) continue;
    ModelObject* o = RoomUnit<ModelObject>(p.unit);
    if (!o) continue;
    if (p.state == kPieceOut)
      PieceOut(p, o);
    else if (p.state == kPieceBack)
      PieceBack(p, o);
  }
}
