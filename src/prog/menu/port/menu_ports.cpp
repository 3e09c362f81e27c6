// The menus' answers to the sound: the message windows and the sub-screen open delay.
#include "prog/menu/port/menu_ports.h"

#include "prog/menu/mes/mes.h"
#include "prog/menu/subscreen/ss_open_delay.h"
#include "prog/sound/seam/snd_menu_port.h"

namespace {

class MenuPorts final : public SndMenuPort {
 public:
  void MesClose(int window) override { ::MesClose(window); }
  void SsRaiseOpenDelay(int frames) override { ::SsRaiseOpenDelay(frames); }
};

}  // namespace

void MenuPortsInstall() {
  static MenuPorts ports;
  SndMenuPortInstall(&ports);
}
