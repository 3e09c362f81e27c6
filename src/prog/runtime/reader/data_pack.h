// DataPacks (a u32 count, then count u32 offsets from the pack's start, 0 meaning absent) and the
// packages of the current language: slot lookups bounded by the pack's size, the language folders
// and a whole-package read from inside a task.
#pragma once

#include <cstddef>
#include <cstdint>

// A slot of a DataPack of `size` bytes: null when the pack is null or shorter than its count word, the
// slot is absent or past the count, or the count's table or the slot's offset lies outside the pack.
// *length (when given) gets the bytes from the slot to the pack's end.
const uint8_t* DataPackSlotSized(const void* pack, uint32_t size, uint32_t slot, uint32_t* length);
const uint8_t* DataPackSlot(const void* pack, uint32_t size, uint32_t slot);
// Registers a DataPack slot as texture set `tag`, checked against the bytes up to the pack's end: 1 when
// registered, 0 when the slot is absent or the pack refused.
int IdTexLoadPackSlot(const void* pack, uint32_t size, uint32_t slot, int tag);
// Loads a DataPack slot as a layout block into a set, checked against the bytes up to the pack's end;
// the records handled (0 for an absent slot).
int LayoutLoadPackSlot(const void* pack, uint32_t size, uint32_t slot, int filter, int set, int bucket, int priority);
// The language folder of a language byte: "jpn", "eng", "ger", "fra", "esp" or "ita".
const char* GameLanguageFolder(uint8_t language);
// Copies a path, writing the current language's folder over the "___" of a path that begins
// "SS/___/". Returns false when the result does not fit.
bool GameLanguagePath(char* out, size_t size, const char* pattern);
// Reads a package of the current language whole, at once, from inside a task (sleeping while the
// reader works); its size bounds every slot lookup. Null and size 0 when it failed or is shorter than
// a package's count word.
uint8_t* GameLoadPackageNow(const char* pattern, uint32_t* size);
