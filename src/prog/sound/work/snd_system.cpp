// The sound system's start-up, soft reset and shutdown.
#include <vector>

#include "prog/runtime/reader/dvd.h"
#include "prog/runtime/services/svc_sound.h"
#include "prog/sound/ambience/snd_ambience.h"
#include "prog/sound/ambience/snd_room.h"
#include "prog/sound/list/snd_bank.h"
#include "prog/sound/list/snd_list.h"
#include "prog/sound/music/bgm.h"
#include "prog/sound/request/snd_request.h"
#include "prog/sound/work/snd_work.h"

namespace {

enum : uint32_t { kBgmTableFile = 106 };

void ResetIds() {
  for (uint8_t& id : g_SndWork.room.enemyIds) id = 0xff;
  g_SndWork.ambienceSets[0] = g_SndWork.ambienceSets[1] = 0xff;
}

}  // namespace

void SndInit() {
  g_SndWork = SndWork{};
  SndSetSoundMode(1);
  std::vector<uint8_t> table(BGM_TABLE_CAPACITY);
  const int id = DvdReadNumber(kBgmTableFile, table.data(), BGM_TABLE_CAPACITY, 0, 0, 0, DVD_READ_NOW,
                               ".\\Prog\\ps2snd.cpp", __LINE__);
  uint32_t size = 0;
  if (id > 0 && DvdPoll(id, &size, nullptr, nullptr) == DVD_DONE)
    BgmTableSet(table.data(), std::min<uint32_t>(size, BGM_TABLE_CAPACITY));
  else
    BgmTableSet(nullptr, 0);
  SndStreamsReset();
  SndLoaderReset();
  SndLoadListSystem();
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
