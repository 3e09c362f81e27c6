/*
 * Carries each room's sound words from the table to the room's record and from there to the live
 * words in g_SndWork.room, and moves the ambience from one room to the next. On a change,
 * SndRoomLeave settles which streams survive and wipes the live state, SndRoomLoad refills it from
 * the new room's record, SndRoomAmbienceLoad opens the streams and SndRoomEnter starts them. Each
 * step relies on what the one before left in g_SndWork. Door sounds are looked up in the room's
 * own DSE block.
 */
#include "prog/sound/ambience/snd_room.h"

#include <algorithm>
#include <cstdio>

#include "dwr/files/dwr_stream.h"
#include "prog/runtime/memory/work.h"
#include "prog/runtime/reader/dvd.h"
#include "prog/runtime/reader/read.h"
#include "prog/sound/ambience/snd_ambience.h"
#include "prog/sound/list/snd_bank.h"
#include "prog/sound/list/snd_list.h"
#include "prog/sound/music/bgm.h"
#include "prog/sound/request/snd_geometry.h"
#include "prog/sound/request/snd_request.h"
#include "prog/sound/seam/snd_room_port.h"
#include "prog/sound/work/snd_work.h"

namespace {

// The table's own copy of the bytes. Entry pointers handed out below point into it, so they do not
// outlast the next BgmTableSet.
std::vector<uint8_t> g_table;

// Indexed by set. The zeros at 2, 12 and 13 are the sets for which SndAmbienceSetFile has no file.
constexpr uint32_t kSetBodySizes[17] = {0x1ea00, 0x39310, 0,       0x2736f, 0x1fb80, 0x24680, 0x1dc00, 0x251c0, 0x1f7c0,
                                        0x208a0, 0x19940, 0x27620, 0,       0,       0x2f980, 0x23c60, 0x10b40};
constexpr uint32_t kStream1Reserve = 0x27800;
constexpr int kDoorSounds[12] = {100, 102, 104, 106, 117, 119, 121, 123, 125, 127, 129, 131};

// Subtracts instead of adding offset and bytes, so a huge offset from the table cannot wrap round
// and pass.
bool Fits(uint64_t offset, uint64_t bytes) { return offset <= g_table.size() && bytes <= g_table.size() - offset; }

uint32_t SetBodySize(int set) { return set >= 0 && set < 17 ? kSetBodySizes[set] : 0; }

bool ReservesStream1(int set) { return (set >= 3 && set <= 9) || set == 11 || set == 15 || set == 16; }

void ClearCategory(int category) {
  g_SndWork.bankReady &= ~SndCategoryBit(category);
  g_SndTables.paramMask &= ~SndCategoryBit(category);
}

// The entry of a room's block with that set id.
const uint8_t* FindSet(uint16_t room, uint32_t setId) {
  // BgmTableRoomEntries has already checked that all count entries lie in the table, so the loop
  // needs no bounds test. Of two entries with the same id the first wins.
  uint32_t count = 0;
  const uint8_t* entries = BgmTableRoomEntries(room, &count);
  for (uint32_t i = 0; entries && i < count; ++i)
    if (DwrLoadLE32(entries + i * BGM_TABLE_ENTRY_SIZE) == setId) return entries + i * BGM_TABLE_ENTRY_SIZE;
  return nullptr;
}

void CopyWordsToRecord(uint8_t* record, const uint8_t* entry) {
  // Skips the 4-byte set id. The rest goes over as raw bytes, so the record keeps the table's
  // order: ambience words first, music words 24 bytes later.
  std::copy(entry + 4, entry + BGM_TABLE_ENTRY_SIZE, record + SND_ROOM_RECORD_WORDS);
}

void CopyWordsToLive(const uint8_t* entry) {
  for (int i = 0; i < SND_SOUND_WORDS; ++i) {
    g_SndWork.room.ambienceWords[i] = DwrLoadLE32(entry + 4 + 4 * i);
    g_SndWork.room.musicWords[i] = DwrLoadLE32(entry + 28 + 4 * i);
  }
}

// Flag 1 is stream 0's half of the ambience words, 2 is stream 1's half and 4 the music words. The
// alternates change along with the main word, and a half without its valid bit is left alone.
void RestartBits(uint32_t* ambience, uint32_t* music, uint32_t flags, bool set) {
  auto change = [set](uint32_t& word, uint32_t bit) { word = set ? word | bit : word & ~bit; };
  for (int i = 0; i < SND_SOUND_WORDS; ++i) {
    if ((flags & 1) && (ambience[i] & SND_WORD_VALID)) change(ambience[i], SND_WORD_KEEP);
    if ((flags & 2) && (ambience[i] & SND_WORD_HALF1_VALID)) change(ambience[i], SND_WORD_KEEP << 16);
    if ((flags & 4) && (music[i] & SND_WORD_VALID)) change(music[i], SND_WORD_KEEP);
  }
}

// The live words change in any case. Without alsoRoomRecord the change lasts only until
// SndRoomLoad next copies the record over them.
void Restart(uint32_t flags, int alsoRoomRecord, bool set) {
  RestartBits(g_SndWork.room.ambienceWords, g_SndWork.room.musicWords, flags, set);
  if (!alsoRoomRecord) return;
  uint8_t* record = SndRoomRecord(g_SystemWork->game.currentRoom);
  if (!record) return;
  uint32_t ambience[SND_SOUND_WORDS], music[SND_SOUND_WORDS];
  for (int i = 0; i < SND_SOUND_WORDS; ++i) {
    ambience[i] = SndRecordAmbienceWord(record, i);
    music[i] = SndRecordMusicWord(record, i);
  }
  RestartBits(ambience, music, flags, set);
  for (int i = 0; i < SND_SOUND_WORDS; ++i) {
    DwrStoreLE32(record + SND_ROOM_RECORD_WORDS + 4 * i, ambience[i]);
    DwrStoreLE32(record + SND_ROOM_RECORD_WORDS + 24 + 4 * i, music[i]);
  }
}

// The live ambience word room entry uses: an alternate while system flag 0x100 is set or asked for.
uint32_t EntryAmbienceWord(bool alternate) {
  if (!alternate) return g_SndWork.room.ambienceWords[0];
  // Word 0 is the main one and words 1 to 5 are the alternates: a selector of 0 takes word 1, and
  // 4 or more takes word 5.
  return g_SndWork.room.ambienceWords[1 + std::min<int>(g_SystemWork->soundWordAlternate, 4)];
}

bool EntryPlaying(int stream) { return g_SndWork.ambience[stream].state == 1; }

// The entry is marked instead of cleared; SndRoomAmbienceLoad clears it when the next room uses
// that stream.
void StopAtOnce(int stream) {
  SndAmbienceStream(stream).Stop();
  g_SndWork.ambience[stream].stopping = 1;
}

}  // namespace

