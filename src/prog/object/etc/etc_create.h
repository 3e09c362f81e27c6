// Creating the room's scenery placements: the "ETM" block becomes the placement package, and each
// "ETS" record creates its object through its type's set-up (etc_types.h), registers the type's effect
// data, hangs its drawing model and is recorded under its instance number (etc_slots.h).
//
// Both blocks come with their lengths: a package that is not well formed is refused whole (no package,
// so no placement is created) and an "ETS" block is read for at most (length - 16) / 64 records; each
// refusal is one line naming the block and the fault.
#pragma once

#include <cstdint>

// One placement: 1 when it was created. Nothing for an instance of 64 or more, without a package, or
// for a type above 105.
int EtcCreate(const uint8_t* record);

// The names a type's set-up looks up ("et0d00.bin", "et0d00.tpl", "et0d.eff",
// "XFile\EtcModel\Et0d00.pmd" for type 13), with a row's own names in their place.
struct EtcNames {
  char model[16];
  char texture[16];
  char effect[16];
  char draw[40];
};
EtcNames EtcTypeNames(uint32_t type);

// The twenty names of the device's motions, in their slot order.
extern const char* const kEtcDeviceMotionNames[20];

// The room's scenery placements: the named package ("ETM") and the placement records ("ETS"), each
// with its block's length; 1 when the block was taken.
int EtcSetPackage(const uint8_t* block, uint32_t length);
int EtcCreateAll(const uint8_t* block, uint32_t length);
