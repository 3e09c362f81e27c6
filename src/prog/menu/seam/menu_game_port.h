// What the menus ask of the game's states (the roof): the restart from the room-entry snapshot the
// option screen's retry asks for. The roof installs its form at start-up (GameStatesPortsInstall);
// tests bind their own. The least form restarts nothing.
#pragma once

class MenuGamePort {
 public:
  virtual ~MenuGamePort() = default;
  // Restarts from the snapshot; retry is 0 after a game over (counts a continue), 1 from the option
  // screen's retry and load.
  virtual void GameContinue(int retry) = 0;
};

class MenuGameLeast : public MenuGamePort {
 public:
  // Without the game states' continue.
  void GameContinue(int) override {}
};

// The form in use: a test's bound one, else the installed owner's, else the least.
MenuGamePort& MenuGamePortGet();
// The owner's form beneath any bound one (the least until one is installed).
MenuGamePort& MenuGamePortInstalled();
void MenuGamePortInstall(MenuGamePort* owner);
// A test's form; null: the installed one again.
void MenuGamePortBind(MenuGamePort* port);
