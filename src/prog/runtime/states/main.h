// The game's main function: the work memory, the boot of every service, the soft-reset loop and the
// frame loop.
#pragma once

#include <cstddef>
#include <cstdint>

// What survives a soft reset. Allocated once at boot from area 0 and never freed; the stamp comes
// first because the boot memory map looks for it at the start of the block.
struct ResetKeepRecord {
  char stamp[16];             // "_reset_keep_"
  uint8_t saved;              // 1 once ResetKeepSave has filled the record
  uint8_t flag0;              // when 1, system flag bit 0x1 is set on restore
  uint8_t reserved18;
  uint8_t thirdByte;
  uint8_t language;
  uint8_t language2;
  uint8_t normalDifficulty;
  uint8_t menuShown;          // set by the title screen
  uint32_t optionBits;
  uint32_t sysFlags;
  uint32_t progressBits;
  uint32_t recordWords[6];
  uint8_t cardCheckDone;      // set by the boot memory-card check when it has finished
  uint8_t optionByte2;        // saved, not restored
  uint8_t bootMark;           // set by GameBoot
  uint8_t reserved63;
};
static_assert(sizeof(ResetKeepRecord) == 64);
static_assert(offsetof(ResetKeepRecord, optionBits) == 24);
static_assert(offsetof(ResetKeepRecord, cardCheckDone) == 60);

inline constexpr char kResetKeepStamp[] = "_reset_keep_";

// Set by the boot memory map.
extern ResetKeepRecord* g_ResetKeepRecord;

// The work memory, 48 MB, 16-byte aligned.
enum : uint32_t { WORK_MEMORY_SIZE = 0x3000000 };
extern uint8_t* g_WorkMemory;
extern uint32_t g_WorkMemorySize;

[[noreturn]] void GameMain();
void GameTeardown();
int SysPs2MemoryInit();
void GameBoot();
void GameNewDefaults();
void GameResetInit();
int GameResetCheck();
void GameShutdown();
int SysResetRequestPoll();
void ResetKeepSave();
void RootTask(uint32_t argument);
void FrameParityFlip();
void FrameStepSet(int8_t n);
int8_t FrameStepGet();
void LanguageDefaultSet();

// One frame-loop turn; GameMain runs them until GameResetCheck asks for a soft reset. Returns
// GameResetCheck's result.
int GameFrame();
// One soft-reset turn's set-up, up to the first frame.
void GameResetTurnBegin();
// The hold counter of the soft-reset combination.
uint8_t GameResetHoldCount();
