// The 106 placement types of the room's "ETS" records: each names the class of the object it makes,
// the variant passed to its creator, where its texture data come from, which effect data it registers
// under which bank, its extra set-up steps and how its drawing model is hung. The names it uses are
// built from the type as two lower-case hexadecimal digits hh: model data "ethh00.bin", texture data
// "ethh00.tpl", effect data "ethh.eff", drawing model "XFile\EtcModel\Ethh00.pmd" (a row may name
// another).
//
// The "ETS" block: a u16 record count, 14 bytes not read, then 64-byte records: 16 bytes not read, the
// rotation (f32 Euler x, y, z, w not read), the position (f32 x, y, z, w not read), u16 type, u16
// instance, 12 bytes not read.
#pragma once

#include <cstdint>

#include "prog/runtime/memory/vecmath.h"

enum EtcClass : uint8_t {
  ETC_VAULT_PANEL,
  ETC_ITEM_BOX,
  ETC_DOOR,
  ETC_TOPPLER,
  ETC_EM57,
  ETC_EXPLOSIVE,
  ETC_GATE,
  ETC_LEVER,
  ETC_BREAK_PROP,
  ETC_EM61,
  ETC_DEVICE,
};

enum : uint8_t { ETC_DRAW_INSTANCE = 0, ETC_DRAW_ATTACH = 1, ETC_DRAW_NONE = 2 };
enum : uint8_t {
  ETC_EXTRA_DOOR_PARTS = 0x1,    // EmDoorInitParts
  ETC_EXTRA_DOOR_BAR = 0x2,      // the door bar of "obm4c00.bin" and "obm4c00.tpl"
  ETC_EXTRA_SECOND_MODEL = 0x4,  // the box's second model
  ETC_EXTRA_MOTION = 0x8,        // object 0x61's motion "pl00591.fcv"
  ETC_EXTRA_DEVICE = 0x10,       // the device's motions and steps
  ETC_EXTRA_NO_EFFECT = 0x20,    // no effect data registered
};

enum : uint32_t {
  ETC_TYPES = 106,
  ETC_EFFECT_BANK_BASE = 88,  // a type's own effect bank: 88 + type
  ETC_DOOR_EFFECT_BANK = 205,
  ETS_HEADER = 16,
  ETS_RECORD = 64,
  ETS_ROTATION = 16,
  ETS_POSITION = 32,
  ETS_TYPE = 48,
  ETS_INSTANCE = 50,
};
inline constexpr char kEtcDoorEffect[] = "obm2b.eff";

struct EtcTypeRow {
  EtcClass cls;
  uint8_t variant = 0;           // the vault panels' panel number
  int16_t textureSlot = -1;      // the effect model slot whose texture data it takes; -1 its own
  uint8_t draw = ETC_DRAW_INSTANCE;
  uint8_t extras = 0;
  const char* modelName = nullptr;    // null: "ethh00.bin"
  const char* textureName = nullptr;  // null: "ethh00.tpl"
  const char* effectName = nullptr;   // null: "ethh.eff"
  uint8_t effectBank = 0;             // 0: 88 + type
  const char* doorEffectName = nullptr;  // a door's second effect data, or null
  uint8_t doorEffectBank = 0;
  const char* drawName = nullptr;     // null: "XFile\EtcModel\Ethh00.pmd"
  const char* secondModel = nullptr;  // the box's second model data and drawing model
  const char* secondDraw = nullptr;
  uint8_t steps = 0, subKind = 0;     // the device's rungs and sub-kind
};

// Row t, or null past 105.
const EtcTypeRow* EtcTypeRowGet(uint32_t type);

// The record's fields.
uint16_t EtsRecordType(const uint8_t* record);
uint16_t EtsRecordInstance(const uint8_t* record);
Vec4 EtsRecordRotation(const uint8_t* record);
Vec4 EtsRecordPosition(const uint8_t* record);
