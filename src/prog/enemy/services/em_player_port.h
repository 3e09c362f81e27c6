// What the enemy framework asks of the player's class that the player's functions under the services'
// names do not carry: the hand poses, the second head variant and whether the equipped weapon has
// rounds loaded. The player installs its form at the boot (PlayerPortsInstall, svc_enemy.h); tests
// bind their own. The least form changes nothing and answers that rounds are loaded.
#pragma once

class EmPlayerPort {
 public:
  virtual ~EmPlayerPort() = default;
  // The hand poses (right, left; 1 and 99 the held weapon's own and the previous left).
  virtual void SetHands(int right, int left) = 0;
  // The second head variant (flag 0 swaps the head for its severed form).
  virtual void HeadVariantSecond(int flag) = 0;
  virtual bool WeaponRoundsLoaded() = 0;
};

EmPlayerPort& EmPlayerPortGet();
// Null: the least form again.
void EmPlayerPortBind(EmPlayerPort* port);

// Whether the equipped weapon has rounds loaded (the common family's aim check).
bool PlWeaponRoundsLoaded();
