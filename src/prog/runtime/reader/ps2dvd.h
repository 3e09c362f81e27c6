// Disc name tables: the member names of the three disc archives, by which a file has a short packed
// number (archive * 4096 + index). Module numbers come from the DAT list; the sound system names its
// music through it. Also the console disc-status stubs of the reader.
#pragma once

#include <cstdint>

enum : int {
  DISC_ARCHIVE_DAT = 0,
  DISC_ARCHIVE_MOV = 1,
  DISC_ARCHIVE_MOV2 = 2,
  DISC_ARCHIVES = 3,
  DISC_DAT_COUNT = 2628,
  DISC_MOV_COUNT = 515,
  DISC_MOV2_COUNT = 153,
  DISC_PACKED_LIMIT = 0x3000,
};

enum : uint32_t { DISC_BOUNCE_SIZE = 0x20000 };

// The archive's list, ended by a null pointer; null (with an assertion) for another archive. Names
// use '\' and mixed case; rows this program does not know are empty strings and match nothing.
const char* const* DiscNameList(int archive);
// The index of `name` in the archive's list ('/' and '\' alike, letter case ignored); 0 when missing
// (as for the information file at index 0), for an empty name, and for another archive.
int DiscNameIndex(int archive, const char* name);
// Archives 0, 1 and 2 in this order: archive * 4096 + index of the first that holds the name; 0 when
// none does.
int DiscNameFind(const char* name);
int DiscNameArchive(const char* name);
// The name, or "" when archive > 2 or index >= the archive's count.
const char* DiscNameAt(int archive, int index);
const char* DiscNameOf(int packed);
int DiscNameCount(int archive);
bool DiscNamePastEnd(int packed);
// The DAT index of music track `number`: set 0 the stage music, set 1 the event music.
int DiscMusicIndex(int set, int number);
// "%s%s" of the two texts in a 256-byte static buffer (cut to fit).
const char* DiscPathJoin(const char* prefix, const char* name);

// The reader's 128 KB bounce buffer.
uint8_t* DiscBounceBuffer();

// Console status stubs.
int DiscDriveStatus();         // 0: ready
int DiscSectorSize();          // 128
int DiscCardBlockSize();       // 128
// Runs the completion routine with the control block at once; 1.
int DiscReadControl(void (*done)(void* control), void* control);
