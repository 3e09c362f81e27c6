/*
 * Answers file lookups from fixed name lists, one for each disc archive, built at compile time. A
 * file's index is its position in the list, and DiscNameFind packs archive and index into one
 * number that DiscNameOf and DiscNamePastEnd take apart again. Index 0 also means "not found", so
 * the information file in row 0 of a list cannot be told from a miss. The remaining functions join
 * paths, lend out a shared buffer and give fixed answers for the drive.
 */
#include "prog/runtime/reader/ps2dvd.h"

#include <array>
#include <cstdio>
#include <cstring>

#include "console/sys_assert.h"
#include "prog/runtime/reader/read.h"

namespace {

#define PS2DVD_SOURCE SYS_SOURCE_PROG("ps2dvd")

// Rows are placed by index, so their order in the table is free; if an index appears twice, the
// later row wins.
struct KnownRow {
  int index;
  const char* name;
};

// The DAT rows this program names: the information file, the first music rows, the modules and the
// last rows. The other rows stay empty.
constexpr KnownRow kDatRows[] = {
    {0, "datinfo.dat"},
    {1, "Bgm\\BGM\\st000.adx"},
    {82, "Bgm\\EVENT\\r205_water.adx"},
    {372, "rel\\sscrn.rel"},
    {385, "rel\\st1_0.rel"},
    {386, "rel\\st1_1.rel"},
    {387, "rel\\st1_2.rel"},
    {388, "rel\\st1_3.rel"},
    {389, "rel\\st2_0.rel"},
    {390, "rel\\st2_1.rel"},
    {391, "rel\\st2_2.rel"},
    {392, "rel\\st2_3.rel"},
    {393, "rel\\st2_4.rel"},
    {394, "rel\\st3_0.rel"},
    {395, "rel\\st3_1.rel"},
    {396, "rel\\st3_2.rel"},
    {397, "rel\\st3_3.rel"},
    {398, "rel\\st4_0.rel"},
    {399, "rel\\st5_0.rel"},
    {406, "rel\\pl10.rel"},
    {410, "rel\\pl11.rel"},
    {414, "rel\\pl14.rel"},
    {422, "rel\\em10.rel"},
    {430, "rel\\pl0e.rel"},
    {434, "rel\\pl0f.rel"},
    {438, "rel\\em11.rel"},
    {442, "rel\\em12.rel"},
    {446, "rel\\em13.rel"},
    {454, "rel\\em14.rel"},
    {458, "rel\\em15.rel"},
    {466, "rel\\em16.rel"},
    {474, "rel\\em17.rel"},
    {478, "rel\\em18.rel"},
    {482, "rel\\em19.rel"},
    {486, "rel\\em1a.rel"},
    {490, "rel\\em1b.rel"},
    {494, "rel\\em1c.rel"},
    {502, "rel\\em1d.rel"},
    {510, "rel\\em1e.rel"},
    {514, "rel\\em1f.rel"},
    {518, "rel\\em20.rel"},
    {526, "rel\\em21.rel"},
    {530, "rel\\em22.rel"},
    {534, "rel\\em23.rel"},
    {538, "rel\\em24.rel"},
    {542, "rel\\em25.rel"},
    {546, "rel\\em26.rel"},
    {550, "rel\\em27.rel"},
    {554, "rel\\em28.rel"},
    {558, "rel\\em29.rel"},
    {562, "rel\\em2a.rel"},
    {566, "rel\\em2b.rel"},
    {570, "rel\\em2c.rel"},
    {574, "rel\\em2d.rel"},
    {578, "rel\\em2e.rel"},
    {582, "rel\\em2f.rel"},
    {585, "rel\\em30.rel"},
    {589, "rel\\em31.rel"},
    {593, "rel\\em32.rel"},
    {597, "rel\\em34.rel"},
    {601, "rel\\em35.rel"},
    {605, "rel\\em36.rel"},
    {609, "rel\\em38.rel"},
    {613, "rel\\em39.rel"},
    {617, "rel\\em3a.rel"},
    {620, "rel\\em3b.rel"},
    {624, "rel\\em3c.rel"},
    {628, "rel\\em3d.rel"},
    {632, "rel\\emmark.rel"},
    {636, "rel\\em3f.rel"},
    {639, "rel\\em40.rel"},
    {642, "rel\\em41.rel"},
    {646, "rel\\em42.rel"},
    {650, "rel\\em43.rel"},
    {654, "rel\\em44.rel"},
    {657, "rel\\em45.rel"},
    {658, "rel\\em47.rel"},
    {659, "rel\\em48.rel"},
    {660, "rel\\em49.rel"},
    {661, "rel\\em4a.rel"},
    {662, "rel\\em4b.rel"},
    {666, "rel\\em4e.rel"},
    {670, "rel\\pl1a.rel"},
    {836, "rel\\wep00.rel"},
    {839, "rel\\wep01.rel"},
    {842, "rel\\wep02.rel"},
    {848, "rel\\wep04.rel"},
    {851, "rel\\wep05.rel"},
    {854, "rel\\wep06.rel"},
    {857, "rel\\wep07.rel"},
    {860, "rel\\wep08.rel"},
    {863, "rel\\wep09.rel"},
    {866, "rel\\wep10.rel"},
    {869, "rel\\wep11.rel"},
    {872, "rel\\wep12.rel"},
    {875, "rel\\wep13.rel"},
    {878, "rel\\wep14.rel"},
    {881, "rel\\wep15.rel"},
    {884, "rel\\wep16.rel"},
    {887, "rel\\wep17.rel"},
    {893, "rel\\wep19.rel"},
    {917, "rel\\wep33.rel"},
    {923, "rel\\wep51.rel"},
    {927, "rel\\wep34.rel"},
    {930, "rel\\wep38.rel"},
    {933, "rel\\wep54.rel"},
    {936, "rel\\wep48.rel"},
    {939, "rel\\wep40.rel"},
    {942, "rel\\wep39.rel"},
    {945, "rel\\wep49.rel"},
    {948, "rel\\wep30.rel"},
    {951, "rel\\wep50.rel"},
    {953, "rel\\wep35.rel"},
    {956, "rel\\wep29.rel"},
    {959, "rel\\wep41.rel"},
    {961, "rel\\wep37.rel"},
    {964, "rel\\wep43.rel"},
    {966, "rel\\wep45.rel"},
    {969, "rel\\wep47.rel"},
    {972, "rel\\wep44.rel"},
    {974, "rel\\wep36.rel"},
    {977, "rel\\wep42.rel"},
    {980, "rel\\wep28.rel"},
    {1145, "rel\\em09.rel"},
    {1146, "rel\\em46.rel"},
    {1147, "rel\\em4c.rel"},
    {1148, "rel\\em4d.rel"},
    {1149, "rel\\em4f.rel"},
    {1150, "rel\\pl02.rel"},
    {1151, "rel\\pl03.rel"},
    {1152, "rel\\pl06.rel"},
    {1153, "rel\\pl0a.rel"},
    {1154, "rel\\pl0d.rel"},
    {1155, "rel\\pl12.rel"},
    {1156, "rel\\st0.rel"},
    {1157, "rel\\st6_0.rel"},
    {1158, "rel\\st7_0.rel"},
    {1159, "rel\\tools.rel"},
    {1160, "rel\\t_camera.rel"},
    {1161, "rel\\t_emlist.rel"},
    {1162, "rel\\t_esp.rel"},
    {1163, "rel\\t_event.rel"},
    {1164, "rel\\t_id.rel"},
    {1165, "rel\\t_light.rel"},
    {1166, "rel\\t_movie.rel"},
    {1167, "rel\\t_sce.rel"},
    {1168, "rel\\wep03.rel"},
    {1169, "rel\\wep26.rel"},
    {1170, "rel\\wep27.rel"},
    {1171, "rel\\wep46.rel"},
    {2626, "St5\\r534.snd"},
    {2627, "St5\\r534.dat"},
    {2628, "movie\\demo1.avi"},
};

template <size_t N>
struct NameList {
  // Scans stop at the null, so unnamed rows must hold an empty string instead.
  std::array<const char*, N + 1> names{};  // N names, then null
};

constexpr NameList<DISC_DAT_COUNT + 1> MakeDat() {
  NameList<DISC_DAT_COUNT + 1> list;
  // Every row is filled before the known names go in. A row left null would end DiscNameIndex's
  // scan there and hide all names after it.
  for (size_t i = 0; i < DISC_DAT_COUNT + 1; ++i) list.names[i] = "";
  for (const KnownRow& row : kDatRows) list.names[row.index] = row.name;
  list.names[DISC_DAT_COUNT + 1] = nullptr;
  return list;
}

template <size_t N>
constexpr NameList<N> MakeOther(const char* info) {
  NameList<N> list;
  for (size_t i = 0; i < N; ++i) list.names[i] = "";
  // Row 0 is the only named row, so a search by name in these lists finds nothing that differs
  // from a miss.
  list.names[0] = info;
  list.names[N] = nullptr;
  return list;
}

// The DAT list holds one name more than its count (the last, "movie\demo1.avi").
constexpr NameList<DISC_DAT_COUNT + 1> kDat = MakeDat();
constexpr NameList<DISC_MOV_COUNT> kMov = MakeOther<DISC_MOV_COUNT>("movinfo.dat");
constexpr NameList<DISC_MOV2_COUNT> kMov2 = MakeOther<DISC_MOV2_COUNT>("mov2info.dat");

// Indexed by archive number, so the order must match the DISC_ARCHIVE_ values.
constexpr int kCounts[DISC_ARCHIVES] = {DISC_DAT_COUNT, DISC_MOV_COUNT, DISC_MOV2_COUNT};

alignas(64) uint8_t g_bounce[DISC_BOUNCE_SIZE];
// Holds the latest DiscPathJoin result, shared by all callers.
char g_joined[256];

}  // namespace

