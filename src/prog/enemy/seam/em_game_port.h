// What the enemy code asks of the game's states (the roof): the game over a fatal hold starts, and a
// kill of the timed combat mode. The roof installs its form at start-up (GameStatesPortsInstall);
// tests bind their own. The least form starts nothing and scores nothing.
#pragma once

#include <cstdint>

class EmGamePort {
 public:
  virtual ~EmGamePort() = default;
  // Starts the game over after `delay` frames with a GAME_OVER_KIND_*; ignored while one runs.
  virtual void GameOverStart(uint32_t delay, uint32_t kind) = 0;
  // A kill of the timed combat mode: kind 0 to 9 and the points of kind 9 (ignored outside the mode).
  virtual void RaidKill(int kind, int32_t points) = 0;
};

class EmGameLeast : public EmGamePort {
 public:
  // Without the game states' game over.
  void GameOverStart(uint32_t, uint32_t) override {}
  // Without the timed combat mode.
  void RaidKill(int, int32_t) override {}
};

// The form in use: a test's bound one, else the installed owner's, else the least.
EmGamePort& EmGamePortGet();
// The owner's form beneath any bound one (the least until one is installed).
EmGamePort& EmGamePortInstalled();
void EmGamePortInstall(EmGamePort* owner);
// A test's form; null: the installed one again.
void EmGamePortBind(EmGamePort* port);
