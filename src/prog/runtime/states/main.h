// The game's main function: the work memory, the boot of every service, the soft-reset loop and the
// frame loop.
#pragma once

#include <cstdint>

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
void LanguageDefaultSet();

// One frame-loop turn; GameMain runs them until GameResetCheck asks for a soft reset. Returns
// GameResetCheck's result.
int GameFrame();
// One soft-reset turn's set-up, up to the first frame.
void GameResetTurnBegin();
// The hold counter of the soft-reset combination.
uint8_t GameResetHoldCount();
