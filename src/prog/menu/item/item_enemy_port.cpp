// The inventory's and the sub-screens' answers to the enemy code's item port, installed at start-up:
// the carried counts and the sub-screen requests. The item areas' records are the least form's own.
#include "prog/menu/item/item_enemy_port.h"

#include "prog/enemy/seam/em_item_port.h"
#include "prog/menu/item/item_inventory.h"
#include "prog/menu/mes/mes.h"
#include "prog/menu/subscreen/ss_open_delay.h"
#include "prog/menu/subscreen/sscrn.h"
#include "prog/menu/item/item_enemy_port.h"

namespace {

enum : int { ITEM_ID_LAST = 0xFFFF };

class ItemPort final : public EmItemLeast {
 public:
  int ItemCount(int id) override {
    return id < 0 || id > ITEM_ID_LAST ? 0 : static_cast<int>(::ItemCount(static_cast<uint16_t>(id)));
  }
  int ItemAmmoTotal(int id) override {
    return id < 0 || id > ITEM_ID_LAST ? 0 : static_cast<int>(ItemCountAmmoFor(static_cast<uint16_t>(id)));
  }
  int SsRequest(uint32_t flags, int mode) override { return ::SsRequest(flags, mode); }
  void SsSetOpenDelay(int frames) override { ::SsSetOpenDelay(frames); }
  void MesOpen(int message, int x, int y, uint32_t flags, int window, int colour, int font) override {
    ::MesOpen(static_cast<uint16_t>(message), static_cast<int16_t>(x), static_cast<int16_t>(y), flags, window,
              static_cast<uint8_t>(colour), font);
  }
  // ---- Type 0x2A ----
  void MesCharSize(int window, int* width, int* height) override {
    const MesWindow* w = MesWindowGet(window);
    *width = w ? w->charWidth : 0;
    *height = w ? w->charHeight : 0;
  }
};

}  // namespace

void ItemEnemyPortInstall() {
  static ItemPort port;
  EmItemPortInstall(&port);
}
