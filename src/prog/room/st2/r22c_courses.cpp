/*
 * Builds the eight course tables as flat word lists and reads such lists back into entries. Each
 * course is described row by row, sorted by frame and flattened once, on the first request; later
 * requests hand out the same storage. The reader accepts a word list from elsewhere just as well,
 * moving a cursor through it and checking the remaining length before each access. Its entries
 * point into the words instead of copying them, so the words must outlive the course read from
 * them.
 */
#include "prog/room/st2/r22c_courses.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace {

constexpr int kScoreRows = 8, kColumns = 4;
// The row is the target kind and the column the sort of hit, so R22cPoints(1, 1) gives 200. Kinds
// 2 and 4 cost 1000 whichever way they are hit.
constexpr int32_t kScore[kScoreRows][kColumns] = {
    {50, 100, 10, 25},         {50, 200, 20, 50}, {-1000, -1000, -1000, -1000}, {500, 500, 100, 100},
    {-1000, -1000, -1000, -1000}, {50, 100, 10, 25}, {0, 0, 0, 0},               {0, 0, 0, 0},
};

// ---- The reader ------------------------------------------------------------------------------------

uint32_t StepWords(int32_t op) {
  // The size includes the op itself: a move is the op plus x, y, z and speed, hence 5. Zero means
  // an unknown op, after which the reader can't tell where the next step begins.
  switch (op) {
    case R22C_STEP_RISE: case R22C_STEP_DROP: case R22C_STEP_STAY: return 1;
    case R22C_STEP_WAIT: return 2;
    case R22C_STEP_MOVE: return 5;
    default: return 0;
  }
}

// Text beyond 127 characters is cut off by snprintf, so a long table name shortens the line. The
// reader passes entry -1 for a fault in the header.
std::string Line(const char* name, int entry, const char* fault, int32_t value) {
  char text[128];
  std::snprintf(text, sizeof text, "%s: entry %d: %s %d", name, entry, fault, static_cast<int>(value));
  return text;
}

// ---- The eight tables --------------------------------------------------------------------------------

constexpr int32_t kY = 300;

struct Row {
  int32_t frame, kind;
  std::vector<int32_t> words;  // x, y, z and the steps
};

// Rows may be added in any order, since Words sorts them; `end` becomes the second header word.
struct Table {
  std::vector<Row> rows;
  int32_t end = 0;
  void Target(int32_t frame, int32_t kind, int32_t x, int32_t z, int32_t wait) {
    rows.push_back({frame, kind, {x, kY, z, R22C_STEP_RISE, R22C_STEP_WAIT, wait, R22C_STEP_DROP}});
  }
  // Rises at one end of the x range and crosses it `crossings` times at the speed before dropping.
  void Crosser(int32_t frame, int32_t kind, int32_t z, int crossings, int32_t speed) {
    Row r{frame, kind, {-3000, kY, z, R22C_STEP_RISE}};
    // Even passes head for 3000 and odd ones for -3000, so four crossings finish where the target
    // rose.
    for (int i = 0; i < crossings; ++i)
      r.words.insert(r.words.end(), {R22C_STEP_MOVE, i % 2 ? -3000 : 3000, kY, z, speed});
    r.words.push_back(R22C_STEP_DROP);
    rows.push_back(r);
  }
  // The row has no words of its own, which matches the reader taking only frame and kind for a
  // control entry.
  void Control(int32_t frame, int32_t kind) { rows.push_back({frame, kind, {}}); }
  // `n` targets of the kinds (cycled) spread over [from, to) on the grid.
  void Spread(int n, std::initializer_list<int32_t> kinds, int32_t from, int32_t to, int32_t wait, int seed) {
    const std::vector<int32_t> k(kinds);
    for (int i = 0; i < n; ++i) {
      // Multiplying before dividing keeps the spacing even, and / 30 * 30 cuts the offset to a
      // multiple of 30. For 17 targets from 300 to 3900, i = 1 gives 3600 / 17 = 211, cut to 210,
      // so frame 510.
      const int32_t frame = from + (to - from) * i / n / 30 * 30;
      const int j = i + seed;
      // The seed shifts the pattern so that several spreads in one course start at different
      // places. With seed 1 the first target has j = 1: x = -3000 + 1500 * 2 = 0 and z = -16000 -
      // 4000 * 3 = -28000.
      Target(frame, k[static_cast<size_t>(i) % k.size()], -3000 + 1500 * (j * 2 % 5), -16000 - 4000 * (j * 3 % 6),
             wait);
    }
  }
  std::vector<int32_t> Words() {
    // The sort must be stable: rows of equal frame, such as the two crossers at 3900, keep the
    // order they were added in.
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.frame < b.frame; });
    std::vector<int32_t> w{static_cast<int32_t>(rows.size()), end};
    for (const Row& r : rows) {
      w.push_back(r.frame), w.push_back(r.kind);
      w.insert(w.end(), r.words.begin(), r.words.end());
    }
    return w;
  }
};

