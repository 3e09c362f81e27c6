// What the scenario engine asks of the items and the sub-screens: an item's class and pickup
// parameters, adding it to the case, its use and the per-frame use bits, the pickup's request of the
// case or file screen and its answer, and the frames during which no sub-screen opens. The inventory
// and the sub-screens install their form at start-up (ItemScenarioPortInstall); tests bind their own.
// The least form knows no item and withdraws every sub-screen request.
#pragma once

#include <cstdint>

// The item table's per-frame use bits (ItemUseBitSet's n is below this; the trigger-area pass clears
// them).
enum : uint32_t { ITEM_USE_BITS = 288 };

class SceItemPort {
 public:
  virtual ~SceItemPort() = default;
  // The class byte of the item's parameters: 1 and 9 are held singly.
  virtual int ItemClassGet(int item) = 0;
  // The item's default pickup count and stack limit; false for an unknown item.
  virtual bool ItemGetParam(int item, int* defaultCount, int* stackLimit) = 0;
  // The item added to the case (1 when added), and placed into the case grid by itself (1 when placed).
  virtual int ItemAdd(int item, int count) = 0;
  virtual int CaseAutoPlace(int item, int count, int slot) = 0;
  // The item used at once; the item table's use bit n (below ITEM_USE_BITS) set, and every one cleared.
  virtual void ItemUse(int item, int count) = 0;
  virtual void ItemUseBitSet(uint32_t n) = 0;
  virtual void ItemUseBitsClear() = 0;
  // A pickup's request of the case screen (4) or the file screen (0x40) with the item and its count
  // (false while another request is pending), and its answer: -1 while the visit has not answered, else
  // the result byte, 0 for a withdrawn request.
  virtual bool SsPickupRequest(uint32_t flags, uint16_t item, uint16_t count) = 0;
  virtual int SsPickupResult() = 0;
  // Frames during which the pause buttons open no screen.
  virtual void SsSetOpenDelay(int frames) = 0;
};

// No item is known or added; a pickup request is refused and reads as withdrawn.
class SceItemLeast : public SceItemPort {
 public:
  int ItemClassGet(int) override { return 0; }
  bool ItemGetParam(int, int*, int*) override { return false; }
  int ItemAdd(int, int) override { return 0; }
  int CaseAutoPlace(int, int, int) override { return 0; }
  void ItemUse(int, int) override {}
  void ItemUseBitSet(uint32_t) override {}
  void ItemUseBitsClear() override {}
  bool SsPickupRequest(uint32_t, uint16_t, uint16_t) override { return false; }
  int SsPickupResult() override { return 0; }
  void SsSetOpenDelay(int) override {}
};

// The form in use: a test's bound one, else the installed owner's, else the least.
SceItemPort& SceItemPortGet();
// The owner's form beneath any bound one (the least until one is installed).
SceItemPort& SceItemPortInstalled();
void SceItemPortInstall(SceItemPort* owner);
// A test's form; null: the installed one again.
void SceItemPortBind(SceItemPort* port);
