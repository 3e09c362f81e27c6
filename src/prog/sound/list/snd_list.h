// Sound lists: text files naming one Ogg Vorbis file per line, each loaded into a sound object. The
// lists are kept per category in stores whose order gives each object its index; the handle of a
// sound names its store, its index and its duplicate.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "prog/sound/object/snd_object.h"

// One entry of a list: the file name as written, its mode and the sub-bank of the control line above.
struct SndListEntry {
  std::string name;
  int mode = 0;
  int subBank = 0;
};

// Scans a list's text. Never reads past the end; a malformed list only misplaces entries.
std::vector<SndListEntry> SndListScan(const uint8_t* text, size_t size);

using SndStore = std::vector<std::unique_ptr<SndObject>>;

struct SndLists {
  SndStore system;
  SndStore title;
  SndStore player;
  SndStore weapon;
  std::map<int, SndStore> foot;   // by sub-bank
  std::map<int, SndStore> room;   // by sub-bank
  std::map<int, SndStore> enemy;  // by sub-bank << 8 | category
  std::set<uint32_t> enemyIds;    // enemy list ids loaded
  int nextEnemyCategory = 8;
  uint16_t roomListRoom = 0xffff;  // the room whose room list is loaded
};
SndLists& SndListsGet();

void SndLoadListSystem();
void SndLoadListPlayer(int playerSet);
void SndLoadListWeapon(int weapon);
void SndLoadListEnemy(uint32_t enemyId);
void SndLoadListFoot(uint16_t room);
void SndLoadListRoom(uint16_t room);
// The lists that belong to a data file being read (kind 8: enemy data).
void SndLoadListsForFile(const char* path, int kind);

void SndReleaseListPlayer();
void SndReleaseListWeapon();
void SndReleaseListsEnemy();
void SndReleaseListsFoot();
void SndReleaseListsRoom();
void SndReleaseListsSystem();

// Handles: bits 0-7 index, 8-15 category, 16-23 duplicate + 1, 24-27 sub-bank, bit 28 always set.
enum : uint32_t { SND_HANDLE_MARK = 0x10000000u, SND_HANDLE_DUPLICATE = 0x00ff0000u };
constexpr uint32_t SndHandleMake(int subBank, int category, int index, int duplicate = 0) {
  return SND_HANDLE_MARK | (static_cast<uint32_t>(subBank & 0x0f) << 24) |
         (static_cast<uint32_t>(duplicate & 0xff) << 16) | (static_cast<uint32_t>(category & 0xff) << 8) |
         static_cast<uint32_t>(index & 0xff);
}
// The object a handle names, or null.
SndObject* SndHandleToObject(uint32_t handle);
// Calls fn for every object (duplicates included) of a category's stores.
template <typename Fn>
void SndForEachObject(int category, Fn fn);
void SndStopCategory(int category);
void SndStopAllCategories();

// ---- Inline -----------------------------------------------------------------------------------------

std::vector<SndStore*> SndStoresOf(int category);

template <typename Fn>
void SndForEachObject(int category, Fn fn) {
  for (SndStore* store : SndStoresOf(category)) {
    for (auto& object : *store) {
      if (!object) continue;
      fn(*object);
      for (size_t i = 0; i < object->DuplicateCount(); ++i) fn(*object->Duplicate(i));
    }
  }
}
