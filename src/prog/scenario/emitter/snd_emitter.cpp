/*
 * Plays a room's repeating sounds from records that are also their own state. SndEmitterLoad
 * checks the block and keeps a pointer to it; SndEmitterUpdate then counts each record's delay and
 * interval down once per call and requests the sound when both are 0. The script calls find a
 * record by id and switch it or play it at once without touching its counters. The block must stay
 * loaded until the next SndEmitterLoad, and a null block empties the list.
 */
#include "prog/scenario/emitter/snd_emitter.h"

#include "dwr/files/dwr_stream.h"
#include "prog/runtime/draw/room_block.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/work.h"
#include "prog/runtime/states/game_state.h"
#include "prog/runtime/maths/random.h"
#include "prog/scenario/seam/sce_sound_port.h"

namespace {

uint8_t* g_block = nullptr;
uint32_t g_count = 0;

uint8_t* EmitterAt(uint32_t n) { return g_block + SND_EMITTER_HEADER + n * SND_EMITTER_SIZE; }
int16_t S16(const uint8_t* e, uint32_t at) { return static_cast<int16_t>(DwrLoadLE16(e + at)); }
uint16_t U16(const uint8_t* e, uint32_t at) { return DwrLoadLE16(e + at); }
void SetU16(uint8_t* e, uint32_t at, uint16_t v) { DwrStoreLE16(e + at, v); }

uint32_t Play(const uint8_t* e) {
  float position[3];
  for (int i = 0; i < 3; ++i) position[i] = RoomBlockLoadF32(e + 4 * i);
  const bool placed = !(e[SND_EMITTER_PLACE] & SND_EMITTER_NO_POSITION);
  return SceSoundPortGet().SndSeRequest(U16(e, SND_EMITTER_CATEGORY), U16(e, SND_EMITTER_INDEX),
                                        placed ? position : nullptr, 0, 0, nullptr);
}

}  // namespace

void SndEmitterLoad(uint8_t* block, uint32_t length) {
  g_block = nullptr, g_count = 0;
  if (!block || length < SND_EMITTER_HEADER || DwrLoadLE16(block + 4) != SND_EMITTER_VERSION) return;
  const uint32_t count = DwrLoadLE16(block + 6);
  if (!RoomBlockFits(length, SND_EMITTER_HEADER, count, SND_EMITTER_SIZE)) {
    RoomBlockRefuse("ESE", "%u emitters of %u bytes from offset %u do not fit its %u bytes", count, SND_EMITTER_SIZE,
                    SND_EMITTER_HEADER, length);
    return;
  }
  g_block = block, g_count = count;
}

void SndEmitterUpdate() {
  const SystemWork& sw = *g_SystemWork;
  // Counters stand still while an event is open or the game is not in its room state, so delays
  // resume where they stopped.
  if ((sw.room.gameFlags & GAME_FLAG_EVENT_OPEN) || sw.gameState[0] != GAME_STATE_ROOM) return;
  for (uint32_t n = 0; n < g_count; ++n) {
    uint8_t* e = EmitterAt(n);
    // Plays left: 0 repeats for ever, a positive number counts down, and a negative one means
    // finished.
    const int16_t plays = S16(e, SND_EMITTER_PLAYS);
    if (!(e[SND_EMITTER_SWITCH] & SND_EMITTER_ON) || plays < 0) continue;
    if (const uint16_t delay = U16(e, SND_EMITTER_DELAY)) {
      SetU16(e, SND_EMITTER_DELAY, static_cast<uint16_t>(delay - 1));
      continue;
    }
    if (const uint16_t counter = U16(e, SND_EMITTER_COUNTER)) {
      SetU16(e, SND_EMITTER_COUNTER, static_cast<uint16_t>(counter - 1));
      continue;
    }
    const uint32_t handle = Play(e);
    // A request that gives no handle uses up no play and sets no interval, so it is tried again on
    // the next update.
    if (!handle) continue;
    if (plays == 1 || SceSoundPortGet().SndSeIsLooping(handle)) {
      // Reads back as -1, so the emitter is finished. A looping sound goes on by itself and must
      // not be requested again.
      SetU16(e, SND_EMITTER_PLAYS, 0xFFFF);
      continue;
    }
    if (plays) SetU16(e, SND_EMITTER_PLAYS, static_cast<uint16_t>(plays - 1));
    const uint16_t fixed = U16(e, SND_EMITTER_INTERVAL), base = U16(e, SND_EMITTER_BASE);
    const uint16_t range = U16(e, SND_EMITTER_RANGE);
    // A fixed interval wins over the random one. With base 60, range 30 and a random value of 100,
    // the wait is 60 + 100 % 30 = 70 updates; the test for range 0 avoids a division by zero.
    const uint32_t interval = fixed ? fixed : range == 0 ? base + MathRand() : base + MathRand() % range;
    SetU16(e, SND_EMITTER_COUNTER, static_cast<uint16_t>(interval));
  }
}

uint8_t* SndEmitterFind(int id) {
  for (uint32_t n = 0; n < g_count; ++n)
    if (EmitterAt(n)[SND_EMITTER_ID] == id) return EmitterAt(n);
  return nullptr;
}

int SndEmitterEnable(int id, int on) {
  uint8_t* e = SndEmitterFind(id);
  if (!e) return 0;
  if (on == 1)
    e[SND_EMITTER_SWITCH] |= SND_EMITTER_ON;
  else
    e[SND_EMITTER_SWITCH] &= static_cast<uint8_t>(~SND_EMITTER_ON);
  return 1;
}

uint32_t SndEmitterPlay(int id) {
  const uint8_t* e = SndEmitterFind(id);
  return e ? Play(e) : 0;
}
