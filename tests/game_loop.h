// The real game loop drawing into a small back buffer, for the tests that check whole frames: the
// game boots on a data folder the test builds (the core package with effect banks 0 and 213, the
// option data, the sound companions and the test's room files) on the SDL host with GL or on the null
// host with the recording backend, a new game starts from the title's Start, and frames run until the
// room's fade-in has counted a given number of frames.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "dwr/dwr_temp_tree.h"
#include "dwr/entry/dwr_config.h"
#include "dwr/input/dwr_pad_script.h"
#include "host/d3d/gl_context.h"
#include "null_game.h"
#include "prog/effect/fade/fade.h"
#include "prog/runtime/draw/frame_draw.h"
#include "scenario/scenario_fixtures.h"

class GameLoop : public NullGameOnTree {
 protected:
  static constexpr int kWidth = 128, kHeight = 96;

  // An effect block with no tables: the header's eleven offsets all 0.
  static scenario_test::Bytes EmptyEffectPack() {
    scenario_test::Bytes b(48, 0);
    scenario_test::PutLE32(b, 0, 11);
    return b;
  }

  // The data folder (files: the test's own, written into the tree), the platform of the host (SDL
  // with GL, else null), the view set-up and the boot as the program's entry runs them.
  static void Boot(bool gl, const std::function<void(DwrTempTree&)>& files) {
    savedConfig_ = DwrScreenConfig;
    DwrScreenConfig.SizeX = kWidth;
    DwrScreenConfig.SizeY = kHeight;
    DwrPlatformSettings.vertexShaderEnable = 1;
    TreeUp();
    const scenario_test::Bytes link = scenario_test::EmptyLinkFile();
    for (const char* companion : {"etc/core.snd", "st1/r120.snd"}) tree_->File(companion, scenario_test::Text(link));
    std::vector<scenario_test::Bytes> core(20);
    for (uint32_t slot : {4u, 19u}) core[slot] = EmptyEffectPack();  // effect banks 0 and 213
    tree_->File("etc/core.dat", scenario_test::Text(scenario_test::DataPack(core)));
    tree_->File("SS/eng/option.dat", scenario_test::Text(scenario_test::DataPack(std::vector<scenario_test::Bytes>(15))));
    files(*tree_);

    if (gl)
      testing_d3d::InstallOffscreenSdl();
    else
      host::Install(host::CreateNullPlatform());
    DwrDeviceParams device;
    device.width = kWidth;
    device.height = kHeight;
    PlatformPartsUp(NULL_PLATFORM_ALL, "game", device);
    gl_ = gl && host::Current().HasGL();
    MainViewSetup();
    SysPs2MemoryInit();
    GameBoot();
    FilterTexturesSetup();
    ScreenFilterSetup();
  }
  static void TearDownTestSuite() {
    NullGameOnTree::TearDownTestSuite();
    DwrPlatformSettings.vertexShaderEnable = 0;
    DwrScreenConfig = savedConfig_;
  }

  // The title's Start, taken as its menu takes a confirm on it (the SDL host's keys cannot be
  // scripted, so both hosts start the same way), into the first room (0x120).
  static void EnterFirstRoom() {
    g_ResetKeepRecord->menuShown = 1;
    GameResetTurnBegin();
    ASSERT_TRUE(RunUntil([] {
      const TitleWork* t = TitleCurrentWork();
      return TaskGetEntry(0) == RootTask && t && t->state == TITLE_MENU && t->step == TITLE_MENU_INPUT;
    }));
    g_SystemWork->game.difficultyMode = 5;
    TitleWork* title = TitleCurrentWork();
    title->step = TITLE_MENU_START;
    title->subStep = 0;
    title->wait = 0;
    ASSERT_TRUE(RunUntil(InRoom));
    ASSERT_EQ(g_SystemWork->game.currentRoom, 0x120);
    QuietFirstRoom();
  }

  // Runs frames until the room's fade-in (slot 0, 20 frames) has counted `count` of them, then one
  // more frame with `before` and `after` around it.
  static void FrameAfterFadeCount(uint32_t count, const std::function<void()>& before,
                                  const std::function<void()>& after) {
    for (int i = 0; i < 100 && FadeSlotGet(0)->count < count; ++i) ASSERT_EQ(Frame(), 0);
    ASSERT_EQ(FadeSlotGet(0)->count, count);
    before();
    ASSERT_EQ(Frame(), 0);
    after();
  }

  // The buttons held for a frame and `frames` more frames with none, by a pad script, which both
  // hosts read (the SDL host takes no keys from the test).
  static void PadPress(uint16_t buttons, int frames) {
    static DwrPadScript script;
    script.Clear();
    script.Add(1, buttons);
    script.Add(static_cast<uint32_t>(frames), 0);
    DwrPadScriptInstall(&script);
    for (int i = 0; i <= frames; ++i) ASSERT_EQ(Frame(), 0);
    DwrPadScriptInstall(nullptr);
  }

  static bool gl_;
  static DwrScreenConfigValues savedConfig_;
};
inline bool GameLoop::gl_ = false;
inline DwrScreenConfigValues GameLoop::savedConfig_;
