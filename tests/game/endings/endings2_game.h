// The endings played from a saved game: on an ending's room fixture, a save written at slot 1 by the
// game's own save screen in the room before, the soft reset, the title's load screen taken on the pad,
// and the title's menus read after the ending. Also the per-frame digest of the game's work records, to
// compare two runs.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "dwr/input/dwr_pad_script.h"
#include "null_game.h"
#include "prog/game/boot/main.h"
#include "prog/game/states/title.h"
#include "prog/menu/layout/layout.h"
#include "prog/menu/layout/layout_mgr.h"
#include "prog/runtime/card/card.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/room/roomdata.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/objects/unit_refs.h"
#include "room/endings_files.h"

namespace endings2 {

// ---- The per-frame digest ------------------------------------------------------------------------------

// The records a frame's digest covers, by name.
enum DigestRecord : int { DIGEST_GAME, DIGEST_OPTIONS, DIGEST_SYSTEM, DIGEST_ROOM_FLAGS, DIGEST_PLAYER, DIGEST_RECORDS };
inline constexpr const char* kDigestNames[DIGEST_RECORDS] = {"SystemWork.game", "OptionWork", "SystemWork flags",
                                                            "room state", "player position"};

inline uint64_t Fnv(const void* data, size_t size, uint64_t h = 1469598103934665603ull) {
  const auto* p = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < size; ++i) h = (h ^ p[i]) * 1099511628211ull;
  return h;
}

using FrameDigest = std::array<uint64_t, DIGEST_RECORDS>;

// The work records now. The play time counts wall-clock seconds, so it is left out of the game record.
inline FrameDigest DigestNow() {
  const SystemWork& sw = *g_SystemWork;
  FrameDigest d{};
  SystemWorkGame game = sw.game;
  game.playTime = 0;
  d[DIGEST_GAME] = Fnv(&game, sizeof game);
  d[DIGEST_OPTIONS] = Fnv(g_OptionWork, sizeof *g_OptionWork);
  uint64_t h = Fnv(&sw.sysFlags, sizeof sw.sysFlags);
  h = Fnv(&sw.stopFlags, sizeof sw.stopFlags, h);
  h = Fnv(&sw.gameState, sizeof sw.gameState, h);
  h = Fnv(&sw.roomFlags, sizeof sw.roomFlags, h);
  d[DIGEST_SYSTEM] = Fnv(&sw.roomFlags2, sizeof sw.roomFlags2, h);
  const RoomState* room = RoomGetState(sw.game.currentRoom);
  d[DIGEST_ROOM_FLAGS] = room ? Fnv(room, sizeof *room) : 0;
  d[DIGEST_PLAYER] = g_PlayerUnit ? Fnv(&g_PlayerUnit->position, sizeof g_PlayerUnit->position) : 0;
  return d;
}

// The first frame and record in which two runs' digests differ ("" when they agree throughout).
inline std::string FirstDifference(const std::vector<FrameDigest>& a, const std::vector<FrameDigest>& b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t f = 0; f < n; ++f)
    for (int r = 0; r < DIGEST_RECORDS; ++r)
      if (a[f][r] != b[f][r]) return "frame " + std::to_string(f) + ", record " + kDigestNames[r];
  if (a.size() != b.size())
    return "frame " + std::to_string(n) + ": one run ends there (" + std::to_string(a.size()) + " and " +
           std::to_string(b.size()) + " frames)";
  return "";
}

// ---- The results' digits ---------------------------------------------------------------------------------

// The layout set of the results screens, the records screen's last element and the separator's picture.
enum : int { RESULTS_SET = 40, RESULTS_LAST_ELEMENT = 54, RESULTS_SEPARATOR = 11 };

