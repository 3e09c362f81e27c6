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
#include "prog/effect/light/light_manager.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/room/frame/room_frame.h"
#include "prog/runtime/draw/frame_draw.h"
#include "prog/runtime/input/pad.h"
#include "prog/runtime/memory/work.h"
#include "prog/runtime/services/svc_effect.h"
#include "prog/runtime/states/main.h"
#include "prog/scenario/math/random.h"
#include "prog/sound/work/snd_work.h"
#include "prog/world/objects/model_object.h"

namespace demo_play {

std::string Script::PhaseOf(uint64_t frame) const {
  std::string phase = "the boot";
  for (const Checkpoint& c : checkpoints)
    if (c.frame <= frame) phase = c.name;
  return phase;
}

// ---- The run ------------------------------------------------------------------------------------

bool Run::Boot(const std::string& dataFolder, Host host, int width, int height, const Script& script,
               std::string* error) {
  script_ = &script;
  nextCheckpoint_ = 0;
  frames_ = 0;
  width_ = width;
  height_ = height;
  DwrSetBaseDirectory(dataFolder);
  DwrScreenConfig.SizeX = width;
  DwrScreenConfig.SizeY = height;
  if (host == Host::Gl) {
    // The software driver stays loaded: unloaded with the display it leaves blocks the leak checker
    // reports.
    dlopen("/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", RTLD_NOW | RTLD_NODELETE);
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    host::Install(host::CreateSdlPlatform());
    DwrPlatformSettings.vertexShaderEnable = 1;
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
  gl_ = host == Host::Gl && host::Current().HasGL();
  if (host == Host::Gl && !gl_) {
    *error = "no GL context on the offscreen SDL host";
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
  DwrTheKeyboard().Create(nullptr, DwrTheWindow().GetHandle());
  DwrTheJoystick().Create(nullptr, DwrTheWindow().GetHandle());
  DwrFrameSetInputRings(&DwrTheKeyboard(), &DwrTheJoystick());
  DwrTheKeyConfig().LoadDefaults();
  DwrPadScriptInstall(&script.pad);

  // As the program's main runs them.
  MainViewSetup();
  SysPs2MemoryInit();
  GameBoot();
  FilterTexturesSetup();
  ScreenFilterSetup();
  GameResetTurnBegin();
  return true;
}

void Run::Frame() {
  DwrTimerTick(0);
  if (GameFrame() == 1) GameResetTurnBegin();
  ++frames_;
}

std::vector<uint32_t> Run::Picture() const {
  return gl_ ? DwrBackBufferRead(width_, height_) : std::vector<uint32_t>{};
}

std::string Run::PlayTo(uint64_t frames, const std::function<void(uint64_t)>& afterFrame) {
  while (frames_ < frames) {
    Frame();
    if (afterFrame) afterFrame(frames_);
    const std::vector<Checkpoint>& checks = script_->checkpoints;
    for (; nextCheckpoint_ < checks.size() && checks[nextCheckpoint_].frame <= frames_; ++nextCheckpoint_) {
      const std::string fault = checks[nextCheckpoint_].check ? checks[nextCheckpoint_].check() : "";
      if (!fault.empty())
        return "at frame " + std::to_string(frames_) + ", checkpoint \"" + checks[nextCheckpoint_].name + "\": " + fault;
    }
  }
  return "";
}

void Run::Shutdown() {
  DwrPadScriptInstall(nullptr);
  TaskSchedulerShutdown();
  FilterResetAll();
  LightManagerReset(LightRoutinesGet());
  WorkRecordsClear();
  g_SystemWork->motionScale = 1.0f;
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
  const auto* p = reinterpret_cast<const uint8_t*>(&record);
  return std::vector<uint8_t>(p, p + sizeof record);
}

// A pointer field as its offset into the work memory (+1, so that null stays 0), or all ones for a
// pointer elsewhere.
void PointerAsOffset(std::vector<uint8_t>& bytes, size_t at) {
  void* pointer = nullptr;
  std::memcpy(&pointer, bytes.data() + at, sizeof pointer);
  const uint8_t* start = SysHeapRegionStart();
  const auto* p = static_cast<const uint8_t*>(pointer);
  uint64_t value = 0;
  if (p) value = p >= start && p < start + SysHeapRegionSize() ? uint64_t(p - start) + 1 : ~uint64_t{0};
  std::memcpy(bytes.data() + at, &value, sizeof value);
}

struct Field {
  size_t offset;
  const char* name;
};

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
  for (const Field& f : kSystemWorkFields)
    if (f.offset <= offset) name = f.name;
  return name;
}

// A live character: id, flags, routine bytes, position and rotation.
struct CharacterImage {
  uint32_t slot;
  uint32_t flags;
  uint8_t id;
  uint8_t routine[4];
  uint8_t reserved[3];
  float position[4];
  float rotation[4];
};
static_assert(sizeof(CharacterImage) == 48);

}  // namespace

std::vector<Section> DemoPlayImage() {
  std::vector<Section> image;
  std::vector<uint8_t> system = BytesOf(*g_SystemWork);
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
  image.push_back({"room work", room ? std::vector<uint8_t>(room, room + roomBytes) : std::vector<uint8_t>{}});
  image.push_back({"sound work", BytesOf(g_SndWork)});
  image.push_back({"random state", BytesOf(MathRandState())});
  image.push_back({"pad words", BytesOf(g_PadWork)});
  std::vector<uint8_t> characters;
  for (uint32_t i = 0; i < g_EnemyPool.Capacity(); ++i) {
    const BaseObject* unit = g_EnemyPool.UnitAt(i);
    if (!unit || !UnitIsLive(unit)) continue;
    const auto* m = static_cast<const ModelObject*>(unit);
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
    const ssize_t n = write(fd, p, size);
    if (n <= 0) return false;
    p += n, size -= size_t(n);
  }
  return true;
}

bool ReadAll(int fd, void* data, size_t size) {
  auto* p = static_cast<uint8_t*>(data);
  while (size > 0) {
    const ssize_t n = read(fd, p, size);
    if (n <= 0) return false;
    p += n, size -= size_t(n);
  }
  return true;
}

}  // namespace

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

std::string ImageDifference(const std::vector<Section>& a, const std::vector<Section>& b) {
  if (a.size() != b.size()) return "the images hold " + std::to_string(a.size()) + " and " + std::to_string(b.size()) + " sections";
  for (size_t s = 0; s < a.size(); ++s) {
    const Section& x = a[s];
    const Section& y = b[s];
    const size_t n = std::min(x.bytes.size(), y.bytes.size());
    size_t at = 0;
    while (at < n && x.bytes[at] == y.bytes[at]) ++at;
    if (at == n && x.bytes.size() == y.bytes.size()) continue;
    std::string where = x.name;
    if (at == n) return where + ": " + std::to_string(x.bytes.size()) + " bytes against " + std::to_string(y.bytes.size());
    char text[160];
    std::snprintf(text, sizeof text, ": byte %zu (32-byte piece %zu)", at, at / 32);
    where += text;
    if (x.name == "system work") where += std::string(", field ") + SystemWorkFieldAt(at);
    if (x.name == "characters") {
      char slot[64];
      std::snprintf(slot, sizeof slot, ", character entry %zu byte %zu", at / sizeof(CharacterImage), at % sizeof(CharacterImage));
      where += slot;
    }
    std::snprintf(text, sizeof text, ": 0x%02x against 0x%02x", x.bytes[at], y.bytes[at]);
    return where + text;
  }
  return "";
}

}  // namespace demo_play

namespace demo_play {
Script DemoPlayScript(Scenes) { return Script{}; }
}  // namespace demo_play
