#include "game/walk/walk_run.h"

#include <unistd.h>

#include <bit>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <functional>
#include <set>
#include <string_view>
#include <utility>

#include "console/c_task.h"
#include "console/sys_memory.h"
#include "dwr/entry/dwr_frame.h"
#include "dwr/input/dwr_pad_script.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/game/boot/main.h"
#include "prog/game/states/game.h"
#include "prog/game/states/title.h"
#include "prog/menu/mes/mes.h"
#include "prog/menu/subscreen/sscrn.h"
#include "prog/runtime/card/card.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/event/evt_player.h"
#include "prog/sound/movie/movie.h"
#include "prog/object/pool/obj_pool.h"
#include "prog/room/frame/room_frame.h"
#include "prog/runtime/memory/main_mem.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/runtime/states/game_state.h"
#include "prog/runtime/states/ps2scheduler.h"
#include "prog/scenario/event/evt_system.h"
#include "prog/scenario/room/roomdata.h"
#include "prog/world/objects/model_object.h"

namespace walk {

namespace {

// ---- The room's lines on standard error ------------------------------------------------------------

// Standard error taken into a file of its own while it runs; the lines it got.
class ErrorLines {
 public:
  void Start() {
    std::fflush(stderr);
    file_ = std::tmpfile();
    saved_ = dup(2);
    if (file_) dup2(fileno(file_), 2);
  }
  std::vector<std::string> Stop() {
    std::vector<std::string> lines;
    std::fflush(stderr);
    if (saved_ >= 0) dup2(saved_, 2), close(saved_);
    saved_ = -1;
    if (!file_) return lines;
    std::rewind(file_);
    std::string line;
    for (int c; (c = std::fgetc(file_)) != EOF;) {
      if (c != '\n') {
        line += static_cast<char>(c);
        continue;
      }
      lines.push_back(line);
      line.clear();
    }
    if (!line.empty()) lines.push_back(line);
    std::fclose(file_);
    file_ = nullptr;
    return lines;
  }

 private:
  std::FILE* file_ = nullptr;
  int saved_ = -1;
};

// ---- The set-up, seen as it runs ---------------------------------------------------------------------

// The room table row's set-up is wrapped while the load calls it: the wrapper marks the call and its
// return around the room's own function.
struct SetUpProbe {
  RoomRow* row = nullptr;
  RoomFunction own = nullptr;
  bool called = false, returned = false;
  WorkMemory before;  // the work memory outside the room's area as its set-up is called
} g_probe;

WorkMemory WorkMemoryOutsideRoom();

void ProbedSetUp() {
  g_probe.called = true;
  g_probe.before = WorkMemoryOutsideRoom();
  g_probe.own();
  g_probe.returned = true;
}

void ProbeRestore() {
  if (g_probe.row && g_probe.row->init == ProbedSetUp) g_probe.row->init = g_probe.own;
  g_probe.row = nullptr;
}

void ProbeTrace(const char* step) {
  const std::string s = step;
  if (s == "SceSetupRoom") {
    ProbeRestore();
    const uint16_t room = g_SystemWork->game.currentRoom;
    uint32_t count = 0;
    RoomRow* rows = RoomTableRows(room >> 8, &count);
    if (!rows || (room & 0xFFu) >= count || !rows[room & 0xFFu].init) return;
    g_probe.row = &rows[room & 0xFFu];
    g_probe.own = g_probe.row->init;
    g_probe.row->init = ProbedSetUp;
  } else if (s == "SndRoomEnter") {
    ProbeRestore();
  }
}

// ---- What a room makes ---------------------------------------------------------------------------

// Units seen live by their slot and serial: a unit built later in the same slot is another.
class Seen {
 public:
  // Whether the unit is new to it.
  bool Add(const BaseObject* unit) { return units_.insert({unit, unit->slotSerial}).second; }
  void Clear() { units_.clear(); }