// Elements `low` to `high` as the digits they show, in element order ('-' hidden, '?' missing).
inline std::string DigitsShown(int low, int high) {
  std::string out;
  for (int n = low; n <= high; ++n) {
    const LayoutElement* e = LayoutFind(n, RESULTS_SET);
    if (!e) return "?";
    out += LayoutMgrShown(MENU_LAYOUT_MAIN, RESULTS_SET, n) ? static_cast<char>('0' + e->picture) : '-';
  }
  return out;
}

// A results package: the texture pack in slot 3, a layout of elements 0 to 54 in slot 4 (the digits
// the results write) and one-element layouts in slots 5 and 6 (the further pages).
inline scenario_test::Bytes ResultsPack() {
  std::vector<scenario_test::Bytes> slots(7);
  slots[3] = worldtest::TexturePack();
  std::vector<menutest::Rec> elements;
  for (int e = 0; e <= RESULTS_LAST_ELEMENT; ++e) elements.push_back(menutest::Quad(static_cast<uint8_t>(e), 255, 0, 0, 10, 10));
  slots[4] = menutest::LayoutBlock(2, elements);
  for (uint32_t n : {5u, 6u}) slots[n] = menutest::LayoutBlock(2, {menutest::Quad(1, 255, 0, 0, 10, 10)});
  return scenario_test::DataPack(slots);
}

// ---- The fixture ---------------------------------------------------------------------------------------

// `Ending`: an ending's room fixture (endings_test::EndingsGame beneath it).
template <class Ending>
class FromSave : public Ending {
 protected:
  static constexpr int8_t kSideMenuInput = 3;  // the second scenario's menu takes the pad

  // After every frame: its digest (while recorded) and the case's own watch (when set).
  void SetUp() override {
    Ending::SetUp();
    Ending::FrameObserver() = [this] {
      if (digests_) digests_->push_back(DigestNow());
      if (watch_) watch_();
    };
  }
  void TearDown() override {
    Ending::FrameObserver() = nullptr;
    MainTitleNext();
    Ending::TearDown();
  }
  // The second scenario's flag cleared, so that the title after the next reset is the main one.
  static void MainTitleNext() { g_SystemWork->sysFlags &= ~SYS_FLAG_SIDE_STORY; }

  // The buttons pressed for a frame, then `gap` frames with none, `times` times, as a pad script.
  void PadTaps(uint16_t buttons, int times, int gap) {
    this->pad_.Clear();
    for (int k = 0; k < times; ++k) this->pad_.Add(1, buttons), this->pad_.Add(static_cast<uint32_t>(gap), 0);
    DwrPadScriptInstall(&this->pad_);
  }

  // The game's own save screen (the one a chapter end opens) taken at slot 1 on the pad.
  void SaveAtSlot1() {
    CardScreenStartOpt(CARD_MODE_SAVE, 0);
    this->SaveScreen(true);
  }

  // The soft reset (the loop's turn ends; what it keeps is kept), and the title's main menu waiting for
  // the pad.
  static void SoftReset() {
    g_SystemWork->sysFlags |= SYS_FLAG_RESET_REQUEST;
    int frames = 0;
    while (Ending::Frame() == 0) ASSERT_LT(++frames, 600) << "the soft reset";
  }
  static void SoftResetToTitle() {
    SoftReset();
    if (::testing::Test::HasFatalFailure()) return;
    g_ResetKeepRecord->menuShown = 1;
    GameResetTurnBegin();
    AwaitTitleMenu();
  }
  // The title's main menu, or the second scenario's menu (its three entries shown), waiting for the pad.
  static void AwaitTitleMenu() {
    ASSERT_TRUE(Ending::RunUntil([] {
      const TitleWork* t = TitleCurrentWork();
      return TaskGetEntry(0) == RootTask && t &&
             ((t->state == TITLE_MENU && t->step == TITLE_MENU_INPUT) || (t->state == TITLE_SIDE_STORY && t->step == kSideMenuInput));
    }, 600)) << "the title's menu";
    for (int i = 0; i < 12; ++i) Ending::Frame();  // the pad port is ready
  }

