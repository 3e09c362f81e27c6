/*
 * Answers requests for code modules from a registry of entry functions, and maps file numbers to
 * names. Registration stores a module's prolog, epilog and unresolved functions in g_sets, under a
 * row of kModules. A request turns a name into a module number and remembers the destination in
 * g_kept; the lookup that follows builds a ModuleRecord whose words hold handles to the set, and
 * ModuleProlog and ModuleEpilog resolve those handles when they are called. A module must
 * therefore be registered before its lookup, and a request that relies on its kept destination
 * must be looked up before the next request.
 */
#include "prog/runtime/reader/dvdreq.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "console/sys_assert.h"
#include "prog/runtime/memory/main_mem.h"
#include "prog/runtime/reader/ps2dvd.h"
#include "prog/runtime/reader/read.h"

#define DVDREQ_SOURCE SYS_SOURCE_PROG("dvdreq")

// A row's position is its file number, so inserting, removing or sorting rows changes what the
// callers' numbers mean: 4 is em/em1f.das and 5 is rel/em1f.rel. A name may occur twice
// (em/pl0a.das does), so a name does not lead back to a single number. These names use forward
// slashes and kModules uses backslashes; a request gets from one table to the other through the
// number built from DiscNameFind, not by comparing the strings.
const FileNumberRow FileNumberTable[FILE_NUMBERS] = {
    {"bgm/zephstr.hed", 0},
    {"bgm/zephbgm.sbb", 0},
    {"etc/moji8.tpl", 0},
    {"etc/core.das", 0},
    {"em/em1f.das", 0},
    {"rel/em1f.rel", 0},
    {"em/pl00.das", 0},
    {"em/wep01.das", 0},
    {"rel/wep01.rel", 0},
    {"em/wep02.das", 0},
    {"rel/wep02.rel", 0},
    {"etc/title.das", 0},
    {"em/em20.das", 0},
    {"rel/em20.rel", 0},
    {"em/em21.das", 0},
    {"rel/em21.rel", 0},
    {"em/em22.das", 0},
    {"rel/em22.rel", 0},
    {"em/em23.das", 0},
    {"rel/em23.rel", 0},
    {"em/em24.das", 0},
    {"rel/em24.rel", 0},
    {"em/em25.das", 0},
    {"rel/em25.rel", 0},
    {"em/em10.das", 0},
    {"rel/em10.rel", 0},
    {"rel/pl02.rel", 0},
    {"em/pl15.das", 0},
    {"em/em06.das", 0},
    {"rel/em06.rel", 0},
    {"em/em11.das", 0},
    {"rel/em11.rel", 0},
    {"em/em26.das", 0},
    {"rel/em26.rel", 0},
    {"em/pl01.das", 0},
    {"em/wep14.das", 0},
    {"rel/wep14.rel", 0},
    {"em/em27.das", 0},
    {"rel/em27.rel", 0},
    {"etc/youdied.tpl", 0},
    {"etc/thank.tpl", 0},
    {"em/em28.das", 0},
    {"rel/em28.rel", 0},
    {"em/em12.das", 0},
    {"rel/em12.rel", 0},
    {"em/wep99.das", 0},
    {"em/em15.das", 0},
    {"rel/em15.rel", 0},
    {"em/em16.das", 0},
    {"rel/em16.rel", 0},
    {"em/em17.das", 0},
    {"rel/em17.rel", 0},
    {"em/em18.das", 0},
    {"rel/em18.rel", 0},
    {"em/em19.das", 0},
    {"rel/em19.rel", 0},
    {"em/em13.das", 0},
    {"em/em14.das", 0},
    {"em/em1a.das", 0},
    {"rel/em1a.rel", 0},
    {"em/em1b.das", 0},
    {"rel/em1b.rel", 0},
    {"em/em29.das", 0},
    {"rel/em29.rel", 0},
    {"em/em2a.das", 0},
    {"rel/em2a.rel", 0},
    {"rel/st0.rel", 0},
    {"em/em2b.das", 0},
    {"rel/em2b.rel", 0},
    {"em/wep07.das", 0},
    {"rel/wep07.rel", 0},
    {"em/em2c.das", 0},
    {"rel/em2c.rel", 0},
    {"em/pl14.das", 0},
    {"rel/pl14.rel", 0},
    {"em/em2d.das", 0},
    {"rel/em2d.rel", 0},
    {"em/pl07.das", 0},
    {"rel/pl07.rel", 0},
    {"rel/em13.rel", 0},
    {"rel/em14.rel", 0},
    {"em/pl03.das", 0},
    {"rel/pl03.rel", 0},
    {"em/em2e.das", 0},
    {"rel/em2e.rel", 0},
    {"em/em2f.das", 0},
    {"rel/em2f.rel", 0},
    {"em/em30.das", 0},
    {"rel/em30.rel", 0},
    {"etc/memcard.das", 0},
    {"em/pl08.das", 0},
    {"em/pl09.das", 0},
    {"em/pl0a.das", 0},
    {"em/pl0f.das", 0},
    {"rel/pl0f.rel", 0},
    {"bgm/zephevt.sbb", 0},
    {"bgm/zephmidi.hed", 0},
    {"bgm/zephmidi.dat", 0},
    {"em/pl11.das", 0},
    {"rel/pl11.rel", 0},
    {"em/em34.das", 0},
    {"rel/em34.rel", 0},
    {"em/wep19.das", 0},
    {"rel/wep19.rel", 0},
    {"bgm/doorse.hed", 0},
    {"bgm/doorse.dat", 0},
    {"bgm/bgmtbl.dat", 0},
    {"em/pl12.das", 0},
    {"rel/pl12.rel", 0},
    {"em/wep11.das", 0},
    {"rel/wep11.rel", 0},
    {"em/wep10.das", 0},
    {"rel/wep10.rel", 0},
    {"em/wep12.das", 0},
    {"rel/wep12.rel", 0},
    {"em/wep13.das", 0},
    {"rel/wep13.rel", 0},
    {"em/pl0e.das", 0},
    {"rel/pl0e.rel", 0},
    {"em/wep16.das", 0},
    {"rel/wep16.rel", 0},
    {"em/pl10.das", 0},
    {"rel/pl10.rel", 0},
    {"em/em35.das", 0},
    {"rel/em35.rel", 0},
    {"em/wep09.das", 0},
    {"rel/wep09.rel", 0},
    {"em/em3b.das", 0},
    {"rel/em3b.rel", 0},
    {"em/wep03.das", 0},
    {"em/em39.das", 0},
    {"rel/em39.rel", 0},
    {"em/wep15.das", 0},
    {"rel/wep15.rel", 0},
    {"em/wep05.das", 0},
    {"rel/wep05.rel", 0},
    {"em/wep06.das", 0},
    {"rel/wep06.rel", 0},
    {"em/wep04.das", 0},
    {"rel/wep04.rel", 0},
    {"em/em3c.das", 0},
    {"rel/em3c.rel", 0},
    {"em/wep08.das", 0},
    {"rel/wep08.rel", 0},
    {"em/wep17.das", 0},
    {"rel/wep17.rel", 0},
    {"rel/st1_0.rel", 0},
    {"rel/st2_0.rel", 0},
    {"rel/st3_0.rel", 0},
    {"rel/st1_1.rel", 0},
    {"em/em32.das", 0},
    {"rel/em32.rel", 0},
    {"rel/st1_2.rel", 0},
    {"em/em38.das", 0},
    {"rel/em38.rel", 0},
    {"em/em3d.das", 0},
    {"rel/em3d.rel", 0},
    {"em/em1c.das", 0},
    {"rel/em1c.rel", 0},
    {"rel/st2_1.rel", 0},
    {"rel/st2_2.rel", 0},
    {"em/wep00.das", 0},
    {"rel/wep00.rel", 0},
    {"em/em36.das", 0},
    {"rel/em36.rel", 0},
    {"rel/st1_3.rel", 0},
    {"em/em31.das", 0},
    {"rel/em31.rel", 0},
    {"em/pl0b.das", 0},
    {"rel/pl0b.rel", 0},
    {"em/em1d.das", 0},
    {"rel/em1d.rel", 0},
    {"em/wep18.das", 0},
    {"em/wep20.das", 0},
    {"em/wep33.das", 0},
    {"rel/wep33.rel", 0},
    {"em/em1e.das", 0},
    {"rel/em1e.rel", 0},
    {"em/wep30.das", 0},
    {"rel/wep30.rel", 0},
    {"em/pl0c.das", 0},
    {"rel/pl0c.rel", 0},
    {"em/em3e.das", 0},
    {"rel/emmark.rel", 0},
    {"em/em3a.das", 0},
    {"rel/em3a.rel", 0},
    {"rel/st4_0.rel", 0},
    {"rel/st2_3.rel", 0},
    {"em/pl06.das", 0},
    {"rel/pl06.rel", 0},
    {"em/pl05.das", 0},
    {"em/wep26.das", 0},
    {"rel/wep26.rel", 0},
    {"em/wep27.das", 0},
    {"rel/wep27.rel", 0},
    {"em/wep28.das", 0},
    {"rel/wep28.rel", 0},
    {"em/pl0a.das", 0},
    {"rel/pl0a.rel", 0},
    {"em/pl0d.das", 0},
    {"rel/pl0d.rel", 0},
    {"rel/st3_1.rel", 0},
    {"rel/st3_2.rel", 0},
    {"rel/st3_3.rel", 0},
    {"em/wep34.das", 0},
    {"rel/wep34.rel", 0},
    {"em/wep35.das", 0},
    {"rel/wep35.rel", 0},
    {"em/wep36.das", 0},
    {"rel/wep36.rel", 0},
    {"em/wep37.das", 0},
    {"rel/wep37.rel", 0},
    {"em/wep38.das", 0},
    {"rel/wep38.rel", 0},
    {"em/wep39.das", 0},
    {"rel/wep39.rel", 0},
    {"em/wep40.das", 0},
    {"rel/wep40.rel", 0},
    {"em/wep29.das", 0},
    {"rel/wep29.rel", 0},
    {"em/wep41.das", 0},
    {"rel/wep41.rel", 0},
    {"em/wep42.das", 0},
    {"rel/wep42.rel", 0},
    {"em/wep43.das", 0},
    {"rel/wep43.rel", 0},
    {"em/wep44.das", 0},
    {"rel/wep44.rel", 0},
    {"em/em46.das", 0},
    {"em/em4c.das", 0},
    {"em/em4d.das", 0},
    {"em/em4f.das", 0},
    {"em/em50.das", 0},
    {"em/em56.das", 0},
    {"em/em5c.das", 0},
    {"em/em5d.das", 0},
    {"em/em5f.das", 0},
    {"em/em60.das", 0},
    {"em/em66.das", 0},
    {"em/em6c.das", 0},
    {"em/em6d.das", 0},
    {"em/em6f.das", 0},
    {"em/em70.das", 0},
    {"rel/st2_4.rel", 0},
    {"em/wep21.das", 0},
    {"em/wep24.das", 0},
    {"em/wep31.das", 0},
    {"em/wep32.das", 0},
    {"em/wep25.das", 0},
    {"em/wep45.das", 0},
    {"rel/wep45.rel", 0},
    {"em/wep46.das", 0},
    {"em/wep47.das", 0},
    {"rel/wep47.rel", 0},
    {"em/pl16.das", 0},
    {"em/wep48.das", 0},
    {"rel/wep48.rel", 0},
    {"em/wep49.das", 0},
    {"rel/wep49.rel", 0},
    {"em/wep50.das", 0},
    {"rel/wep50.rel", 0},
    {"rel/st5_0.rel", 0},
    {"em/em13low.das", 0},
    {"em/em71.das", 0},
    {"em/em15low.das", 0},
    {"rel/em3f.rel", 0},
    {"rel/st6_0.rel", 0},
    {"em/pl17.das", 0},
    {"em/wep51.das", 0},
    {"rel/wep51.rel", 0},
    {"em/em3f.das", 0},
    {"em/pl18.das", 0},
    {"rel/st7_0.rel", 0},
    {"em/em40.das", 0},
    {"rel/em40.rel", 0},
    {"em/em41.das", 0},
    {"rel/em41.rel", 0},
    {"em/wep52.das", 0},
    {"em/ema0.das", 0},
    {"em/ema1.das", 0},
    {"em/ema2.das", 0},
    {"em/ema3.das", 0},
    {"em/ema4.das", 0},
    {"em/ema5.das", 0},
    {"em/ema7.das", 0},
    {"em/ema9.das", 0},
    {"em/emaa.das", 0},
    {"em/emab.das", 0},
    {"em/emae.das", 0},
    {"em/em42.das", 0},
    {"rel/em42.rel", 0},
    {"em/em43.das", 0},
    {"rel/em43.rel", 0},
    {"em/em44.das", 0},
    {"rel/em44.rel", 0},
    {"em/em45.das", 0},
    {"rel/em45.rel", 0},
    {"em/em46a.das", 0},
    {"rel/em46a.rel", 0},
    {"em/em47.das", 0},
    {"rel/em47.rel", 0},
    {"em/em48.das", 0},
    {"rel/em48.rel", 0},
    {"em/em49.das", 0},
    {"rel/em49.rel", 0},
    {"em/em4a.das", 0},
    {"rel/em4a.rel", 0},
    {"em/em4b.das", 0},
    {"rel/em4b.rel", 0},
    {"em/em4ca.das", 0},
    {"rel/em4ca.rel", 0},
    {"em/em4da.das", 0},
    {"rel/em4da.rel", 0},
    {"em/em4e.das", 0},
    {"rel/em4e.rel", 0},
    {"em/em4fa.das", 0},
    {"rel/em4fa.rel", 0},
    {"em/pl19.das", 0},
    {"em/pl1a.das", 0},
    {"rel/pl1a.rel", 0},
    {"em/wep54.das", 0},
    {"rel/wep54.rel", 0},
    {"em/wep55.das", 0},
    {"em/em16low.das", 0},
    {"em/em46low.das", 0},
    {"em/em56low.das", 0},
    {"em/em66low.das", 0},
    {"em/em1Clow.das", 0},
    {"em/em4Clow.das", 0},
    {"em/em5Clow.das", 0},
    {"em/em6Clow.das", 0},
    {"em/em1Dlow.das", 0},
    {"em/em4Dlow.das", 0},
    {"em/em5Dlow.das", 0},
    {"em/em6Dlow.das", 0},
    {"em/em20low.das", 0},
    {"em/em50low.das", 0},
    {"em/em60low.das", 0},
    {"em/em70low.das", 0},
    {"em/ema3low.das", 0},
    {"em/ema5low.das", 0},
};

