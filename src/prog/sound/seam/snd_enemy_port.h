// What the sound system asks of the character pool (the enemy code above it): where the player
// stands, the listener's origin, and whether the partner is in the room. The pool installs its form at
// start-up (EnemySoundPortInstall); tests bind their own. The least form is a room without them.
#pragma once

class SndEnemyPort {
 public:
  virtual ~SndEnemyPort() = default;
  // The player's position and yaw; false when there is no player.
  virtual bool PlayerPlacementGet(float position[4], float* yaw) = 0;
  virtual bool PartnerExists() = 0;
};

// No player and no partner.
class SndEnemyLeast : public SndEnemyPort {
 public:
  // Without the character pool's player.
  bool PlayerPlacementGet(float[4], float*) override { return false; }
  // Without the character pool's partner.
  bool PartnerExists() override { return false; }
};

// The form in use: a test's bound one, else the installed owner's, else the least.
SndEnemyPort& SndEnemyPortGet();
// The owner's form beneath any bound one (the least until one is installed).
SndEnemyPort& SndEnemyPortInstalled();
void SndEnemyPortInstall(SndEnemyPort* owner);
// A test's form; null: the installed one again.
void SndEnemyPortBind(SndEnemyPort* port);