  // The title's first entry (Start) taken on the pad, which both hosts read, into the first room (its
  // closing sequence quietened).
  void NewGameOnPad() {
    g_ResetKeepRecord->menuShown = 1;
    GameResetTurnBegin();
    AwaitTitleMenu();
    if (this->HasFatalFailure()) return;
    ASSERT_EQ(TitleCurrentWork()->mainCursor, 0);
    PadTaps(DWR_PAD_BUTTON_START, 1, 4);
    const bool in = Ending::RunUntil([] { return NullGame::InRoom(); }, 3000);
    DwrPadScriptInstall(nullptr);
    ASSERT_TRUE(in) << "the new game";
    Ending::QuietFirstRoom();
  }

  // The title's main menu entries as it lists them now.
  static std::vector<int> MainMenu() {
    const TitleWork* t = TitleCurrentWork();
    if (!t) return {};
    return std::vector<int>(t->items, t->items + t->itemCount);
  }

  // The main menu's cursor moved down to `entry` on the pad and the entry taken.
  void TakeMainMenuEntry(int8_t entry) {
    const std::vector<int> items = MainMenu();
    int at = -1;
    for (size_t i = 0; i < items.size(); ++i)
      if (items[i] == entry) at = static_cast<int>(i);
    ASSERT_GE(at, 0) << "entry " << int{entry} << " listed";
    const int downs = (at - TitleCurrentWork()->mainCursor + static_cast<int>(items.size())) % static_cast<int>(items.size());
    PadTaps(DWR_PAD_BUTTON_DOWN, downs, 4);
    for (int i = 0; i < downs * 5 + 1; ++i) Ending::Frame();
    DwrPadScriptInstall(nullptr);
    ASSERT_EQ(TitleCurrentWork()->mainCursor, at);
    PadTaps(DWR_PAD_BUTTON_SQUARE, 1, 4);
    for (int i = 0; i < 5; ++i) Ending::Frame();
    DwrPadScriptInstall(nullptr);
  }

  // The title's Load (the main menu's entry, or the second entry of the second scenario's menu) taken on
  // the pad, slot 1 chosen on the load screen and its question answered: the loaded game's room.
  void LoadSlot1FromTitle() {
    if (TitleCurrentWork()->state == TITLE_SIDE_STORY) {
      PadTaps(DWR_PAD_BUTTON_DOWN, 1, 4);
      for (int i = 0; i < 5; ++i) Ending::Frame();
      ASSERT_EQ(TitleCurrentWork()->bonusChoice, 1);
      PadTaps(DWR_PAD_BUTTON_SQUARE, 1, 4);
      Ending::Frame();
      Ending::Frame();
      DwrPadScriptInstall(nullptr);
    } else {
      TakeMainMenuEntry(TITLE_RESULT_LOAD);
    }
    if (this->HasFatalFailure()) return;
    ASSERT_TRUE(Ending::RunUntil([] { return CardScreenCurrent() && CardScreenCurrent()->phase == CARD_PHASE_SELECT; }, 300))
        << "the load screen's slot list";
    EXPECT_EQ(CardScreenCurrent()->mode, CARD_MODE_LOAD);
    PadTaps(DWR_PAD_BUTTON_SQUARE, 30, 9);
    const bool closed = Ending::RunUntil([] { return !CardScreenRunning(); }, 300);
    DwrPadScriptInstall(nullptr);
    ASSERT_TRUE(closed) << "the load screen closes";
    ASSERT_TRUE(Ending::RunUntil([] { return NullGame::InRoom(); }, 600)) << "the loaded game";
  }

  // Every frame's digest from now on, until stopped.
  void RecordDigests(std::vector<FrameDigest>* into) {
    into->clear();
    digests_ = into;
  }
  void StopDigests() { digests_ = nullptr; }

  std::vector<FrameDigest>* digests_ = nullptr;
  std::function<void()> watch_;
};

}  // namespace endings2
