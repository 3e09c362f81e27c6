// Room sound emitters: a room's ambient sound sources from the "ESE" block. Each plays one sound
// effect at its position after an initial delay, then again after a fixed or random interval, a given
// number of times or for ever, while it is switched on; scripts switch emitters by id and play one at
// once. The block (version 0x100 at +4, u16 count at +6, 48-byte emitters from 0x10) is used in place:
// its counters run in it, so the room data buffer stays writable.
#pragma once

#include <cstdint>

enum : uint32_t { SND_EMITTER_SIZE = 48, SND_EMITTER_HEADER = 16 };
enum : uint16_t { SND_EMITTER_VERSION = 0x100 };
// Emitter offsets.
enum : uint32_t {
  SND_EMITTER_SWITCH = 0x10,
  SND_EMITTER_ID = 0x11,
  SND_EMITTER_PLACE = 0x12,
  SND_EMITTER_CATEGORY = 0x14,
  SND_EMITTER_INDEX = 0x18,
  SND_EMITTER_INTERVAL = 0x1C,
  SND_EMITTER_DELAY = 0x1E,
  SND_EMITTER_COUNTER = 0x20,
  SND_EMITTER_PLAYS = 0x22,
  SND_EMITTER_BASE = 0x24,
  SND_EMITTER_RANGE = 0x26,
};
enum : uint8_t { SND_EMITTER_ON = 0x1, SND_EMITTER_NO_POSITION = 0x1 };

// Keeps the block when its version is 0x100 and its emitters fit its length; otherwise the room has
// none (another version silently, a bad count with a line naming the block).
void SndEmitterLoad(uint8_t* block, uint32_t length);
void SndEmitterUpdate();
uint8_t* SndEmitterFind(int id);
int SndEmitterEnable(int id, int on);
uint32_t SndEmitterPlay(int id);
