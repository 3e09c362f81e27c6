/*
 * Gives the stage's rooms shared steps for their scripts: messages and questions, binding of room
 * data, a button-rhythm meter, battle music, and scenes that move the player, a throwing arm or a
 * platform. The scenes advance one frame per EvtWait and so belong in an event task.
 * St2LockedMessage and St2Traverse end that task themselves, St2BattleMusic loops for good, and
 * the other scenes return to their caller. For the meter, St2RhythmCount runs once per frame,
 * St2RhythmPress on each press, and St2RhythmLevel reads the result.
 */
#include "prog/room/st2/st2_script.h"

#include "prog/enemy/actor/actor_enemy.h"
#include "prog/enemy/actor/actor_sequence.h"
#include "prog/enemy/hit/em_hit.h"
#include "prog/menu/item/item_inventory.h"
#include "prog/menu/subscreen/ss_context.h"
#include "prog/menu/subscreen/sscrn.h"
#include "prog/player/base/player_base.h"
#include "prog/player/damage/pl_damage.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/shorthand.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/seam/sce_effect_port.h"
#include "prog/scenario/seam/sce_sound_port.h"
#include "prog/room/frame/room_frame.h"
#include "prog/room/frame/room_script.h"
#include "prog/object/seam/obj_objem_port.h"
#include "prog/scenario/data/read.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/area/area_handlers.h"
#include "prog/scenario/area/area_record.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/sound/music/bgm.h"
#include "prog/world/actor/actor_handle.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/motion/motion_data.h"
#include "prog/world/collision/hit_body.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/motion/motion.h"
#include "prog/world/mover/mover.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/objects/unit_refs.h"
#include "prog/world/model/model_data.h"
#include "prog/world/target/render_tex.h"
#include "prog/scenario/setobj/set_object.h"

namespace {
enum : int { kSsEventMode = 1 };  // the screen opened from an event
}  // namespace

void St2ItemScreen() { ROOM_CALL(SsRequest, SS_REQUEST_ITEMS, kSsEventMode); }

// The message is asked to keep its camera. Without the key the camera is handed back here; with it
// the item screen opens and this function leaves the camera alone.
void St2LockedMessage(int sound, uint16_t key) {
  SceMessageEx(0, -1, sound, AREA_MESSAGE_KEEP_CAMERA);
  if (ItemCount(key) > 0)
    St2ItemScreen();
  else
    CamReturnToArea(0);
  EvtTaskEnd();
}

void St2Send(const ActorHandle* slot, int index, const Vec4& at, uint32_t value) {
  if (!ActorIsLive(slot)) return;
  RoomTrace("Send %d to %.0f %.0f %.0f value %u", index, at.x, at.y, at.z, value);
  ActorCallOp16(slot, &at, value);
}

void St2BlockFault(int block) {
  RoomFault("st2/r%03x.dat: no block %d", static_cast<unsigned>(g_SystemWork->game.currentRoom), block);
}

// The two failures get different fault lines: one for a block that is not there, one for an entry
// the hit system could not build. Null is answered for both.
HitObject* St2MeshAtOrigin(HitSystem* system, int block, int entry) {
  uint32_t length = 0;
  const uint8_t* table = RoomDataBlock(block, &length);
  if (!table) {
    St2BlockFault(block);
    return nullptr;
  }
  HitObject* o = ROOM_CALL(HitObjCreate, system, table, length, nullptr, nullptr, static_cast<uint32_t>(entry));
  if (!o)
    RoomFault("st2/r%03x.dat: block %d entry %d", static_cast<unsigned>(g_SystemWork->game.currentRoom), block, entry);
  return o;
}

bool St2MotionBind(MotionData* out, int block) {
  uint32_t length = 0;
  // The block is looked up first only to name it in a fault. The record is emptied then, so that
  // an earlier binding is not mistaken for this one.
  if (!RoomDataBlock(block, &length)) {
    *out = MotionData{};
    St2BlockFault(block);
    return false;
  }
  return RoomMotionBind(out, block);
}

void St2DoorHook(int area, TaskEntry hook) { AreaSetDoorHook(area, hook, 0); }

// The record is written only when both slots are found. It points into the core data and owns
// nothing.
bool St2CoreProp(PlacementData* out) {
  enum : uint32_t { kSlotModel = 7, kSlotTexture = 8 };
  uint32_t modelLength = 0, textureLength = 0;
  const uint8_t* model = CoreDataSlot(kSlotModel, &modelLength);
  const uint8_t* texture = CoreDataSlot(kSlotTexture, &textureLength);
  if (!model || !texture) {
    RoomFault("no prop data in core slots %u and %u", kSlotModel, kSlotTexture);
    return false;
  }
  *out = PlacementData{const_cast<uint8_t*>(model), modelLength, const_cast<uint8_t*>(texture), textureLength};
  return true;
}

