/*
 * Turns list files into sound objects and finds those objects again by handle. SndListScan parses
 * a list's text, LoadInto creates one object per entry, and the object's position in its store
 * becomes the index in its handle, so the order of entries matters. Foot, room and enemy stores
 * sit in maps keyed by sub-bank, with the category in the low byte for enemies. The stores own
 * their objects: a release destroys them, and pointers from SndHandleToObject or SndStoresOf must
 * not be kept across it.
 */
#include "prog/sound/list/snd_list.h"

#include <cctype>
#include <cstdio>
#include <cstring>

#include "dwr/files/dwr_file_stream.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/sound/request/snd_request.h"
#include "prog/sound/work/snd_work.h"

namespace {

SndLists g_lists;

bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }

// Skips up to and including the next `c`; the end when there is none.
size_t SkipPast(const uint8_t* t, size_t n, size_t at, uint8_t c) {
  while (at < n && t[at] != c) ++at;
  return at < n ? at + 1 : n;
}

// The run of '-' and digit characters at `at` as a decimal number (0 when empty).
int ReadNumber(const uint8_t* t, size_t n, size_t* at) {
  // Only a leading minus negates; a later one is skipped, so "1-2" reads as 12.
  bool negative = false;
  long value = 0;
  size_t i = *at;
  for (; i < n && (t[i] == '-' || IsDigit(t[i])); ++i) {
    if (t[i] == '-') {
      negative = i == *at ? true : negative;
    } else if (value < 100000000) {
      value = value * 10 + (t[i] - '0');
    }
  }
  *at = i;
  return static_cast<int>(negative ? -value : value);
}

// After a number: when the run ended on another character, through the next comma.
size_t AfterNumber(const uint8_t* t, size_t n, size_t at) { return at < n ? SkipPast(t, n, at, ',') : n; }

bool IsBlank(uint8_t c) { return c == '\t' || c == '\r' || c == '\n' || c == ' '; }

// Creates an empty store the first time a key is used.
SndStore& KeyedStore(std::map<int, SndStore>& stores, int key) { return stores[key]; }

// Reads and scans a list file; empty when it cannot be read.
std::vector<SndListEntry> ReadList(const std::string& path) {
  DwrFileStream file;
  if (!file.LoadWhole(path)) return {};
  // The scan copies the names out of the buffer, so the file can be closed before the entries are
  // used.
  std::vector<SndListEntry> entries = SndListScan(file.GetBuffer(), static_cast<size_t>(file.GetFileSize()));
  file.Close();
  return entries;
}

// Returns an object whatever comes of LoadFile, so that a file that fails still holds its index
// and the sounds after it keep theirs.
std::unique_ptr<SndObject> LoadEntry(const std::string& folder, const std::string& name, int mode) {
  auto object = std::make_unique<SndObject>();
  object->LoadFile(folder + name);
  object->SndSetMode(mode);
  return object;
}

// Loads a list into one store (unkeyed) or into stores by sub-bank; the number of objects loaded.
size_t LoadInto(const std::string& folder, const std::string& file, SndStore* single,
                std::map<int, SndStore>* keyed, int keyLow) {
  size_t loaded = 0;
  for (const SndListEntry& e : ReadList(folder + file)) {
    // Sub-bank 2 with a low key of 9 goes to store 0x209. Exactly one of `single` and `keyed` is
    // expected to be given.
    SndStore& store = single ? *single : KeyedStore(*keyed, (e.subBank << 8) | keyLow);
    store.push_back(LoadEntry(folder, e.name, e.mode));
    ++loaded;
  }
  return loaded;
}

std::string Format(const char* format, unsigned value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, value);
  return buffer;
}