const char* const* DiscNameList(int archive) {
  switch (archive) {
    case DISC_ARCHIVE_DAT: return kDat.names.data();
    case DISC_ARCHIVE_MOV: return kMov.names.data();
    case DISC_ARCHIVE_MOV2: return kMov2.names.data();
    default:
      // The box shows this lookup's fixed line number.
      if (SysAssert("0", PS2DVD_SOURCE, 220, nullptr)) SysDebugBreak();
      return nullptr;
  }
}

int DiscNameIndex(int archive, const char* name) {
  // Refusing a bad archive here keeps it from reaching the assertion in DiscNameList, whose null
  // answer the loop below would read through.
  if (archive < 0 || archive >= DISC_ARCHIVES || !name || !*name) return 0;
  const char* const* list = DiscNameList(archive);
  // Empty rows are passed over and the first match wins.
  for (int i = 0; list[i]; ++i)
    if (*list[i] && ReadNameEquals(list[i], name)) return i;
  return 0;
}

// Searches the archives in number order and stops at the first hit. Index 5 of archive 1 packs to
// 4096 + 5 = 4101; shifting right by 12 gives back 1, and the low 12 bits give 5. This holds only
// while indexes stay below 4096.
int DiscNameFind(const char* name) {
  for (int archive = 0; archive < DISC_ARCHIVES; ++archive) {
    const int index = DiscNameIndex(archive, name);
    if (index) return archive * 4096 + index;
  }
  return 0;
}