// The number is unsigned, so one comparison covers both ends: a negative int passed by a caller
// arrives as a huge value and gives null. The name points into the static table and must not be
// freed.
const char* FileNumberName(uint32_t fileNumber) {
  return fileNumber < FILE_NUMBERS ? FileNumberTable[fileNumber].name : nullptr;
}

namespace {

// Pairs a module number, in the form Request builds it (10000 plus a 12-bit index), with the
// module's name on the disc.
struct ModuleRow {
  int number;
  const char* name;
};

// Every module number the registry knows; the last nine are the tool modules, without code here.
constexpr ModuleRow kModules[MODULE_NUMBERS] = {
    {10372, "rel\\sscrn.rel"},
    {10385, "rel\\st1_0.rel"},
    {10386, "rel\\st1_1.rel"},
    {10387, "rel\\st1_2.rel"},
    {10388, "rel\\st1_3.rel"},
    {10389, "rel\\st2_0.rel"},
    {10390, "rel\\st2_1.rel"},
    {10391, "rel\\st2_2.rel"},
    {10392, "rel\\st2_3.rel"},
    {10393, "rel\\st2_4.rel"},
    {10394, "rel\\st3_0.rel"},
    {10395, "rel\\st3_1.rel"},
    {10396, "rel\\st3_2.rel"},
    {10397, "rel\\st3_3.rel"},
    {10398, "rel\\st4_0.rel"},
    {10399, "rel\\st5_0.rel"},
    {11157, "rel\\st6_0.rel"},
    {10406, "rel\\pl10.rel"},
    {10410, "rel\\pl11.rel"},
    {10414, "rel\\pl14.rel"},
    {10422, "rel\\em10.rel"},
    {10430, "rel\\pl0e.rel"},
    {10434, "rel\\pl0f.rel"},
    {10438, "rel\\em11.rel"},
    {10442, "rel\\em12.rel"},
    {10446, "rel\\em13.rel"},
    {10454, "rel\\em14.rel"},
    {10458, "rel\\em15.rel"},
    {10466, "rel\\em16.rel"},
    {10474, "rel\\em17.rel"},
    {10478, "rel\\em18.rel"},
    {10482, "rel\\em19.rel"},
    {10486, "rel\\em1a.rel"},
    {10490, "rel\\em1b.rel"},
    {10494, "rel\\em1c.rel"},
    {10502, "rel\\em1d.rel"},
    {10510, "rel\\em1e.rel"},
    {10514, "rel\\em1f.rel"},
    {10518, "rel\\em20.rel"},
    {10526, "rel\\em21.rel"},
    {10530, "rel\\em22.rel"},
    {10534, "rel\\em23.rel"},
    {10538, "rel\\em24.rel"},
    {10542, "rel\\em25.rel"},
    {10546, "rel\\em26.rel"},
    {10550, "rel\\em27.rel"},
    {10554, "rel\\em28.rel"},
    {10558, "rel\\em29.rel"},
    {10562, "rel\\em2a.rel"},
    {10566, "rel\\em2b.rel"},
    {10570, "rel\\em2c.rel"},
    {10574, "rel\\em2d.rel"},
    {10578, "rel\\em2e.rel"},
    {10582, "rel\\em2f.rel"},
    {10585, "rel\\em30.rel"},
    {10589, "rel\\em31.rel"},
    {10593, "rel\\em32.rel"},
    {10597, "rel\\em34.rel"},
    {10601, "rel\\em35.rel"},
    {10605, "rel\\em36.rel"},
    {10609, "rel\\em38.rel"},
    {10613, "rel\\em39.rel"},
    {10617, "rel\\em3a.rel"},
    {10620, "rel\\em3b.rel"},
    {10624, "rel\\em3c.rel"},
    {10628, "rel\\em3d.rel"},
    {10632, "rel\\emmark.rel"},
    {10636, "rel\\em3f.rel"},
    {10639, "rel\\em40.rel"},
    {10642, "rel\\em41.rel"},
    {10646, "rel\\em42.rel"},
    {10650, "rel\\em43.rel"},
    {10654, "rel\\em44.rel"},
    {10657, "rel\\em45.rel"},
    {10658, "rel\\em47.rel"},
    {10659, "rel\\em48.rel"},
    {10660, "rel\\em49.rel"},
    {10661, "rel\\em4a.rel"},
    {10662, "rel\\em4b.rel"},
    {10666, "rel\\em4e.rel"},
    {10670, "rel\\pl1a.rel"},
    {10836, "rel\\wep00.rel"},
    {10839, "rel\\wep01.rel"},
    {10842, "rel\\wep02.rel"},
    {10848, "rel\\wep04.rel"},
    {10851, "rel\\wep05.rel"},
    {10854, "rel\\wep06.rel"},
    {10857, "rel\\wep07.rel"},
    {10860, "rel\\wep08.rel"},
    {10863, "rel\\wep09.rel"},
    {10866, "rel\\wep10.rel"},
    {10869, "rel\\wep11.rel"},
    {10872, "rel\\wep12.rel"},
    {10875, "rel\\wep13.rel"},
    {10878, "rel\\wep14.rel"},
    {10881, "rel\\wep15.rel"},
    {10884, "rel\\wep16.rel"},
    {10887, "rel\\wep17.rel"},
    {10893, "rel\\wep19.rel"},
    {10917, "rel\\wep33.rel"},
    {10923, "rel\\wep51.rel"},
    {10927, "rel\\wep34.rel"},
    {10930, "rel\\wep38.rel"},
    {10933, "rel\\wep54.rel"},
    {10936, "rel\\wep48.rel"},
    {10939, "rel\\wep40.rel"},
    {10942, "rel\\wep39.rel"},
    {10945, "rel\\wep49.rel"},
    {10948, "rel\\wep30.rel"},
    {10951, "rel\\wep50.rel"},
    {10953, "rel\\wep35.rel"},
    {10956, "rel\\wep29.rel"},
    {10959, "rel\\wep41.rel"},
    {10961, "rel\\wep37.rel"},
    {10964, "rel\\wep43.rel"},
    {10966, "rel\\wep45.rel"},
    {10969, "rel\\wep47.rel"},
    {10972, "rel\\wep44.rel"},
    {10974, "rel\\wep36.rel"},
    {10977, "rel\\wep42.rel"},
    {10980, "rel\\wep28.rel"},
    {11145, "rel\\em09.rel"},
    {11146, "rel\\em46.rel"},
    {11147, "rel\\em4c.rel"},
    {11148, "rel\\em4d.rel"},
    {11149, "rel\\em4f.rel"},
    {11150, "rel\\pl02.rel"},
    {11151, "rel\\pl03.rel"},
    {11152, "rel\\pl06.rel"},
    {11153, "rel\\pl0a.rel"},
    {11154, "rel\\pl0d.rel"},
    {11155, "rel\\pl12.rel"},
    {11156, "rel\\st0.rel"},
    {11158, "rel\\st7_0.rel"},
    {11168, "rel\\wep03.rel"},
    {11169, "rel\\wep26.rel"},
    {11170, "rel\\wep27.rel"},
    {11171, "rel\\wep46.rel"},
    {11159, "rel\\tools.rel"},
    {11160, "rel\\t_camera.rel"},
    {11161, "rel\\t_emlist.rel"},
    {11162, "rel\\t_esp.rel"},
    {11163, "rel\\t_event.rel"},
    {11164, "rel\\t_id.rel"},
    {11165, "rel\\t_light.rel"},
    {11166, "rel\\t_movie.rel"},
    {11167, "rel\\t_sce.rel"},
};

// The tool modules are told apart by number, not by position: 11168 to 11171 lie above this range
// and count as modules with code, so a plain "from 11159 on" test would shut them out.
constexpr int kToolModulesFirst = 11159, kToolModulesLast = 11167;

// The row whose entry set a row uses: the stage modules of one stage share the first one's.
int SharedRow(int row);

// Writers go through SharedRow, so the place of a row that borrows a set stays empty: st1_1 is row
// 2, but its functions are kept in g_sets[1], the row of st1_0.
ModuleEntries g_sets[MODULE_NUMBERS];  // by the row of the set's owner
// Filled by ModuleRegisterAtStart under the same owner rows as g_sets, which lets
// ModuleRegistryClear copy place by place.
ModuleEntries g_startSets[MODULE_NUMBERS];  // those registered at start-up, which a clear restores

// Searches from the front because the numbers are not in ascending order (11157 follows 10399).
// Returns -1 for an unknown number, which must be ruled out before the result is used as an index.
int RowOfNumber(int number) {
  for (int i = 0; i < int{MODULE_NUMBERS}; ++i)
    if (kModules[i].number == number) return i;
  return -1;
}

// The name must not be null here; the registration functions check that before they call. Returns
// -1 when no row matches.
int RowOfName(const char* name) {
  for (int i = 0; i < int{MODULE_NUMBERS}; ++i)
    if (ReadNameEquals(kModules[i].name, name)) return i;
  return -1;
}

// Expects a valid row, since it indexes kModules unchecked. A row outside the listed ranges is its
// own owner.
int SharedRow(int row) {
  static const struct {
    // The ranges hold module numbers rather than rows, so kModules can be reordered without
    // touching them; each owner must keep a row there. Number 10387 (st1_2, row 3) falls in 10385
    // to 10388 and gives row 1. The last range crosses stages: st6_0 uses the set of st5_0.
    int first, last, owner;
  } kShared[] = {{10385, 10388, 10385}, {10389, 10393, 10389}, {10394, 10397, 10394}, {11157, 11157, 10399}};
  const int number = kModules[row].number;
  for (const auto& s : kShared)
    if (number >= s.first && number <= s.last) return RowOfNumber(s.owner);
  return row;
}

// Expects a valid row. Registration refuses a row without code, and a lookup of one fails an
// assertion.
bool HasCode(int row) {
  const int number = kModules[row].number;
  return number < kToolModulesFirst || number > kToolModulesLast;
}

// The kept destination of the last module request, for the poll without an out record.
struct KeptDestination {
  // Compared with the polled number, so that a destination kept for one module is not filled with
  // the record of another. The cleared value 0 can't match, because lookups start at 10000.
  int number;
  // Belongs to the requester and must stay valid until the lookup has copied into it; null means
  // there is nothing to fill.
  void* destination;
  // Bytes available at the destination, checked against the size of a ModuleRecord at the lookup
  // and not at the request.
  uint32_t capacity;
};
// There is a single slot: each successful request replaces it, and a lookup that gets its record
// allocated empties it.
KeptDestination g_kept;

// Common end of the three request functions. It does not check that the number has a row in
// kModules or a registered set; that shows up at the lookup. The -1 equals DVD_OPEN_FAILED, which
// DvdFailureReported takes as already printed, so the message has to come before the return.
int Request(const char* name, void* destination, uint32_t capacity) {
  if (!name || std::strlen(name) >= 32) {
    ReadErrorPrint("DVD", name ? name : "(null)", "the module name has 32 characters or more");
    return -1;
  }
  // Room for 31 characters and the terminator. The length test above lets nothing longer through,
  // so the copy is not cut short.
  char copy[32];
  std::snprintf(copy, sizeof copy, "%s", name);
  // The mask keeps the number between 10000 and 14095 whatever the search returns, so it can't be
  // mistaken for a negative failure code. An index of 385 gives 10385, the number of st1_0.
  const int number = 10000 + (DiscNameFind(copy) & 0xFFF);
  g_kept = {number, destination, capacity};
  return number;
}

}  // namespace