// A name's position is the sound's index, so repeated names are needed: "ItemGet_18k.ogg" stands
// at both 10 and 11. Removing one would shift all that follow.
constexpr const char* kSystemNames[] = {
    "sub_in.ogg",     "sub_out.ogg",    "sub_kettei1n.ogg",   "sub_kettei2.ogg",    "sub_cancel_new.ogg",
    "sub_cancel.ogg", "sub_cersol.ogg", "sub_combin.ogg",     "cersol.ogg",         "kettei.ogg",
    "ItemGet_18k.ogg", "ItemGet_18k.ogg", "tama.ogg",         "hazusu.ogg",         "gold_0713.ogg",
    "tama1006k.ogg",  "tusin_in.ogg",   "tusin_out.ogg",      "tama1006k.ogg",      "itemget_fixeq2.ogg",
    "sub_Miss_re.ogg", "dial.ogg",      "kaigyou.ogg",        "save_kettei.ogg",    "type.ogg",
};
constexpr const char* kTitleNames[] = {
    "zeph_titlemix.ogg", "", "tarrowen4mix.ogg", "", "title_fadein.ogg", "", "ysa_atart_s.ogg", "",
    "room_kettei_qv2.ogg", "ysa_swb.ogg", "",
};

// Accepts lower-case letters only, which is why SndLoadListsForFile lowers the name first. A short
// string stops at its terminator, and `value` is written only on success.
bool HexDigits(const char* s, int count, unsigned* value) {
  unsigned v = 0;
  for (int i = 0; i < count; ++i) {
    const char c = s[i];
    if (c >= '0' && c <= '9') v = v * 16 + static_cast<unsigned>(c - '0');
    else if (c >= 'a' && c <= 'f') v = v * 16 + static_cast<unsigned>(c - 'a' + 10);
    else return false;
  }
  *value = v;
  return true;
}

bool DecimalDigits(const char* s, int count, unsigned* value) {
  unsigned v = 0;
  for (int i = 0; i < count; ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    v = v * 10 + static_cast<unsigned>(s[i] - '0');
  }
  *value = v;
  return true;
}

}  // namespace

// A quoted name makes an entry with the number after the next comma as its mode; a line starting
// with a digit sets the sub-bank from its second number. So 0,2, followed by "a.ogg",1, gives
// a.ogg with mode 1 in sub-bank 2. A number has to follow its comma directly, or it reads as 0.
std::vector<SndListEntry> SndListScan(const uint8_t* t, size_t n) {
  std::vector<SndListEntry> entries;
  if (!t) return entries;
  int subBank = 0;
  size_t at = 0;
  while (at < n) {
    const uint8_t c = t[at];
    if (c == '/') {
      at = SkipPast(t, n, at, '\n');
    } else if (c == '"') {
      const size_t start = at + 1;
      size_t close = start;
      while (close < n && t[close] != '"') ++close;
      // A name without a closing quote ends the scan, keeping the entries found so far.
      if (close >= n) break;
      SndListEntry e;
      e.name.assign(reinterpret_cast<const char*>(t + start), close - start);
      e.subBank = subBank;
      at = SkipPast(t, n, close + 1, ',');
      e.mode = ReadNumber(t, n, &at);
      at = AfterNumber(t, n, at);
      entries.push_back(std::move(e));
    } else if (IsDigit(c)) {
      while (at < n && IsDigit(t[at])) ++at;
      at = SkipPast(t, n, at, ',');
      const int value = ReadNumber(t, n, &at);
      at = AfterNumber(t, n, at);
      // A negative sub-bank, as in 0,-1, marks the end of the list.
      if (value < 0) break;
      subBank = value;
    } else {
      ++at;
      while (at < n && IsBlank(t[at])) ++at;
    }
  }
  return entries;
}

SndLists& SndListsGet() { return g_lists; }

// Appends without releasing, unlike the player, weapon, foot and room loaders;
// SndReleaseListsSystem has to come first if the lists are loaded again.
void SndLoadListSystem() {
  const std::string core = "ogg\\core\\";
  for (const char* name : kSystemNames) g_lists.system.push_back(LoadEntry(core, name, 0));
  const std::string title = "ogg\\title\\";
  for (const char* name : kTitleNames) g_lists.title.push_back(LoadEntry(title, name, 0));
}

