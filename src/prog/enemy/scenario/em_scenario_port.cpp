// The characters' answers to the scenario engine's enemy port, installed at start-up: what the
// scenario reads and does of them (sce_characters.cpp), the room's placement, the dying test, the
// marker points and the player's placement.
#include "prog/enemy/scenario/em_scenario_port.h"

#include "prog/enemy/family/path/emi_block.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/enemy/scenario/sce_characters.h"
#include "prog/scenario/seam/sce_enemy_port.h"

namespace {

// Each method hands its call to a free function. The :: matters wherever both share a name:
// without it the method would find itself first and recurse without end. The class keeps no state,
// so one instance serves every caller.
class EnemyPort final : public SceEnemyPort {
 public:
  bool SceCharacterRead(const ModelObject* unit, SceCharacter* out) override { return ::SceCharacterRead(unit, out); }
  // The names differ on purpose here: SceUnitAreaEligible first turns a unit outside the character
  // pool into null, then asks the global EvtUnitEligible. Calling that one directly would skip the
  // pool check.
  bool EvtUnitEligible(const ModelObject* unit) override { return ::SceUnitAreaEligible(unit); }
  ModelObject* SceFindBySetNo(int setNumber) override { return ::SceFindBySetNo(setNumber); }
  void SceUnitEventBegin(ModelObject* unit) override { ::SceUnitEventBegin(unit); }
  void SceUnitEventEnd(ModelObject* unit, uintptr_t argument) override { ::SceUnitEventEnd(unit, argument); }
  bool SceUnitHitFree(const ModelObject* unit) override { return ::SceUnitHitFree(unit); }
  void SceUnitHitTimer(ModelObject* unit, int timer) override { ::SceUnitHitTimer(unit, timer); }
  void SceUnitHitClear(ModelObject* unit) override { ::SceUnitHitClear(unit); }
  void SceUnitSetDropItem(ModelObject* unit, int item, int count, int flag, int roomBit, int display) override {
    ::SceUnitSetDropItem(unit, item, count, flag, roomBit, display);
  }
  // Takes room objects as well as characters; the function behind it picks the pool.
  void SceUnitRelease(ModelObject* unit) override { ::SceUnitRelease(unit); }
  bool EmUnitDying(const void* unit) override { return ::EmUnitDying(unit); }
  void SceCharactersEventBegin() override { ::SceCharactersEventBegin(); }
  void SceCharactersEventEnd(uintptr_t argument) override { ::SceCharactersEventEnd(argument); }
  void ScePlayerHitSave() override { ::ScePlayerHitSave(); }
  void ScePlayerHitRestore() override { ::ScePlayerHitRestore(); }
  // The record stays the caller's: the function behind this spawns from a local copy.
  ModelObject* ScePlaceCharacter(const uint8_t entry[32]) override { return ::ScePlaceCharacter(entry); }
  bool SceRandomDrop(int group, int mode, int* item, int* count) override {
    return ::SceRandomDrop(group, mode, item, count);
  }
  void EmSpawnRoomSet() override { ::EmSpawnRoomSet(); }
  void* EmiBlockTake(void* block, uint32_t length) override { return ::EmiBlockTake(block, length); }
  bool PlayerPlacementGet(float position[4], float* yaw) override { return ::PlayerPlacementGet(position, yaw); }
};

}  // namespace

void EmScenarioPortInstall() {
  // Built on the first call and kept until the program ends, so the pointer handed over stays
  // valid after this function returns.
  static EnemyPort port;
  SceEnemyPortInstall(&port);
}
