// Tagged-block files: the room data files and the data files of code modules. Little-endian:
//   0x00 u32 block count n; 0x04 three u32 words nobody reads;
//   0x10 n u32 offsets from the file's start; then n four-byte tags (three letters compared).
// Blocks are used in place. A file is checked once, when it is registered with its size: a count
// whose tables do not fit refuses the whole file, an offset outside the blocks refuses that block (an
// empty block at the file's end is simply absent); each file's refusals are reported once, naming the
// file. Lookups then answer null for anything refused.
#pragma once

#include <cstdint>

enum : uint32_t {
  TAG_BLOCK_HEADER = 16,
  TAG_BLOCK_FILES = 16,  // files known at once (room data, module data, packages)
};

// A checked lookup on bytes whose size is known: the n-th block (0-based) with the tag, or null.
// *length (when given) receives the bytes from the block to the next block or the file's end.
// Nothing is reported.
uint8_t* TagBlockFind(uint8_t* file, uint32_t size, const char* tag, int n, uint32_t* length);
// Block n (0-based) of the offset table, checked the same way; null when n lies past the count or its
// offset outside the blocks.
uint8_t* TagBlockAt(uint8_t* file, uint32_t size, uint32_t n, uint32_t* length);
// Whether the header and both tables fit the size.
bool TagBlockCountFits(const uint8_t* file, uint32_t size);
// Whether the bytes read whole as a tagged-block file: a count whose tables fit and every block inside
// the file (an empty block at its end included). An offset package is as a rule none. Nothing is
// reported.
bool TagBlockFileWhole(const uint8_t* file, uint32_t size);

// Makes a loaded file known to GetDataExt under its name (for messages); reports what is refused.
// Registering the same address again replaces the entry. False when the whole file is refused.
bool TagBlockFileRegister(const void* file, uint32_t size, const char* name);
void TagBlockFileForget(const void* file);
void TagBlockFilesClear();
// The registered size of a file, 0 when it is not known.
uint32_t TagBlockFileSize(const void* file);

// The n-th block with a three-letter tag of a tagged-block file, or null; *length gets its size.
uint8_t* GetDataExt(void* file, const char* tag, int n, uint32_t* length);