void SndLoadListPlayer(int playerSet) {
  SndReleaseListPlayer();
  LoadInto("ogg\\pl\\", Format("pl%02x_prog.out.lst", static_cast<unsigned>(playerSet) & 0xff), &g_lists.player,
           nullptr, 0);
}

void SndLoadListWeapon(int weapon) {
  SndReleaseListWeapon();
  LoadInto("ogg\\wep\\", Format("wep%02d_prog.out.lst", static_cast<unsigned>(weapon) % 100), &g_lists.weapon, nullptr,
           0);
}

// Enemy lists add up until SndReleaseListsEnemy, each new id taking the next category. Bit
// 0x1000000 marks a player list loaded as an enemy, so 0x1000004 reads pl04 and counts as a
// different id from 4.
void SndLoadListEnemy(uint32_t enemyId) {
  if (g_lists.enemyIds.count(enemyId)) return;
  const int category = g_lists.nextEnemyCategory;
  if (category >= SND_CAT_ENEMY + SND_ENEMY_SLOTS) return;
  const bool player = (enemyId & 0x1000000u) != 0;
  const std::string folder = player ? "ogg\\pl\\" : "ogg\\em\\";
  const std::string file = Format(player ? "pl%02x_prog.out.lst" : "em%02x_prog.out.lst", enemyId & 0xff);
  // A list that yields no object uses up no category and leaves its id unmarked, so it can be
  // asked for again.
  if (LoadInto(folder, file, nullptr, &g_lists.enemy, category) > 0) {
    ++g_lists.nextEnemyCategory;
    g_lists.enemyIds.insert(enemyId);
  }
}

void SndLoadListFoot(uint16_t room) {
  SndReleaseListsFoot();
  LoadInto("ogg\\foot\\", Format("r%03xf_prog.out.lst", room), nullptr, &g_lists.foot, 0);
}

void SndLoadListRoom(uint16_t room) {
  SndReleaseListsRoom();
  g_lists.roomListRoom = room;
  char folder[32];
  // The high byte of the room number picks the folder: room 0x10a reads its list from st1.
  std::snprintf(folder, sizeof folder, "ogg\\st%d\\", room / 256);
  LoadInto(folder, Format("r%3x_prog.out.lst", room), nullptr, &g_lists.room, 0);
  SndLoadListFoot(room);
}

void SndLoadListsForFile(const char* path, int kind) {
  if (!path) return;
  const char* base = path;
  for (const char* p = path; *p; ++p)
    if (*p == '/' || *p == '\\') base = p + 1;
  std::string name(base);
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const char* s = name.c_str();
  unsigned value = 0;
  // Checked first, so that a "pl" file read as enemy data goes to the enemy lists and leaves the
  // player's own list alone.
  if (name.rfind("em", 0) == 0 || kind == 8) {
    if (name.rfind("em", 0) == 0 && HexDigits(s + 2, 2, &value)) {
      SndLoadListEnemy(value);
    } else if (name.rfind("pl", 0) == 0 && HexDigits(s + 2, 2, &value)) {
      SndLoadListEnemy(value | 0x1000000u);
    }
    return;
  }
  if (name.rfind("r", 0) == 0 && HexDigits(s + 1, 3, &value)) {
    SndLoadListRoom(static_cast<uint16_t>(value));
  } else if (name.rfind("pl", 0) == 0 && HexDigits(s + 2, 2, &value)) {
    SndLoadListPlayer(static_cast<int>(value));
  } else if (name.rfind("wep", 0) == 0 && DecimalDigits(s + 3, 2, &value)) {
    SndLoadListWeapon(static_cast<int>(value));
  }
}

void SndReleaseListPlayer() { g_lists.player.clear(); }
void SndReleaseListWeapon() { g_lists.weapon.clear(); }

