// The null platform as the tests drive it: the host's scripted keys and controller, the game window,
// the device stand-in with the frame pacer, and the global keyboard and joystick on the default key
// bindings feeding the pacer's input rings. Also the host scancodes of the keys the tests press.
#pragma once

#include <gtest/gtest.h>

#include "dwr/entry/dwr_frame.h"
#include "dwr/entry/dwr_window.h"
#include "dwr/input/dwr_input.h"
#include "dwr/input/dwr_keyconfig.h"
#include "dwr/render/dwr_device.h"
#include "host/host.h"

// Host scancodes (USB keyboard usages), with what the default bindings make of them.
enum : int {
  kScanA = 4,            // left
  kScanD = 7,            // right
  kScanF = 9,            // circle
  kScanG = 10,
  kScanI = 12,           // triangle
  kScanJ = 13,
  kScanK = 14,
  kScanM = 16,           // start
  kScanN = 17,
  kScanO = 18,
  kScanQ = 20,
  kScanS = 22,           // down
  kScanW = 26,           // up
  kScanX = 27,
  kScanZ = 29,
  kScan0 = 39,
  kScanReturn = 40,      // square (Action)
  kScanEscape = 41,      // select
  kScanSpace = 44,
  kScanEquals = 46,
  kScanApostrophe = 52,
  kScanPrintScreen = 70,
  kScanRight = 79,       // second stick right
  kScanLeft = 80,
  kScanDown = 81,
  kScanUp = 82,
  kScanPadEnter = 88,
  kScanPad4 = 92,
  kScanPad5 = 93,
  kScanPad6 = 94,
  kScanPad8 = 96,
  kScanInternational3 = 137,
  kScanPreviousTrack = 259,
  kScanLeftControl = 224,
  kScanLeftShift = 225,  // L1
  kScanRightControl = 228,  // cross
  kScanRightShift = 229,    // R1
};

// Which parts NullPlatformUp brings up beyond the platform and the window.
enum : unsigned {
  NULL_PLATFORM_WINDOW = 0,
  NULL_PLATFORM_DEVICE = 1,  // the device stand-in, the frame pacer reset
  NULL_PLATFORM_INPUT = 2,   // keyboard, joystick, default bindings, the pacer's rings
  NULL_PLATFORM_ALL = NULL_PLATFORM_DEVICE | NULL_PLATFORM_INPUT,
};

inline unsigned& NullPlatformParts() {
  static unsigned parts = 0;
  return parts;
}

// The window (of the device's size), the device and the input on the platform installed.
inline void PlatformPartsUp(unsigned parts, const char* title, const DwrDeviceParams& device = {}) {
  NullPlatformParts() = parts;
  host::NullInputReset();
  DwrTheWindow().SetSize(static_cast<int>(device.width), static_cast<int>(device.height));
  ASSERT_TRUE(DwrTheWindow().Create(title));
  if (parts & NULL_PLATFORM_DEVICE) {
    ASSERT_EQ(DwrTheDevice().SetParams(device), 1);
    DwrFrameResetPacing();
  }
  if (parts & NULL_PLATFORM_INPUT) {
    ASSERT_EQ(DwrTheKeyboard().Create(nullptr, DwrTheWindow().GetHandle()), 1);
    DwrTheJoystick().Create(nullptr, DwrTheWindow().GetHandle());
    DwrFrameSetInputRings(&DwrTheKeyboard(), &DwrTheJoystick());
    ASSERT_EQ(DwrTheKeyConfig().LoadDefaults(), 1);
  }
}

inline void NullPlatformUp(unsigned parts = NULL_PLATFORM_ALL, const char* title = "test") {
  host::Install(host::CreateNullPlatform());
  PlatformPartsUp(parts, title);
}

inline void NullPlatformDown() {
  const unsigned parts = NullPlatformParts();
  if (parts & NULL_PLATFORM_INPUT) {
    DwrFrameSetInputRings(nullptr, nullptr);
    DwrTheJoystick().Release();
    DwrTheKeyboard().Release();
  }
  if (parts & NULL_PLATFORM_DEVICE) DwrTheDevice().Release();
  DwrTheWindow().Destroy();
  host::NullInputReset();
  host::Install(nullptr);
  NullPlatformParts() = 0;
}

// One timer tick's input sample taken by the global devices, as the frame pacer takes it.
inline void NullPlatformSample() {
  DwrTheKeyboard().Push();
  DwrTheJoystick().Push();
  DwrTheKeyboard().Pop();
  DwrTheJoystick().Pop();
}
