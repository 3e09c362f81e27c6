// The game booted on the null platform (no window, no device, scripted keys), as the end-to-end
// tests drive it frame by frame, and its shutdown.
#pragma once

#include "console/c_task.h"
#include "dwr/entry/dwr_frame.h"
#include "dwr/entry/dwr_window.h"
#include "dwr/input/dwr_input.h"
#include "dwr/input/dwr_keyconfig.h"
#include "dwr/render/dwr_device.h"
#include "host/host.h"
#include "prog/runtime/memory/main_mem.h"
#include "prog/runtime/states/main.h"

inline void NullGameBoot() {
  host::Install(host::CreateNullPlatform());
  host::NullInputReset();
  DwrTheWindow().Create("game");
  DwrTheDevice().Create(DwrDeviceParams{});
  DwrFrameResetPacing();
  DwrTheKeyboard().Create(nullptr, DwrTheWindow().GetHandle());
  DwrTheJoystick().Create(nullptr, DwrTheWindow().GetHandle());
  DwrFrameSetInputRings(&DwrTheKeyboard(), &DwrTheJoystick());
  DwrTheKeyConfig().LoadDefaults();
  SysPs2MemoryInit();
  GameBoot();
}

inline void NullGameShutdown() {
  TaskSchedulerShutdown();
  DwrFrameSetInputRings(nullptr, nullptr);
  DwrTheJoystick().Release();
  DwrTheKeyboard().Release();
  DwrTheDevice().Release();
  DwrTheWindow().Destroy();
  host::NullInputReset();
  host::Install(nullptr);
}

// One frame, paced by a timer tick; 1 when the frame loop asks for a soft reset.
inline int NullGameFrame() {
  DwrTimerTick(0);
  return GameFrame();
}
