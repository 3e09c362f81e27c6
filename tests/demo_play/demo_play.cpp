/*
 * Turns a playthrough of the demo into timed pad input with checks, runs the game against it, and
 * compares the state two runs end in. The script is built first, each checkpoint stamped with the
 * pad frame it falls due on. Run::Boot then brings up the host, the window, the devices and the
 * game with that pad installed, and the play calls step whole game frames and take the checks as
 * they fall due, until Shutdown takes it all down again. For comparison the game's global records
 * are copied into named sections with host pointers made relative, so that images from two
 * processes can be sent through a file descriptor and set side by side.
 */
#include "demo_play/demo_play.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console/c_task.h"
#include "console/sys_memory.h"
#include "dwr/entry/dwr_config.h"
#include "dwr/entry/dwr_frame.h"
#include "dwr/entry/dwr_window.h"
#include "dwr/files/dwr_path.h"
#include "dwr/input/dwr_input.h"
#include "dwr/input/dwr_keyconfig.h"
#include "dwr/render/back_buffer_read.h"
#include "dwr/render/dwr_device.h"
#include "host/host.h"
#include "prog/effect/filter/filter_pipeline.h"
#include "prog/effect/light/light_manager.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/object/seam/obj_objem_port.h"
#include "prog/room/frame/room_frame.h"
#include "prog/runtime/draw/frame_draw.h"
#include "prog/runtime/input/pad.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/work.h"
#include "prog/game/boot/main.h"
#include "prog/sound/work/snd_work.h"
#include "prog/world/objects/model_object.h"
#include "demo_files.h"
#include "prog/menu/item/item_inventory.h"
#include "prog/menu/mes/mes.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/objem/door/em_door.h"
#include "prog/player/base/player_base.h"
#include "prog/room/frame/room_frame.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/game/states/game.h"
#include "prog/game/states/title.h"
#include "prog/scenario/event/evt_player.h"
#include <cmath>

namespace demo_play {

// The frame here is a game frame, as PlayTo stores it in reachedAt, not a pad frame; 0 means not
// reached yet. The last match wins: with checkpoints reached at 300 and 330, frame 310 gives the
// first one's name and frame 299 "the boot".
std::string Script::PhaseOf(uint64_t frame) const {
  std::string phase = "the boot";
  for (const Checkpoint& c : checkpoints)
    if (c.reachedAt && c.reachedAt <= frame) phase = c.name;
  return phase;
}

// ---- The script ---------------------------------------------------------------------------------

namespace {

// Appends steps and checkpoints at the script's current frame.
class Builder {
 public:
  explicit Builder(Script& s) : s_(s) {}
  void Wait(uint32_t frames) { Hold(0, frames); }
  // Keeps at_ equal to the sum of the steps added, which is what Check stamps. A step added to the
  // pad past this method would leave every later checkpoint early.
  void Hold(uint16_t buttons, uint32_t frames) {
    s_.pad.Add(frames, buttons);
    at_ += frames;
  }
  // A press of two frames and the wait after it.
  void Press(uint16_t buttons, uint32_t after) {
    // The wait holds no button, so the next press of the same button is a new one. With a wait of
    // 20 a press takes 22 frames.
    Hold(buttons, 2);
    Wait(after);
  }
  // Takes no frames itself: the check falls due once the steps added so far have been read, before
  // the effect of the next ones. It returns an empty string when it holds, else the fault.
  void Check(const char* name, std::function<std::string()> check) { s_.checkpoints.push_back({name, at_, std::move(check)}); }