// ---- The table -------------------------------------------------------------------------------------

void BgmTableSet(const uint8_t* data, uint32_t size) { g_table.assign(data, data ? data + size : data); }
const std::vector<uint8_t>& BgmTableData() { return g_table; }

std::vector<uint16_t> BgmTableRooms() {
  std::vector<uint16_t> rooms;
  if (!Fits(0, 8)) return rooms;
  // The second header word is the offset of the room list, which ends at 0xffff or, failing that,
  // at the end of the table.
  for (uint64_t at = DwrLoadLE32(g_table.data() + 4); Fits(at, 2); at += 2) {
    const uint16_t room = DwrLoadLE16(g_table.data() + at);
    if (room == 0xffff) break;
    rooms.push_back(room);
  }
  return rooms;
}

const uint8_t* BgmTableRoomEntries(uint16_t room, uint32_t* count) {
  *count = 0;
  const std::vector<uint16_t> rooms = BgmTableRooms();
  const auto it = std::find(rooms.begin(), rooms.end(), room);
  if (it == rooms.end()) return nullptr;
  const uint64_t tableOffset = DwrLoadLE32(g_table.data());
  // A room's place in the list picks its slot in the offset table, and the offset found there
  // counts from that table, not from the start of the data. With the table at 0x100, the third
  // room reads 0x108; a value of 0x40 puts its block at 0x140 and its entries at 0x144.
  const uint64_t element = tableOffset + 4 * static_cast<uint64_t>(it - rooms.begin());
  if (!Fits(element, 4)) return nullptr;
  const uint64_t block = tableOffset + DwrLoadLE32(g_table.data() + element);
  if (!Fits(block, 4)) return nullptr;
  const uint32_t n = DwrLoadLE32(g_table.data() + block);
  // The count comes from the data, so it is widened to 64 bits before the multiplication and
  // reaches the caller only once all entries fit.
  if (!Fits(block + 4, uint64_t{n} * BGM_TABLE_ENTRY_SIZE)) return nullptr;
  *count = n;
  return g_table.data() + block + 4;
}

