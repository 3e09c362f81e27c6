// What the sound system reads of the room beneath it: the room records and data blocks (the
// scenario), the floor-sound areas (the runtime), the enemy-only walls (the world's collision) and the
// room's sound emitters (the scenario). Every owner is below the sound, so the least form is the
// game's own; tests bind a form that stands in for the room.
#pragma once

#include <cstdint>

struct FseEntry;

class SndRoomPort {
 public:
  virtual ~SndRoomPort() = default;
  // The room's 216-byte record, or null.
  virtual uint8_t* RoomFindState(uint16_t room) = 0;
  // The first block with the tag in the current room's data and its length, or null.
  virtual const uint8_t* RoomBlock(const char* tag, uint32_t* length) = 0;
  // The first enabled floor-sound area of the kind holding the position, or null.
  virtual const FseEntry* RoomFseFind(uint8_t kind, const float position[3], uint8_t mask) = 0;
  // True when the area holds the position (raised by 300, as the area search tests it).
  virtual bool FseAreaContains(const FseEntry* area, const float position[3]) = 0;
  // True when the segment meets the enemy-only walls (attribute mask 0x404000).
  virtual bool EnemyWallsBlock(const float from[3], const float to[3]) = 0;
  // The room's sound emitters stepped.
  virtual void SndEmitterUpdate() = 0;
};

// The owners' own answers.
class SndRoomLeast : public SndRoomPort {
 public:
  uint8_t* RoomFindState(uint16_t room) override;
  const uint8_t* RoomBlock(const char* tag, uint32_t* length) override;
  const FseEntry* RoomFseFind(uint8_t kind, const float position[3], uint8_t mask) override;
  bool FseAreaContains(const FseEntry* area, const float position[3]) override;
  bool EnemyWallsBlock(const float from[3], const float to[3]) override;
  void SndEmitterUpdate() override;
};

// The form in use: a test's bound one, else the installed one, else the least.
SndRoomPort& SndRoomPortGet();
// The form beneath any bound one (the least unless one is installed).
SndRoomPort& SndRoomPortInstalled();
void SndRoomPortInstall(SndRoomPort* owner);
// A test's form; null: the installed one again.
void SndRoomPortBind(SndRoomPort* port);