// The gap counts frames since the last press and stops at gapMax; from then on each call drains
// power, not below 0. With gapMax 20 and drain 3, the 21st call without a press takes power from
// 50 to 47.
void St2RhythmCount(St2Rhythm* r, const St2RhythmLaw& law) {
  if (++r->gap > law.gapMax) {
    r->gap = law.gapMax;
    r->power = r->power > law.drain ? r->power - law.drain : 0;
  }
}

// A press earns the frames waited since the last one, so two presses 5 frames apart earn the same
// 10 as one after 10. Hammering faster gains nothing, while waiting past gapMax loses power.
void St2RhythmPress(St2Rhythm* r, const St2RhythmLaw& law) {
  r->power += r->gap;
  r->gap = 0;
  if (r->power > law.powerMax) r->power = law.powerMax;
}

// perLevel must not be 0. With perLevel 30 and topLevel 3, power 75 gives level 2 and power 130 is
// held at 3.
int St2RhythmLevel(const St2Rhythm& r, const St2RhythmLaw& law) {
  const int level = r.power / law.perLevel;
  return level > law.topLevel ? law.topLevel : level;
}

// Gives the frame after the matching one in a motion of another length: 30 of 60 becomes 21 of 40.
// Frame 59 would give 40, which is past the end, so it wraps to 0.
int St2RetimeFrame(int frame, int oldCount, int newCount) {
  const int next = frame * newCount / (oldCount > 0 ? oldCount : 1) + 1;
  return next >= newCount ? 0 : next;
}

void St2BattleMusic(uint32_t) {
  bool on = false;
  for (;;) {
    // The music is touched only when this answer changes; otherwise it would be started or stopped
    // again on every frame.
    const bool any = ActorNearestToPlayer(nullptr);
    if (any != on) {
      if (any)
        ROOM_CALL(BgmRoomPlay, 1, 0, 1);
      else
        ROOM_CALL(BgmRoomStop, 3);
      on = any;
    }
    EvtWait(1);
  }
}


void St2PlayerAt(const Vec4& at, float yaw) {
  ModelObject* player = g_PlayerUnit;
  if (!player) return;
  const Vec4 turn{0.0f, yaw, 0.0f, 0.0f};
  ModelSetPos(player, &at);
  ModelSetRot(player, &turn);
}

// x and z are measured in the device's own space, so the spot turns with it. The player keeps his
// height and faces a quarter turn off the device's yaw.
void St2PlayerBeside(const ModelObject* device, float x, float z) {
  ModelObject* player = g_PlayerUnit;
  if (!player || !device) return;
  const Vec4 local{x, 0.0f, z, 1.0f};
  Vec4 at{};
  MtxApplyPoint(&device->world, &local, &at);
  at.y = player->position.y, at.w = 1.0f;
  const Vec4 turn{0.0f, device->rotation.y - 1.5707964f, 0.0f, 0.0f};
  ModelSetPos(player, &at);
  ModelSetRot(player, &turn);
}

void St2CostumeSound() {
  enum : uint8_t { kCostumeSounds = 2 };
  if (g_SystemWork->game.costumeChoice != kCostumeSounds || !g_PlayerUnit) return;
  RoomTrace("SndSeRequest 1 67");
  SceSoundPortGet().SndSeRequest(ROOM_SOUND_PLAYER, 67, &g_PlayerUnit->position.x, g_PlayerUnit->id, 0, nullptr);
}

namespace {

// A motion of a room block on the player (bound once; nothing when it is missing).
bool TraverseMotion(MotionData* m, int block, uint32_t blend, uint32_t flags) {
  // A record with a base was bound by an earlier traversal and is used again as it is.
  if (!m->base && !RoomMotionBind(m, block)) return false;
  if (g_PlayerUnit) ModelMotSet(g_PlayerUnit, m, blend, 0, flags, nullptr);
  return true;
}

}  // namespace