uint32_t SndRecordAmbienceWord(const uint8_t* record, int n) {
  return DwrLoadLE32(record + SND_ROOM_RECORD_WORDS + 4 * std::clamp(n, 0, SND_SOUND_WORDS - 1));
}

uint32_t SndRecordMusicWord(const uint8_t* record, int n) {
  return DwrLoadLE32(record + SND_ROOM_RECORD_WORDS + 24 + 4 * std::clamp(n, 0, SND_SOUND_WORDS - 1));
}

uint8_t* SndRoomRecord(uint16_t room) { return SndRoomPortGet().RoomFindState(room); }

int BgmSetRoomSoundSet(uint16_t room, uint32_t setId) {
  uint8_t* record = SndRoomRecord(room);
  const uint8_t* entry = FindSet(room, setId);
  if (!record || !entry) return 0;
  CopyWordsToRecord(record, entry);
  // Another room only has its record changed, and takes up the new words when it is loaded.
  if (room == g_SystemWork->game.currentRoom) CopyWordsToLive(entry);
  return 1;
}

// Leaves the record as it was, so the next SndRoomLoad brings back the earlier words. The room
// must have a record although nothing is written to it.
int BgmSetLiveSoundSet(uint16_t room, uint32_t setId) {
  const uint8_t* entry = FindSet(room, setId);
  if (!SndRoomRecord(room) || !entry) return 0;
  CopyWordsToLive(entry);
  return 1;
}

void SndSoundWordsSetRestart(uint32_t flags, int alsoRoomRecord) { Restart(flags, alsoRoomRecord, true); }
void SndSoundWordsClearRestart(uint32_t flags, int alsoRoomRecord) { Restart(flags, alsoRoomRecord, false); }

void SndLoadRoomDefaults() {
  for (uint16_t room : BgmTableRooms()) {
    uint8_t* record = SndRoomRecord(room);
    uint32_t count = 0;
    const uint8_t* entries = BgmTableRoomEntries(room, &count);
    // The first entry of a block is the room's default; it replaces whatever BgmSetRoomSoundSet
    // had put in the record.
    if (record && entries && count) CopyWordsToRecord(record, entries);
  }
}

// ---- Ambience sets ---------------------------------------------------------------------------------

std::string SndAmbienceSetFile(int set, int stream) {
  if (set < 0 || set > 16 || set == 2 || set == 12 || set == 13) return "";
  char name[32];
  // Set 7 on stream 1 gives bgm/mi007_b.snd.
  std::snprintf(name, sizeof name, "bgm/mi%03d_%c.snd", set, stream ? 'b' : 'a');
  return name;
}

std::string SndAmbienceOggPath(const std::string& setFile) {
  const size_t slash = setFile.find_last_of("/\\");
  std::string base = slash == std::string::npos ? setFile : setFile.substr(slash + 1);
  if (base.size() < 6) return "";
  // Drops the six characters of the stream letter and extension, such as _b.snd, so both files of
  // set 7 lead to ogg\Bgm\mi007.ogg.
  base = base.substr(0, base.size() - 6) + ".ogg";
  return "ogg\\Bgm\\" + base;
}

void AmbienceBankOpen(int set, int stream) {
  const std::string file = SndAmbienceSetFile(set, stream);
  if (SndStreamSlotFor(static_cast<uint32_t>(set)) == -1 || file.empty()) return;
  const int id = DvdReadName(file.c_str(), nullptr, 0, 0, 0, 0, DVD_READ_LINK | DVD_READ_NOW);
  if (id > 0) {
    int result = DVD_PENDING;
    // The wait also ends when SndWaitFrame returns false; a read still pending is then cancelled.
    // The stream is opened below whatever became of the read.
    while ((result = DvdPoll(id, nullptr, nullptr, nullptr)) == DVD_PENDING && SndWaitFrame()) {
    }
    if (result == DVD_PENDING) DvdCancel(id, DVD_CANCEL_AUTO_FREE);
  }
  AmbienceStreamOpen(stream, file);
}

