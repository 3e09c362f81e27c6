// What the world core asks of the character pool: a character's explicit chain movement and whether any
// character is alert (the camera areas' alert set). The character pool installs its form at start-up
// (EnemyWorldPortInstall); tests bind their own. The least form is an empty pool.
#pragma once

#include "prog/runtime/memory/vecmath.h"

class ModelObject;

class WorldEnemyPort {
 public:
  virtual ~WorldEnemyPort() = default;
  // True with the character's explicit chain-movement vector while its chain override is on; whether any
  // character has state bit 0 set.
  virtual bool EmChainMovement(const ModelObject* unit, Vec4* movement) = 0;
  virtual bool EmPoolAnyStateBit0() = 0;
};

// Without the character pool no character moves its chains itself and none is alert.
class WorldEnemyLeast : public WorldEnemyPort {
 public:
  // Without the character pool (prog/enemy).
  bool EmChainMovement(const ModelObject*, Vec4*) override { return false; }
  bool EmPoolAnyStateBit0() override { return false; }
};

// The form in use: a test's bound one, else the installed owner's, else the least.
WorldEnemyPort& WorldEnemyPortGet();
// The owner's form beneath any bound one (the least until one is installed).
WorldEnemyPort& WorldEnemyPortInstalled();
void WorldEnemyPortInstall(WorldEnemyPort* owner);
// A test's form; null: the installed one again.
void WorldEnemyPortBind(WorldEnemyPort* port);