// All three are reset together: leftover ids would block reloading, and a counter left high would
// run out of categories.
void SndReleaseListsEnemy() {
  g_lists.enemy.clear();
  g_lists.enemyIds.clear();
  g_lists.nextEnemyCategory = SND_CAT_ENEMY;
}

void SndReleaseListsFoot() { g_lists.foot.clear(); }

void SndReleaseListsRoom() {
  g_lists.room.clear();
  SndExclusiveClear();
}

void SndReleaseListsSystem() {
  g_lists.system.clear();
  g_lists.title.clear();
}

// A negative `low` takes every sub-bank; otherwise only stores whose key has that low byte.
// Categories without lists give an empty result.
std::vector<SndStore*> SndStoresOf(int category) {
  std::vector<SndStore*> stores;
  auto keyed = [&](std::map<int, SndStore>& m, int low) {
    for (auto& [key, store] : m)
      if (low < 0 || (key & 0xff) == low) stores.push_back(&store);
  };
  switch (category) {
    case SND_CAT_SYSTEM: stores.push_back(&g_lists.system); break;
    case SND_CAT_PLAYER: stores.push_back(&g_lists.player); break;
    case SND_CAT_WEAPON: stores.push_back(&g_lists.weapon); break;
    case SND_CAT_FOOT: keyed(g_lists.foot, -1); break;
    case SND_CAT_ROOM:
      // While status flag 80 is set, the room category means the title sounds, here and in
      // SndHandleToObject alike.
      if (StatFlagTest(80)) stores.push_back(&g_lists.title);
      else keyed(g_lists.room, -1);
      break;
    default:
      if (category >= SND_CAT_ENEMY && category < SND_CATEGORIES) keyed(g_lists.enemy, category);
      break;
  }
  return stores;
}

// Handle 0x12020903 splits into index 3, category 9, duplicate 2 and sub-bank 2: store 0x209,
// fourth object, Duplicate(1). A duplicate field of 0 means the object itself.
SndObject* SndHandleToObject(uint32_t handle) {
  if (!handle) return nullptr;
  const int index = static_cast<int>(handle & 0xff);
  const int category = static_cast<int>((handle >> 8) & 0xff);
  const int duplicate = static_cast<int>((handle >> 16) & 0xff);
  const int subBank = static_cast<int>((handle >> 24) & 0x0f);
  SndStore* store = nullptr;
  // Looks up without creating, so a handle with an unknown sub-bank gives null and adds no empty
  // store.
  auto find = [&](std::map<int, SndStore>& m, int key) {
    auto it = m.find(key);
    return it == m.end() ? nullptr : &it->second;
  };
  switch (category) {
    case SND_CAT_SYSTEM: store = &g_lists.system; break;
    case SND_CAT_PLAYER: store = &g_lists.player; break;
    case SND_CAT_WEAPON: store = &g_lists.weapon; break;
    case SND_CAT_FOOT: store = find(g_lists.foot, subBank << 8); break;
    case SND_CAT_ROOM: store = StatFlagTest(80) ? &g_lists.title : find(g_lists.room, subBank << 8); break;
    default:
      if (category >= SND_CAT_ENEMY && category < SND_CATEGORIES) store = find(g_lists.enemy, (subBank << 8) | category);
      break;
  }
  if (!store || index >= static_cast<int>(store->size())) return nullptr;
  SndObject* object = (*store)[static_cast<size_t>(index)].get();
  if (!object || duplicate == 0) return object;
  return object->Duplicate(static_cast<size_t>(duplicate - 1));
}

// Duplicates are stopped along with their originals, as SndForEachObject visits both.
void SndStopCategory(int category) {
  SndForEachObject(category, [](SndObject& o) { o.Stop(); });
}

void SndStopAllCategories() {
  for (int c = 0; c < SND_CATEGORIES; ++c) SndStopCategory(c);
}
