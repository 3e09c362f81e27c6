// What the player, the allies and the rides ask of the menus above them: the carried counts, the
// equipped weapon's rounds, the knife, the message windows of an ally's talk and the sub-screen open
// delay. The menus install their form at start-up (MenuPortsInstall); tests bind their own. The least
// form carries nothing and shows no window.
#pragma once

#include <cstdint>

class PlMenuPort {
 public:
  virtual ~PlMenuPort() = default;
  // How many of the item the character (0 the main character) carries.
  virtual int ItemCountOf(int character, int item) = 0;
  // The equipped firearm's loaded rounds; one fired (false when none was loaded).
  virtual uint32_t ItemEquippedShots() = 0;
  virtual bool ItemFireOnce() = 0;
  // Whether the knife item is carried.
  virtual bool ItemKnifeCarried() = 0;
  // A message window opened at a place with its flags, window, colour and style; every window closed;
  // the two font-height bytes (0 and 1).
  virtual void MesWindowOpen(int message, int x, int y, uint32_t flags, int window, int colour, int style) = 0;
  virtual void MesCloseAll() = 0;
  virtual uint8_t MesFontHeight(int which) = 0;
  // The frames during which the pause buttons open no sub-screen.
  virtual void SsSetOpenDelay(int frames) = 0;
};

// Each body waits for the inventory, the message windows or the sub-screens: nothing is carried or
// loaded, no window opens and no delay is kept.
class PlMenuLeast : public PlMenuPort {
 public:
  int ItemCountOf(int, int) override { return 0; }
  uint32_t ItemEquippedShots() override { return 0; }
  bool ItemFireOnce() override { return false; }
  bool ItemKnifeCarried() override { return false; }
  void MesWindowOpen(int, int, int, uint32_t, int, int, int) override {}
  void MesCloseAll() override {}
  uint8_t MesFontHeight(int) override { return 0; }
  void SsSetOpenDelay(int) override {}
};

// The form in use: a test's bound one, else the installed owner's, else the least.
PlMenuPort& PlMenuPortGet();
// The owner's form beneath any bound one (the least until one is installed).
PlMenuPort& PlMenuPortInstalled();
void PlMenuPortInstall(PlMenuPort* owner);
// A test's form; null: the installed one again.
void PlMenuPortBind(PlMenuPort* port);