std::vector<int32_t> Course(int course, int level) {
  Table t;
  // The key is course and level as two digits, so 32 is course 3 at level 2. In each case the
  // plain, rich and special targets add up to 25, the value of R22C_COUNTED_TARGETS; changing one
  // count means adjusting another.
  switch (course * 10 + level) {
    case 11:
      t.end = 4800;
      t.Target(0, R22C_KIND_PLAIN, 0, -21000, 240);
      t.Crosser(3900, R22C_KIND_PLAIN, -24000, 4, 50);
      t.Crosser(3900, R22C_KIND_PLAIN, -32000, 4, 50);
      t.Spread(17, {R22C_KIND_PLAIN}, 300, 3900, 240, 1);
      t.Spread(5, {R22C_KIND_RICH}, 450, 3600, 200, 3);
      t.Control(2100, R22C_CONTROL_MUSIC);
      break;
    case 12:
      t.end = 6000;
      t.Spread(19, {R22C_KIND_PLAIN}, 0, 5100, 180, 0);
      t.Spread(5, {R22C_KIND_RICH}, 300, 5000, 150, 2);
      t.Spread(1, {R22C_KIND_SPECIAL}, 4500, 4600, 180, 4);
      t.Spread(3, {R22C_KIND_PENALTY}, 600, 5100, 180, 1);
      t.Control(2400, R22C_CONTROL_MUSIC);
      break;
    case 21:
      t.end = 7500;
      t.Spread(20, {R22C_KIND_PLAIN}, 0, 6600, 240, 0);
      t.Spread(5, {R22C_KIND_RICH}, 300, 6300, 200, 2);
      t.Spread(5, {R22C_KIND_PENALTY}, 600, 6600, 240, 3);
      t.Control(2400, R22C_CONTROL_MUSIC);
      break;
    case 22:
      t.end = 7500;
      t.Spread(18, {R22C_KIND_PLAIN}, 0, 6600, 180, 0);
      t.Spread(5, {R22C_KIND_RICH}, 300, 6300, 150, 2);
      t.Spread(2, {R22C_KIND_SPECIAL}, 3000, 6000, 180, 4);
      t.Spread(1, {R22C_KIND_PENALTY}, 1800, 1900, 180, 1);
      t.Control(3300, R22C_CONTROL_MUSIC);
      break;
    case 31:
      t.end = 7500;
      t.Spread(20, {R22C_KIND_PLAIN}, 0, 6600, 240, 0);
      t.Spread(5, {R22C_KIND_RICH}, 300, 6300, 200, 2);
      t.Spread(2, {R22C_KIND_PENALTY}, 1200, 6000, 240, 3);
      t.Control(2100, R22C_CONTROL_MUSIC);
      break;
    case 32:
      t.end = 8400;
      t.Spread(19, {R22C_KIND_PLAIN}, 0, 7500, 180, 0);
      t.Spread(5, {R22C_KIND_RICH}, 300, 7200, 150, 2);
      t.Spread(1, {R22C_KIND_SPECIAL}, 5400, 5500, 180, 4);
      t.Spread(1, {R22C_KIND_PENALTY}, 4200, 4300, 180, 1);
      // The wait of 3000 would outlast the drop control at 2970, 570 frames after this target
      // fires, so the control is what brings it down.
      t.Target(2400, R22C_KIND_PENALTY_DROPPED, 0, -30000, 3000);
      t.Target(7200, R22C_KIND_PENALTY_DROPPED, 0, -30000, 3000);
      t.Control(2970, R22C_CONTROL_DROP);
      t.Control(3000, R22C_CONTROL_MUSIC);
      t.Control(7800, R22C_CONTROL_DROP);
      break;
    case 41:
      t.end = 7500;
      t.Spread(18, {R22C_KIND_PLAIN}, 0, 6600, 180, 0);
      t.Spread(6, {R22C_KIND_RICH}, 300, 6300, 150, 2);
      t.Spread(1, {R22C_KIND_SPECIAL}, 4800, 4900, 180, 4);
      t.Spread(20, {R22C_KIND_PENALTY}, 150, 6600, 180, 1);
      t.Target(900, R22C_KIND_PENALTY_DROPPED, 0, -30000, 3000);
      t.Control(1470, R22C_CONTROL_DROP);
      t.Control(3000, R22C_CONTROL_MUSIC);
      break;
    case 42:
      t.end = 7500;
      for (int i = 0; i < 5; ++i) t.Target(0, R22C_KIND_PENALTY_DROPPED, -3000 + 1500 * i, -20000, 270);
      t.Target(0, R22C_KIND_PLAIN, -1500, -28000, 270);
      t.Target(0, R22C_KIND_PLAIN, 1500, -28000, 270);
      t.Spread(18, {R22C_KIND_PLAIN}, 300, 6600, 180, 0);
      t.Spread(5, {R22C_KIND_RICH}, 450, 6300, 150, 2);
      t.Spread(32, {R22C_KIND_PENALTY}, 300, 6900, 150, 1);
      t.Control(270, R22C_CONTROL_DROP);
      t.Control(1500, R22C_CONTROL_MUSIC);
      break;
    default:
      break;
  }
  return t.Words();
}

