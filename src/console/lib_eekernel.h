// The console kernel's services as this platform keeps them: clocks, the vertical-blank callback,
// cache and transfer waits, the program-image words and the processor's maths. Most entries only keep
// the console call shape and order of the game code and return a fixed value.
#pragma once

#include <cstdint>

// ---- Clocks ------------------------------------------------------------------------------------

// The game clock (DwrGameSeconds: the millisecond clock, or a pad script's frames) in whole seconds.
uint64_t SysSecondsNow();
// Replaces the clock by a millisecond clock (tests); null restores the game clock.
using SysMsClock = uint32_t (*)();
void SysMsClockSet(SysMsClock clock);

// The console cycle counter (always 0) and its conversion to seconds (always 0).
uint32_t SysCycleCounterGet();
float SysCyclesToTime();

// Reads the real-time clock into ten words: seconds, minutes, hours, day, month, year, then four
// zeroes. The console clock placeholder fills nothing, so every word is 0.
void SysReadClock(uint32_t record[10]);

// ---- Vertical blank ----------------------------------------------------------------------------

using SysVsyncCallback = int (*)(int);
// Stores the callback; returns 0. Nothing calls the stored callback but SysVsyncCall.
int SysVsyncSetCallback(SysVsyncCallback callback);
// Calls the stored callback with 0 when one is set.
void SysVsyncCall();
// The interrupt placeholders of the boot: each returns 0.
int SysIntrDisable(int cause);
int SysIntrEnable(int cause);
int SysIntrHandlerRemove(int cause, int handlerId);
int SysVblankSelect(int mode);

// ---- Caches, transfers, threads ----------------------------------------------------------------

// Data-cache write-back: nothing to do here.
void SysFlushCache(const void* address, uint32_t length);
// The wait for a block transfer to end: nothing to wait for.
void SysTransferWait();
// Display and synchronisation hooks of the boot, the reset and the frame loop.
void SysDisplaySync();
void SysDrawSync();
// Console thread kill and delete: 0.
int SysThreadKill(int thread);
int SysThreadDelete(int thread);

// ---- Fixed answers -----------------------------------------------------------------------------

int SysKernelSetup();        // the kernel call at the top of the start-up chain: 0
int SysIopSyncStatus();      // the start-up status: 1 (ready)
int SysIopModeSet(int mode); // 0
int SysPowerStatus();        // 1: the console is on
int SysMemorySizeQuery();    // 1: never above 256 MB, so no developer host
int SysHeapSelect();         // 1
int SysHeapStartQuery();     // 1
int SysDiscStatusQuery();    // 0
int SysDiscTypeQuery();      // 1
int SysFilterQuery();        // 1
int SysTimerQuery();         // 1
int SysRenderModeQuery();    // 0
// Raw aligned allocation: none here.
void* SysAllocAligned(uint32_t size, uint32_t alignment);
// A kernel call the game never reaches: raises the assertion "0".
void SysKernelUnsupported();

// ---- Addresses and the program image -----------------------------------------------------------

// Clears the top nibble of a scratch-pad address (top nibble 7); other addresses pass unchanged.
uint32_t AddressUnmap(uint32_t address);
// The recorded ends of the program image and of the console image; 0xD4DAD0 and 0xC4DB00 while unset.
uint32_t MemProgramEndGet();
uint32_t MemConsoleEndGet();
void MemProgramEndSet(uint32_t value);
void MemConsoleEndSet(uint32_t value);

// ---- The processor's maths ---------------------------------------------------------------------

float MathAtan2F(float y, float x);
float MathTanF(float x);
float MathSinF(float x);
float MathSqrtF(float x);
float MathFabsF(float x);
