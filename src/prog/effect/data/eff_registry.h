// The effect data registry: effect data blocks registered under a bank (0 to 214) are taken apart
// into per-bank tables of g_EffWork, through which definitions and curves are found by (bank,
// number); texture sets become PC textures (EffTexTextures, made for a set at its first
// registration), debris models fill model slots. A bank counts its registrations (at most 200) and
// is freed when its last user releases it.
//
// A block is checked whole (EffPackCheck) before its first registration raises the use count, so a
// refused block registers nothing and leaves the bank free for a good one.
#pragma once

#include <cstdint>

#include "prog/effect/data/eff_work.h"

class DwrTexture;
class ModelObject;

// 1 registered (or, for a bank already registered, counted without reading the block, unless mode is
// 1: then 0); 0 for a null block, a bank past 214, a refused block or no effect work.
int EffDataRegister(const uint8_t* block, uint32_t length, int bank, int mode);
// Mode 1 drops one use, another mode all; with no use left the bank's sets, slots and models are
// emptied. 0 for a bank with no use.
int EffDataRelease(int bank, int mode);

// The bank's slot of a table: 1 stored, 0 for a bank past 214 or a slot already taken.
int EffDefRegister(int bank, const uint8_t* table, const uint8_t* index, const uint8_t* end);
int EffAreaListRegister(int bank, const uint8_t* table, const uint8_t* index, const uint8_t* end);
int EffCurveRegister(int bank, const uint8_t* table, const uint8_t* index, const uint8_t* end);
void EffDefReleaseBank(int bank);
void EffAreaListReleaseBank(int bank);
void EffCurveReleaseBank(int bank);
void EffModelReleaseBank(int bank);

// Texture sets: 1 registered; 0 for a taken set, a refused pack or no run of picture slots.
int EffTexSetRegister(int set, uint8_t* pack, uint32_t length, const uint8_t* descriptor, int bank);
void EffTexSetCreateTextures(int set);
void EffTexSetRelease(int bank);
// Every texture of every set made so far.
void EffTexturesReleaseAll();
// The first fit of count free picture-pool slots, marked; null when none fits.
const uint8_t** EffPicturePoolAlloc(uint32_t count);

// Debris models: 1 stored; 0 for a bank past 214 or a taken slot. Slots 208 and above have no name.
int EffModelRegister(int slot, int bank, uint8_t* model, uint32_t modelLength, uint8_t* textures,
                     uint32_t textureLength, const uint8_t* motions, uint32_t motionsLength, const uint8_t* second,
                     uint32_t secondLength);
// The unit's first model data as slot `slot` of bank 1; the same from two blocks.
int EffModelRegisterUnit(ModelObject* unit, int slot);
int EffModelRegisterData(uint8_t* model, uint32_t modelLength, uint8_t* textures, uint32_t textureLength, int slot);
// "XFile\Obj\eff\<name>.pmd" of a slot, or null.
const char* EffModelName(int slot);

// ---- Lookups (0 or null for an empty slot or a missing key) ----

// The definition with its block's end (the bytes a reader may use).
const uint8_t* EffDataFind(int bank, int number, const uint8_t** end = nullptr);
const uint8_t* EffCurveFind(int bank, int number, const uint8_t** end = nullptr);
int EffEntryIsUsed(int set);
const uint8_t** EffTexSetPictureGet(int set, int picture);
int EffTexSetPackGet(int set, uint8_t** out);
int EffTexSetOwnerGet(int set, uint32_t* out);
int EffTexSetDescGet(int set, const uint8_t** out);
// The PC texture of texture key (set << 8 | picture), or null before the set's first registration.
DwrTexture* EffParamGet(uint32_t key);
// The key of a particle's current picture: its texture set (high byte) and picture (low byte).
class EffParticle;
uint16_t EffParticleTexKey(const EffParticle* particle);
// EffModelGet (a slot's texture data, below) answers the placements.
int EffModelGetAll(int slot, const EffModelSlot** out, const char** name);
// Motion n of the slot's motion table with the bytes to its block's end; 0 when absent.
int EffModelMotionGet(int slot, uint32_t n, const uint8_t** out, uint32_t* length);
int EffModelTableBGet(int slot, uint32_t n, const uint8_t** out);

// ---- Effect group numbers ----

// The lowest free number from 95 to 254, marked; EFF_GROUP_OVERFLOW when none is free (or there is no
// effect work), never 0, which matches every group in a kill.
enum : uint32_t { EFF_GROUP_OVERFLOW = 255 };
uint32_t EffIdAlloc();
// Clears a number from 95 to 254; reserved numbers and the overflow number are left alone. 1.
int EffIdFree(uint32_t number);

// The texture data of effect model slot n with its length; 0 for an empty slot.
int EffModelGet(int slot, const uint8_t** textures, uint32_t* length);
