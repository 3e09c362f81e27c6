// The effect data block (an "EFF" room block or an effect file): a header of eleven offset words,
// index tables ({u32 rows; rows of 8 bytes}, the key first) and offset tables ({u32 unread; u32 offset
// per row}, each offset relative to the table's own start), little-endian. EffPackCheck checks all of
// it against the block's length before anything is registered: every table, every definition with its
// elements, texture pack, descriptor, curve, debris record, model, motion table and second table. A
// refusal is one line through RoomBlockRefuse naming the bank and the table ("EFF block: bank 1:
// ...").
#pragma once

#include <cstdint>

enum : uint32_t {
  EFF_PACK_WORDS = 11,
  EFF_PACK_HEADER = 48,
  EFF_ROW_SIZE = 8,
  EFF_DESCRIPTOR_SIZE = 12,
  EFF_DEBRIS_RECORD = 20,
};

// Header words (index of the 32-bit word).
enum : uint32_t {
  EFF_PACK_TEX_INDEX = 1, EFF_PACK_DEF_INDEX = 2, EFF_PACK_AREA_INDEX = 3, EFF_PACK_CURVE_INDEX = 4,
  EFF_PACK_MODEL_INDEX = 5, EFF_PACK_TEX_PACKS = 6, EFF_PACK_TEX_DESCS = 7, EFF_PACK_DEFS = 8,
  EFF_PACK_AREAS = 9, EFF_PACK_CURVES = 10, EFF_PACK_MODELS = 11,
};

// The tables of a checked block (null: absent).
struct EffPackTables {
  const uint8_t* texIndex = nullptr;
  const uint8_t* defIndex = nullptr;
  const uint8_t* areaIndex = nullptr;
  const uint8_t* curveIndex = nullptr;
  const uint8_t* modelIndex = nullptr;
  const uint8_t* texPacks = nullptr;
  const uint8_t* texDescs = nullptr;
  const uint8_t* defs = nullptr;
  const uint8_t* areas = nullptr;
  const uint8_t* curves = nullptr;
  const uint8_t* models = nullptr;
};

// True with the tables filled when the whole block holds; false after one refusal line.
bool EffPackCheck(const uint8_t* block, uint32_t length, int bank, EffPackTables* out);

// Rows of an index table, the key of row i, and entry i of an offset table (table + offset i).
uint32_t EffIndexRows(const uint8_t* index);
uint16_t EffIndexKey(const uint8_t* index, uint32_t row);
const uint8_t* EffTableEntry(const uint8_t* table, uint32_t i);
// An offset table of the nested form ({u32 count; count u32 offsets}) of a debris record: entry n, or
// null past the count.
const uint8_t* EffCountedEntry(const uint8_t* table, uint32_t n);
