// The music's fixed tables: the loop points of the room tracks and the base volumes of every track.
#include "prog/sound/music/bgm_tables.h"

#include <cstring>

namespace {

struct LoopPoint {
  const char* path;
  // Handed unchanged to SetLoopStart. 0 is a real loop point, meaning the track repeats from its
  // beginning, as st006 and st047 do.
  uint32_t frame;
};

// The keys must equal what TrackPathOf builds, including the "ogg" folder, the backslashes and the
// case of each letter. A path with no row here, such as st017, is played without looping. Variants
// need rows of their own: st001 and st001a share the frame 557728 but are listed separately.
constexpr LoopPoint kLoopPoints[] = {
    {"ogg\\Bgm\\BGM\\st001.ogg", 557728},
    {"ogg\\Bgm\\BGM\\st001a.ogg", 557728},
    {"ogg\\Bgm\\BGM\\st003.ogg", 143203},
    {"ogg\\Bgm\\BGM\\st004.ogg", 824448},
    {"ogg\\Bgm\\BGM\\st005.ogg", 714692},
    {"ogg\\Bgm\\BGM\\st006.ogg", 0},
    {"ogg\\Bgm\\BGM\\st007.ogg", 383192},
    {"ogg\\Bgm\\BGM\\st008.ogg", 674194},
    {"ogg\\Bgm\\BGM\\st009.ogg", 907162},
    {"ogg\\Bgm\\BGM\\st010.ogg", 527122},
    {"ogg\\Bgm\\BGM\\st011.ogg", 857804},
    {"ogg\\Bgm\\BGM\\st012.ogg", 1435048},
    {"ogg\\Bgm\\BGM\\st013.ogg", 168695},
    {"ogg\\Bgm\\BGM\\st014.ogg", 296728},
    {"ogg\\Bgm\\BGM\\st015.ogg", 749036},
    {"ogg\\Bgm\\BGM\\st016.ogg", 321529},
    {"ogg\\Bgm\\BGM\\st018.ogg", 178280},
    {"ogg\\Bgm\\BGM\\st019.ogg", 1829879},
    {"ogg\\Bgm\\BGM\\st023.ogg", 229596},
    {"ogg\\Bgm\\BGM\\st024.ogg", 450768},
    {"ogg\\Bgm\\BGM\\st025.ogg", 630128},
    {"ogg\\Bgm\\BGM\\st026.ogg", 1020965},
    {"ogg\\Bgm\\BGM\\st027.ogg", 578521},
    {"ogg\\Bgm\\BGM\\st029.ogg", 1142811},
    {"ogg\\Bgm\\BGM\\st030.ogg", 471505},
    {"ogg\\Bgm\\BGM\\st031.ogg", 286409},
    {"ogg\\Bgm\\BGM\\st033.ogg", 1277003},
    {"ogg\\Bgm\\BGM\\st034.ogg", 239672},
    {"ogg\\Bgm\\BGM\\st035.ogg", 956149},
    {"ogg\\Bgm\\BGM\\st036.ogg", 611220},
    {"ogg\\Bgm\\BGM\\st037.ogg", 1473151},
    {"ogg\\Bgm\\BGM\\st038.ogg", 194488},
    {"ogg\\Bgm\\BGM\\st039.ogg", 96291},
    {"ogg\\Bgm\\BGM\\st040.ogg", 663564},
    {"ogg\\Bgm\\BGM\\st041.ogg", 2170069},
    {"ogg\\Bgm\\BGM\\st042.ogg", 672952},
    {"ogg\\Bgm\\BGM\\st043.ogg", 376195},
    {"ogg\\Bgm\\BGM\\st045.ogg", 678132},
    {"ogg\\Bgm\\BGM\\st046.ogg", 677833},
    {"ogg\\Bgm\\BGM\\st047.ogg", 0},
    {"ogg\\Bgm\\BGM\\st051.ogg", 746964},
    {"ogg\\Bgm\\BGM\\st052.ogg", 1089772},
    {"ogg\\Bgm\\BGM\\st055.ogg", 494664},
    {"ogg\\Bgm\\BGM\\st056.ogg", 264608},
    {"ogg\\Bgm\\BGM\\st057.ogg", 654623},
    {"ogg\\Bgm\\BGM\\st058.ogg", 78930},
    {"ogg\\Bgm\\BGM\\st059.ogg", 547979},
    {"ogg\\Bgm\\BGM\\st060.ogg", 431055},
    {"ogg\\Bgm\\BGM\\st061.ogg", 606213},
    {"ogg\\Bgm\\BGM\\st062.ogg", 841480},
    {"ogg\\Bgm\\BGM\\st063.ogg", 179672},
    {"ogg\\Bgm\\BGM\\st064.ogg", 1623620},
    {"ogg\\Bgm\\BGM\\st066.ogg", 846938},
    {"ogg\\Bgm\\BGM\\st067.ogg", 143203},
    {"ogg\\Bgm\\BGM\\st070.ogg", 2881249},
    {"ogg\\Bgm\\BGM\\st071.ogg", 1978601},
    {"ogg\\Bgm\\BGM\\st072.ogg", 857804},
    {"ogg\\Bgm\\BGM\\st073.ogg", 2170069},
    {"ogg\\Bgm\\BGM\\st074.ogg", 1352759},
    {"ogg\\Bgm\\BGM\\st075.ogg", 2643647},
    {"ogg\\Bgm\\BGM\\st076.ogg", 1772791},
    {"ogg\\Bgm\\BGM\\st077.ogg", 67592},
};
// The array takes its size from its rows, so a lost or doubled row would otherwise go unnoticed;
// adding a track means raising this number too.
static_assert(sizeof kLoopPoints / sizeof kLoopPoints[0] == 62);

// Indexed by room track number, so the order matters. The values stay within 127, the full scale
// by which the master volumes divide. Too many values fail to compile, but too few would silently
// leave zeros at the end.
constexpr uint8_t kRoomBase[BGM_ROOM_TRACKS] = {
    75, 70, 70, 80, 95, 90, 92, 100, 100, 75, 55, 95, 85, 80, 85, 75, 85, 100, 80, 70, 90, 90, 90, 85, 90,
    85, 95, 95, 92, 70, 85, 92, 105, 100, 95, 90, 105, 85, 110, 80, 90, 90, 93, 103, 110, 93, 85, 100, 90,
    95, 85, 90, 105, 90, 80, 100, 95, 85, 110, 85, 85, 95, 85, 85, 83, 100, 85, 90, 110, 90, 85, 100, 100,
    90, 110, 85, 110, 110, 105, 105, 105, 0,
};

// Indexed by event track number. A track with 0 here starts silent unless the caller of BgmPlay
// passes a volume of its own: track 2 needs one, while track 3 takes 120, which the default master
// of 100 turns into 94.
constexpr uint8_t kEventBase[BGM_EVENT_TRACKS] = {
    127, 127, 0, 120, 127, 127, 0, 110, 120, 0, 0, 0, 0, 0, 90, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 120, 120, 120, 90, 90, 90, 0, 0, 0, 120, 125, 120, 120, 120, 127, 90, 110, 120, 127,
    127, 127, 125, 110, 110, 120, 127, 80, 80, 127, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 127, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 120,
    120, 127, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 127, 127, 127, 127, 127,
    127, 127, 127, 127, 127, 127, 127, 127, 127, 127, 127, 127, 127, 127, 127, 127, 127, 127, 127, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 120, 120, 120, 120, 120, 120, 120, 120, 120, 120, 120, 120, 120,
    120, 120, 120, 120, 120, 120, 120, 120, 120, 120, 120, 120, 120, 120, 120, 120, 120, 120, 120, 120,
    120, 120, 120, 120, 120, 120, 120, 120, 120, 120, 120, 127, 120, 120, 120, 120, 120, 120, 127, 127,
    127, 120, 120, 120, 127, 127, 120, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    120, 120, 120, 0, 120, 120, 0, 0, 0, 0, 0, 0, 0, 120, 120, 120, 120, 120, 120,
};

}  // namespace

// Writes the frame only when the path is found, so the caller must pass a valid pointer and go by
// the result, not by the frame: st006 gives true with frame 0, an unlisted path gives false and
// leaves the frame as it was.
bool BgmLoopPoint(const std::string& path, uint32_t* frame) {
  for (const LoopPoint& p : kLoopPoints) {
    // The comparison is exact and case-sensitive; a path that differs only in case counts as a
    // track without a loop.
    if (path == p.path) {
      *frame = p.frame;
      return true;
    }
  }
  return false;
}

// An unknown type or an index outside the table gives 0, the same answer as a track whose listed
// volume is 0. The result therefore cannot tell whether a track exists; BgmPlay checks that with
// TrackValid before it asks.
int BgmBaseVolume(int type, int index) {
  if (type == 0) return index >= 0 && index < BGM_ROOM_TRACKS ? kRoomBase[index] : 0;
  if (type == 1) return index >= 0 && index < BGM_EVENT_TRACKS ? kEventBase[index] : 0;
  return 0;
}
