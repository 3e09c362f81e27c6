/*
 * Builds enemy units and runs their per-frame update, along with the small flag, id and
 * eligibility tests other enemy code relies on. A unit's data block reaches the constructor
 * through two file-level variables, so EnemyBasePendingData has to be called before the unit is
 * constructed. EmUpdate then refreshes the distances, lets the unit's own Move act, and finishes
 * with motion and sound.
 */
#include "prog/enemy/base/enemy_base.h"

#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/sound/request/snd_request.h"
#include "prog/world/objects/unit_refs.h"
#include "prog/scenario/event/key_stream.h"

namespace {

constexpr uint32_t kStatusSystemPause = 35;  // status flag 35: the system pause
constexpr int kEnemySoundCategory = 8;

uint8_t* g_pendingData = nullptr;
uint32_t g_pendingSize = 0;

}  // namespace

// The pending values are read but not cleared, so they stay in force for later constructions until
// they are set again.
EnemyBase::EnemyBase() : dataBlock(g_pendingData), ownDataBlock(g_pendingData), dataSize(g_pendingSize) {
  EmHitClear(&hitRecord);
  flags = EM_FLAGS_NEW;
}

void EnemyBase::SetDropItem(int16_t item, int16_t count, int16_t flagA, int16_t flagB, uint8_t extra) {
  dropItem[0] = item;
  dropItem[1] = count;
  dropItem[2] = flagA;
  dropItem[3] = flagB;
  dropExtra = extra;
}

void EnemyBase::ClearDropItem() { SetDropItem(-1, 0, 0, 0, 0); }

void EnemyBasePendingData(uint8_t* block, uint32_t size) {
  g_pendingData = block;
  g_pendingSize = block ? size : 0;
}

// The number is taken modulo 32: n = 5 sets mask 0x20, and n = 37 would set the same bit.
void EmFlagSet(EnemyBase* unit, uint32_t n) { unit->stateBits |= 1u << (n & 31u); }
void EmFlagClear(EnemyBase* unit, uint32_t n) { unit->stateBits &= ~(1u << (n & 31u)); }
int EmFlagTest(const EnemyBase* unit, uint32_t n) { return (unit->stateBits >> (n & 31u)) & 1u; }

bool EmIsCommonFamily(uint32_t id) {
  return ((id >= 0x10 && id <= 0x20) || (id >= 0x40 && id <= 0x4F)) && id != 0x4B && id != 0x4E;
}

bool EvtUnitEligible(const EnemyBase* unit) {
  constexpr uint32_t kNeeded = UNIT_LIVE | UNIT_DATA_BOUND | UNIT_ACTIVE;
  // All three flags must be set together, hence the comparison with the whole mask and not with
  // zero.
  return unit && (unit->flags & kNeeded) == kNeeded && unit->hp > 0 && unit != g_PlayerUnit;
}

void EmUpdate(EnemyBase* unit) {
  if (!UnitIsLive(unit)) return;
  if (StatFlagTest(kStatusSystemPause) && !(unit->flags & UNIT_PAUSE_RUNNER)) return;
  if (unit == g_PlayerUnit) return;
  if (unit == g_PartnerUnit && (g_SystemWork->room.gameFlags & GAME_FLAG_PARTNER_HELD)) return;
  if (const ModelObject* player = g_PlayerUnit) {
    const float dx = player->position.x - unit->position.x;
    const float dz = player->position.z - unit->position.z;
    // Horizontal only, height is left out: offsets of 300 in x and 400 in z give 250000. It is set
    // before Move, which can then read this frame's value.
    unit->playerDist2 = dx * dx + dz * dz;
  } else {
    unit->playerDist2 = EM_FAR_DISTANCE2;
  }
  unit->partnerDist2 = EM_FAR_DISTANCE2;
  EmHitTick(&unit->hitRecord);
  unit->Move();
  // Move may have ended the unit, so liveness is tested again before its motion and sound are
  // touched.
  if (!UnitIsLive(unit)) return;
  unit->flags &= ~EM_FLAG_ON_PLATFORM;
  MotChannelUpdate(unit->dataList);
  if (const uint8_t cue = unit->motion.current.soundCue) {
    const Vec4& at = unit->parts ? unit->parts->jointWorld : unit->position;
    // Cues count from 1 because 0 means none, so cue 1 requests sound 0. Clearing the cue
    // afterwards keeps it from being requested again next frame.
    SndSeRequest(kEnemySoundCategory, cue - 1, &at.x, unit->id, 0, &unit->flags);
    unit->motion.current.soundCue = 0;
  }
  ModelStorePrevPos(unit);
  unit->factors[0] = 1.0f;
}

bool EmChainMovement(const ModelObject* unit, Vec4* movement) {
  // The cast gives null for a null pointer as well as for a model that is no enemy; in each false
  // case movement is left unwritten.
  const auto* e = dynamic_cast<const EnemyBase*>(unit);
  if (!e || !(e->chainOverride & EM_CHAIN_OVERRIDE)) return false;
  *movement = e->chainMovement;
  return true;
}