// Replaces the whole set of the owner row, null members included. For a stage module this affects
// its companions too: registering st1_2 changes what st1_0, st1_1 and st1_3 run. False for a null
// or unknown name and for a tool module.
bool ModuleRegister(const char* name, const ModuleEntries& entries) {
  const int row = name ? RowOfName(name) : -1;
  if (row < 0 || !HasCode(row)) return false;
  g_sets[SharedRow(row)] = entries;
  return true;
}

// False can mean either a name that ModuleRegister would refuse too or a set that is already
// taken.
bool ModuleRegisterIfNone(const char* name, const ModuleEntries& entries) {
  const int row = name ? RowOfName(name) : -1;
  if (row < 0 || !HasCode(row)) return false;
  const ModuleEntries& set = g_sets[SharedRow(row)];
  // One function is enough to make the set count as taken. Since sets are shared, st2_3 is refused
  // once st2_0 has registered.
  if (set.prolog || set.epilog || set.unresolved) return false;
  g_sets[SharedRow(row)] = entries;
  return true;
}

// The set takes effect at once and also becomes the one that ModuleRegistryClear brings back.
bool ModuleRegisterAtStart(const char* name, const ModuleEntries& entries) {
  if (!ModuleRegister(name, entries)) return false;
  // ModuleRegister has succeeded by now, so the name is known and RowOfName can't give -1, which
  // SharedRow could not take.
  g_startSets[SharedRow(RowOfName(name))] = entries;
  return true;
}

