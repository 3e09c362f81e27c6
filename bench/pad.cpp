// The input road per frame: the timer tick's two snapshots (keyboard translated from host scancodes,
// controller converted), the pad emulation into the console record, and PadRead with its pad words
// and vibration update. All on the null platform with a few keys and a controller held.
#include <benchmark/benchmark.h>

#include "console/libpad2.h"
#include "dwr/entry/dwr_window.h"
#include "dwr/input/dwr_input.h"
#include "dwr/input/dwr_keyconfig.h"
#include "dwr/thread/dwr_lock.h"
#include "host/host.h"
#include "prog/runtime/input/pad.h"
#include "prog/runtime/input/vibration.h"
#include "prog/runtime/memory/work.h"

namespace {

struct Road {
  Road() {
    host::Install(host::CreateNullPlatform());
    DwrTheWindow().Create("bench");
    DwrTheKeyboard().Create(nullptr, DwrTheWindow().GetHandle());
    host::ControllerState pad;
    pad.axes[host::kAxisLeftX] = 30000;
    pad.buttons[host::kButtonSouth] = 1;
    pad.buttons[host::kButtonDpadUp] = 1;
    host::NullSetController(pad);
    host::NullPlugController(true);
    DwrTheJoystick().Create(nullptr, DwrTheWindow().GetHandle());
    DwrTheKeyConfig().LoadDefaults();
    for (int key : {26, 40, 79}) host::NullSetKey(key, true);
    WorkRecordsClear();
    g_OptionWork->optionBits = OPTION_VIBRATION;
    FrameStepSet(2);
    PadInit();
  }
  ~Road() {
    DwrTheJoystick().Release();
    DwrTheKeyboard().Release();
    DwrTheWindow().Destroy();
    host::NullInputReset();
    host::Install(nullptr);
  }
  static void Tick() {
    DwrCriticalSection& lock = DwrGlobalLock();
    lock.Lock();
    DwrTheKeyboard().Push();
    DwrTheJoystick().Push();
    DwrTheKeyboard().Pop();
    DwrTheJoystick().Pop();
    lock.Unlock();
  }
};

void BM_SnapshotsPushedAndPopped(benchmark::State& state) {
  Road road;
  for (auto _ : state) Road::Tick();
}
BENCHMARK(BM_SnapshotsPushedAndPopped);

void BM_PadEmulationIntoRecord(benchmark::State& state) {
  Road road;
  Road::Tick();
  ConsolePadRecord record{};
  for (auto _ : state) {
    DwrPadRead(record.bytes);
    benchmark::DoNotOptimize(record);
  }
}
BENCHMARK(BM_PadEmulationIntoRecord);

void BM_PadReadFrame(benchmark::State& state) {
  Road road;
  Road::Tick();
  for (int i = 0; i < 11; ++i) PadRead();  // past the port's bring-up
  for (auto _ : state) {
    if (g_PadChannels[0].slots[0].remaining == 0) PadVibrateConst(200, 128, 0, 1);
    PadRead();
    benchmark::DoNotOptimize(g_PadWork.ON);
  }
}
BENCHMARK(BM_PadReadFrame);

}  // namespace
