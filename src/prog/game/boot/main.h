// The game's main function: the work memory, the boot of every service, the soft-reset loop and the
// frame loop.
#pragma once

#include <cstdint>

#include "prog/runtime/memory/work_memory.h"

[[noreturn]] void GameMain();
void GameTeardown();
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