// Slides the player to the start in ten frames, plays the way in, repeats the through motion until
// he is far enough away, then plays the way out. The event state, hit timer, body mode and
// background flag set at the top are put back at the end, so a new exit must restore them too.
void St2Traverse(const St2Traversal& row, St2TraversalMotions* m) {
  ModelObject* player = g_PlayerUnit;
  if (!player) return EvtTaskEnd();
  PlayerBase* pl = PlPlayer();
  if (pl) PlEventBegin(pl);
  player->body.flags &= static_cast<uint16_t>(~HIT_BODY_BACKGROUND);
  HitBodySetMode(&player->body, 1);
  if (pl) EmHitSetTimer(&pl->hitRecord, 0, 128);
  if (row.camera >= 0) RoomCamera(row.camera);
  const bool in = TraverseMotion(&m->in, m->blocks.in, 10, 0x201);
  for (int i = 0; i < 10; ++i) {
    // Dividing what is left by the frames left gives even steps that land exactly: a distance of
    // 100 goes 100/10, 90/9 and so on down to 10/1. Anything the motion adds meanwhile is
    // absorbed.
    const float left = static_cast<float>(10 - i);
    player->position.x += (row.at.x - player->position.x) / left;
    player->position.z += (row.at.z - player->position.z) / left;
    player->rotation.y += MathAngleStep(player->rotation.y, row.yaw, 3.1415927f) / left;
    EvtWait(1);
  }
  const Vec4 at{row.at.x, player->position.y, row.at.z, 1.0f}, turn{0.0f, row.yaw, 0.0f, 0.0f};
  ModelSetPos(player, &at);
  ModelSetRot(player, &turn);
  // Without the block for the way in there is no motion to wait for, so the wait is skipped.
  while (in && !RoomMotionEnded(player)) {
    if (MotCheckFrame(&player->motion, 13.0f)) St2CostumeSound();
    EvtWait(1);
  }
  TraverseMotion(&m->through, m->blocks.through, 5, 0x205);
  for (;;) {
    if (MotCheckFrame(&player->motion, 0.0f)) RoomSound(14), St2CostumeSound();
    if (MotCheckFrame(&player->motion, 10.0f)) RoomSound(13), St2CostumeSound();
    // The loop ends by distance on the floor plane, not by the motion's end. Squares are compared,
    // so a radius of 1000 is passed when the sum exceeds 1000000.
    const float dx = player->position.x - row.at.x, dz = player->position.z - row.at.z;
    if (dx * dx + dz * dz > row.radius * row.radius) break;
    EvtWait(1);
  }
  // This reads costume, while St2CostumeSound goes by costumeChoice; the two are separate fields.
  const bool costume = g_SystemWork->game.costume == 2;
  const bool out = costume ? TraverseMotion(&m->outCostume, m->blocks.outCostume, 10, 0x201)
                           : TraverseMotion(&m->out, m->blocks.out, 10, 0x201);
  while (out && !RoomMotionEnded(player)) EvtWait(1);
  St2CostumeSound();
  CamReturnToArea(0);
  if (pl) {
    PlEventEnd(pl, 8);
    EmHitClear(&pl->hitRecord);
  }
  player->body.flags |= HIT_BODY_BACKGROUND;
  HitBodySetMode(&player->body, 0);
  EvtTaskEnd();
}

// Only answer 1 is a yes. Any other hands back the camera and lifts the event lock, so the caller
// should hold that lock when asking and, after a yes, still has both to undo.
bool St2Ask(int message, uint32_t style) {
  RoomMessage(message, style);
  const int answer = SceWaitAnswer();
  RoomTrace("Answer %d", answer);
  if (answer == 1) return true;
  CamReturnToArea(0);
  SceEventUnlock(0);
  return false;
}

// The slot is written only when one was taken, so the caller should clear it first. A false answer
// means the object or its data is missing, and a slot may have been handed out even so.
bool St2ScreenTexture(int object, uint8_t* record, uint32_t length, int effect, uint8_t drawMode, RenderTexSlot** slot) {
  RenderTexSlot* taken = nullptr;
  if (ROOM_CALL(RenderTexSlotAlloc, &taken)) {
    *slot = taken;
    // The slot's id has to be in the record before the override below receives it, so the record
    // needs at least six bytes.
    record[5] = taken->id;
    taken->mode = 1;
    RoomEffect(nullptr, 1, effect, taken->mask | 1u, 0);
  }
  ModelObject* o = SetObjGet(object);
  if (!o || !o->dataList) return false;
  ModelDataSetMatOverride(o->dataList, record, length);
  ModelDataSetAlpha(o->dataList, 255);
  ModelDataSetMode(o->dataList, drawMode);
  return true;
}

void St2EffectAt(ModelObject* owner, const Vec4& at, int bank, int number, uint32_t effectId, uint32_t group,
                 const void* tag, const Vec4* rotation) {
  RoomTrace("EffSpawn %d %d", bank, number);
  // Only the low eight bits of the group are passed on: 0x13F becomes 0x3F.
  SceEffectPortGet().EffSpawn(owner, -1, &at, rotation, bank, number, effectId, group & 0xFFu, tag, nullptr);
}

void St2AreaWallsAt(int area, const Vec4& at) {
  AreaRecord* a = AreaFind(area);
  if (!a) return;
  const Vec4 still{};
  for (HitObject* wall : a->walls)
    if (wall) HitObjSetMatrix(wall, &at, &still);
}

