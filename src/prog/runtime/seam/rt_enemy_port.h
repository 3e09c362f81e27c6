// What the runtime asks of the character pool: the units the area shading lights, and the player's placement
// the snapshot keeps. The character pool installs its form at start-up (EnemyRuntimePortInstall); tests bind
// their own. The least form is an empty pool.
#pragma once

struct ShadingUnit;

class RtEnemyPort {
 public:
  virtual ~RtEnemyPort() = default;
  // Every unit the area shading lights, and the player's position and yaw (false without a player).
  virtual void EnemyPoolShadingVisit(void (*visit)(const ShadingUnit& unit, void* context), void* context) = 0;
  virtual bool PlayerPlacementGet(float position[4], float* yaw) = 0;
};

// Without the character pool no unit is visited and there is no player to place.
class RtEnemyLeast : public RtEnemyPort {
 public:
  // Without the character pool (prog/enemy/pool).
  void EnemyPoolShadingVisit(void (*)(const ShadingUnit& unit, void* context), void*) override {}
  bool PlayerPlacementGet(float[4], float*) override { return false; }
};

// The form in use: a test's bound one, else the installed owner's, else the least.
RtEnemyPort& RtEnemyPortGet();
// The owner's form beneath any bound one (the least until one is installed).
RtEnemyPort& RtEnemyPortInstalled();
void RtEnemyPortInstall(RtEnemyPort* owner);
// A test's form; null: the installed one again.
void RtEnemyPortBind(RtEnemyPort* port);
