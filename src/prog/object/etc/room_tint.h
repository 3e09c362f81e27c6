// The room-dependent tints of the object enemies: the room's tint class (0 to 4) picks a row of 17
// grey levels that a creator applies by its own colour index, and the room's shade class (0 or 1) that
// the common enemies read. The room is SystemWork's current room.
#pragma once

#include <cstdint>

class EnemyBase;

enum : uint32_t { ROOM_TINT_CLASSES = 5, ROOM_TINT_COLOURS = 17 };

int RoomTintClass();
int RoomShadeClass();
// The grey level of (class, colour index); 0 outside the table.
uint8_t RoomTintLevel(int tintClass, int index);
// The colour of the room's class at the index: not black sets the unit's EM_FLAG_TINTED and its three
// tint bytes; black (or an index outside 0 to 16) clears both.
void EtcApplyTint(EnemyBase* unit, int index);
