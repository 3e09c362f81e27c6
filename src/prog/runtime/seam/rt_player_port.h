// What the runtime asks of the player: his costume chosen again after a snapshot is loaded. The player
// installs his form at start-up (PlRuntimePortInstall); tests bind their own. The least form is a game
// without a player.
#pragma once

class RtPlayerPort {
 public:
  virtual ~RtPlayerPort() = default;
  // The costume of the loaded game's player kind.
  virtual int PlSelectCostume() = 0;
};

// Without a player no costume is chosen.
class RtPlayerLeast : public RtPlayerPort {
 public:
  // Without the player (prog/player).
  int PlSelectCostume() override { return 0; }
};

// The form in use: a test's bound one, else the installed owner's, else the least.
RtPlayerPort& RtPlayerPortGet();
// The owner's form beneath any bound one (the least until one is installed).
RtPlayerPort& RtPlayerPortInstalled();
void RtPlayerPortInstall(RtPlayerPort* owner);
// A test's form; null: the installed one again.
void RtPlayerPortBind(RtPlayerPort* port);
