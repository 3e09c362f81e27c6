// What the scenario engine asks of the characters (the enemy framework and its pool): reading one,
// finding it by its placement number, the event states of one unit and of the play lock, hit records,
// drop items and release, a scripted placement and the random drop table, the room's placement and
// the dying test of the event watches, the room's enemy marker points and the player's placement. The
// enemy framework installs its form at start-up (EmScenarioPortInstall); tests bind their own. The
// least form has no characters: nothing is read, found, placed or kept.
#pragma once

#include <cstdint>

class ModelObject;

// What the trigger areas and the event player read of a character.
struct SceCharacter {
  uint8_t id = 0;
  int16_t hp = 0;
  uint32_t stateBits = 0;
  uint8_t setNumber = 255;
};

class SceEnemyPort {
 public:
  virtual ~SceEnemyPort() = default;
  // ---- One character ----
  // False for a unit that is not a live character of the pool.
  virtual bool SceCharacterRead(const ModelObject* unit, SceCharacter* out) = 0;
  // Whether the trigger areas count it among the other characters: a drawn, active character with
  // hit points that is not the player.
  virtual bool EvtUnitEligible(const ModelObject* unit) = 0;
  virtual ModelObject* SceFindBySetNo(int setNumber) = 0;
  // Its event state begun and ended (the argument handed to its event end).
  virtual void SceUnitEventBegin(ModelObject* unit) = 0;
  virtual void SceUnitEventEnd(ModelObject* unit, uintptr_t argument) = 0;
  // Its hit record: inactive (state and timer 0), the no-hit timer started, cleared.
  virtual bool SceUnitHitFree(const ModelObject* unit) = 0;
  virtual void SceUnitHitTimer(ModelObject* unit, int timer) = 0;
  virtual void SceUnitHitClear(ModelObject* unit) = 0;
  // An item handed to it as its drop (item, count, global flag, room bit, display kind).
  virtual void SceUnitSetDropItem(ModelObject* unit, int item, int count, int flag, int roomBit, int display) = 0;
  // Released to its pool (the character pool, else the room-object pool).
  virtual void SceUnitRelease(ModelObject* unit) = 0;
  // A unit without hit points in its dying routine.
  virtual bool EmUnitDying(const void* unit) = 0;
  // ---- Every character ----
  // The play lock's event states of every live character.
  virtual void SceCharactersEventBegin() = 0;
  virtual void SceCharactersEventEnd(uintptr_t argument) = 0;
  // The player's hit record saved and put back around the play lock.
  virtual void ScePlayerHitSave() = 0;
  virtual void ScePlayerHitRestore() = 0;
  // ---- Placement and drops ----
  // A character made from a 32-byte placement record (character 0x24 of pseudo item 0x1000).
  virtual ModelObject* ScePlaceCharacter(const uint8_t entry[32]) = 0;
  // The random drop table (drop group, mode flag); false when nothing is picked.
  virtual bool SceRandomDrop(int group, int mode, int* item, int* count) = 0;
  // The room's enemies from the placement table.
  virtual void EmSpawnRoomSet() = 0;
  // The room's enemy marker points ("EMI") as the room load hands them over (null: none): the block
  // back when it is kept, null when it is refused.
  virtual void* EmiBlockTake(void* block, uint32_t length) = 0;
  // The player's live position (x, y, z, w) and yaw; false when there is no player.
  virtual bool PlayerPlacementGet(float position[4], float* yaw) = 0;
};

// No character is read, found, placed or kept; the marker points are not kept.
class SceEnemyLeast : public SceEnemyPort {
 public:
  bool SceCharacterRead(const ModelObject*, SceCharacter*) override { return false; }
  bool EvtUnitEligible(const ModelObject*) override { return false; }
  ModelObject* SceFindBySetNo(int) override { return nullptr; }
  void SceUnitEventBegin(ModelObject*) override {}
  void SceUnitEventEnd(ModelObject*, uintptr_t) override {}
  bool SceUnitHitFree(const ModelObject*) override { return false; }
  void SceUnitHitTimer(ModelObject*, int) override {}
  void SceUnitHitClear(ModelObject*) override {}
  void SceUnitSetDropItem(ModelObject*, int, int, int, int, int) override {}
  void SceUnitRelease(ModelObject*) override {}
  bool EmUnitDying(const void*) override { return false; }
  void SceCharactersEventBegin() override {}
  void SceCharactersEventEnd(uintptr_t) override {}
  void ScePlayerHitSave() override {}
  void ScePlayerHitRestore() override {}
  ModelObject* ScePlaceCharacter(const uint8_t[32]) override { return nullptr; }
  bool SceRandomDrop(int, int, int*, int*) override { return false; }
  void EmSpawnRoomSet() override {}
  void* EmiBlockTake(void*, uint32_t) override { return nullptr; }
  bool PlayerPlacementGet(float[4], float*) override { return false; }
};

// The form in use: a test's bound one, else the installed owner's, else the least.
SceEnemyPort& SceEnemyPortGet();
// The owner's form beneath any bound one (the least until one is installed).
SceEnemyPort& SceEnemyPortInstalled();
void SceEnemyPortInstall(SceEnemyPort* owner);
// A test's form; null: the installed one again.
void SceEnemyPortBind(SceEnemyPort* port);