 private:
  std::set<std::pair<const void*, uint32_t>> units_;
};

bool IsEnemyId(uint8_t id) { return id >= 0x10 && id < 0x50; }
bool IsObjectEnemyId(uint8_t id) { return id >= 0x50 && id <= 0x61; }

struct Counters {
  Seen characters, objects, scenes;
  int enemies = 0, made = 0, started = 0;
  void Clear() { *this = Counters{}; }
  void Look() {
    for (BaseObject* u = g_EnemyPool.LiveHead(); u; u = u->next) {
      const uint8_t id = static_cast<ModelObject*>(u)->id;
      if (!IsEnemyId(id) && !IsObjectEnemyId(id)) continue;
      if (characters.Add(u)) ++(IsEnemyId(id) ? enemies : made);
    }
    for (BaseObject* u = g_ObjPool.LiveHead(); u; u = u->next) made += objects.Add(u);
    for (BaseObject* u = g_EventSystem.pool.LiveHead(); u; u = u->next) started += scenes.Add(u);
  }
};

// The flag words a room may set for good, and how many bits are on in the later that were off in the
// earlier.
struct FlagWords {
  uint32_t room = 0;
  uint32_t progress[8] = {}, doors[8] = {}, shop[16] = {};
  static FlagWords Of(uint16_t roomNumber) {
    FlagWords f;
    const SystemWorkGame& g = g_SystemWork->game;
    if (const RoomState* s = RoomStateFind(roomNumber)) f.room = s->flags;
    std::copy(std::begin(g.progressFlags), std::end(g.progressFlags), f.progress);
    std::copy(std::begin(g.doorUnlockFlags), std::end(g.doorUnlockFlags), f.doors);
    std::copy(std::begin(g.shopFlags), std::end(g.shopFlags), f.shop);
    return f;
  }
  int SetSince(const FlagWords& before) const {
    int n = std::popcount(room & ~before.room);
    for (int i = 0; i < 8; ++i) n += std::popcount(progress[i] & ~before.progress[i]) + std::popcount(doors[i] & ~before.doors[i]);
    for (int i = 0; i < 16; ++i) n += std::popcount(shop[i] & ~before.shop[i]);
    return n;
  }
};

int GameFlagsOn() {
  int n = 0;
  for (uint32_t f = 0; f < 64; ++f) n += FlagArrayTest(f) != 0;
  return n;
}

// The work memory in use outside the current area (the room's).
WorkMemory WorkMemoryOutsideRoom() {
  WorkMemory m;
  const int roomHeap = MemAreaHeap(MemGetArea());
  for (SysMemoryBlock* b = SysHeapTopBlock(); b && b != SysHeapEndBlock(); b = SysHeapBlockAt(b->next)) {
    if ((b->flags & 3u) != SYS_HEAP_FLAG_USED) continue;
    if (HeapRecordFind(reinterpret_cast<uint8_t*>(b) + SYS_HEAP_HEADER) == roomHeap) continue;
    m.used += b->size * SYS_HEAP_UNIT;
    m.high = std::max(m.high, SysHeapOffsetOf(b) + b->size * SYS_HEAP_UNIT);
  }
  return m;
}

// The standard library's hash of the bytes (built with its optimisation; the tests' own code is not).
uint64_t Digest(const std::vector<uint8_t>& bytes) {
  return std::hash<std::string_view>{}(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// ---- The walk ------------------------------------------------------------------------------------

class Walker {
 public:
  Walker(Result* result, const Measure* measure) : result_(*result), measure_(measure) {}

  void Walk(const std::vector<WalkRoom>& rooms) {
    for (size_t first = 0; first < rooms.size();) {
      size_t end = first;
      while (end < rooms.size() && rooms[end].mode == rooms[first].mode) ++end;
      Leg(std::vector<WalkRoom>(rooms.begin() + first, rooms.begin() + end));
      first = end;
    }
  }

 private:
  static bool InRoom() { return TaskGetEntry(0) == GameTask && g_SystemWork->gameState[0] == GAME_STATE_ROOM; }
  static bool InRoomNumber(uint16_t room) { return InRoom() && g_SystemWork->game.currentRoom == room; }

  void Fault(const std::string& what) { result_.faults.push_back(what); }

  // One frame of the loop, its state kept; a soft reset begins the next turn with the mode's flags.
  void Frame() {
    DwrTimerTick(0);
    const int ended = GameFrame();
    if (!measure_) Keep();
    if (ended == 1) {
      GameResetTurnBegin();
      TurnFlags();
    }
    counters_.Look();
  }
  bool FramesUntil(const std::function<bool()>& done, int limit) {
    for (int i = 0; i < limit; ++i) {
      if (done()) return true;
      Frame();
    }
    return done();
  }
  void Keep() {
    std::vector<demo_play::Section> image = demo_play::DemoPlayImage();
    if (result_.recordNames.empty())
      for (const demo_play::Section& s : image) result_.recordNames.push_back(s.name);
    FrameDigest d;
    d.room = g_SystemWork->game.currentRoom;
    d.frame = static_cast<uint32_t>(result_.frames.size());
    for (const demo_play::Section& s : image) d.records.push_back(Digest(s.bytes));
    result_.frames.push_back(std::move(d));
  }

  // The pad: the buttons held for a frame, then none.
  void Tap(uint16_t buttons, int after = 12) {
    pad_.Clear();
    pad_.Add(1, buttons);
    pad_.Add(1000000, 0);
    DwrPadScriptInstall(&pad_);
    for (int i = 0; i <= after; ++i) Frame();
  }

  // Each set of buttons in turn pressed for a few frames and released for as many, again and again.
  void Mash(const std::vector<uint16_t>& sets) {
    pad_.Clear();
    for (int i = 0; i < kRoomFrames; i += 6) pad_.Add(3, 0), pad_.Add(3, sets[(i / 6) % sets.size()]);
    pad_.Add(1000000, 0);
    DwrPadScriptInstall(&pad_);
  }

  // The buttons held from now on (none: the player stands).
  void Hold(uint16_t buttons) {
    pad_.Clear();
    pad_.Add(1000000, buttons);
    DwrPadScriptInstall(&pad_);
  }

  // ---- The modes -----------------------------------------------------------------------------------

  // The title's flags of the mode: the title's menus go straight back to the mode's own menu.
  void TurnFlags() {
    g_ResetKeepRecord->menuShown = 1;
    uint32_t& flags = g_SystemWork->sysFlags;
    flags &= ~(SYS_FLAG_TIMED | SYS_FLAG_BONUS | SYS_FLAG_SIDE_STORY);
    if (mode_ == Mode::Timed) flags |= SYS_FLAG_TIMED;
    if (mode_ == Mode::Bonus) flags |= SYS_FLAG_BONUS;
    if (mode_ == Mode::SideStory) flags |= SYS_FLAG_SIDE_STORY;
  }
  static bool TitleAt(int state, int step) {
    const TitleWork* t = TitleCurrentWork();
    return TaskGetEntry(0) == RootTask && t && t->state == state && t->step == step;
  }
  // The title's menu step reached and taken with the action button.
  bool TitleStep(int state, int step) {
    if (!FramesUntil([&] { return TitleAt(state, step); }, 900)) return false;
    Tap(DWR_PAD_BUTTON_SQUARE);
    return true;
  }
  // The mode started from the title: a game that runs is ended by a soft reset first.
  bool StartMode(Mode mode) {
    mode_ = mode;
    if (TaskGetEntry(0) == GameTask) {
      g_SystemWork->sysFlags |= SYS_FLAG_RESET_REQUEST;
      if (!FramesUntil([] { return TaskGetEntry(0) == RootTask; }, 3000)) return false;
    } else {
      TurnFlags();
    }
    bool ok = true;
    switch (mode) {
      case Mode::Main: ok = TitleStep(TITLE_MENU, TITLE_MENU_INPUT); break;
      case Mode::Timed: ok = TitleStep(TITLE_BONUS, 4) && TitleStep(TITLE_BONUS, 8) && TitleStep(TITLE_BONUS, 12); break;
      case Mode::Bonus: ok = TitleStep(TITLE_BONUS, 4); break;
      case Mode::SideStory: ok = TitleStep(TITLE_SIDE_STORY, 3); break;
    }
    return ok && FramesUntil(InRoom, 1200);
  }

  // ---- A room ---------------------------------------------------------------------------------------

  static bool MessageOpen() {
    for (int w = 0; w < MES_WINDOW_COUNT; ++w)
      if (MesRunFlags(w) & MES_RUN_RUNNING) return true;
    return false;
  }
  // Whether the room may be left: the game task runs the room, nothing holds the world and no message,
  // scene, movie or card screen is up.
  static bool ScreenOpen() { return StatFlagTest(SS_STAT_MENU_OPEN) || StatFlagTest(SS_STAT_REQUEST_PENDING); }
  static bool Free() {
    return InRoom() && SceEventLockDepth() == 0 && !EvtPlaying() && !MessageOpen() && !MoviePlaying() &&
           !CardScreenRunning() && !ScreenOpen();
  }
  // What holds the game, for a fault line.
  static std::string HeldBy() {
    std::string held;
    const auto add = [&held](bool on, const char* what) {
      if (on) held += (held.empty() ? "" : ", ") + std::string(what);
    };
    add(TaskGetEntry(0) != GameTask, "not in the game task");
    add(SceEventLockDepth() > 0, "the event lock");
    add(EvtPlaying(), "a scene");
    add(MessageOpen(), "a message");
    add(MoviePlaying(), "a movie");
    add(CardScreenRunning(), "a card screen");
    add(ScreenOpen(), "a sub-screen");
    add(GameFadeRunning(0), "fade 0");
    add(g_SystemWork->stopFlags != 0, "stop flags");
    add(g_SystemWork->game.status2 & STATUS2_SYSTEM_PAUSE, "the system pause");
    add(g_SystemWork->game.status1 & STATUS1_GAME_OVER, "the game over (its pause)");
    char state[48];
    std::snprintf(state, sizeof state, "state %u.%u, stop 0x%x", g_SystemWork->gameState[0], g_SystemWork->gameState[1],
                  g_SystemWork->stopFlags);
    return (held.empty() ? std::string("nothing") : held) + " (" + state + ")";
  }
  // What is up closed as a player closes it: a sub-screen by cross or triangle, a scene skipped by
  // select, a statement closed and a question answered by cross and square (a question's cancel, or its
  // last answer: no). Whether the
  // room is free within the frames.
  bool Dismiss(int limit) {
    for (int i = 0; i < limit && !Free(); i += 6) {
      if (ScreenOpen()) {
        Tap(DWR_PAD_BUTTON_CROSS, 2);
        Tap(DWR_PAD_BUTTON_TRIANGLE, 2);
      } else if (EvtPlaying() && !MessageOpen()) {
        Tap(DWR_PAD_BUTTON_SELECT, 2);
      } else {
        Tap(DWR_PAD_BUTTON_CROSS, 2);
        Tap(DWR_PAD_BUTTON_SQUARE, 2);
      }
    }
    Hold(0);
    return Free();
  }

  // The real room change into the room, the player put where the entry says.
  bool Change(const WalkRoom& r) {
    if (!FramesUntil(InRoom, 1200)) return false;
    if (!Dismiss(900))
      Fault(RoomText(g_SystemWork->game.currentRoom) + ": still held by " + HeldBy() + " when left for " + RoomText(r.room));
    SystemWork& sw = *g_SystemWork;
    sw.game.previousRoom = r.from ? r.from : sw.game.currentRoom;
    sw.nextRoom = r.room;
    sw.nextRoomOption = r.entrance;
    sw.nextPos[0] = r.x, sw.nextPos[1] = 0.0f, sw.nextPos[2] = r.z, sw.nextPos[3] = 1.0f;
    sw.nextAngle = r.yaw;
    Hold(r.held);
    GameStateSet(GAME_STATE_LEAVE_ROOM);
    const bool in = FramesUntil([] { return g_SystemWork->gameState[0] != GAME_STATE_ROOM; }, 300) &&
                    FramesUntil([&] { return InRoomNumber(r.room); }, 1200);
    Hold(0);
    return in;
  }

  Row Visit(const WalkRoom& r, WorkMemory* memory) {
    Row row;
    row.room = r.room;
    const FlagWords before = FlagWords::Of(r.room);
    counters_.Clear();
    g_probe = SetUpProbe{};
    ErrorLines lines;
    lines.Start();
    g_SystemWork->sysFlags |= r.sysFlags;
    if (Change(r)) {
      // The counts start over in the room: during the change the last room's units are still live.
      counters_.Clear();
      counters_.Look();
      uint32_t size = 0;
      row.setUp = g_probe.called && g_probe.returned;
      row.bare = row.setUp && RoomWorkCurrent(&size) == nullptr;
      if (!r.prompt.empty()) Mash(r.prompt);
      if (measure_ && measure_->play) {
        measure_->play(r, [&] {
          Frame();
          ++row.frames;
          return InRoomNumber(r.room);
        });
      }
      while (!measure_ && row.frames < kRoomFrames && InRoomNumber(r.room)) {
        Frame();
        ++row.frames;
      }
      if (!InRoomNumber(r.room) && FramesUntil(InRoom, 1200)) row.left = g_SystemWork->game.currentRoom;
      if (memory) *memory = g_probe.before;
    } else {
      Fault(RoomText(r.room) + ": not reached (room " + RoomText(g_SystemWork->game.currentRoom) + ", held by " +
            HeldBy() + ")");
    }
    g_SystemWork->sysFlags &= ~r.sysFlags;
    row.errors = lines.Stop();
    row.enemies = counters_.enemies;
    row.objects = counters_.made;
    row.scenes = counters_.started;
    row.flags = FlagWords::Of(r.room).SetSince(before) + GameFlagsOn();
    return row;
  }

  void Leg(const std::vector<WalkRoom>& rooms) {
    if (!StartMode(rooms.front().mode)) {
      Fault("the mode of " + RoomText(rooms.front().room) + " did not start from the title");
      return;
    }
    WorkMemory first, again;
    for (size_t i = 0; i < rooms.size(); ++i) {
      result_.rows.push_back(Visit(rooms[i], i == 0 ? &first : nullptr));
      // A room that ended the game (a soft reset to the title) leaves the next to a new start.
      if (i + 1 < rooms.size() && TaskGetEntry(0) != GameTask && !StartMode(rooms[i + 1].mode)) {
        Fault("the mode did not start again after " + RoomText(rooms[i].room));
        return;
      }
    }
    if (measure_) return;
    WalkRoom back = rooms.front();
    const Row row = Visit(back, &again);
    if (!row.setUp) Fault(RoomText(back.room) + ": its set-up did not run when entered again");
    // The same bytes in use, and none higher up (a block may come back lower where the walk freed room).
    if (again.used != first.used || again.high > first.high)
      Fault("work memory outside the room after " + RoomText(back.room) + ": " + std::to_string(first.used) +
            " bytes in use up to " + std::to_string(first.high) + " on the first visit, " + std::to_string(again.used) +
            " up to " + std::to_string(again.high) + " on its visit after the walk");
  }

 public:
  static std::string RoomText(uint16_t room) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%03x", room);
    return text;
  }

 private:
  Result& result_;
  const Measure* measure_ = nullptr;
  Mode mode_ = Mode::Main;
  Counters counters_;
  DwrPadScript pad_;
};

}  // namespace

Result WalkRun(const std::string& folder, demo_play::Host host, const std::vector<WalkRoom>& rooms,
               const Measure* measure) {
  Result result;
  demo_play::Script script;
  script.pad.Add(1000000, 0);
  demo_play::Run run;
  std::string error;
  const Measure size;
  const Measure& m = measure ? *measure : size;
  if (!run.Boot(folder, host, m.width, m.height, script, &error)) {
    result.faults.push_back("boot: " + error);
    return result;
  }
  GameTraceSet(ProbeTrace);
  Walker(&result, measure).Walk(rooms);
  GameTraceSet(nullptr);
  if (measure) run.Shutdown();
  return result;
}

// ---- The table -----------------------------------------------------------------------------------

std::string TableHeader() { return "room   stage  set-up  frames  enemies  objects  scenes  flags  errors  note"; }

std::string RowLine(const Row& row) {
  char line[160];
  const char* setUp = !row.setUp ? "no" : row.bare ? "bare" : "yes";
  std::snprintf(line, sizeof line, "0x%03x  %5d  %-6s  %6d  %7d  %7d  %6d  %5d  %6zu", row.room, row.room >> 8, setUp,
                row.frames, row.enemies, row.objects, row.scenes, row.flags, row.errors.size());
  std::string text = line;
  if (row.left) text += "  left for " + Walker::RoomText(row.left);
  return text;
}

// ---- The result between processes ----------------------------------------------------------------

namespace {

void WriteText(std::ofstream& out, const std::string& s) {
  const uint32_t n = static_cast<uint32_t>(s.size());
  out.write(reinterpret_cast<const char*>(&n), sizeof n);
  out.write(s.data(), n);
}
bool ReadText(std::ifstream& in, std::string* s) {
  uint32_t n = 0;
  if (!in.read(reinterpret_cast<char*>(&n), sizeof n) || n > (1u << 24)) return false;
  s->resize(n);
  return static_cast<bool>(in.read(s->data(), n));
}
template <class T>
void WritePlain(std::ofstream& out, const T& v) {
  out.write(reinterpret_cast<const char*>(&v), sizeof v);
}
template <class T>
bool ReadPlain(std::ifstream& in, T* v) {
  return static_cast<bool>(in.read(reinterpret_cast<char*>(v), sizeof *v));
}

}  // namespace

bool ResultWrite(const std::string& path, const Result& r) {
  std::ofstream out(path, std::ios::binary);
  WritePlain(out, static_cast<uint32_t>(r.rows.size()));
  for (const Row& row : r.rows) {
    WritePlain(out, row.room);
    WritePlain(out, static_cast<uint8_t>(row.setUp | (row.bare << 1)));
    for (int v : {row.frames, row.enemies, row.objects, row.scenes, row.flags}) WritePlain(out, v);
    WritePlain(out, row.left);
    WritePlain(out, static_cast<uint32_t>(row.errors.size()));
    for (const std::string& e : row.errors) WriteText(out, e);
  }
  WritePlain(out, static_cast<uint32_t>(r.faults.size()));
  for (const std::string& f : r.faults) WriteText(out, f);
  WritePlain(out, static_cast<uint32_t>(r.recordNames.size()));
  for (const std::string& n : r.recordNames) WriteText(out, n);
  WritePlain(out, static_cast<uint32_t>(r.frames.size()));
  for (const FrameDigest& d : r.frames) {
    WritePlain(out, d.room);
    WritePlain(out, d.frame);
    for (uint64_t v : d.records) WritePlain(out, v);
  }
  return static_cast<bool>(out);
}

bool ResultRead(const std::string& path, Result* r) {
  *r = Result{};
  std::ifstream in(path, std::ios::binary);
  uint32_t n = 0;
  if (!ReadPlain(in, &n)) return false;
  for (uint32_t i = 0; i < n; ++i) {
    Row row;
    uint8_t bits = 0;
    uint32_t errors = 0;
    if (!ReadPlain(in, &row.room) || !ReadPlain(in, &bits)) return false;
    for (int* v : {&row.frames, &row.enemies, &row.objects, &row.scenes, &row.flags})
      if (!ReadPlain(in, v)) return false;
    if (!ReadPlain(in, &row.left) || !ReadPlain(in, &errors)) return false;
    row.setUp = bits & 1, row.bare = bits & 2;
    row.errors.resize(errors);
    for (std::string& e : row.errors)
      if (!ReadText(in, &e)) return false;
    r->rows.push_back(std::move(row));
  }
  if (!ReadPlain(in, &n)) return false;
  r->faults.resize(n);
  for (std::string& f : r->faults)
    if (!ReadText(in, &f)) return false;
  if (!ReadPlain(in, &n)) return false;
  r->recordNames.resize(n);
  for (std::string& s : r->recordNames)
    if (!ReadText(in, &s)) return false;
  uint32_t frames = 0;
  if (!ReadPlain(in, &frames)) return false;
  r->frames.resize(frames);
  for (FrameDigest& d : r->frames) {
    d.records.resize(r->recordNames.size());
    if (!ReadPlain(in, &d.room) || !ReadPlain(in, &d.frame)) return false;
    for (uint64_t& v : d.records)
      if (!ReadPlain(in, &v)) return false;
  }
  return true;
}

std::string FirstDifference(const Result& a, const Result& b) {
  const size_t n = std::min(a.frames.size(), b.frames.size());
  for (size_t i = 0; i < n; ++i) {
    const FrameDigest& x = a.frames[i];
    const FrameDigest& y = b.frames[i];
    for (size_t k = 0; k < x.records.size() && k < y.records.size(); ++k)
      if (x.records[k] != y.records[k])
        return "frame " + std::to_string(x.frame) + " (room " + Walker::RoomText(x.room) + " against " +
               Walker::RoomText(y.room) + "): the " + a.recordNames[k] + " differs";
  }
  if (a.frames.size() != b.frames.size())
    return std::to_string(a.frames.size()) + " frames against " + std::to_string(b.frames.size());
  return "";
}

}  // namespace walk
