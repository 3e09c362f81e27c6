// What the weapon objects ask of the pad: a vibration pattern. The pad is the runtime's, below the
// weapons, so the least form is the game's own; tests bind a form that records the patterns.
#pragma once

#include <cstdint>

class WepPadPort {
 public:
  virtual ~WepPadPort() = default;
  // Pattern n of the core package's vibration table on pad port 1.
  virtual void PadVibratePattern(uint32_t pattern) = 0;
};

// The runtime's own answer.
class WepPadLeast : public WepPadPort {
 public:
  void PadVibratePattern(uint32_t pattern) override;
};

// The form in use: a test's bound one, else the installed one, else the least.
WepPadPort& WepPadPortGet();
// The form beneath any bound one (the least unless one is installed).
WepPadPort& WepPadPortInstalled();
void WepPadPortInstall(WepPadPort* owner);
// A test's form; null: the installed one again.
void WepPadPortBind(WepPadPort* port);
