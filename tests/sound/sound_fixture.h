// The game's sound system on a recording device in a temporary data folder, with its neighbouring
// services stood in by the test: room records and blocks, the player, floor-sound areas and walls.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "dwr/dwr_temp_tree.h"
#include "dwr/sound/sound_fixtures.h"
#include "prog/runtime/draw/floor_sound.h"
#include "prog/runtime/memory/work.h"
#include "prog/sound/ambience/snd_ambience.h"
#include "prog/sound/ambience/snd_room.h"
#include "prog/sound/list/snd_bank.h"
#include "prog/sound/list/snd_list.h"
#include "prog/sound/music/bgm.h"
#include "prog/sound/request/snd_geometry.h"
#include "prog/sound/request/snd_request.h"
#include "prog/sound/seam/snd_effect_port.h"
#include "prog/sound/seam/snd_enemy_port.h"
#include "prog/sound/seam/snd_room_port.h"
#include "prog/sound/work/snd_system.h"
#include "prog/sound/work/snd_work.h"

namespace sound_test {

// What the stand-ins answer.
struct World {
  std::map<uint16_t, std::vector<uint8_t>> records;  // room records of 216 bytes
  std::map<std::string, std::vector<uint8_t>> blocks;  // room data blocks by tag
  float player[3] = {0, 0, 0};
  bool hasPlayer = true;
  bool partner = false;
  bool blocked = false;
  // Areas by kind: each holds the positions for which it answers (matched on x).
  struct Area {
    FseEntry entry{};
    float minX = -1e9f, maxX = 1e9f;
  };
  std::vector<Area> areas;
  int emitterUpdates = 0;
  int footprints = 0;
  bool water = false;
};

inline World& TheWorld() {
  static World w;
  return w;
}

// The stand-ins: the room, the character pool and the effects as the world above says.
class StandInForms final : public SndRoomPort, public SndEnemyPort, public SndEffectPort {
 public:
  uint8_t* RoomFindState(uint16_t room) override {
    auto it = TheWorld().records.find(room);
    return it == TheWorld().records.end() ? nullptr : it->second.data();
  }
  const uint8_t* RoomBlock(const char* tag, uint32_t* length) override {
    auto it = TheWorld().blocks.find(tag);
    if (it == TheWorld().blocks.end()) {
      *length = 0;
      return nullptr;
    }
    *length = static_cast<uint32_t>(it->second.size());
    return it->second.data();
  }
  const FseEntry* RoomFseFind(uint8_t kind, const float p[3], uint8_t) override {
    for (const World::Area& a : TheWorld().areas)
      if (a.entry.kind == kind && p[0] >= a.minX && p[0] <= a.maxX) return &a.entry;
    return nullptr;
  }
  bool FseAreaContains(const FseEntry* area, const float p[3]) override {
    for (const World::Area& a : TheWorld().areas)
      if (&a.entry == area) return p[0] >= a.minX && p[0] <= a.maxX;
    return false;
  }
  bool EnemyWallsBlock(const float*, const float*) override { return TheWorld().blocked; }
  void SndEmitterUpdate() override { ++TheWorld().emitterUpdates; }
  bool PlayerPlacementGet(float position[4], float* yaw) override {
    std::memcpy(position, TheWorld().player, sizeof TheWorld().player);
    position[3] = 1.0f;
    *yaw = 0.0f;
    return TheWorld().hasPlayer;
  }
  bool PartnerExists() override { return TheWorld().partner; }
  int EffFootInWater(int, const Vec4*) override { return TheWorld().water ? 1 : 0; }
  void EffFootstepSpawn(int, int, const Vec4*) override { ++TheWorld().footprints; }
};

// Binds the stand-ins over the installed forms (off: the installed ones again).
inline void StandIns(bool on = true) {
  static StandInForms forms;
  SndRoomPortBind(on ? &forms : nullptr);
  SndEnemyPortBind(on ? &forms : nullptr);
  SndEffectPortBind(on ? &forms : nullptr);
}

// A parameter record with the fields most tests set.
inline SndSeParam Record(int entry, int volume = 100, int pan = 64) {
  SndSeParam p{};
  p.entry = static_cast<uint8_t>(entry + 12);
  p.volume = p.volume2 = static_cast<uint8_t>(volume);
  p.pan = p.pan2 = static_cast<int8_t>(pan);
  p.profile = -1;
  return p;
}
inline void SetPitch(SndSeParam& p, uint16_t low, uint16_t high) {
  DwrStoreLE16(p.pitchMin, low);
  DwrStoreLE16(p.pitchMax, high);
}

class SoundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WorkRecordsClear();
    TheWorld() = World{};
    StandIns();
    std::memset(static_cast<void*>(&g_SndTables), 0, sizeof g_SndTables);
    g_SndWork = SndWork{};
    BgmTableSet(nullptr, 0);
    SndResetWork();
    SndStreamsReset();
    SndRequestQueueClear();
    // The camera looks down -z with +x to its right; the player stands at the origin.
    CamBlock& cam = g_SystemWork->camera;
    cam.camera.at(0, 0) = 1.0f;
    cam.eye = Vec4{0, 0, 0, 1};
  }

  void TearDown() override {
    SndShutdown();
    SndLoaderReset();
    StandIns(false);
    SndRequestQueueClear();
  }

  // The parameter table of a category arriving from a sound set, then its bank-ready bit (value:
  // the set number of an ambience category, the enemy id of an enemy one).
  void Params(int category, const std::vector<SndSeParam>& records, uint32_t value = 0) {
    uint32_t capacity = 0;
    const uint32_t size = static_cast<uint32_t>(records.size() * sizeof(SndSeParam));
    void* place = SndPartDestination(category, 0xfff4, size, &capacity);
    ASSERT_NE(place, nullptr);
    ASSERT_GE(capacity, size);
    std::memcpy(place, records.data(), size);
    if (category >= SND_CAT_ENEMY)
      SndBankReady(SND_CAT_ENEMY, value, category - SND_CAT_ENEMY);
    else if (category == SND_CAT_AMBIENCE0 || category == SND_CAT_AMBIENCE1)
      SndBankReady(SND_CAT_AMBIENCE0, value, category - SND_CAT_AMBIENCE0);
    else
      SndBankReady(category, value, 0);
  }

  // A short Ogg sound at a data path (backslashes allowed).
  void Sound(const std::string& path, size_t frames = 4000) {
    static const std::string ogg = Ogg(Tone(4000, 1, 440, 22050), 1, 22050);
    static const std::string longOgg = Ogg(Tone(44100, 2, 220, 44100), 2, 44100);
    std::string host = path;
    for (char& c : host)
      if (c == '\\') c = '/';
    tree_.File(host, frames > 4000 ? longOgg : ogg);
  }

  void List(const std::string& path, const std::string& text) {
    std::string host = path;
    for (char& c : host)
      if (c == '\\') c = '/';
    tree_.File(host, text);
  }

  // One frame of the sound system: the flush after the present, then the update.
  void Frame() {
    SndFrameFlush();
    ++g_SystemWork->game.frameCounter;
    SndFrameUpdate();
  }

  DwrTempTree tree_;
  DwrBaseScope base_{tree_.Root()};
  RecordingDevice device_;
};

}  // namespace sound_test
