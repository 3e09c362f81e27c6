// What the weapon objects ask of the inventory above them: the equipped firearm's loaded rounds, one
// fired, the magazine refilled from the ammunition carried and whether it can be now. The menus
// install their form at start-up (MenuPortsInstall); tests bind their own. The least form is an
// empty inventory.
#pragma once

#include <cstdint>

class WepItemPort {
 public:
  virtual ~WepItemPort() = default;
  virtual uint32_t ItemEquippedShots() = 0;
  // One round fired; false when none was loaded.
  virtual bool ItemFireOnce() = 0;
  // The magazine refilled from the ammunition carried; whether it can be (its capacity unlimited, or
  // fewer rounds than the capacity with ammunition carried).
  virtual bool ItemReloadEquipped() = 0;
  virtual bool ItemCanReloadEquipped() = 0;
};

// Each body waits for the inventory: nothing is loaded, fired or refilled.
class WepItemLeast : public WepItemPort {
 public:
  uint32_t ItemEquippedShots() override { return 0; }
  bool ItemFireOnce() override { return false; }
  bool ItemReloadEquipped() override { return false; }
  bool ItemCanReloadEquipped() override { return false; }
};

// The form in use: a test's bound one, else the installed owner's, else the least.
WepItemPort& WepItemPortGet();
// The owner's form beneath any bound one (the least until one is installed).
WepItemPort& WepItemPortInstalled();
void WepItemPortInstall(WepItemPort* owner);
// A test's form; null: the installed one again.
void WepItemPortBind(WepItemPort* port);
