// What the enemy code asks of the items and the sub-screens: the pickup areas and taken flags of the
// items it drops, the carried items kept across a room change, the inventory's counts, the fixed items
// of the pseudo drop ids and the sub-screen requests. The inventory and the sub-screens install their
// form at start-up (ItemEnemyPortInstall); tests bind their own. The least form has an empty
// inventory and refuses every sub-screen; the item areas are below the enemy code and answer in it.
#pragma once

#include <cstdint>

class ModelObject;
struct Vec4;

class EmItemPort {
 public:
  virtual ~EmItemPort() = default;
  // A pickup area for a dropped item, recorded in the dropped-item table.
  virtual void AreaDropItem(const Vec4* position, int item, int count, int kind, int value, ModelObject* attach,
                            int slot) = 0;
  // The item's taken flags (a global and a per-room number, 0 none): test, set both (the taken flag and
  // the second flag).
  virtual bool ItemTakenTest(int globalFlag, int roomFlag) = 0;
  virtual void ItemTakenSet(int globalFlag, int roomFlag) = 0;
  // A character's carried item kept in a unit-drop pair of the item areas, so that a persistent item
  // survives a room change; released before the item is dropped.
  virtual void CarriedItemRegister(ModelObject* unit, const Vec4* position, int item, int count, int kind) = 0;
  virtual void CarriedItemRelease(ModelObject* unit) = 0;
  // The carried count of an item; the ammunition total (carried plus loaded in carried weapons).
  virtual int ItemCount(int id) = 0;
  virtual int ItemAmmoTotal(int id) = 0;
  // The fixed item a drop id of 4099 to 4101 gives the player kind; false when refused.
  virtual bool ItemDropFixed(int id, uint8_t playerKind, int* item, int* count) = 0;
  // Nonzero when the sub-screen request was accepted (EM_SS_REQUEST_SHOP the shop).
  virtual int SsRequest(uint32_t flags, int mode) = 0;
  // The sub-screens' open delay: for that many frames the pause buttons open no screen.
  virtual void SsSetOpenDelay(int frames) = 0;
  // A message window: the message number at a place with its window flags, window, colour and font.
  virtual void MesOpen(int message, int x, int y, uint32_t flags, int window, int colour, int font) = 0;
  // ---- Type 0x2A ----
  // The two character-size bytes of a message window (width and height); 0 and 0 without one.
  virtual void MesCharSize(int window, int* width, int* height) = 0;
};

// The item areas' own records and flags; no item carried, no sub-screen opened or delayed, no message
// shown.
class EmItemLeast : public EmItemPort {
 public:
  void AreaDropItem(const Vec4* position, int item, int count, int kind, int value, ModelObject* attach,
                    int slot) override;
  bool ItemTakenTest(int globalFlag, int roomFlag) override;
  void ItemTakenSet(int globalFlag, int roomFlag) override;
  void CarriedItemRegister(ModelObject* unit, const Vec4* position, int item, int count, int kind) override;
  void CarriedItemRelease(ModelObject* unit) override;
  int ItemCount(int) override { return 0; }
  int ItemAmmoTotal(int) override { return 0; }
  bool ItemDropFixed(int id, uint8_t playerKind, int* item, int* count) override;
  int SsRequest(uint32_t, int) override { return 0; }
  void SsSetOpenDelay(int) override {}
  void MesOpen(int, int, int, uint32_t, int, int, int) override {}
  // ---- Type 0x2A ----
  void MesCharSize(int, int* width, int* height) override { *width = *height = 0; }
};

// The form in use: a test's bound one, else the installed owner's, else the least.
EmItemPort& EmItemPortGet();
// The owner's form beneath any bound one (the least until one is installed).
EmItemPort& EmItemPortInstalled();
void EmItemPortInstall(EmItemPort* owner);
// A test's form; null: the installed one again.
void EmItemPortBind(EmItemPort* port);