// Picks a point on a line from 1000 behind the player to 1000 ahead. Only the front end is cut
// short at a wall: one 400 ahead leaves the stretch from -1000 to 400.
Vec4 St2PointNearPlayer() {
  const ModelObject* player = g_PlayerUnit;
  if (!player) return Vec4{0.0f, 0.0f, 0.0f, 1.0f};
  const Vec4 ahead{0.0f, 0.0f, 1000.0f, 1.0f}, behind{0.0f, 0.0f, -1000.0f, 1.0f};
  Vec4 a{}, b{};
  MtxApplyPoint(&player->world, &ahead, &a);
  MtxApplyPoint(&player->world, &behind, &b);
  Vec4 hit{}, normal{};
  if (HitCheckLine(&HitSysSat, &player->position, &a, &hit, &normal, 0, 0)) a = hit;
  const float t = MathRandF();
  return Vec4{b.x + t * (a.x - b.x), b.y + t * (a.y - b.y), b.z + t * (a.z - b.z), 1.0f};
}

namespace {
// Ten load steps add up to the rest angle, and each bounce target is half the one before,
// beginning at half of rest.
constexpr float kArmRest = -0.24137f, kArmLoadStep = 0.024137f, kArmSwingStep = 0.13987f;
constexpr float kArmFall = -0.0349066f, kArmFallFirst = -0.0698132f;
constexpr float kArmBounces[4] = {-0.120685f, -0.0603425f, -0.0301713f, -0.0150856f};
}  // namespace

void St2ArmLoad(int object) {
  ModelPart* arm = RoomSetObjPart(object);
  if (!arm) return;
  arm->rotation.x = 0.0f;
  for (int i = 0; i < 10; ++i) {
    // The part is fetched again each frame because the object may go away during a wait.
    if (!(arm = RoomSetObjPart(object))) break;
    arm->rotation.x -= kArmLoadStep;
    EvtWait(1);
  }
}

void St2ArmThrow(int object, void (*release)(void*), void* context) {
  const auto arm = [object]() { return RoomSetObjPart(object); };
  if (ModelPart* p = arm()) p->rotation.x = kArmRest;
  for (int i = 0; i < 10; ++i) {
    if (ModelPart* p = arm()) p->rotation.x += kArmSwingStep;
    EvtWait(1);
  }
  // The load is let go at the top of the swing, ten steps up from rest at about 1.157, and this
  // call is made even if the arm has gone.
  release(context);
  // The fall speeds up each frame and reaches rest on its eighth step, by when the speed is about
  // -0.349.
  float step = kArmFallFirst;
  for (ModelPart* p; (p = arm());) {
    p->rotation.x += step;
    step += kArmFall;
    if (p->rotation.x < kArmRest) {
      p->rotation.x = kArmRest;
      break;
    }
    EvtWait(1);
  }
  for (float target : kArmBounces) {
    // Turns the speed upward at half its size, so -0.349 becomes about 0.175 for the first bounce.
    step *= -0.5f;
    for (ModelPart* p; (p = arm());) {
      p->rotation.x += step;
      step += kArmFall;
      // Each bounce starts below its target, so the sign of the step is tested as well; without it
      // a small bounce could end while still rising.
      if (p->rotation.x < target && step < 0.0f) {
        p->rotation.x = target;
        break;
      }
      EvtWait(1);
    }
  }
}

void St2PlatformRide(const St2Platform& row, bool leaving) {
  ModelObject* platform = RoomSetObjMoved(row.object);
  if (!platform) return;
  ModelObject* player = g_PlayerUnit;
  RoomPauseRun(player, 1);
  Mover m;
  MoverInit(&m);
  // The 90 frames here must match the stepping loop below, which is what moves the platform and
  // its rider.
  MoverStart(&m, platform, 90, &row.offset, 10.0f, 0.0f);
  MoverSetParams(&m, 10, 10, 2.0f, 1.0f, 4.0f);
  MoverAddRider(&m, player);
  SceEventLock(0);
  g_SystemWork->stopFlags |= STOP_SHADOWS;
  if (row.settle > 0) EvtWait(row.settle);
  RoomCamera(leaving ? row.leaveCamera : row.arriveCamera);
  // An arrival rides the same offset in reverse, so one row serves both directions.
  if (!leaving) MoverSetReverse(&m, 1);
  RoomSound(7);
  for (int f = 0; f < 90; ++f) {
    MoverStep(&m);
    // Thirty frames from step 60 bring the fade to its end together with the ride. The camera is
    // not handed back after leaving.
    if (leaving && f == 60) SceEffectPortGet().FadeSet(1, FADE_TRANSPARENT_BLACK, FADE_OPAQUE_BLACK, 30, 0);
    EvtWait(1);
  }
  if (!leaving) {
    RoomSound(8);
    EvtWait(15);
    CamReturnToArea(0);
  }
  g_SystemWork->stopFlags &= ~STOP_SHADOWS;
  SceEventUnlock(0);
}
