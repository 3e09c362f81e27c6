// The sub-screens' own memory and the state they keep between visits: the sub-screen region with the
// common data and the case data read into it at game start and after a room change, the static
// buffers the screens read their files into, the game start, room reset and soft-reset releases, the
// language folder of the sub-screen paths, the element table of the panel layout, the map word kept in
// snapshots and the 68-byte communicator block of the saved game part.
#pragma once

#include <cstdint>

struct SsContext;

// The region: the common data from offset 0, the case data at the next multiple of 32, then the
// screens' work, and from SS_WEAPON_DATA_AT the weapon figure data. Each file is read with the room
// its place leaves: the common data below SS_COMMON_CAPACITY and the case data below
// SS_CASE_CAPACITY, so that a pause menu keeps its work area behind them and the shop its data room
// (SS_SHOP_ROOM) behind the common and case data.
enum : uint32_t {
  SS_COMMON_CAPACITY = 0x40000,
  SS_CASE_CAPACITY = 0xE8000,
  SS_SHOP_ROOM = 0x50000,
  SS_WORK_BUFFER_SIZE = 0x80000,
  SS_MODEL_BUFFER_SIZE = 0x40000,
  SS_OPERATOR_BUFFER_SIZE = 0x40000,
  SS_TALK_BUFFER_SIZE = 0x10000,
};
// The memory area of a visit's screens.
enum : int { SS_MEMORY_AREA = 12, SS_ROOM_AREA = 4 };

// The static buffers: the region, the draw arena's two halves, the screens' work buffer, the model
// view's buffer, and the communicator's operator package and conversation file.
uint8_t* SsRegion();
uint8_t* SsDrawStorage();
uint8_t* SsWorkBuffer();
uint8_t* SsModelBuffer();
uint8_t* SsOperatorBuffer();
uint8_t* SsTalkBuffer();

// The case data's file for the scenario kind: "omk_pzzl.dat" above kind 1, else "ss_pzzl.dat".
const char* SsCaseFileName();

// Game start: the path "SS/___/" with the language folder, the common data, the module record, the
// case sizes, the map word and the communicator block cleared (last call 24), then SsRoomReset.
void SsGameInit();
// Every room load: no request, the open delay 0, the case size of the case items held, status flag 6
// set and 13 and 69 cleared, the screen-model lists emptied.
void SsRoomReset();
// The common and case data read into the region (background 0: at once; 1 is taken as 0). False when
// either could not be read or does not fit its place (the reader names the file); what was read stays.
bool SsLoadCommon(int background);
// The case data read again at its place (the communicator's work overwrites it), at once.
bool SsCaseDataReload(SsContext* context);
// While a visit holds the sub-screen memory (status flag 13): the draw arena dropped, the screen-model
// lists emptied, memory area 12 freed and area 4 current again, data control on, the model-data pools
// the game's; status flag 13 cleared.
void SsMemRelease();
// Soft reset: the module record freed, the region pointer cleared.
void SsModuleRelease();

// Writes the folder of a language over the three characters after the first '/' of the path (that of
// the rest of the game: "jpn" 0, "eng" 1, 2 and 7, "ger" 3, "fra" 4, "esp" 5, "ita" 6); any other
// language byte gives "jpn". A path without a '/' or shorter than the folder is left alone.
void SsLangFolder(char* path, uint8_t language);

// The root elements of the panel layout's count sets 64 to 64 + count - 1, for the screens.
enum : int { SS_COUNT_SETS_FIRST = 64, SS_COUNT_SETS = 62 };
void SsLayoutCacheElements(int count);
// The element of entry i (0 when none is cached), and that of a count set by its set number.
int SsTableGet(int i);
int SsCountAnchor(int panelSet);

// The map word in snapshots and save slots (4 little-endian bytes).
uint32_t SsSaveWordSize();
void SsSaveWordGet(void* out);
void SsSaveWordSet(const void* in);

// ---- The communicator block of the saved game part ---------------------------------------------------
// Offsets in the 68 bytes: a word, the set byte, the heard bits of calls 0 to 95 (three words, call n
// under 0x80000000 >> (n mod 32) of word n / 32), the random lines' heard bits, the last call heard.
enum : uint32_t {
  SS_COMM_BLOCK_SIZE = 68,
  SS_COMM_WORD_AT = 0,
  SS_COMM_SET_AT = 4,
  SS_COMM_HEARD_AT = 8,
  SS_COMM_RANDOM_AT = 20,
  SS_COMM_LAST_AT = 24,
  SS_COMM_CALLS = 96,
  SS_COMM_NO_CALL = 24,
};
void SsCommBlockClear();
void SsCommMarkHeard(uint32_t call);
bool SsCommHeard(uint32_t call);
// The context's current call marked heard.
void SsCommMarkCurrentHeard();
void SsCommSetLast(uint32_t call);
uint32_t SsCommLastCall();
// The set byte stored and the random lines' bits cleared.
void SsCommResetRandom(uint8_t set);
uint8_t SsCommSet();
uint32_t SsCommRandomBits();

// The hooks around the title.
void SsCloseHook();
void SsOpenHook();