void AmbienceStreamOpen(int stream, const std::string& setFile) {
  SndStream& s = SndAmbienceStream(stream);
  s.Close();
  const std::string path = SndAmbienceOggPath(setFile);
  // An empty path leaves the stream closed, since the old one has already been shut.
  if (path.empty()) return;
  s.Open(path);
  s.SetLoop(1);
  s.SetLoopStart(0);
}

// ---- Room exit and entry ---------------------------------------------------------------------------

int SndRoomLoad() {
  SndReleaseListsEnemy();
  g_SndWork.countdown = 90;
  uint32_t length = 0;
  const uint8_t* stb = SndRoomPortGet().RoomBlock("STB", &length);
  if (stb)
    SndStbBind(stb, length);
  else
    SndStbClear();
  g_SndWork.room.stbLoaded = SndStbLoaded();
  // A room without a record leaves the live words as they are.
  if (const uint8_t* record = SndRoomRecord(g_SystemWork->game.currentRoom)) {
    for (int i = 0; i < SND_SOUND_WORDS; ++i) {
      g_SndWork.room.ambienceWords[i] = SndRecordAmbienceWord(record, i);
      g_SndWork.room.musicWords[i] = SndRecordMusicWord(record, i);
    }
  }
  // No area has acted yet, so the first control area under the player takes effect.
  g_SndWork.room.areaIds[0] = g_SndWork.room.areaIds[1] = -1;
  g_SndWork.room.roomSoundLoaded = 1;
  return 0;
}

void SndRoomAmbienceLoad() {
  for (int n = 0; n < SND_AMBIENCE_STREAMS; ++n) {
    const uint32_t half = SndAmbienceHalf(n);
    if (!(half & SND_WORD_VALID)) continue;
    // A stopped entry must be cleared here, or SndAmbienceStart could take it for a playing one
    // and only set its volume.
    if (g_SndWork.ambience[n].stopping) g_SndWork.ambience[n] = SndAmbienceEntry{};
    AmbienceBankOpen(static_cast<int>(half & SND_WORD_INDEX), n);
  }
}

// The word chosen here, main or alternate, decides only whether a stream starts and how loud.
// SndAmbienceStart takes the sub-index from the main word, and does nothing if that half is not
// valid.
void SndRoomEnter(int useAlternate) {
  while (SndLoaderBusy() && SndWaitFrame()) {
  }
  if (useAlternate) g_SystemWork->soundWordAlternate = 0;
  const bool alternate = SndAlternateWords() || useAlternate;
  const uint16_t room = g_SystemWork->game.currentRoom;
  // Not reset between the streams: a start or quiet set by stream 0 holds for stream 1 as well.
  bool start = false, quiet = false;
  for (int n = 0; n < SND_AMBIENCE_STREAMS; ++n) {
    const uint32_t half = (EntryAmbienceWord(alternate) >> (16 * n)) & 0xffffu;
    if (!(half & SND_WORD_VALID)) continue;
    if (half & SND_WORD_KEEP) start = true;
    if (half & SND_WORD_QUIET) start = quiet = true;
    if (room == 0x20b) g_SndWork.room.areaIds[0] = g_SndWork.room.areaIds[1] = -1;
    if (room == 0x117 && g_SystemWork->roomSoundVariant == 0) quiet = true;
    if (start) SndAmbienceStart(n, quiet ? 1 : 0);
  }
}

