// The steps several stage-3 rooms share that reach past the room frame (the frame reaches only runtime
// to scenario): placement entries read and copied through checked accessors, the reinforcement count
// that a room keeps in three of its flags, and the shootable lamp on a set object.
#pragma once

#include <cstdint>

#include "prog/room/frame/room_frame.h"
#include "prog/runtime/memory/vecmath.h"

class EnemyBase;
struct ActorHandle;

// Placement entry n's place (its position words times 10, w 1) and yaw (its yaw word in radians, 2 pi
// / 32768 a step); false, nothing written, for an entry outside the list.
bool St3PlacementPlace(int entry, Vec4* at, float* yaw);
// The handle's unit put at entry n's place and yaw (turned (0, yaw, 0)); nothing for an entry outside
// the list.
void St3PlaceAtEntry(const ActorHandle* handle, int entry);
// Entry `from` copied whole over entry `to`; false, nothing copied, when either lies outside the list.
bool St3PlacementCopy(int to, int from);

// A count of 0 to 8 kept in the current room's flags: 0 to 7 in flags low .. low + 2 (values 1, 2, 4),
// 8 marked by the flag `full` alone (the three low flags then clear).
int St3CountGet(uint32_t low, uint32_t full);
void St3CountSet(uint32_t low, uint32_t full, int count);

// The prop variants the rooms make: one that ends at its first hit (its event then stays), one that
// reports each hit and stays.
enum : int { ST3_PROP_ENDS_AT_HIT = 0, ST3_PROP_REPORTS_HITS = 1 };
// A prop of the core package's common model (slots 7 and 8) at a point and turn, of the variant; null
// (the fault "prop model" or "prop") when the model is missing or no unit is made.
EnemyBase* St3CommonProp(const Vec4& at, const Vec4& rotation, int variant);
// The lamp on set object n: its light (bank 1, number `light`, effect id 1, group 2) and a prop that ends
// at its first hit, with the lamp's hit shape, kept in `lamp`. Nothing but a fault without the object.
void St3LampMake(int object, int light, RoomUnitRef* lamp);
// Whether the lamp's fall has ended this frame: then its hit points are 0, its light's effects ended,
// effect bank 1 number `wreck` (group 0) spawned on the object and room sound 8 played there.
bool St3LampFell(const RoomUnitRef& lamp, int object, int wreck);

// A door leaf with a latch, both set objects: each marked moved by hand (when present) and, when both
// are, the latch's root hung from the door at its offset (no turn). Whether both are.
bool St3LatchAttach(int door, int latch);
// The latch's root part turned by `by` over 40 frames (eased 20 and 20), stepped by the calling
// script, then 15 frames more. Nothing without the object.
void St3LatchTurn(int latch, const Vec4& by);

// The partner's command (flags 0), traced "PartnerCommand n".
void St3PartnerCommand(int command);
// An event script for the whole stay: the room music started while any enemy is engaged
// (`ActorNearestToPlayer`) and faded over 3 frames once none is.
void St3MusicWatch(uint32_t);
