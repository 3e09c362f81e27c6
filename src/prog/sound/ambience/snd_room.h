// Room sound sets: the room sound table ("bgm/bgmtbl.dat") gives every room entries of six ambience
// words and six music words (a main word and five alternates); the room's record keeps the chosen
// words for the whole game and the sound work block the current room's. This part also holds the
// order of the sound steps when a room is left and entered, and the door sounds.
//
// Ambience word, per 16-bit half (half n for stream n): bits 0-7 set, 8-9 sub-index, 13 quiet start,
// 14 start on entry and keep into a room of the same set, 15 valid. Music word: bits 0-7 index, 14
// keep into the next room and resume after events, 15 valid.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum : uint32_t {
  SND_WORD_VALID = 0x8000u,
  SND_WORD_KEEP = 0x4000u,
  SND_WORD_QUIET = 0x2000u,
  SND_WORD_INDEX = 0xFFu,           // the set number (ambience half) or the track index (music)
  SND_WORD_HALF1_VALID = SND_WORD_VALID << 16,
  SND_ROOM_RECORD_WORDS = 168,  // offset of the six ambience and six music words in a room record
  BGM_TABLE_ENTRY_SIZE = 52,
  BGM_TABLE_CAPACITY = 0x10000,
  SND_FIXED_AREA_SIZE = 0x40000,  // the room sound table and the memory-card screen data read at boot
};

// The table as read at boot. Every offset and count is checked at each access; a room whose entries
// do not fit the file has none.
void BgmTableSet(const uint8_t* data, uint32_t size);
const std::vector<uint8_t>& BgmTableData();
// The rooms of the table's room list, in order.
std::vector<uint16_t> BgmTableRooms();
// The room's entries (count written), or null when it has none.
const uint8_t* BgmTableRoomEntries(uint16_t room, uint32_t* count);

uint32_t SndRecordAmbienceWord(const uint8_t* record, int n);
uint32_t SndRecordMusicWord(const uint8_t* record, int n);

int BgmSetRoomSoundSet(uint16_t room, uint32_t setId);
int BgmSetLiveSoundSet(uint16_t room, uint32_t setId);
void SndSoundWordsSetRestart(uint32_t flags, int alsoRoomRecord);
void SndSoundWordsClearRestart(uint32_t flags, int alsoRoomRecord);

// The ambience sets' sound-set file of a stream ("bgm/mi%03d_a.snd" or "_b"), empty for sets 2, 12 and
// 13 and above 16; the Ogg file both streams of a set play.
std::string SndAmbienceSetFile(int set, int stream);
std::string SndAmbienceOggPath(const std::string& setFile);
void AmbienceBankOpen(int set, int stream);
void AmbienceStreamOpen(int stream, const std::string& setFile);
void SndSetPitchVolume(uint16_t nextRoom);
// The room's record, or null.
uint8_t* SndRoomRecord(uint16_t room);
// The door sound of a door value (0..11): the room sound index of the leaving sound.
int SndDoorSoundIndex(int value);

// Room exit and room load, in the order the game states call them.
uint32_t SndRoomDoorSound(int arriving);  // 0 leaving, 1 arriving; the handle or 0
void SndRoomLeave();
int SndRoomLoad();
void SndRoomAmbienceLoad();
void SndRoomEnter(int useAlternate);

// The room sound defaults loaded.
void SndLoadRoomDefaults();
