// The script operations of the heavy floor-smashing character that a room places in an enemy-set entry
// (its own type answers them): an order number, the floor tile and the pillar it has just broken, and
// whether it is ready after a scene. A room reaches them through its ActorHandle; a character whose
// type lacks them answers "none" (tile 255, pillar 6) and "ready", and takes no order.
#pragma once

#include <cstdint>

struct ActorHandle;

enum : int { ACTOR_BRUTE_NO_TILE = 255, ACTOR_BRUTE_NO_PILLAR = 6 };

class EmBruteScript {
 public:
  virtual ~EmBruteScript() = default;
  virtual void BruteOrder(int order) = 0;
  // The tile (section * 25 + tile) or pillar broken since the last query, else the "none" values.
  virtual int BruteTile() = 0;
  virtual int BrutePillar() = 0;
  virtual bool BruteReady() = 0;
};

void ActorBruteOrder(const ActorHandle* handle, int order);
int ActorBruteTile(const ActorHandle* handle);
int ActorBrutePillar(const ActorHandle* handle);
bool ActorBruteReady(const ActorHandle* handle);