// Sets registered only for the running game vanish, and start-up sets that were replaced since
// return. Records handed out earlier hold handles, not functions, so they follow the change: where
// the set is now empty, ModuleProlog gives -1.
void ModuleRegistryClear() {
  for (int set = 0; set < int{MODULE_NUMBERS}; ++set) g_sets[set] = g_startSets[set];
}

// True for the tool modules as well, although a lookup refuses them; it tells that the number has
// a row, not that it has code.
bool ModuleNumberKnown(int moduleNumber) { return RowOfNumber(moduleNumber) >= 0; }

// The name has backslashes, as in kModules, unlike those from FileNumberName. Null for an unknown
// number.
const char* ModuleNumberName(int moduleNumber) {
  const int row = RowOfNumber(moduleNumber);
  return row >= 0 ? kModules[row].name : nullptr;
}

// Resolves a handle at the moment of the call, so a set registered after the record was built is
// the one used. The handle picks the set and the word picks the function within it. Null for a
// null record, a word outside the three entry words, or an empty or out-of-range handle.
ModuleEntry ModuleRecordEntry(const ModuleRecord* record, uint32_t word) {
  if (!record || word < MODULE_WORD_PROLOG || word > MODULE_WORD_UNRESOLVED) return nullptr;
  const uint32_t handle = record->words[word];
  // Handles count from 1 so that 0, left by the clearing of the record, can mean "no entry";
  // handle 2 stands for g_sets[1].
  if (handle == 0 || handle > MODULE_NUMBERS) return nullptr;
  const ModuleEntries& set = g_sets[handle - 1];
  switch (word) {
    case MODULE_WORD_PROLOG: return set.prolog;
    case MODULE_WORD_EPILOG: return set.epilog;
    default: return set.unresolved;
  }
}

