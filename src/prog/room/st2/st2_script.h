// The steps several stage-2 rooms share that reach past the room frame (the frame reaches only runtime
// to scenario): the locked door's message with the item screen, a move order to a room's slot, the room
// data's motions and door hooks.
#pragma once

#include <cstdint>

#include "console/c_task.h"
#include "prog/runtime/memory/vecmath.h"
#include "prog/world/motion/motion_data.h"

class ModelObject;
struct ActorHandle;
struct PlacementData;

// In an event task: a locked door's message (message 0 of the room's, with room sound `sound`, its
// camera kept); then the item screen when the player holds the key, else the camera back to the
// area's. The task ends.
void St2LockedMessage(int sound, uint16_t key);
// The item screen over the event (a room's "use it here" prompt).
void St2ItemScreen();
// A move order (value `value`) to `at` for slot `index` of a room's handles, when it is live; traced
// "Send index to x y z value v".
void St2Send(const ActorHandle* slot, int index, const Vec4& at, uint32_t value);
// A motion of the room data's block n bound into `out`; an absent block is the one fault line naming
// the room's file and the block ("st2/r205.dat: no block 28"), and false.
bool St2MotionBind(MotionData* out, int block);
// The fault line of a block the step needed and the room data lacks.
void St2BlockFault(int block);
// The collision object of entry n of room block m's table, at the origin unturned; null with one fault
// line naming the room's file and the block (absent) or its entry (refused).
class HitObject;
class HitSystem;
HitObject* St2MeshAtOrigin(HitSystem* system, int block, int entry);
// A set object drawn with a render texture: a free slot's id written into the 16-byte material record
// (byte 5), the slot in use (mode 1) with its effect of bank 1, the record, alpha 255 and the draw mode
// on the object's model data. The slot into `slot` (untouched when none is free); false without the
// object or its model data.
struct RenderTexSlot;
bool St2ScreenTexture(int object, uint8_t* record, uint32_t length, int effect, uint8_t drawMode, RenderTexSlot** slot);
// A door area's hook (run as the player leaves through it). Here, apart from the door objects' header,
// whose lock count clashes with the area handlers' by type.
void St2DoorHook(int area, TaskEntry hook);
// The small shootable prop's model and texture (the core data's slots 7 and 8); false, with one fault
// line, when the core data lacks them.
bool St2CoreProp(PlacementData* out);

// A button rhythm, one frame at a time: the gap runs up to `gapMax`, past which the power drains by
// `drain` (not below 0); a press adds the gap to the power (at most `powerMax`) and starts the gap
// again; the level is power / `perLevel`, at most `topLevel`.
struct St2RhythmLaw {
  int gapMax, drain, powerMax, perLevel, topLevel;
};
struct St2Rhythm {
  int power = 0, gap = 0, level = 0;
};
void St2RhythmCount(St2Rhythm* r, const St2RhythmLaw& law);
void St2RhythmPress(St2Rhythm* r, const St2RhythmLaw& law);
int St2RhythmLevel(const St2Rhythm& r, const St2RhythmLaw& law);
// The frame a motion restarts at on a new key table: the same share of the new count as the frame of
// the old, plus one; 0 when that reaches the new count.
int St2RetimeFrame(int frame, int oldCount, int newCount);

// An event task without end: the room's battle music (BgmRoomPlay 1, 0, 1) while any live enemy is
// near the player, stopped with a 3-frame fade when none is; switched only on a change.
void St2BattleMusic(uint32_t);

// The mash law of the stage-2 cranks and jacks: the gap runs to 8, past which the power drains by 5 a
// frame (not below 0); a press adds the gap to the power (at most 159); the speed level is power / 20,
// at most 7.
inline constexpr St2RhythmLaw kSt2MashLaw{8, 5, 159, 20, 7};

// The player at a point, turned (0, yaw, 0); nothing without him.
void St2PlayerAt(const Vec4& at, float yaw);

// A platform lift (a set object) carrying the player by `offset` over 90 frames on the stages' mover law
// (10 and 10 frames of ease, 2, 1, 4), the shadows held and the event lock taken, `settle` frames before
// it moves. Leaving: camera `leaveCamera`, room sound 7 and a fade to black from its 61st frame.
// Arriving: from the far end back, camera `arriveCamera`, room sounds 7 and 8, 15 frames, the camera
// back. Nothing without the platform.
struct St2Platform {
  int object;
  Vec4 offset;
  int leaveCamera, arriveCamera, settle;
};
void St2PlatformRide(const St2Platform& row, bool leaving);

// The player at a point of a device's frame (x, 0, z), his height kept, facing the device's yaw less
// 90 degrees; nothing without either.
void St2PlayerBeside(const ModelObject* device, float x, float z);

// A traversal through a narrow place: the point the player is brought to (over ten frames, then
// exactly), his yaw there, the radius he walks out of, the camera (-1 none).
struct St2Traversal {
  Vec4 at;
  float yaw, radius;
  int camera;
};
// The four motions' room blocks (in, through, out, out in costume 2) and the motions bound from them.
struct St2TraversalMotions {
  struct {
    int in, through, out, outCostume;
  } blocks;
  MotionData in, through, out, outCostume;
};
// In an event task: the player's event state, his background collision off and a no-hit period; the
// in motion with the costume sound at frame 13; the through motion (room sounds 14 and 13 at frames 0
// and 10) until he is past the radius; the out motion; everything back. The task ends.
void St2Traverse(const St2Traversal& row, St2TraversalMotions* m);
// The player's sound of costume setting 2 (category 1 index 67 at him, his id the bank); none else.
void St2CostumeSound();

// In an event task: a question at the standard place (message, style) and its answer traced ("Answer
// n"); true for the first choice (1), else the camera back to the area's and the event lock released.
bool St2Ask(int message, uint32_t style);

// The collision objects of a wall area (main and enemy-only) placed at a point, unturned; nothing for
// an area the room lacks or one without walls.
void St2AreaWallsAt(int area, const Vec4& at);

// Effect (bank, number) at a point, turned (or not), on an owner (or none) with its id, group and tag
// (joint -1). Traced "EffSpawn bank number".
void St2EffectAt(ModelObject* owner, const Vec4& at, int bank, int number, uint32_t effectId, uint32_t group,
                 const void* tag = nullptr, const Vec4* rotation = nullptr);

// A catapult's point near the player: on the line from 1000 behind to 1000 ahead of him (his frame),
// the ahead end cut at the first wall, one random share for all axes; the origin without a player.
Vec4 St2PointNearPlayer();

// A catapult's arm (the first part of set object `object`, its update bit on) in an event task; each
// frame re-reads the part, so a missing one skips the step. Loading: at 0, then ten frames of -0.024137.
// Throwing: from -0.24137 ten frames of +0.13987, then `release`(context), then the fall back (-4
// degrees, growing by -2 a frame) to -0.24137 and four bounces, the rest angle halved and the step
// reversed at half size each time.
void St2ArmLoad(int object);
void St2ArmThrow(int object, void (*release)(void*), void* context);