const std::array<std::vector<int32_t>, R22C_COURSES * R22C_LEVELS>& Tables() {
  // Built on the first call and not changed afterwards, so pointers into these vectors stay valid.
  // Course 3 at level 2 sits at index 2 * 2 + 2 - 1 = 5.
  static const std::array<std::vector<int32_t>, R22C_COURSES * R22C_LEVELS> tables = [] {
    std::array<std::vector<int32_t>, R22C_COURSES * R22C_LEVELS> t;
    for (int c = 1; c <= R22C_COURSES; ++c)
      for (int l = 1; l <= R22C_LEVELS; ++l) t[static_cast<size_t>((c - 1) * R22C_LEVELS + l - 1)] = Course(c, l);
    return t;
  }();
  return tables;
}

}  // namespace

bool R22cCourseRead(const int32_t* words, size_t wordCount, const char* name, R22cCourse* out) {
  *out = R22cCourse{};
  // This test has to come first, because wordCount - 2 below would wrap around for a shorter
  // table.
  if (!words || wordCount < 2) {
    out->faults.push_back(std::string(name) + ": no header");
    return false;
  }
  const int32_t count = words[0];
  out->endFrame = words[1];
  // An entry takes at least two words, so 12 words can hold 5 entries at most. The sign is tested
  // before the cast, which would turn a negative count into a huge one.
  if (count < 0 || static_cast<size_t>(count) > (wordCount - 2) / 2) {
    out->faults.push_back(Line(name, -1, "count", count));
    return false;
  }
  size_t at = 2;
  for (int n = 0; n < count; ++n) {
    if (wordCount - at < 2) {
      out->faults.push_back(Line(name, n, "past the end at word", static_cast<int32_t>(at)));
      return false;
    }
    R22cEntry e;
    e.record = words + at;
    e.frame = words[at], e.kind = words[at + 1];
    at += 2;
    // Control entries end here with null steps and zero sizes. An unknown control kind is also
    // taken as two words, so reading goes on at the next entry.
    if (e.kind >= R22C_CONTROL_DROP) {
      if (e.kind > R22C_CONTROL_MUSIC) out->faults.push_back(Line(name, n, "control kind", e.kind));
      else out->entries.push_back(e);
      continue;
    }
    if (wordCount - at < 3) {
      out->faults.push_back(Line(name, n, "no place at word", static_cast<int32_t>(at)));
      return false;
    }
    e.x = static_cast<float>(words[at]), e.y = static_cast<float>(words[at + 1]), e.z = static_cast<float>(words[at + 2]);
    at += 3;
    e.steps = words + at;
    bool ended = false;
    while (!ended && at < wordCount) {
      const int32_t op = words[at];
      const uint32_t size = StepWords(op);
      if (size == 0) {
        out->faults.push_back(Line(name, n, "step op", op));
        return false;
      }
      // Leaves `ended` false, so a step cut off by the end of the table is reported below like a
      // missing drop or stay.
      if (wordCount - at < size) break;
      at += size;
      ended = op == R22C_STEP_DROP || op == R22C_STEP_STAY;
    }
    if (!ended) {
      out->faults.push_back(Line(name, n, "steps without an end at word", static_cast<int32_t>(at)));
      return false;
    }
    e.stepWords = static_cast<uint32_t>(words + at - e.steps);
    // Counts from the frame word, four bytes a word: a target that rises, waits and drops has 2 +
    // 3 + 4 = 9 words, or 36 bytes.
    e.recordBytes = static_cast<uint32_t>(words + at - e.record) * 4;
    // The kind is judged only after the whole record has been passed, so the cursor already stands
    // at the next entry when this one is refused.
    if (e.kind < 0 || e.kind > R22C_KIND_TARGET_LAST) out->faults.push_back(Line(name, n, "target kind", e.kind));
    else out->entries.push_back(e);
  }
  return out->faults.empty();
}

const int32_t* R22cCourseWords(int course, int level, size_t* wordCount) {
  *wordCount = 0;
  if (course < 1 || course > R22C_COURSES || level < 1 || level > R22C_LEVELS) return nullptr;
  const std::vector<int32_t>& w = Tables()[static_cast<size_t>((course - 1) * R22C_LEVELS + level - 1)];
  *wordCount = w.size();
  return w.data();
}

bool R22cKindCounted(int32_t kind) {
  // Everything else passes, control kinds included, so ask this only about target kinds.
  return kind != R22C_KIND_PENALTY && kind != R22C_KIND_BONUS && kind != R22C_KIND_PENALTY_DROPPED;
}

int R22cPoints(int kind, int column) {
  if (kind < 0 || kind >= kScoreRows || column < 0 || column >= kColumns) return 0;
  return kScore[kind][column];
}
