// The keyboard as a sample takes it, on both hosts: a key that went down since the last sample is
// pressed in the next one however short the press, a held key stays held. The null host is fed by its
// script, SDL by key events pushed into its queue (offscreen driver), as the window system's arrive.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "host/host.h"

namespace host_key_samples_test {

namespace {

constexpr int kReturn = SDL_SCANCODE_RETURN;
constexpr int kW = SDL_SCANCODE_W;

void PushKey(int scancode, bool down, bool repeat = false) {
  SDL_Event ev{};
  ev.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  ev.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  ev.key.repeat = repeat ? 1 : 0;
  ev.key.keysym.scancode = static_cast<SDL_Scancode>(scancode);
  ASSERT_EQ(SDL_PushEvent(&ev), 1) << SDL_GetError();
}

struct Host {
  std::string name;
  std::function<std::unique_ptr<host::Platform>()> create;
  std::function<void(int, bool)> key;
};

class KeySamples : public ::testing::TestWithParam<int> {
 protected:
  static const Host& Of(int i) {
    static const Host hosts[] = {
        {"null", host::CreateNullPlatform, [](int code, bool down) { host::NullSetKey(code, down); }},
        {"sdl", host::CreateSdlPlatform, [](int code, bool down) { PushKey(code, down); }},
    };
    return hosts[i];
  }
  void SetUp() override {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    host::NullInputReset();
    host::Install(Of(GetParam()).create());
    host::WindowDesc desc;
    desc.width = 64;
    desc.height = 64;
    ASSERT_TRUE(host::Current().CreateWindow(desc));
  }
  void TearDown() override {
    host::Current().DestroyWindow();
    host::Install(nullptr);
    host::NullInputReset();
  }
  void Key(int code, bool down) { Of(GetParam()).key(code, down); }
  // One sample: the state of the key asked for.
  static int Sample(int code) {
    uint8_t keys[host::kScancodeCount];
    host::Current().TakeKeyboardState(keys, host::kScancodeCount);
    return keys[code];
  }
};

TEST_P(KeySamples, APressBetweenTwoSamplesIsTakenOnceAndAHeldKeyStaysHeld) {
  using host::kKeyHeld;
  using host::kKeyPressed;
  // Down and up again before the sample: pressed though no longer held, and only in that sample.
  Key(kReturn, true);
  Key(kReturn, false);
  EXPECT_EQ(Sample(kReturn), kKeyPressed);
  EXPECT_EQ(Sample(kReturn), 0);

  // Held across samples: pressed in the first, then only held; up, it is neither.
  Key(kW, true);
  EXPECT_EQ(Sample(kW), kKeyHeld | kKeyPressed);
  EXPECT_EQ(Sample(kW), kKeyHeld);
  EXPECT_EQ(Sample(kW), kKeyHeld);
  Key(kW, false);
  EXPECT_EQ(Sample(kW), 0);

  // Up and down again between two samples: a new press, held.
  Key(kW, true);
  EXPECT_EQ(Sample(kW), kKeyHeld | kKeyPressed);
  Key(kW, false);
  Key(kW, true);
  EXPECT_EQ(Sample(kW), kKeyHeld | kKeyPressed);
  EXPECT_EQ(host::Current().Name(), Of(GetParam()).name);
}

TEST(SdlKeySamples, TheKeyboardsRepeatsAreNoNewPress) {
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  host::Install(host::CreateSdlPlatform());
  host::WindowDesc desc;
  ASSERT_TRUE(host::Current().CreateWindow(desc));
  uint8_t keys[host::kScancodeCount];
  PushKey(kW, true);
  host::Current().TakeKeyboardState(keys, host::kScancodeCount);
  PushKey(kW, true, true);
  PushKey(kW, true, true);
  host::Current().TakeKeyboardState(keys, host::kScancodeCount);
  EXPECT_EQ(keys[kW], host::kKeyHeld);
  // The messages still arrive, in order, when the window's queue is pumped.
  int downs = 0;
  host::Message m;
  while (host::Current().PeekMessage(m)) downs += m.message == host::kMsgKeyDown && m.wParam == kW;
  EXPECT_EQ(downs, 3);
  host::Current().DestroyWindow();
  host::Install(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Hosts, KeySamples, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& info) { return info.param ? "Sdl" : "Null"; });

}  // namespace

}  // namespace host_key_samples_test
