// The effect system as the game drives it: built at every room load (EffSystemInit, banks 0 and 213
// from the core data), forgotten at every soft reset (EffSoftReset), stepped once a room frame
// (EffFrame), and the pre-run of effects after a room load (EffPrewarm), the effect mode bits and the
// room frame hooks.
#pragma once

#include <cstdint>

#include "prog/effect/data/eff_work.h"

// The core data package slots of banks 0 and 213.
enum : uint32_t { EFF_CORE_SLOT_BANK0 = 4, EFF_CORE_SLOT_BANK213 = 19 };
enum : uint16_t { EFF_DARK_ROOM = 0x316 };

// A fresh EffWork in the current memory area with banks 0 and 213; 0 when the area has no room for
// it (the effect system then stays unbuilt). Every texture made for the previous room is released.
int EffSystemInit();
// The work pointer dropped and the particle types registered again.
void EffSoftReset();

// One room frame: area effects, mode clear, instances, particles, a requested pre-run, room hooks.
void EffFrame();

void EffSetPrewarmFrames(int32_t frames);
int32_t EffPrewarmFramesGet();
// Runs min(count, 1024) steps (instances, particles, lights), re-reading the count after each; then
// the count is 0. The steps run.
uint32_t EffPrewarm();

void EffRoomHookSet(int index, EffRoomHook modeHook, EffRoomHook normalHook);
// The room's point hook of a slot (0 to 7; a slot of 8 or more is ignored): the particle callback
// that the position-call particles of that class run with their point, cleared at every room load.
void EffSetHook(EffPointHook hook, uint32_t slot);
// Mode hook 0 while the mode bits hold EFF_MODE_HOOKS, else normal hook 0.
void EffRoomHookRun();
void EffModeSet(uint8_t bits);
uint8_t EffModeGet();
void EffModeClear();
