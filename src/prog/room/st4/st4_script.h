// The steps several stage-4 rooms share on top of the room-script conventions (the frame reaches only
// runtime to scenario): a room block named in its fault line, the player's event hooks from room
// blocks, placement entries brought in and units sent to a place, pool characters let go by set
// number, an item area's pickup offered and taken under a camera, and the one-shot doors of set
// objects.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "prog/room/frame/room_frame.h"
#include "prog/runtime/memory/vecmath.h"

class EnemyBase;
struct ActorHandle;

// The fault of an absent room block: "st4/r405.dat: no block 29".
void St4BlockFault(int block);

// The player's twelve event hooks from room blocks (-1: none); an absent block leaves its hook empty
// with its fault line.
void St4EventHooks(const int (&blocks)[12]);

// Placement entry n's character found or made (any selector, spawn check and entry marked), traced
// "ActorFindEnemy n made|none".
EnemyBase* St4Make(int entry, uint8_t tag);
// The handle's character sent at the player's place, or to an area's centre, with an order (nothing
// when the handle is not live).
void St4SendToPlayer(const ActorHandle* handle, uint32_t order);
void St4SendToArea(const ActorHandle* handle, int area, uint32_t order);
// The live pool characters carrying these set numbers released, traced "Release n".
void St4ReleaseSetNumbers(std::initializer_list<int> numbers);

// An item area switched on with its pickup running through the world pause.
void St4PickupOffered(int itemArea);
// In an event task: the play lock, light group 127, the pickup through the pause, the camera until its
// move is done, the item area triggered; a frame later, when its item was taken, `area` is switched off
// and `then` started (when given); the camera handed back and the lock released. Whether it was taken.
bool St4PickupUnderCamera(int itemArea, int camera, int area, TaskEntry then);

// A door of one or two set objects (second -1) opened by its one-time area: animated with its sound
// when the area is used, at once on every later entry.
struct St4Door {
  int area, itemArea;
  uint32_t flag;
  int camera;
  int kind, sound, first, second;
};
// The room's one-shot doors armed (at most four; the rows are kept for the door functions).
void St4DoorsArm(std::initializer_list<St4Door> doors);
