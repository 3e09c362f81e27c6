// The game-loop suites' trace tables: rows of (frame, flag, event) for what a run changes in the game's
// state (the room entered, the current room's flags, the progress, door-unlock and shop flags,
// flagArray 0 to 63, the live placed units by set number, the areas switched on and off) and for the
// one-time events the rooms trace (scenes, movies, chapter ends, game overs, faults). The state is
// compared with the last one at every traced room call and at each Sample, and a row written for each
// difference; the frame counts the frame ends since Start. The table is compared line for line with a
// golden one in the "golden" folder beside the test source ("<name>.trace"), rewritten with
// GAME_UPDATE_GOLDEN=1.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "dwr/entry/dwr_frame.h"
#include "dwr/render/golden.h"
#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/room/roomdata.h"
#include "room/room_fixture.h"

namespace room_test {

class GoldenTrace {
 public:
  GoldenTrace() = default;
  GoldenTrace(const GoldenTrace&) = delete;
  GoldenTrace& operator=(const GoldenTrace&) = delete;
  ~GoldenTrace() { Stop(); }

  // The trace hook taken over (its lines still go to Trace()) and the state now as the first row's.
  void Start() {
    rows_.clear();
    origin_ = DwrFrameEnds();
    last_ = Take();
    active_ = this;
    RoomTraceSet(&Hook);
  }
  // The hook given back to the suite's plain one.
  void Stop() {
    if (active_ != this) return;
    active_ = nullptr;
    RoomTraceSet([](const char* line) { Trace().push_back(line); });
  }
  // The state compared now (the test's own steps, such as a room entered).
  void Sample() {
    State now = Take();
    Diff(now);
    last_ = std::move(now);
  }
  const std::vector<std::string>& Rows() const { return rows_; }
  std::string Table() const {
    std::string out;
    for (const std::string& r : rows_) out += r + "\n";
    return out;
  }
  // Sampled a last time and stopped; the table equals the golden "<name>.trace" (or rewrites it); by
  // default the name is the running test's.
  void ExpectGolden(const char* testFile) { ExpectGolden(testFile, testing::UnitTest::GetInstance()->current_test_info()->name()); }
  void ExpectGolden(const char* testFile, const std::string& name) {
    Sample();
    Stop();
    const std::string path = golden::Path(testFile, (name + ".trace").c_str());
    if (golden::Updating()) {
      std::filesystem::create_directories(std::filesystem::path(path).parent_path());
      std::ofstream(path, std::ios::binary) << Table();
      return;
    }
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in.good()) << path << ": no golden table (GAME_UPDATE_GOLDEN=1 writes it)";
    std::vector<std::string> want;
    for (std::string line; std::getline(in, line);) want.push_back(line);
    for (size_t i = 0; i < std::max(want.size(), rows_.size()); ++i) {
      const std::string a = i < rows_.size() ? rows_[i] : "(none)", b = i < want.size() ? want[i] : "(none)";
      ASSERT_EQ(a, b) << path << " row " << i + 1;
    }
  }

 private:
  struct State {
    uint16_t room = 0;
    uint32_t roomFlags = 0;
    std::array<uint32_t, 8> progress{}, doors{};
    std::array<uint32_t, 16> shop{};
    uint64_t flagArray = 0;
    std::array<uint32_t, AREA_IDS / 32> areas{};
    std::set<int> units;
  };

  static State Take() {
    State s;
    const SystemWorkGame& g = g_SystemWork->game;
    s.room = g.currentRoom;
    if (const RoomState* r = RoomStateFind(s.room)) s.roomFlags = r->flags;
    std::copy(std::begin(g.progressFlags), std::end(g.progressFlags), s.progress.begin());
    std::copy(std::begin(g.doorUnlockFlags), std::end(g.doorUnlockFlags), s.doors.begin());
    std::copy(std::begin(g.shopFlags), std::end(g.shopFlags), s.shop.begin());
    for (uint32_t n = 0; n < 64; ++n)
      if (FlagArrayTest(n)) s.flagArray |= uint64_t{1} << n;
    for (int id = 0; id < static_cast<int>(AREA_IDS); ++id)
      if (AreaIsEnabled(id)) s.areas[id / 32] |= 0x80000000u >> (id % 32);
    for (BaseObject* o = g_EnemyPool.LiveHead(); o; o = o->next) {
      const auto* e = static_cast<const EnemyBase*>(o);
      if (UnitIsLive(e) && e->setNumber != EM_SET_NONE) s.units.insert(e->setNumber);
    }
    return s;
  }
  void Row(const std::string& flag, const std::string& event) {
    char frame[16];
    std::snprintf(frame, sizeof frame, "%6llu", static_cast<unsigned long long>(DwrFrameEnds() - origin_));
    rows_.push_back(std::string(frame) + "  " + flag + "  " + event);
  }
  // Bit words (most significant bit first) compared: a row per changed bit.
  template <size_t N>
  void Bits(const char* what, const std::array<uint32_t, N>& was, const std::array<uint32_t, N>& now,
            const char* on = "set", const char* off = "clear") {
    for (size_t w = 0; w < N; ++w)
      for (uint32_t b = 0; b < 32; ++b) {
        const uint32_t m = 0x80000000u >> b;
        if ((was[w] ^ now[w]) & m) Row(std::string(what) + " " + std::to_string(32 * w + b), now[w] & m ? on : off);
      }
  }
  void Diff(const State& now) {
    if (now.room != last_.room) {
      char room[16];
      std::snprintf(room, sizeof room, "0x%03x", now.room);
      Row("room", std::string("enter ") + room);
      char flags[16];
      std::snprintf(flags, sizeof flags, "0x%08x", now.roomFlags);
      Row("room flags", flags);
    } else {
      Bits<1>("room flag", {last_.roomFlags}, {now.roomFlags});
    }
    Bits("progress flag", last_.progress, now.progress);
    Bits("door-unlock flag", last_.doors, now.doors);
    Bits("shop flag", last_.shop, now.shop);
    for (uint32_t n = 0; n < 64; ++n)
      if (((last_.flagArray ^ now.flagArray) >> n) & 1) Row("flagArray " + std::to_string(n), (now.flagArray >> n) & 1 ? "set" : "clear");
    Bits("area", last_.areas, now.areas, "on", "off");
    for (int n : now.units)
      if (!last_.units.count(n)) Row("set " + std::to_string(n), "spawn");
    for (int n : last_.units)
      if (!now.units.count(n)) Row("set " + std::to_string(n), "gone");
  }
  // The traced calls that are events of their own, by their first word.
  static bool EventLine(const std::string& line) {
    for (const char* word : {"EvtPlay", "SceChapterEnd", "SceMovie", "MoviePlay", "SceGamePortGet().GameOverStart",
                             "GameOverStart", "RoomFault", "GameSnapshotSave", "EvtReplay"})
      if (line.rfind(word, 0) == 0) return true;
    return false;
  }
  static void Hook(const char* line) {
    Trace().push_back(line);
    if (!active_) return;
    active_->Sample();
    if (EventLine(line)) active_->Row("event", line);
  }

  static inline GoldenTrace* active_ = nullptr;
  std::vector<std::string> rows_;
  uint64_t origin_ = 0;
  State last_;
};

}  // namespace room_test
