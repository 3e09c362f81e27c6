// The sound system's start-up, soft reset and shutdown.
#include "prog/sound/work/snd_system.h"

#include <algorithm>

#include "prog/runtime/reader/dvd.h"
#include "prog/scenario/data/read.h"
#include "prog/sound/ambience/snd_ambience.h"
#include "prog/sound/ambience/snd_room.h"
#include "prog/sound/list/snd_bank.h"
#include "prog/sound/list/snd_list.h"
#include "prog/sound/music/bgm.h"
#include "prog/sound/request/snd_request.h"
#include "prog/sound/work/snd_work.h"

namespace {

enum : uint32_t { kBgmTableFile = 106, kCardDataAlign = 32 };

// The fixed sound-table area read at boot: the room sound table, then the memory-card screen data.
alignas(kCardDataAlign) uint8_t g_fixedArea[SND_FIXED_AREA_SIZE];
const uint8_t* g_cardData = nullptr;
uint32_t g_cardDataSize = 0;

// The room sound table at the area's start; its size (0 when it cannot be read).
uint32_t ReadBgmTable() {
  const int id = DvdReadNumber(kBgmTableFile, g_fixedArea, BGM_TABLE_CAPACITY, 0, 0, 0, DVD_READ_NOW,
                               ".\\Prog\\ps2snd.cpp", __LINE__);
  uint32_t size = 0;
  if (id <= 0 || DvdPoll(id, &size, nullptr, nullptr) != DVD_DONE) return 0;
  return std::min<uint32_t>(size, BGM_TABLE_CAPACITY);
}

// The memory-card screen data at the next 32-byte boundary after the table.
void ReadCardScreenData(uint32_t tableSize) {
  g_cardData = nullptr;
  g_cardDataSize = 0;
  const uint32_t at = (tableSize + kCardDataAlign - 1) & ~(kCardDataAlign - 1);
  uint32_t size = 0;
  if (ReadMemcardData(g_fixedArea + at, SND_FIXED_AREA_SIZE - at, &size) != DVD_DONE) return;
  g_cardData = g_fixedArea + at;
  g_cardDataSize = size;
}

void ResetIds() {
  for (uint8_t& id : g_SndWork.room.enemyIds) id = 0xff;
  g_SndWork.ambienceSets[0] = g_SndWork.ambienceSets[1] = 0xff;
}

}  // namespace

void SndInit() {
  g_SndWork = SndWork{};
  SndSetSoundMode(1);
  const uint32_t tableSize = ReadBgmTable();
  BgmTableSet(tableSize ? g_fixedArea : nullptr, tableSize);
  ReadCardScreenData(tableSize);
  SndStreamsReset();
  SndLoaderReset();
  SndLoadListSystem();
}

const uint8_t* SndCardScreenData(uint32_t* size) {
  if (size) *size = g_cardDataSize;
  return g_cardData;
}

void SndResetWork() {
  g_SndWork = SndWork{};
  for (uint32_t& size : g_SndTables.bodySizes) size = 0;
  ResetIds();
  SndLoadRoomDefaults();
}

void SndGameShutdown() {
  SndLoaderReset();
  SndRequestQueueClear();
  SndStopAll();
  SndStreamsReset();
}

void SndShutdown() {
  for (int n = 0; n < SND_AMBIENCE_STREAMS; ++n) SndAmbienceStream(n).Close();
  SndRequestQueueClear();
  SndReleaseListsSystem();
  SndReleaseListPlayer();
  SndReleaseListWeapon();
  SndReleaseListsEnemy();
  SndReleaseListsRoom();
  SndReleaseListsFoot();
  for (int c = 0; c < SND_MUSIC_CHANNELS; ++c) BgmStream(c).Close();
}
