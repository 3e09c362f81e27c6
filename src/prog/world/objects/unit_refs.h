// The units and pools of other subsystems that the world core reads: the player and partner units
// (set by their subsystem when it creates them, null when there is none) and the character and
// room-object pools (set by their owners when they are built), whose live lists the unit pushes and
// line hits walk. Characters are stored before room objects: that order decides who is "later in
// storage" between the two pools (UnitStoredAfter).
#pragma once

#include <cstdint>

class ModelObject;
class UnitPool;

extern ModelObject* g_PlayerUnit;
extern ModelObject* g_PartnerUnit;
extern UnitPool* g_CharacterPool;
extern UnitPool* g_RoomObjectPool;

// Whether a is stored after b: the character pool's slots come first, then the room-object pool's,
// then any other unit by address.
bool UnitStoredAfter(const ModelObject* a, const ModelObject* b);