// Passes on the entry's own answer, or -1 when there is none to call; an entry that itself answers
// -1 looks the same to the caller.
int ModuleProlog(ModuleRecord* record) {
  const ModuleEntry entry = ModuleRecordEntry(record, MODULE_WORD_PROLOG);
  return entry ? entry(0, record) : -1;
}

// Works as ModuleProlog does. It does not free the record, which stays with its owner.
int ModuleEpilog(ModuleRecord* record) {
  const ModuleEntry entry = ModuleRecordEntry(record, MODULE_WORD_EPILOG);
  return entry ? entry(0, record) : -1;
}

// Takes the argument list of a file read, but the second destination, offset, size, flags and
// caller's position are ignored. The name's extension is not examined either, so telling module
// numbers from data numbers is up to the caller.
int DvdModuleRequest(uint32_t fileNumber, void* destination, uint32_t capacity, uint32_t, uint32_t, uint32_t,
                     uint32_t, const char*, int) {
  const uint32_t fno = fileNumber;
  // This limit is FILE_NUMBER_MAX, while the null test below depends on FILE_NUMBERS. Should
  // execution continue after the break, a number outside the table still ends in -1.
  if (!(fno <= FILE_NUMBER_MAX)) {
    if (SysAssert("(0<=fno) && (fno<=2627)", DVDREQ_SOURCE, __LINE__, nullptr)) SysDebugBreak();
  }
  const char* name = FileNumberName(fno);
  if (!name) {
    const std::string number = std::to_string(fno);
    ReadErrorPrint("DVD", number.c_str(), "the file number lies outside the file-number table");
    return -1;
  }
  return Request(name, destination, capacity);
}

