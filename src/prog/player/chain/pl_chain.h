// The swinging-part presets of the player characters (hair, skirts, capes, straps, tails) as
// descriptors of their own form, and the one map from that form onto the world's ChainDesc:
//   count -> count, joints -> joints, the four neighbour lists -> links A to D, the rest-copy list ->
//   parent, the rest-target list -> tip, tables 1 to 3 -> the bend-limit, phase and amplitude tables
//   (the gravity and damping tables stay null), table 4 (a block of twelve floats) -> one collider,
//   the mode -> the collider count (held to the colliders the table holds), the first and second
//   scalars -> gravity and damping, the third and fourth -> stiffness and inertia, flags -> flags.
// Each character keeps its chains in PlChainSlots of its own; the presets are read-only.
#pragma once

#include <cstdint>

#include "prog/world/chain/chain.h"

class ModelObject;

enum : uint32_t { PL_CHAIN_JOINTS_MAX = 26 };

struct PlChainPreset {
  uint32_t count;
  const uint8_t* joints;
  const uint8_t* links[CHAIN_LINKS];
  const uint8_t* restCopy;
  const uint8_t* restTarget;
  const float* table1;
  const float* table2;
  const float* table3;
  float table4[6];  // the first six floats of the block; the rest are zero
  uint32_t mode;
  float scalars[4];
  uint32_t flags;
};

enum : int { PL_CHAIN_UPDATE = 0, PL_CHAIN_UPDATE_COLLIDE = 1, PL_CHAIN_UPDATE_B = 2 };

struct PlChainSlot {
  ChainDesc desc{};
  ChainCollider collider{};
  int step = PL_CHAIN_UPDATE_B;
  bool on = false;
};

constexpr float kPlChainLength = 100.0f;

// The one field map (above).
void PlChainFill(const PlChainPreset& preset, PlChainSlot* slot, int step);
// Fills the slot and runs ChainSetup with the default length.
void PlChainSetup(ModelObject* model, const PlChainPreset& preset, PlChainSlot* slot, int step);
void PlChainStep(ModelObject* model, PlChainSlot* slot);
void PlChainClearModelFlags(ModelObject* model);

// The presets.
const PlChainPreset& ChainPresetHair5();
const PlChainPreset& ChainPresetSkirt7();
const PlChainPreset& ChainPresetStrap2();
const PlChainPreset& ChainPresetCape6();
const PlChainPreset& ChainPresetHairB5(bool variant);
const PlChainPreset& ChainPresetTie1();
const PlChainPreset& ChainPresetRing12(bool variant);
const PlChainPreset& ChainPresetPairs12();
const PlChainPreset& ChainPresetTail12();
const PlChainPreset& ChainPresetObject8();
// Player kind 2's two chains and kind 5's.
const PlChainPreset& ChainPresetKind2Long();
const PlChainPreset& ChainPresetKind2Short();
const PlChainPreset& ChainPresetKind5();

// The sets, by the costume byte (escort) or the costume setting (partner). A set fills slots 0 to 2.
enum : int { PL_CHAIN_SLOTS = 3 };
void ChainSetEscortInit(ModelObject* model, PlChainSlot slots[PL_CHAIN_SLOTS], uint8_t costume);
void ChainSetEscortMove(ModelObject* model, PlChainSlot slots[PL_CHAIN_SLOTS], uint8_t costume);
void ChainSetPartnerInit(ModelObject* model, PlChainSlot slots[PL_CHAIN_SLOTS], uint8_t setting, bool variant);
void ChainSetPartnerMove(ModelObject* model, PlChainSlot slots[PL_CHAIN_SLOTS], uint8_t setting, bool variant);
void ChainSetObjectInit(ModelObject* model, PlChainSlot* slot);
void ChainSetObjectMove(ModelObject* model, PlChainSlot* slot);
void ChainSetTailInit(ModelObject* model, PlChainSlot* slot);
// Parts 141 and 142 follow the arms (partner costume setting 1).
void PlArmFollow(ModelObject* model);
