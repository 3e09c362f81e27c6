// What the runtime asks of the menus: the card screens' layouts and message windows, the package slots loaded
// as layouts, the inventory's and the sub-screens' parts of the snapshot, and the item tables the shop stock
// reads. The menus install their form at start-up (MenuRuntimePortInstall); tests bind their own. The least
// form is a game without menus.
#pragma once

#include <cstdint>

// A layout element's highlight flag (LayoutFlagSet's mask), and the element filter that takes every
// element of a set (LayoutLoad, LayoutUnload).
enum : uint32_t { LAYOUT_HIGHLIGHT = 0x8, LAYOUT_ALL = 255 };

class RtMenuPort {
 public:
  virtual ~RtMenuPort() = default;
  // Layouts: loading a block (the checked form with its length answers the records handled), unloading, an
  // element's flag and frame.
  virtual int LayoutLoad(const void* block, uint32_t length, int filter, int set, int bucket, int priority,
                         int mode) = 0;
  virtual void LayoutLoad(const void* block, int filter, int set, int bucket, int priority, int mode) = 0;
  virtual void LayoutUnload(int filter, int set) = 0;
  virtual void LayoutFlagSet(int set, int element, uint32_t mask, int on) = 0;
  virtual void LayoutElementShow(int set, int element, int on) = 0;
  virtual void LayoutFrameSet(int set, int element, int frame) = 0;
  // Message windows: opening, a number shown in one, closing, the player's answer (0 until he answers) and
  // the font heights.
  virtual void MesWindowOpen(int message, int x, int y, uint32_t flags, int window, int colour, int style) = 0;
  virtual void MesWindowSetNumber(int value, int digits, int window, int slot) = 0;
  virtual void MesClose(int window) = 0;
  virtual uint8_t MesAnswerGet() = 0;
  virtual void MesAnswerSetPending() = 0;
  virtual uint8_t MesFontHeight(int which) = 0;
  // The text style the next window opens with.
  virtual void MesTextStyleSet(int style) = 0;
  // The inventory's part of the snapshot (its size, saved, loaded, the kept weapons rearmed), the
  // sub-screens' save word, and the item tables: an item's class, a weapon's level of an upgrade kind and its
  // companion item (-1 none).
  virtual uint32_t ItemSaveSize() = 0;
  virtual void ItemSave(void* out) = 0;
  virtual void ItemLoad(const void* in) = 0;
  virtual void ItemRearmKept() = 0;
  virtual void SsSaveWordGet(void* out) = 0;
  virtual void SsSaveWordSet(const void* in) = 0;
  virtual int ItemClassGet(int item) = 0;
  virtual int WeaponLevelGet(int weapon, int kind) = 0;
  virtual int WeaponCompanionItem(int weapon) = 0;
};

// Without the menus nothing is shown, no answer comes, the snapshot's item and sub-screen parts are empty and
// every item is of class 0 with no level and no companion.
class RtMenuLeast : public RtMenuPort {
 public:
  // Without the layout manager (prog/menu/layout).
  int LayoutLoad(const void*, uint32_t, int, int, int, int, int) override { return 0; }
  void LayoutLoad(const void*, int, int, int, int, int) override {}
  void LayoutUnload(int, int) override {}
  void LayoutFlagSet(int, int, uint32_t, int) override {}
  void LayoutElementShow(int, int, int) override {}
  void LayoutFrameSet(int, int, int) override {}
  // Without the messages (prog/menu/mes).
  void MesWindowOpen(int, int, int, uint32_t, int, int, int) override {}
  void MesWindowSetNumber(int, int, int, int) override {}
  void MesClose(int) override {}
  uint8_t MesAnswerGet() override { return 0; }
  void MesAnswerSetPending() override {}
  uint8_t MesFontHeight(int) override { return 0; }
  void MesTextStyleSet(int) override {}
  // Without the inventory and the sub-screens (prog/menu/item, prog/menu/subscreen).
  uint32_t ItemSaveSize() override { return 0; }
  void ItemSave(void*) override {}
  void ItemLoad(const void*) override {}
  void ItemRearmKept() override {}
  void SsSaveWordGet(void*) override {}
  void SsSaveWordSet(const void*) override {}
  int ItemClassGet(int) override { return 0; }
  int WeaponLevelGet(int, int) override { return 0; }
  int WeaponCompanionItem(int) override { return -1; }
};

// The form in use: a test's bound one, else the installed owner's, else the least.
RtMenuPort& RtMenuPortGet();
// The owner's form beneath any bound one (the least until one is installed).
RtMenuPort& RtMenuPortInstalled();
void RtMenuPortInstall(RtMenuPort* owner);
// A test's form; null: the installed one again.
void RtMenuPortBind(RtMenuPort* port);
