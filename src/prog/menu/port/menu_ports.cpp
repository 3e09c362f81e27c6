// The menus' answers to the sound (a message window closed, the sub-screen open delay raised) and to
// the player (the carried counts, the equipped weapon's rounds, the knife, the message windows and
// the open delay), to the room objects (the open delay) and to the weapon objects (the equipped
// weapon's rounds, one fired, the magazine refilled). One form answers every port.
#include "prog/menu/port/menu_ports.h"

#include "prog/menu/item/item_inventory.h"
#include "prog/menu/item/item_service.h"
#include "prog/menu/mes/mes.h"
#include "prog/menu/mes/mes_service.h"
#include "prog/menu/subscreen/ss_open_delay.h"
#include "prog/object/seam/obj_menu_port.h"
#include "prog/player/seam/pl_menu_port.h"
#include "prog/sound/seam/snd_menu_port.h"
#include "prog/weapon/seam/wep_item_port.h"

namespace {

class MenuPorts final : public SndMenuPort, public PlMenuPort, public ObjMenuPort, public WepItemPort {
 public:
  // ---- The sound ----
  void MesClose(int window) override { ::MesClose(window); }
  void SsRaiseOpenDelay(int frames) override { ::SsRaiseOpenDelay(frames); }
  // ---- The player, the room objects and the weapon objects ----
  int ItemCountOf(int character, int item) override { return ::ItemCountOf(character, item); }
  uint32_t ItemEquippedShots() override { return ::ItemEquippedShots(); }
  bool ItemFireOnce() override { return ::ItemFireOnce(); }
  bool ItemKnifeCarried() override { return ::ItemKnifeCarried(); }
  void MesWindowOpen(int message, int x, int y, uint32_t flags, int window, int colour, int style) override {
    ::MesWindowOpen(message, x, y, flags, window, colour, style);
  }
  void MesCloseAll() override { ::MesCloseAll(); }
  uint8_t MesFontHeight(int which) override { return ::MesFontHeight(which); }
  void SsSetOpenDelay(int frames) override { ::SsSetOpenDelay(frames); }
  // ---- The weapon objects ----
  bool ItemReloadEquipped() override { return ::ItemReloadEquipped(); }
  bool ItemCanReloadEquipped() override { return ::ItemCanReloadEquipped(); }
};

}  // namespace

void MenuPortsInstall() {
  static MenuPorts ports;
  SndMenuPortInstall(&ports);
  PlMenuPortInstall(&ports);
  ObjMenuPortInstall(&ports);
  WepItemPortInstall(&ports);
}
