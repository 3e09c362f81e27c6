// What the player and the rides ask of the game's states (the roof): the game over a crash or a fall
// starts. The roof installs its form at start-up (GameStatesPortsInstall); tests bind their own. The
// least form starts nothing.
#pragma once

#include <cstdint>

class PlGamePort {
 public:
  virtual ~PlGamePort() = default;
  // Starts the game over after `delay` frames with a GAME_OVER_KIND_*; ignored while one runs.
  virtual void GameOverStart(uint32_t delay, uint32_t kind) = 0;
};

class PlGameLeast : public PlGamePort {
 public:
  // Without the game states' game over.
  void GameOverStart(uint32_t, uint32_t) override {}
};

// The form in use: a test's bound one, else the installed owner's, else the least.
PlGamePort& PlGamePortGet();
// The owner's form beneath any bound one (the least until one is installed).
PlGamePort& PlGamePortInstalled();
void PlGamePortInstall(PlGamePort* owner);
// A test's form; null: the installed one again.
void PlGamePortBind(PlGamePort* port);