// Decides what becomes of both streams before the next room loads. Stream 0 plays on when the next
// room's main word names the set it already holds and has the keep bit; stream 1 is never carried
// over.
void SndSetPitchVolume(uint16_t nextRoom) {
  const uint8_t* record = SndRoomRecord(nextRoom);
  if (!record) return;
  const uint32_t next = SndRecordAmbienceWord(record, 0);
  const uint32_t half0 = next & 0xffffu, half1 = next >> 16;
  SndAmbienceEntry& e0 = g_SndWork.ambience[0];
  if ((half0 & SND_WORD_VALID) && (half0 & SND_WORD_INDEX) == g_SndWork.ambienceSets[0]) {
    if (!(half0 & SND_WORD_KEEP) && EntryPlaying(0)) {
      // The fade must be set before the mark, because SndAmbienceSetVolume refuses a stopping
      // entry.
      SndAmbienceSetVolume(0, 0, 1);
      e0.stopping = 1;
    }
    // Room 0x210 leading to itself drops a stream that would have been kept, so its entry is free
    // on the way back in.
    if (g_SystemWork->game.currentRoom == 0x210 && nextRoom == 0x210 && EntryPlaying(0) && !e0.stopping) {
      SndAmbienceStream(0).Stop();
      e0 = SndAmbienceEntry{};
    }
  } else {
    // With no ambience in the next room the set is -1, for which SetBodySize gives 0.
    const int set = (half0 & SND_WORD_VALID) ? static_cast<int>(half0 & SND_WORD_INDEX) : -1;
    g_SndWork.ambienceSets[0] = 0xff;
    ClearCategory(SND_CAT_AMBIENCE0);
    g_SndTables.bodySizes[SND_CAT_AMBIENCE0] = SetBodySize(set);
    g_SndTables.bodySizes[SND_CAT_AMBIENCE1] = ReservesStream1(set) ? kStream1Reserve : 0;
    if (EntryPlaying(0)) StopAtOnce(0);
  }
  // Stopped and its slot freed even when the next room names the same set.
  if (EntryPlaying(1)) StopAtOnce(1);
  g_SndTables.bodySizes[SND_CAT_AMBIENCE1] = (half1 & SND_WORD_VALID) ? SetBodySize(static_cast<int>(half1 & SND_WORD_INDEX)) : 0;
  g_SndWork.ambienceSets[1] = 0xff;
  ClearCategory(SND_CAT_AMBIENCE1);
}

void SndRoomLeave() {
  BgmCarryOver();
  SndSetPitchVolume(g_SystemWork->nextRoom);
  g_SndWork.room = SndWorkRoom{};
  SndStbClear();
  ClearCategory(SND_CAT_FOOT);
  ClearCategory(SND_CAT_ROOM);
  for (int slot = 0; slot < SND_ENEMY_SLOTS; ++slot) {
    ClearCategory(SND_CAT_ENEMY + slot);
    // Written after the room state is wiped, which would otherwise replace it.
    g_SndWork.room.enemyIds[slot] = 0xff;
    g_SndTables.bodySizes[SND_CAT_ENEMY + slot] = 0;
  }
  BgmStreamsStopAll();
}

// Gives the departure sound of a door; the arrival sound is the next index. Value 4 gives 117 on
// leaving and 118 on arriving.
int SndDoorSoundIndex(int value) { return value >= 0 && value < 12 ? kDoorSounds[value] : -1; }

uint32_t SndRoomDoorSound(int arriving) {
  SystemWork& sw = *g_SystemWork;
  const uint16_t room = sw.game.currentRoom;
  if (room == 0x10e && sw.nextRoom == 0x10e && sw.roomSoundVariant) return 0;
  if (room == 0x31d && sw.game.previousRoom == 0x31b && arriving) {
    // The variant is used up even though this passage stays silent, so it cannot leak into the
    // next door.
    sw.doorVariant = 0;
    return 0;
  }
  uint32_t length = 0;
  const uint8_t* block = SndRoomPortGet().RoomBlock("DSE", &length);
  if (!block || length < 4) return 0;
  // A row has 12 bytes, and the stored count is cut to the rows the block really holds.
  const uint32_t count = std::min<uint32_t>(DwrLoadLE32(block), (length - 4) / 12);
  // Rows are keyed by the room on the other side of the door: where the player came from on
  // arrival, where they are going on departure.
  const uint16_t target = arriving ? sw.game.previousRoom : sw.nextRoom;
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* e = block + 4 + 12 * i;
    if (DwrLoadLE16(e) != target) continue;
    const uint8_t variant = sw.doorVariant;
    // Kept on departure so that the arrival side plays the same variant, and cleared there before
    // the range check.
    if (arriving) sw.doorVariant = 0;
    if (variant >= 5) return 0;
    // After the room number come five 16-bit values, one per variant: variant 3 reads at offset 8.
    // The first row for the target room settles the result, even when it gives no sound.
    const uint16_t value = DwrLoadLE16(e + 2 + 2 * variant);
    const int index = SndDoorSoundIndex(value);
    if (index < 0) return 0;
    g_SndWork.lastDoor = value;
    const uint32_t handle = SndSeRequest(SND_CAT_ROOM, index + (arriving ? 1 : 0), nullptr, 0, 0, nullptr);
    SndDoorHandleSet(handle);
    return handle;
  }
  return 0;
}