int DvdModuleRequestByName(const char* name, void* destination, uint32_t capacity, uint32_t flags) {
  const uint32_t mode = flags;
  // Bit 3 is 0x0008, the value of DVD_READ_ALLOC_HEAP. The flags serve this check alone and are
  // not passed on.
  SYS_ASSERT(mode&(1 << 3), DVDREQ_SOURCE, nullptr);
  return Request(name, destination, capacity);
}

// The request by name for callers without flags, hence without the check on bit 3.
int DvdModuleRequestName(const char* name, void* destination, uint32_t capacity) {
  return Request(name, destination, capacity);
}

// Completes in one call, as no reading is involved. Below 10000 it answers 0 and leaves the
// outputs alone; otherwise the byte counts become 0, since no file data were placed. It answers 1
// when done and -3 when memory or the destination falls short.
int DvdModuleLookup(int moduleNumber, uint32_t* mainBytes, uint32_t* auxBytes, void** out) {
  if (moduleNumber < 10000) return 0;
  if (mainBytes) *mainBytes = 0;
  if (auxBytes) *auxBytes = 0;
  auto* p_module = static_cast<ModuleRecord*>(
      MemAlloc(sizeof(ModuleRecord), DVDREQ_SOURCE, 0, 0, MEM_AREA_CURRENT, 16));
  SYS_ASSERT(p_module, DVDREQ_SOURCE, nullptr);
  // Leaving here keeps g_kept as it was, so a repeated poll can still fill the destination.
  if (!p_module) return -3;
  // Zero words mean "no entry", so a record that gets no handles below makes ModuleProlog and
  // ModuleEpilog answer -1.
  std::memset(p_module, 0, sizeof *p_module);
  const int row = RowOfNumber(moduleNumber);
  if (row < 0 || !HasCode(row)) {
    SYS_ASSERT_FAIL(DVDREQ_SOURCE, nullptr);
  } else {
    const int set = SharedRow(row);
    const ModuleEntries& e = g_sets[set];
    // Number 10387 is row 3, its set is 1 and its handle 2, which ModuleRecordEntry turns back
    // into g_sets[1].
    const uint32_t handle = static_cast<uint32_t>(set) + 1;
    if (!e.prolog && !e.epilog && !e.unresolved) SYS_ASSERT_FAIL(DVDREQ_SOURCE, nullptr);
    // The three words carry the same handle; a word stays 0 where the set lacks that function, so
    // that its absence can be read from the record.
    p_module->words[MODULE_WORD_PROLOG] = e.prolog ? handle : 0;
    p_module->words[MODULE_WORD_EPILOG] = e.epilog ? handle : 0;
    p_module->words[MODULE_WORD_UNRESOLVED] = e.unresolved ? handle : 0;
  }
  int answer = 1;
  if (out) {
    *out = p_module;
  } else {
    // With no kept destination, or one kept for another number, nothing is copied and the answer
    // stays 1.
    if (g_kept.number == moduleNumber && g_kept.destination) {
      // The record is copied whole or not at all. The -3 equals DVD_NO_MEMORY, which counts as
      // already printed, hence the message.
      if (g_kept.capacity >= sizeof(ModuleRecord)) {
        std::memcpy(g_kept.destination, p_module, sizeof *p_module);
      } else {
        const std::string number = std::to_string(moduleNumber);
        ReadErrorPrint("DVD", number.c_str(), "the destination is too small for the module record");
        answer = -3;
      }
    }
    // Without an out pointer the allocated record was just a temporary. With one, ownership has
    // passed to the caller and it must not be freed here.
    MemFree(p_module);
  }
  // Forgets the destination on both paths, so a later poll can't write to memory its owner may
  // have released. A second poll of the same number without an out pointer copies nothing.
  g_kept = {};
  return answer;
}
