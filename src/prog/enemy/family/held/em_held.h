// What a member of the common family carries: the main-hand object and the belt object chosen from
// its placement flags at placement and reset, each an EmHeldObject unit made from the variant's model
// of its kind; the pieces left on a bundle, the thrown fused explosive; the links to a unit of id 0x25
// (which takes over a headless member) and one of id 0x3B; and the sway of a lolling head.
//
// A held kind's model is a (model, companion) pair of the package: kinds 1 to 10 at slots
// EM_HELD_MODEL_SLOT + 2 (kind - 1) and the next; kind 9's at entries 161 and 162, kind 12's at 395
// and 396. A model counts as present when both blocks are.
#pragma once

#include <cstdint>

class EmCommon;
class ModelObject;

enum : uint32_t { EM_HELD_MODEL_SLOT = 620 };
// Placement flags the choice reads.
enum : uint32_t {
  EM_PLACE_HELD_BELT = 0x2000,        // the object goes to the belt, not the hand
  EM_PLACE_HELD_10 = 0x4000,
  EM_PLACE_HELD_7 = 0x800,
  EM_PLACE_HELD_BUNDLE = 0x8000,
  EM_PLACE_HELD_FAR_THROW = 0x10000,
  EM_PLACE_HELD_FUSED = 0x20000,
  EM_PLACE_HELD_6 = 0x4000000,
  EM_PLACE_HELD_3 = 0x8000000,
  EM_PLACE_HELD_4 = 0x10000000,
  EM_PLACE_HELD_2 = 0x20000000,
  EM_PLACE_HELD_5 = 0x40000000,
  EM_PLACE_HELD_1 = 0x80000000,
};

void EmCommonEquip(EmCommon* unit);
ModelObject* EmGiveHeldObject(EmCommon* unit, int heldKind);
void EmCommonEquipSecond(EmCommon* unit);
// The main-hand kind the rules choose (placement flag 0x2000 may be cleared and others set on the way).
int EmCommonChooseHeldKind(EmCommon* unit);
void EmCommonShowHeldCount(EmCommon* unit);
void EmThrowArmed(EmCommon* unit);
void EmFreeCompanion(EmCommon* unit);
int EmCommonLinkMount(EmCommon* unit);
int EmCommonLinkPair3B(EmCommon* unit);
ModelObject* EmCommonFindObject53();
void EmCommonHeadSway(EmCommon* unit);