 private:
  Script& s_;
  uint64_t at_ = 0;
};

// Empty means it holds, so several results can be joined with +: the sum is empty only if all of
// them hold. The text is built by the caller either way.
std::string Expect(bool holds, const std::string& otherwise) { return holds ? "" : otherwise; }

std::string InRoom(uint16_t room) {
  const SystemWork& sw = *g_SystemWork;
  char text[96];
  std::snprintf(text, sizeof text, "in room %x, state %u (want room %x, state %u)", sw.game.currentRoom,
                sw.gameState[0], room, unsigned(GAME_STATE_ROOM));
  return Expect(sw.game.currentRoom == room && sw.gameState[0] == GAME_STATE_ROOM, text);
}

// Height is left out, so a difference in floor level does not count as distance.
float FlatDistance(const Vec4& p, demo::WayPoint q) { return std::hypot(p.x - q.x, p.z - q.z); }

// The player free to move in r100, within `reach` of the point `ahead` along the way.
std::string PlayerOnTheWay(float ahead, float reach) {
  // The room comes first: a player's position says something about the way only in r100, and its
  // fault is the more useful one.
  if (std::string room = InRoom(0x100); !room.empty()) return room;
  const PlayerBase* p = PlPlayer();
  if (!p) return "no player";
  const float d = FlatDistance(p->position, demo::R100Way(ahead));
  char text[128];
  std::snprintf(text, sizeof text, "the player stands at (%.0f, %.0f), %.0f from the way's point %.0f ahead",
                p->position.x, p->position.z, d, ahead);
  return Expect(d <= reach, text);
}

EmDoor* DoorFive() {
  // The door is known by where its hinge stands, 650 to the side of the way, not by a number. If
  // the way or the door moves by a unit or more, it is no longer found.
  const demo::WayPoint hinge = demo::R100Way(demo::kR100DoorAhead, 650.0f);
  // Each search goes on from the last door found. The cast gives null if the object there is no
  // EmDoor, so callers must be ready for null.
  for (EnemyBase* d = g_EnemyPool.FindById(OBJEM_DOOR, nullptr); d; d = g_EnemyPool.FindById(OBJEM_DOOR, d))
    if (FlatDistance(d->position, hinge) < 1.0f) return dynamic_cast<EmDoor*>(d);
  return nullptr;
}

}  // namespace

Script DemoPlayScript(Scenes scenes) {
  // The steps run blind: nothing in them waits for the game, so each wait must outlast what it
  // waits for. The checks capture nothing and read the game's globals when they run, long after
  // this function has returned.
  Script s;
  Builder b(s);
  // The title: its opening skipped, the menu, New game.
  b.Wait(200);
  // Three presses of 22 frames between waits of 200 and 20 put the first checkpoint at pad frame
  // 286.
  for (int i = 0; i < 3; ++i) b.Press(DWR_PAD_BUTTON_START, 20);
  b.Wait(20);
  b.Check("the title's menu", [] {
    const TitleWork* t = TitleCurrentWork();
    return Expect(t && t->state == TITLE_MENU && t->step == TITLE_MENU_INPUT, "the title is not at its menu");
  });
  b.Press(DWR_PAD_BUTTON_START, 28);
  b.Check("r120's closing scenes", [] {
    // The scene is looked up only once the room is right, so a wrong room is reported as such.
    if (std::string room = InRoom(0x120); !room.empty()) return room;
    return Expect(EvtFindInstance("event/evd/r120s99.evd") != nullptr, "r120s99 does not play");
  });
  // r120's scenes, skipped (select, the cut-scene skip) or played out, and r100's first entry.
  if (scenes == Scenes::Skipped) {
    // This branch takes 60 pad frames and the other 960, so all later steps fall 900 frames later
    // when the scenes play out.
    b.Press(DWR_PAD_BUTTON_SELECT, 58);
    b.Check("r100 after the skip", [] {
      // The flag tells the two ways into r100 apart: it must be set here and clear in the other
      // branch. Both ways must leave him within one unit of the way's start.
      return Expect(GameProgressFlagTest(ROOM_PROGRESS_SCENE_SKIPPED) != 0, "progress flag 59 is clear") +
             PlayerOnTheWay(0.0f, 1.0f);
    });
  } else {
    b.Wait(960);
    b.Check("r100 after the scenes", [] {
      return Expect(GameProgressFlagTest(ROOM_PROGRESS_SCENE_SKIPPED) == 0, "progress flag 59 is set") +
             PlayerOnTheWay(0.0f, 1.0f);
    });
  }
  // Along the way: the message of area 12 on the way in, closed; door 5 opened by hand; the item.
  b.Hold(DWR_PAD_BUTTON_UP, 150);
  b.Wait(20);
  // Checked before the press that closes it, since without a message that press would go to
  // something else.
  b.Check("area 12's message", [] { return Expect((MesRunFlags(0) & MES_RUN_RUNNING) != 0, "no message is open"); });
  b.Press(DWR_PAD_BUTTON_CROSS, 30);
  b.Hold(DWR_PAD_BUTTON_UP, 70);
  b.Wait(10);
  // The door must still be unused here, so that the next check proves it was this press that
  // opened it.
  b.Check("before door 5", [] {
    const EmDoor* door = DoorFive();
    if (!door) return std::string("door 5 is not there");
    return Expect(!(door->doorBits & DOOR_IN_USE), "door 5 is already open") + PlayerOnTheWay(1550.0f, 100.0f);
  });
  b.Press(DWR_PAD_BUTTON_CROSS, 70);
  b.Check("door 5 opened", [] {
    const EmDoor* door = DoorFive();
    return Expect(door && (door->doorBits & DOOR_OPEN), "door 5 is not open");
  });
  // The enemy beyond the door, waiting or coming on: the gun readied (R1 held) and fired (square)
  // until it falls.
  b.Hold(DWR_PAD_BUTTON_R1, 30);
  // R1 stays held throughout while square is let go for 30 frames between shots, so each is a new
  // pull of the trigger. The count is fixed at three; whether that was enough is for the check
  // below.
  for (int i = 0; i < 3; ++i) {
    b.Hold(DWR_PAD_BUTTON_R1 | DWR_PAD_BUTTON_SQUARE, 2);
    b.Hold(DWR_PAD_BUTTON_R1, 30);
  }
  b.Wait(60);
  // An enemy no longer found counts as down, as does one with no hit points whose routine has not
  // changed yet.
  b.Check("the enemy down", [] {
    const EnemyBase* enemy = EmFindBySetNo(0);
    return Expect(!enemy || enemy->routine[0] == EM_ROUTINE_DYING || enemy->hp <= 0, "the enemy stands");
  });
  b.Hold(DWR_PAD_BUTTON_UP, 150);
  b.Wait(20);
  // The pickup's question, naming the item, answered with its first choice.
  b.Press(DWR_PAD_BUTTON_SQUARE, 30);
  b.Check("the item in view", [] {
    return Expect((g_SystemWork->stopFlags & STOP_SET_OBJECTS) != 0, "the item's view does not hide the room");
  });
  b.Wait(30);
  // The window must name this very item, so that the answer below cannot go to another message
  // unnoticed.
  b.Check("the item's question", [] {
    return Expect((MesRunFlags(0) & MES_RUN_RUNNING) != 0 && MesWindowGet(0)->itemMessage == demo::kR100ItemId,
                  "no question names the item");
  });
  b.Press(DWR_PAD_BUTTON_SQUARE, 60);
  b.Check("the item taken", [] { return Expect(ItemCount(demo::kR100ItemId) == 1, "the item is not in the case"); });
  // The save point: its prompt, the first slot, yes, and the notice closed.
  b.Hold(DWR_PAD_BUTTON_UP, 200);
  b.Wait(20);
  b.Check("at the save point", [] { return PlayerOnTheWay(demo::kR100SaveAhead, 800.0f); });
  for (int i = 0; i < 4; ++i) b.Press(DWR_PAD_BUTTON_SQUARE, 60);
  // Exactly one: the run began with a new game and has saved once.
  b.Check("saved", [] { return Expect(g_SystemWork->game.saveCount == 1, "the game was not saved"); });
  // A soft reset (start, select, L1 and R1 held), the title's Load, the first slot, yes.
  b.Hold(DWR_PAD_BUTTON_START | DWR_PAD_BUTTON_SELECT | DWR_PAD_BUTTON_L1 | DWR_PAD_BUTTON_R1, 40);
  // Counts frames the pad is read on, so the time the reset keeps the pad down comes on top of
  // these 120.
  b.Wait(120);
  // The case must be empty here, or finding the item after the load would not prove that it came
  // from the save.
  b.Check("the title after the reset", [] {
    const TitleWork* t = TitleCurrentWork();
    return Expect(t && t->state == TITLE_MENU && t->step == TITLE_MENU_INPUT, "the title is not at its menu") +
           Expect(ItemCount(demo::kR100ItemId) == 0, "the case still holds the item");
  });
  b.Press(DWR_PAD_BUTTON_DOWN, 20);
  b.Press(DWR_PAD_BUTTON_START, 60);
  b.Press(DWR_PAD_BUTTON_SQUARE, 60);
  b.Press(DWR_PAD_BUTTON_SQUARE, 120);
  // The item and the save count must come back, while the enemy must stay away: its death is part
  // of what was saved.
  b.Check("the save loaded into r100", [] {
    return InRoom(0x100) + Expect(ItemCount(demo::kR100ItemId) == 1, "the item is not in the case") +
           Expect(g_SystemWork->game.saveCount == 1, "the save count is not the saved one") +
           Expect(EmFindBySetNo(0) == nullptr, "the enemy killed before the save stands again");
  });
  b.Wait(30);
  return s;
}

// ---- The run ------------------------------------------------------------------------------------

bool Run::Boot(const std::string& dataFolder, Host host, int width, int height, Script& script,
               std::string* error) {
  // Only the address is kept, and the pad is installed by address too, so the script must outlive
  // the run up to Shutdown.
  script_ = &script;
  nextCheckpoint_ = 0;
  frames_ = 0;
  width_ = width;
  height_ = height;
  DwrSetBaseDirectory(dataFolder);
  DwrScreenConfig.SizeX = width;
  DwrScreenConfig.SizeY = height;
  // The program's platform start turns the vertex shaders on, on every host.
  DwrPlatformSettings.vertexShaderEnable = 1;
  if (host == Host::Gl) {
    // The software driver stays loaded: unloaded with the display it leaves blocks the leak checker
    // reports.
    dlopen("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", RTLD_NOW | RTLD_NODELETE);
    // The last argument 0 keeps a driver already set in the environment. It must be set before SDL
    // starts its video.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    host::Install(host::CreateSdlPlatform());
  } else {
    host::Install(host::CreateNullPlatform());
  }
  host::NullInputReset();
  DwrTheWindow().SetSize(width, height);
  if (!DwrTheWindow().Create("demo")) {
    *error = std::string("the window could not be opened on the ") + host::Current().Name() + " host";
    host::Install(nullptr);
    return false;
  }
  // The null host has no GL and runs without it; only a run that asked for GL fails for the lack
  // of it.
  gl_ = host == Host::Gl && host::Current().HasGL();
  if (host == Host::Gl && !gl_) {
    *error = "no GL context on the offscreen SDL host";
    // Taken down in reverse: the window was made on this host, so it goes before the host does.
    DwrTheWindow().Destroy();
    host::Install(nullptr);
    return false;
  }
  DwrDeviceParams device;
  device.width = static_cast<uint32_t>(width);
  device.height = static_cast<uint32_t>(height);
  if (DwrTheDevice().SetParams(device) != 1) {
    *error = "the display device could not be made";
    return false;
  }
  DwrFrameResetPacing();
  // Both devices need the window's handle, so they come after the window, and they must exist
  // before the frame code is given their rings.
  DwrTheKeyboard().Create(nullptr, DwrTheWindow().GetHandle());
  DwrTheJoystick().Create(nullptr, DwrTheWindow().GetHandle());
  DwrFrameSetInputRings(&DwrTheKeyboard(), &DwrTheJoystick());
  DwrTheKeyConfig().LoadDefaults();
  // Installed before the game boots, so that its first read of the pad already takes the script's
  // first frame.
  DwrPadScriptInstall(&script.pad);

  // As the program's main runs them.
  MainViewSetup();
  // The work memory must stand before the boot, which sets the game up in it.
  SysPs2MemoryInit();
  GameBoot();
  FilterTexturesSetup();
  ScreenFilterSetup();
  GameResetTurnBegin();
  return true;
}

void Run::Frame() {
  DwrTimerTick(0);
  // A result of 1 ends a turn, and the next one is begun at once, as Boot began the first.
  if (GameFrame() == 1) GameResetTurnBegin();
  // Counts every game frame, also those on which the pad is not read, so it can run ahead of
  // DwrPadScriptFrame.
  ++frames_;
}

std::vector<uint32_t> Run::Picture() const {
  // Without GL there is nothing to read back, and the empty vector says so.
  return gl_ ? DwrBackBufferRead(width_, height_) : std::vector<uint32_t>{};
}

// The frame given is a total since Boot, not a number of frames to add; one already reached
// returns at once with no fault. The first fault ends the play, with its checkpoint still the next
// one.
std::string Run::PlayTo(uint64_t frames, const std::function<void(uint64_t)>& afterFrame) {
  std::vector<Checkpoint>& checks = script_->checkpoints;
  while (frames_ < frames) {
    Frame();
    // Runs before the checks, so the caller also sees the frame on which a check fails.
    if (afterFrame) afterFrame(frames_);
    // Due by the pad's count, not the game's: if the pad missed 40 frames, a checkpoint at 286 is
    // taken on game frame 326. The loop takes several that fall due together.
    for (; nextCheckpoint_ < checks.size() && checks[nextCheckpoint_].frame <= DwrPadScriptFrame(); ++nextCheckpoint_) {
      Checkpoint& c = checks[nextCheckpoint_];
      // Set before the check runs, so PhaseOf names a failed checkpoint too.
      c.reachedAt = frames_;
      const std::string fault = c.check ? c.check() : "";
      if (!fault.empty()) return "at frame " + std::to_string(frames_) + ", checkpoint \"" + c.name + "\": " + fault;
    }
  }
  return "";
}

std::string Run::PlayScript(const std::function<void(uint64_t)>& afterFrame) {
  const uint64_t end = script_->pad.Frames();
  std::string fault;
  // The pad is read from the frame its port is up, and not while a soft reset restarts it: the run
  // ends when every step has been read, within a bound of game frames.
  while (fault.empty() && DwrPadScriptFrame() < end && frames_ < end + kFramesUnread)
    fault = PlayTo(frames_ + 1, afterFrame);
  // The loop ended on its bound: the pad stopped being read, which would otherwise pass for a
  // finished run.
  if (fault.empty() && DwrPadScriptFrame() < end)
    fault = "the pad read " + std::to_string(DwrPadScriptFrame()) + " of the script's " + std::to_string(end) + " frames";
  // Checkpoints up to the script's last frame are taken in the loop, so one left over was stamped
  // beyond the steps.
  if (fault.empty() && nextCheckpoint_ < script_->checkpoints.size())
    fault = "checkpoint \"" + script_->checkpoints[nextCheckpoint_].name + "\" was never reached";
  return fault;
}

void Run::Shutdown() {
  // Goes first, so that nothing keeps pointing at the caller's script.
  DwrPadScriptInstall(nullptr);
  TaskSchedulerShutdown();
  FilterResetAll();
  LightManagerReset(LightRoutinesGet());
  WorkRecordsClear();
  g_SystemWork->motionScale = 1.0f;
  // The rings belong to the devices released next, so the frame code must let go of them first.
  // The window and then the host come after, in reverse of Boot.
  DwrFrameSetInputRings(nullptr, nullptr);
  DwrTheJoystick().Release();
  DwrTheKeyboard().Release();
  DwrTheDevice().Release();
  DwrTheWindow().Destroy();
  host::NullInputReset();
  host::Install(nullptr);
  DwrPlatformSettings.vertexShaderEnable = 0;
}

// ---- Determinism ---------------------------------------------------------------------------------

namespace {

template <class T>
std::vector<uint8_t> BytesOf(const T& record) {
  // Copies the object as it lies in memory, padding and pointers included. Addresses differ
  // between processes, so callers must rewrite the pointers in the copy before comparing.
  const auto* p = reinterpret_cast<const uint8_t*>(&record);
  return std::vector<uint8_t>(p, p + sizeof record);
}

// A pointer field as its offset into the work memory (+1, so that null stays 0), or all ones for a
// pointer elsewhere.
void PointerAsOffset(std::vector<uint8_t>& bytes, size_t at) {
  void* pointer = nullptr;
  // Copied rather than cast, since a byte vector promises nothing about the field's alignment or
  // type.
  std::memcpy(&pointer, bytes.data() + at, sizeof pointer);
  const uint8_t* start = SysHeapRegionStart();
  const auto* p = static_cast<const uint8_t*>(pointer);
  uint64_t value = 0;
  // With the region at 0x10000, a pointer to 0x10020 becomes 0x21 and one to its start becomes 1.
  // The region's end is already outside, and all outside pointers read alike, so a difference
  // between two of them does not show.
  if (p) value = p >= start && p < start + SysHeapRegionSize() ? uint64_t(p - start) + 1 : ~uint64_t{0};
  // Written back over the same eight bytes, so the offsets of later fields do not move.
  std::memcpy(bytes.data() + at, &value, sizeof value);
}

// Records of no fixed layout (the room's work block, the sound work) hold host pointers among their
// fields: every aligned 64-bit word that can only be a user-space address (2^40 and up, below 2^47;
// no pair of the game's floats or counts reads so) is taken as one.
void PointersAsOffsets(std::vector<uint8_t>& bytes) {
  // Steps from the record's start; a tail shorter than eight bytes is left as it is.
  for (size_t at = 0; at + 8 <= bytes.size(); at += 8) {
    uint64_t value = 0;
    std::memcpy(&value, bytes.data() + at, sizeof value);
    // For example 0x7f0000001000 is taken, while a count of 100 lies below the range and two
    // floats of 1.0 (0x3f8000003f800000) above it.
    if (value >= (uint64_t{1} << 40) && value < (uint64_t{1} << 47)) PointerAsOffset(bytes, at);
  }
}

struct Field {
  size_t offset;
  const char* name;
};

// Offsets of nested members have the offset of their struct added, so the whole table counts from
// the start of SystemWork. Its entries must stay in rising order for the lookup below.
#define SW_FIELD(member) {offsetof(SystemWork, member), #member}
#define SW_GAME(member) {offsetof(SystemWork, game) + offsetof(SystemWorkGame, member), "game." #member}
#define SW_ROOM(member) {offsetof(SystemWork, room) + offsetof(SystemWorkRoom, member), "room." #member}
// The fields a difference of the system work is named by (the last one at or before its byte).
const Field kSystemWorkFields[] = {
    SW_FIELD(developerHost), SW_FIELD(saveKind), SW_FIELD(discStatus), SW_FIELD(seenUnlocks),
    SW_FIELD(resetFirst), SW_FIELD(gameState), SW_FIELD(frameParity), SW_FIELD(nextRoom),
    SW_FIELD(nextPos), SW_FIELD(nextAngle), SW_FIELD(messageWord), SW_FIELD(roomData),
    SW_FIELD(weaponData), SW_FIELD(coreData), SW_FIELD(optionData), SW_FIELD(playerData),
    SW_FIELD(sysFlags), SW_FIELD(stopFlags), SW_FIELD(frameTimerBase), SW_FIELD(roomFlags),
    SW_FIELD(roomFlags2), SW_FIELD(scriptFlags), SW_FIELD(persistentFlags), SW_FIELD(motionScale),
    SW_FIELD(camera), SW_ROOM(gameFlags), SW_ROOM(roomFlagBits), SW_ROOM(roomWork),
    SW_ROOM(roomWorkSize), SW_ROOM(roomMessage), SW_ROOM(roomCamera), SW_ROOM(roomCamera2),
    SW_ROOM(roomBlocks), SW_ROOM(hitSummary), SW_ROOM(words), SW_GAME(playTime),
    SW_GAME(currentRoom), SW_GAME(saveCount), SW_GAME(enemySetList), SW_GAME(chapter),
    SW_GAME(rankPoints), SW_GAME(rank), SW_GAME(difficultyMode), SW_GAME(money),
    SW_GAME(roomOption), SW_GAME(previousRoom), SW_GAME(playerHp), SW_GAME(partnerHp),
    SW_GAME(weaponId), SW_GAME(playerKind), SW_GAME(playerSet), {offsetof(SystemWork, game) + 66, "game (after playerSet)"},
    SW_FIELD(resetMarker), SW_FIELD(lastShotPoint), SW_FIELD(tail),
};
#undef SW_FIELD
#undef SW_GAME
#undef SW_ROOM

const char* SystemWorkFieldAt(size_t offset) {
  const char* name = "head";
  // Goes through the whole table and keeps the last field that starts at or before the byte. With
  // fields at 8 and 12, byte 13 gives the second and byte 5 stays "head"; a field not listed goes
  // by the listed one before it.
  for (const Field& f : kSystemWorkFields)
    if (f.offset <= offset) name = f.name;
  return name;
}

// A live character: id, flags, routine bytes, position and rotation.
struct CharacterImage {
  // The place in the pool, kept because free places are left out of the image.
  uint32_t slot;
  uint32_t flags;
  uint8_t id;
  uint8_t routine[4];
  uint8_t reserved[3];
  float position[4];
  float rotation[4];
};
// 4 + 4 + 1 + 4 + 3 bytes and two vectors of 16 make 48, so the compiler adds no padding with
// unset bytes. ImageDifference divides by this size too.
static_assert(sizeof(CharacterImage) == 48);

}  // namespace

// Reads the live game and changes only its copies. The sections' order is fixed, since
// ImageDifference pairs them by place.
std::vector<Section> DemoPlayImage() {
  std::vector<Section> image;
  std::vector<uint8_t> system = BytesOf(*g_SystemWork);
  // This record's layout is known, so its pointers are named rather than guessed at. A pointer
  // field added to it belongs here, or two equal runs may differ by an address.
  for (size_t at : {offsetof(SystemWork, roomData), offsetof(SystemWork, weaponData), offsetof(SystemWork, coreData),
                    offsetof(SystemWork, optionData), offsetof(SystemWork, playerData),
                    offsetof(SystemWork, room) + offsetof(SystemWorkRoom, roomWork),
                    offsetof(SystemWork, room) + offsetof(SystemWorkRoom, roomMessage),
                    offsetof(SystemWork, room) + offsetof(SystemWorkRoom, roomCamera),
                    offsetof(SystemWork, room) + offsetof(SystemWorkRoom, roomCamera2)})
    PointerAsOffset(system, at);
  for (size_t i = 0; i < 16; ++i)
    PointerAsOffset(system, offsetof(SystemWork, room) + offsetof(SystemWorkRoom, roomBlocks) + i * sizeof(void*));
  image.push_back({"system work", std::move(system)});
  image.push_back({"option work", BytesOf(*g_OptionWork)});
  uint32_t roomBytes = 0;
  const auto* room = static_cast<const uint8_t*>(RoomWorkCurrent(&roomBytes));
  // With no room work the section is empty but still added, so that later sections keep their
  // places.
  std::vector<uint8_t> roomWork = room ? std::vector<uint8_t>(room, room + roomBytes) : std::vector<uint8_t>{};
  PointersAsOffsets(roomWork);
  image.push_back({"room work", std::move(roomWork)});
  std::vector<uint8_t> sound = BytesOf(g_SndWork);
  PointersAsOffsets(sound);
  image.push_back({"sound work", std::move(sound)});
  image.push_back({"random state", BytesOf(MathRandState())});
  image.push_back({"pad words", BytesOf(g_PadWork)});
  std::vector<uint8_t> characters;
  for (uint32_t i = 0; i < g_EnemyPool.Capacity(); ++i) {
    const BaseObject* unit = g_EnemyPool.UnitAt(i);
    if (!unit || !UnitIsLive(unit)) continue;
    // The cast is not checked: the units of this pool must be ModelObjects.
    const auto* m = static_cast<const ModelObject*>(unit);
    // Zeroed, so that the reserved bytes do not carry leftovers of the stack into the comparison.
    CharacterImage c{};
    c.slot = i;
    c.flags = m->flags;
    c.id = m->id;
    std::memcpy(c.routine, m->routine, 4);
    std::memcpy(c.position, &m->position, sizeof c.position);
    std::memcpy(c.rotation, &m->rotation, sizeof c.rotation);
    const auto* p = reinterpret_cast<const uint8_t*>(&c);
    characters.insert(characters.end(), p, p + sizeof c);
  }
  image.push_back({"characters", std::move(characters)});
  return image;
}

namespace {

bool WriteAll(int fd, const void* data, size_t size) {
  const auto* p = static_cast<const uint8_t*>(data);
  while (size > 0) {
    // A pipe may take less than it is offered, so the rest is sent again from where it stopped. A
    // size of 0 succeeds without a call.
    const ssize_t n = write(fd, p, size);
    if (n <= 0) return false;
    p += n, size -= size_t(n);
  }
  return true;
}

bool ReadAll(int fd, void* data, size_t size) {
  auto* p = static_cast<uint8_t*>(data);
  while (size > 0) {
    // A read of 0 is the end of the stream: an image cut short fails here instead of coming back
    // half filled.
    const ssize_t n = read(fd, p, size);
    if (n <= 0) return false;
    p += n, size -= size_t(n);
  }
  return true;
}

}  // namespace

// Sends the section count, then for each section its two lengths, its name and its bytes. Numbers
// go in the machine's own byte order, so both ends must run on the same kind of machine.
bool ImageWrite(int fd, const std::vector<Section>& image) {
  const uint32_t count = uint32_t(image.size());
  if (!WriteAll(fd, &count, sizeof count)) return false;
  for (const Section& s : image) {
    const uint32_t lengths[2] = {uint32_t(s.name.size()), uint32_t(s.bytes.size())};
    if (!WriteAll(fd, lengths, sizeof lengths) || !WriteAll(fd, s.name.data(), s.name.size()) ||
        !WriteAll(fd, s.bytes.data(), s.bytes.size()))
      return false;
  }
  return true;
}

bool ImageRead(int fd, std::vector<Section>* image) {
  image->clear();
  uint32_t count = 0;
  // The limits are tested before anything is sized by these numbers, so a garbled stream fails
  // instead of asking for gigabytes: 64 sections, names of 256 bytes, 64 MiB each. On failure the
  // sections read so far stay in the list and must not be used.
  if (!ReadAll(fd, &count, sizeof count) || count > 64) return false;
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t lengths[2] = {};
    if (!ReadAll(fd, lengths, sizeof lengths) || lengths[0] > 256 || lengths[1] > (64u << 20)) return false;
    Section s;
    s.name.resize(lengths[0]);
    s.bytes.resize(lengths[1]);
    if (!ReadAll(fd, s.name.data(), lengths[0]) || !ReadAll(fd, s.bytes.data(), lengths[1])) return false;
    image->push_back(std::move(s));
  }
  return true;
}

