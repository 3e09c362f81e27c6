// File numbers and the module registry. Data files can be requested by a number, an index into
// FileNumberTable; the ".rel" rows are code modules, which are part of the program: requesting one
// answers a module number (10000 + the index of its name in the DAT list, ps2dvd.h), and polling that
// number hands back a ModuleRecord whose entries are the module's routines.
//
// A module makes its routines known with ModuleRegister (by its DAT name, "rel\em1f.rel"), usually
// through MODULE_REGISTER in its own source file.
#pragma once

#include <cstddef>
#include <cstdint>

enum : uint32_t {
  FILE_NUMBERS = 341,
  FILE_NUMBER_MAX = 2627,  // the largest number a module request accepts without an assertion
  MODULE_NUMBERS = 147,
  MODULE_RECORD_WORDS = 19,
  MODULE_WORD_PROLOG = 13,
  MODULE_WORD_EPILOG = 14,
  MODULE_WORD_UNRESOLVED = 15,
};

struct FileNumberRow {
  const char* name;  // below the data folder, '/' separators
  uint32_t zero;
};
extern const FileNumberRow FileNumberTable[FILE_NUMBERS];
// The row's name, or null for a number outside the table.
const char* FileNumberName(uint32_t fileNumber);

// The console's relocatable-module header: 19 words, zero but for the three entry words, which hold
// registry handles (0 = no routine); ModuleRecordEntry resolves them.
struct ModuleRecord {
  uint32_t words[MODULE_RECORD_WORDS];
};
static_assert(sizeof(ModuleRecord) == 76);

using ModuleEntry = int (*)(int argument, ModuleRecord* record);
struct ModuleEntries {
  ModuleEntry prolog;
  ModuleEntry epilog;
  ModuleEntry unresolved;
};

// Records a module's routines under its DAT name ('/' or '\', any case). Stage modules of one stage
// share one set ("rel\st1_0.rel" to "rel\st1_3.rel", and so on; "rel\st6_0.rel" shares that of
// "rel\st5_0.rel"), so registering any of them sets the stage's. False for a name the registry does
// not hold and for the tool modules, which have no code.
bool ModuleRegister(const char* name, const ModuleEntries& entries);
// The same only while the name has no routines yet (a module's own registration that leaves one
// installed before it, a stand-in of a test, in place); false when nothing was registered.
bool ModuleRegisterIfNone(const char* name, const ModuleEntries& entries);
// Registers a module's routines as the program's own (MODULE_REGISTER, at start-up): a clear gives
// them back.
bool ModuleRegisterAtStart(const char* name, const ModuleEntries& entries);
// Forgets every routine registered since start-up; the modules that registered themselves at start-up
// keep theirs, so a test that clears the registry leaves the game as it found it.
void ModuleRegistryClear();
// Whether the registry knows the module number; and the DAT name of a known number (null otherwise).
bool ModuleNumberKnown(int moduleNumber);
const char* ModuleNumberName(int moduleNumber);

// The routine an entry word of a record names (word MODULE_WORD_PROLOG, _EPILOG or _UNRESOLVED); null
// when the word is 0.
ModuleEntry ModuleRecordEntry(const ModuleRecord* record, uint32_t word);
// Links and unlinks: calls prolog or epilog with (0, record); -1 when the record has none.
int ModuleProlog(ModuleRecord* record);
int ModuleEpilog(ModuleRecord* record);

#define MODULE_REGISTER_JOIN2(a, b) a##b
#define MODULE_REGISTER_JOIN(a, b) MODULE_REGISTER_JOIN2(a, b)
#define MODULE_REGISTER(name, prolog, epilog, unresolved)                                       \
  static const bool MODULE_REGISTER_JOIN(g_moduleRegistered, __LINE__) [[maybe_unused]] =       \
      ModuleRegisterAtStart(name, ModuleEntries{prolog, epilog, unresolved})

// Module requests: the answer is the module number (10000 and above), or -1 for a file number outside
// the table or a name of 32 characters or more. `destination` (of `capacity` bytes) receives the
// record when the number is polled without an out record.
int DvdModuleRequest(uint32_t fileNumber, void* destination, uint32_t capacity, uint32_t secondDestination,
                     uint32_t sourceOffset, uint32_t size, uint32_t flags, const char* sourceFile, int line);
// By DAT name; asserts "mode&(1 << 3)" unless flags has 8.
int DvdModuleRequestByName(const char* name, void* destination, uint32_t capacity, uint32_t flags);
// The same without the flag check.
int DvdModuleRequestName(const char* name, void* destination, uint32_t capacity);

// Answers a polled module number (see DvdPoll): 0 below 10000; otherwise builds a record in the
// current area with the registered routines (an assertion "0" for a number without code: the entries
// stay 0) and answers 1. With `record` the caller gets the record and owns it (MemFree); without, the
// record is copied into the request's destination and released. -3 when no record could be allocated
// or the destination is too small for it.
int DvdModuleLookup(int moduleNumber, uint32_t* mainBytes, uint32_t* auxBytes, void** record);
