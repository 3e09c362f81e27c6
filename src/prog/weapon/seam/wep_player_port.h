// What the weapon objects ask of the player's weapons: one ray or blast shot. The shot is below the
// weapon objects; the least form takes the one road every shot of the game takes (the enemy code's
// shot port, EmShotPort), so that one recorder sees them all; tests bind a form that records the
// weapons' own shots.
#pragma once

class ModelObject;
struct Vec4;

class WepPlayerPort {
 public:
  virtual ~WepPlayerPort() = default;
  // One ray or blast shot of a damage kind from its shooter (WEP_SHOT_* flags); the number of
  // characters the target search found.
  virtual int WepShoot(ModelObject* shooter, const Vec4* from, const Vec4* to, int kind, int flags, float reach) = 0;
};

// The shot port's answer.
class WepPlayerLeast : public WepPlayerPort {
 public:
  int WepShoot(ModelObject* shooter, const Vec4* from, const Vec4* to, int kind, int flags, float reach) override;
};

// The form in use: a test's bound one, else the installed one, else the least.
WepPlayerPort& WepPlayerPortGet();
// The form beneath any bound one (the least unless one is installed).
WepPlayerPort& WepPlayerPortInstalled();
void WepPlayerPortInstall(WepPlayerPort* owner);
// A test's form; null: the installed one again.
void WepPlayerPortBind(WepPlayerPort* port);