// Empty when the images are equal, else the first difference only; later ones often just follow
// from it.
std::string ImageDifference(const std::vector<Section>& a, const std::vector<Section>& b) {
  if (a.size() != b.size()) return "the images hold " + std::to_string(a.size()) + " and " + std::to_string(b.size()) + " sections";
  for (size_t s = 0; s < a.size(); ++s) {
    const Section& x = a[s];
    const Section& y = b[s];
    // The common part is compared first, and the lengths count only if it is equal. Character
    // sections of 96 and 144 equal bytes up to 96 mean one more live character in the second.
    const size_t n = std::min(x.bytes.size(), y.bytes.size());
    size_t at = 0;
    while (at < n && x.bytes[at] == y.bytes[at]) ++at;
    if (at == n && x.bytes.size() == y.bytes.size()) continue;
    std::string where = x.name;
    if (at == n) return where + ": " + std::to_string(x.bytes.size()) + " bytes against " + std::to_string(y.bytes.size());
    char text[160];
    // Byte 100 is in piece 3, since 100 / 32 = 3.
    std::snprintf(text, sizeof text, ": byte %zu (32-byte piece %zu)", at, at / 32);
    where += text;
    if (x.name == "system work") where += std::string(", field ") + SystemWorkFieldAt(at);
    if (x.name == "characters") {
      char slot[64];
      // Byte 100 is entry 2, byte 4, which is in its flags. The entry counts live characters; the
      // pool's slot is in the entry's first four bytes.
      std::snprintf(slot, sizeof slot, ", character entry %zu byte %zu", at / sizeof(CharacterImage), at % sizeof(CharacterImage));
      where += slot;
    }
    // Here the byte lies within both sections, as differences of length alone have already
    // returned.
    std::snprintf(text, sizeof text, ": 0x%02x against 0x%02x", x.bytes[at], y.bytes[at]);
    return where + text;
  }
  return "";
}

}  // namespace demo_play
