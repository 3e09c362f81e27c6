// The services of the other subsystems that the sound system reads: the room records and blocks,
// the player, the floor-sound areas, the enemy-only walls, the footstep effects and the room's sound
// emitters. They are called through this table so that tests can stand in for subsystems that are
// not built yet; by default each entry is the owner's declared service.
#pragma once

#include <cstdint>

struct FseEntry;

struct SndNeighbours {
  // The room's 216-byte record, or null.
  uint8_t* (*roomState)(uint16_t room);
  // The first block with the tag in the current room's data and its length, or null.
  const uint8_t* (*roomBlock)(const char* tag, uint32_t* length);
  // The player's position; false when there is no player.
  bool (*playerPosition)(float out[3]);
  bool (*partnerExists)();
  // The first enabled floor-sound area of the kind holding the position, or null.
  const FseEntry* (*fseFind)(uint8_t kind, const float position[3], uint8_t mask);
  // True when the area holds the position (raised by 300, as the area search tests it).
  bool (*areaContains)(const FseEntry* area, const float position[3]);
  // True when the segment meets the enemy-only walls (attribute mask 0x404000).
  bool (*lineBlocked)(const float from[3], const float to[3]);
  // Footstep `foot` (index / 2) stands in water; spawns its footprint effect.
  int (*footWater)(int foot, const float position[3]);
  void (*footprint)(int foot, int kind, const float position[3]);
  void (*emitterUpdate)();
};

SndNeighbours& SndNeighboursGet();
// Every entry back to the owner's service.
void SndNeighboursReset();
