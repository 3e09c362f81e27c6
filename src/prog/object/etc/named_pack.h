// NamedPack: a package of named entries (the room's "ETM" block and the other named packages of the
// game). A 32-byte header whose first word is the entry count, then the entries one after another:
// each a u32 size (from its start to the next entry's start), 28 bytes not read, a NUL-terminated
// name in 32 bytes and its data from byte 64.
//
// Lookups take the package's length: an entry must hold its 64-byte header and lie inside the package
// and its name must end within its 32 bytes; the walk stops at the first entry that does not.
#pragma once

#include <cstdint>

enum : uint32_t {
  NAMED_PACK_HEADER = 32,
  NAMED_PACK_ENTRY_HEADER = 64,
  NAMED_PACK_NAME = 32,     // the name's offset in an entry
  NAMED_PACK_NAME_MAX = 32,  // the bytes it may use, its NUL among them
};

// The data of the entry whose name equals `name` exactly (case-sensitive), with the bytes from it to
// the entry's end in `length` (optional); null (length 0) when no entry matches.
uint8_t* PackFindEntry(const uint8_t* package, uint32_t packageLength, const char* name, uint32_t* length = nullptr);

// Whether the whole package is well formed; on a fault, a line describing it in `fault` (e.g. "entry 2
// at offset 160: size 40 is below 64").
bool NamedPackCheck(const uint8_t* package, uint32_t packageLength, char* fault, uint32_t faultSize);
