// Room 0x22c's course tables through their checked reader: the eight tables' counts, end frames, kinds
// and telling rows; small tables with each fault the reader refuses; the score table's rows.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <vector>

#include "prog/room/st2/r22c_courses.h"

namespace room_st2_r22c_courses_test {

namespace {

// Drops the reader's result, so callers must look at the returned course's faults to learn whether
// the table was accepted.
R22cCourse Read(const std::vector<int32_t>& w) {
  R22cCourse c;
  R22cCourseRead(w.data(), w.size(), "test table", &c);
  return c;
}

// Each row's kinds and controls add up to its entry count: course 1 level 2 has 19 + 5 + 1 + 3
// targets and one control, 29 in all. Only kinds 0, 1 and 5 make up the counted targets, here 19 +
// 5 + 1 = 25; kinds 2 and 4 come on top, which is why course 4 level 2 can hold 64 entries and
// still count 25.
TEST(R22cCourses, TheEightTablesHaveTheirCountsEndFramesAndTwentyFiveCountedTargets) {
  struct Row {
    int course, level, entries, end;
    std::map<int, int> kinds;
    std::vector<std::pair<int, int>> controls;  // kind, frame
  };
  const Row rows[] = {
      {1, 1, 26, 4800, {{0, 20}, {1, 5}}, {{254, 2100}}},
      {1, 2, 29, 6000, {{0, 19}, {1, 5}, {5, 1}, {2, 3}}, {{254, 2400}}},
      {2, 1, 31, 7500, {{0, 20}, {1, 5}, {2, 5}}, {{254, 2400}}},
      {2, 2, 27, 7500, {{0, 18}, {1, 5}, {5, 2}, {2, 1}}, {{254, 3300}}},
      {3, 1, 28, 7500, {{0, 20}, {1, 5}, {2, 2}}, {{254, 2100}}},
      {3, 2, 31, 8400, {{0, 19}, {1, 5}, {5, 1}, {2, 1}, {4, 2}}, {{252, 2970}, {254, 3000}, {252, 7800}}},
      {4, 1, 48, 7500, {{0, 18}, {1, 6}, {5, 1}, {2, 20}, {4, 1}}, {{252, 1470}, {254, 3000}}},
      {4, 2, 64, 7500, {{0, 20}, {1, 5}, {2, 32}, {4, 5}}, {{252, 270}, {254, 1500}}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(testing::Message() << "course " << r.course << " level " << r.level);
    size_t n = 0;
    const int32_t* w = R22cCourseWords(r.course, r.level, &n);
    R22cCourse c;
    ASSERT_TRUE(R22cCourseRead(w, n, "table", &c));
    EXPECT_EQ(c.entries.size(), static_cast<size_t>(r.entries));
    EXPECT_EQ(c.endFrame, r.end);
    std::map<int, int> kinds;
    std::vector<std::pair<int, int>> controls;
    int counted = 0, last = 0;
    for (const R22cEntry& e : c.entries) {
      // Equal frames are allowed, since several targets may appear together; only a step backwards
      // breaks the order.
      EXPECT_GE(e.frame, last) << "firing order";
      last = e.frame;
      // Kinds from R22C_CONTROL_DROP up are controls, which carry no place or steps, so they are
      // set aside before the position checks and the counting.
      if (e.kind >= R22C_CONTROL_DROP) {
        controls.push_back({e.kind, e.frame});
        continue;
      }
      ++kinds[e.kind];
      counted += R22cKindCounted(e.kind);
      EXPECT_EQ(e.y, 300.0f);
      EXPECT_TRUE(e.x >= -3000.0f && e.x <= 3000.0f && e.z >= -36000.0f && e.z <= -16000.0f);
      EXPECT_LT(e.frame, r.end);
    }
    EXPECT_EQ(kinds, r.kinds);
    EXPECT_EQ(controls, r.controls);
    EXPECT_EQ(counted, R22C_COUNTED_TARGETS);
  }
  // Starts at 1 so that the zero expected below proves the call wrote the size for an unknown
  // course. Levels count from 1, so level 0 is refused as well.
  size_t n = 1;
  EXPECT_EQ(R22cCourseWords(5, 1, &n), nullptr);
  EXPECT_EQ(n, 0u);
  EXPECT_EQ(R22cCourseWords(1, 0, &n), nullptr);
}

TEST(R22cCourses, TellingRowsOpenAndCrossTheRange) {
  size_t n = 0;
  R22cCourse c;
  const int32_t* words = R22cCourseWords(1, 1, &n);
  ASSERT_TRUE(R22cCourseRead(words, n, "1-1", &c));
  const R22cEntry& first = c.entries[0];
  EXPECT_EQ(first.frame, 0);
  EXPECT_EQ(first.kind, 0);
  EXPECT_EQ(first.x, 0.0f);
  EXPECT_EQ(first.z, -21000.0f);
  // stepWords counts operands as well as ops: rise, wait with its 240, and drop make four words.
  EXPECT_EQ(std::vector<int32_t>(first.steps, first.steps + first.stepWords),
            (std::vector<int32_t>{R22C_STEP_RISE, R22C_STEP_WAIT, 240, R22C_STEP_DROP}));
  int crossers = 0;
  for (const R22cEntry& e : c.entries) {
    if (e.frame != 3900) continue;
    ++crossers;
    int moves = 0;
    for (uint32_t i = 0; i < e.stepWords; ++i)
      if (e.steps[i] == R22C_STEP_MOVE) {
        ++moves;
        // A move is its op followed by four operands: x, y and z, then this last one, 50 for both
        // crossers. The x is always one edge of the 3000 range, so each move heads for a side.
        EXPECT_EQ(e.steps[i + 4], 50);
        EXPECT_EQ(std::abs(e.steps[i + 1]), 3000);
        // Steps over the move's operands, so that none of them is taken for another op.
        i += 4;
      }
    EXPECT_EQ(moves, 4);
    EXPECT_EQ(e.steps[e.stepWords - 1], R22C_STEP_DROP);
  }
  EXPECT_EQ(crossers, 2);

  words = R22cCourseWords(4, 2, &n);
  ASSERT_TRUE(R22cCourseRead(words, n, "4-2", &c));
  int dropped = 0, plain = 0;
  for (const R22cEntry& e : c.entries)
    if (e.frame == 0) {
      dropped += e.kind == R22C_KIND_PENALTY_DROPPED;
      plain += e.kind == R22C_KIND_PLAIN;
      // The third step word equals the frame of this table's first 252 control, 270, so a change
      // to one needs the same change to the other.
      if (e.kind == R22C_KIND_PENALTY_DROPPED) { EXPECT_EQ(e.steps[2], 270); }
    }
  EXPECT_EQ(dropped, 5);
  EXPECT_EQ(plain, 2);
}

// A refused entry whose length is still known is skipped and reading goes on: after the kind-9
// target with steps 0 and 1, the control at frame 10 is kept. Faults in the header are reported as
// entry -1 and keep nothing. Word numbers count from the start of the table, so the first entry's
// place is at word 4 and its steps begin at word 7. A missing end is reported just past the last
// word (10), but a move lacking operands at the move itself (7).
TEST(R22cCourses, TheReaderRefusesBadEntriesWithALineNamingTableAndEntry) {
  struct Case {
    const char* what;
    std::vector<int32_t> words;
    size_t kept;
    const char* line;
  };
  const Case cases[] = {
      {"a kind-9 placement is left out", {2, 100, 0, 9, 0, 300, -20000, 0, 1, 10, 254}, 1,
       "test table: entry 0: target kind 9"},
      {"a negative kind is left out", {1, 100, 0, -1, 0, 300, -20000, 4}, 0, "test table: entry 0: target kind -1"},
      {"control kind 255", {2, 100, 5, 255, 6, 252}, 1, "test table: entry 0: control kind 255"},
      {"a count past the words", {9, 100, 0, 254}, 0, "test table: entry -1: count 9"},
      {"a negative count", {-1, 100}, 0, "test table: entry -1: count -1"},
      {"steps without an end", {1, 100, 0, 0, 0, 300, -20000, 0, 2, 30}, 0,
       "test table: entry 0: steps without an end at word 10"},
      {"a move cut short", {1, 100, 0, 0, 0, 300, -20000, 3, 100, 300}, 0,
       "test table: entry 0: steps without an end at word 7"},
      {"an unknown op", {2, 100, 0, 254, 5, 0, 0, 300, -20000, 7, 1}, 1, "test table: entry 1: step op 7"},
      {"a place cut short", {1, 100, 0, 0, 0, 300}, 0, "test table: entry 0: no place at word 4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    R22cCourse out;
    // The result is false even when some entries were kept, so a caller has to treat false as
    // "something was refused", not as "empty".
    EXPECT_FALSE(R22cCourseRead(c.words.data(), c.words.size(), "test table", &out));
    EXPECT_EQ(out.entries.size(), c.kept);
    ASSERT_EQ(out.faults.size(), 1u);
    EXPECT_EQ(out.faults[0], c.line);
  }
  // A null table of no words is refused like a faulty one and leaves no entries.
  R22cCourse none;
  EXPECT_FALSE(R22cCourseRead(nullptr, 0, "test table", &none));
  EXPECT_TRUE(none.entries.empty());

  // A good small table: a target that moves and stays, a hold, a drop.
  const R22cCourse good = Read({3, 500, 0, 1, -3000, 300, -16000, 0, 3, 3000, 300, -16000, 50, 4, 10, 253, 20, 252});
  EXPECT_TRUE(good.faults.empty());
  ASSERT_EQ(good.entries.size(), 3u);
  // The seven words are 0, then 3 with its four operands, then 4. Op 4 closes a step list just as
  // a drop does, so the reader takes the next word, 10, as the following entry's frame.
  EXPECT_EQ(good.entries[0].stepWords, 7u);
  EXPECT_EQ(good.entries[1].kind, R22C_CONTROL_HOLD);
  // Controls have no step list, so code walking the entries must check the kind or this pointer
  // first.
  EXPECT_EQ(good.entries[2].steps, nullptr);
}

TEST(R22cCourses, ScoreTableByKindAndColumnWithKindsPastItsRowsAtZero) {
  const int table[8][4] = {{50, 100, 10, 25},     {50, 200, 20, 50}, {-1000, -1000, -1000, -1000}, {500, 500, 100, 100},
                           {-1000, -1000, -1000, -1000}, {50, 100, 10, 25}, {0, 0, 0, 0},          {0, 0, 0, 0}};
  for (int k = 0; k < 8; ++k)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(R22cPoints(k, c), table[k][c]) << k << "/" << c;
  // Kinds 6 and 7 are rows of zeros inside the table, while 8, 9 and -1 lie outside it and must
  // give 0 without reading past its ends. The two column checks below do the same for 4 and -1.
  for (int k : {8, 9, -1}) EXPECT_EQ(R22cPoints(k, 0), 0);
  EXPECT_EQ(R22cPoints(0, 4), 0);
  EXPECT_EQ(R22cPoints(0, -1), 0);
}

}  // namespace

}  // namespace room_st2_r22c_courses_test