// A name that is not found gives 0, the same answer as a name in archive 0.
int DiscNameArchive(const char* name) { return DiscNameFind(name) >> 12; }

const char* DiscNameAt(int archive, int index) {
  // The bound is the count, not the list's length, so the extra last DAT name can be found by name
  // but answers an empty string here.
  if (archive < 0 || archive >= DISC_ARCHIVES || index < 0 || index >= kCounts[archive]) return "";
  return DiscNameList(archive)[index];
}

const char* DiscNameOf(int packed) {
  if (packed < 0 || packed >= DISC_PACKED_LIMIT) return "";
  return DiscNameAt(packed >> 12, packed & 0xFFF);
}

int DiscNameCount(int archive) { return archive >= 0 && archive < DISC_ARCHIVES ? kCounts[archive] : 0; }

bool DiscNamePastEnd(int packed) {
  // This guard is all that protects the kCounts lookup below, so DISC_PACKED_LIMIT must not exceed
  // DISC_ARCHIVES * 4096.
  if (packed < 0 || packed >= DISC_PACKED_LIMIT) return false;
  // An index equal to the count is not past the end, which admits the extra DAT name, although
  // DiscNameAt answers an empty string for it.
  return (packed & 0xFFF) > kCounts[packed >> 12];
}

// Set 0 starts at DAT row 1 and any other set at row 82: number 0 gives "st000.adx" in set 0 and
// "r205_water.adx" otherwise. The number is not checked, so 81 in set 0 already reaches row 82.
int DiscMusicIndex(int set, int number) { return set == 0 ? number + 1 : number + 82; }

const char* DiscPathJoin(const char* prefix, const char* name) {
  // The buffer is cleared before the arguments are read, so an earlier result must not be passed
  // back in as prefix or name. The next call overwrites the answer, and anything beyond 255
  // characters is cut off.
  std::memset(g_joined, 0, sizeof g_joined);
  std::snprintf(g_joined, sizeof g_joined, "%s%s", prefix ? prefix : "", name ? name : "");
  return g_joined;
}

// One static buffer of DISC_BOUNCE_SIZE bytes for all callers; it must not be freed, and its
// contents last only until the next user writes to it.
uint8_t* DiscBounceBuffer() { return g_bounce; }

int DiscDriveStatus() { return 0; }
int DiscSectorSize() { return 128; }
int DiscCardBlockSize() { return 128; }

int DiscReadControl(void (*done)(void* control), void* control) {
  // The callback runs before this returns, so whatever it needs must be set up before the call.
  // The answer is 1 with or without a callback.
  if (done) done(control);
  return 1;
}
