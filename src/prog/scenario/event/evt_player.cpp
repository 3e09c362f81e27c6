/*
 * Plays scenes from an event file's stream of commands, each stamped with the cut and frame at
 * which it is due. EvtPlay runs in a script's task: it loads the file, has EvtStart register it
 * and create an instance, then waits until that instance ends or is held. EvtUpdateAll does the
 * playing: it begins a pending instance, steps it once per call, handles the skip and releases it
 * after its end. The command handlers find their models, motions and actors by name and share the
 * actor list, the parent objects and the player's saved place kept here.
 */
#include "prog/scenario/event/evt_player.h"

#include <cstdio>
#include <cstring>

#include "console/c_task.h"
#include "dwr/files/dwr_stream.h"
#include "prog/runtime/draw/room_block.h"
#include "prog/runtime/input/pad.h"
#include "prog/runtime/memory/main_mem.h"
#include "prog/runtime/memory/shorthand.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/vecmath.h"
#include "prog/runtime/memory/work.h"
#include "prog/runtime/reader/data_pack.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/command/sce_fade.h"
#include "prog/scenario/data/read.h"
#include "prog/scenario/event/evt_system.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/event/key_stream.h"
#include "prog/scenario/event/evt_music.h"
#include "prog/scenario/modules/read_module.h"
#include "prog/scenario/seam/sce_effect_port.h"
#include "prog/scenario/seam/sce_enemy_port.h"
#include "prog/scenario/seam/sce_game_port.h"
#include "prog/scenario/seam/sce_message_port.h"
#include "prog/scenario/seam/sce_object_port.h"
#include "prog/scenario/seam/sce_player_port.h"
#include "prog/scenario/seam/sce_sound_port.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/model/model_data.h"
#include "prog/world/motion/motion.h"
#include "prog/world/motion/motion_data.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/objects/unit_refs.h"
#include "prog/world/prompt/action_prompt.h"

namespace {

constexpr uint32_t kStatus3Running = 0x80000u | 0x10000u;
constexpr uint32_t kStatus4EventEnded = STATUS4_QUICK_DOOR_OFF;
constexpr uint32_t kStatus4Skipped = 0x1000000u;
// The first bit is set by EvtHoldFont and makes EvtPlay leave the message font alone. The second
// records that a scene was started that way, and EvtEnd then does not load the stage font.
constexpr uint32_t kStatus4FontHold = 0x8000u, kStatus4FontHeld = 0x4000u;
constexpr uint32_t kStatus1Settled = 0x4000000u;
constexpr uint32_t kStopEventCountdown = 0x800u;
constexpr uint32_t kPersistentEventEnd = 0x2000u;
constexpr uint64_t kSecondSkip = 0x40000000u;
// A scene prompt counts presses of the action prompts' first button (bit 0x100 of the pad words'
// upper half); bit 8 of the lower half follows no button.
constexpr uint64_t kPromptPress = PROMPT_BUTTON_A;
constexpr uint32_t kGameFlagPromptOff = 0x100u;
constexpr int kSubtitleWindow = 15, kMessageFont = 4;
constexpr uint32_t kOptionNegative = 0x80000000u, kOptionAttach = 0x40000000u;
constexpr char kSceneCamera[] = "cam0000";
constexpr char kPlayerEventModel[] = "em/pl00/pl000a.bin", kPlayerEventTexture[] = "em/pl00/pl000a.tpl";
constexpr char kSharedEventTexture[] = "event/model/ev0100/ev0100.tpl";
constexpr uint8_t kArmouredOutfit = 2;
// The light manager's environment lock (status flag 73): the room's lights stay as they are.
constexpr uint32_t kStatLightLock = 73;

// One decoded record. The bytes pointer leads into the event file itself, so a Command is valid
// only while that file stays loaded.
struct Command {
  uint32_t at;  // offset in the file
  uint32_t opcode;
  uint32_t options;
  int16_t cut;
  int16_t frame;
  uint16_t size;
  const uint8_t* bytes;
};

// The event actor table: the actors of the running scene by actor number (effects with the event
// bit take their owners from it).
ModelObject* EvtModelTable[EVT_ACTOR_LIST] = {};
uint32_t g_evtModelCount = 0;
// Set by EvtSetParents rather than by the stream, and kept from scene to scene until the room is
// initialised. Entry 0 answers to the name "oya0000" in OpPlace and can take over as the owner of
// an effect.
ModelObject* g_parents[3] = {};
// The player's place when the scene began. EvtEnd puts the player back there unless the instance
// has a position node or keeps the player where they are.
Vec4 g_savedPlace{}, g_savedTurn{};

uint32_t StreamStart(const EventInstance* e) { return DwrLoadLE32(e->file + EVT_FILE_STREAM); }
uint32_t StreamEnd(const EventInstance* e) { return StreamStart(e) + DwrLoadLE32(e->file + EVT_FILE_STREAM_SIZE); }

// The record at an offset when it lies wholly in the stream; false for a broken one.
bool Read(const EventInstance* e, uint32_t at, Command* c) {
  const uint32_t end = StreamEnd(e);
  // The 16-byte header must lie inside the stream before the size field in it can be read.
  if (at < StreamStart(e) || at + EVT_CMD_HEADER > end) return false;
  const uint8_t* r = e->file + at;
  c->at = at;
  c->opcode = DwrLoadLE32(r);
  c->options = DwrLoadLE32(r + 4);
  c->cut = static_cast<int16_t>(DwrLoadLE16(r + 8));
  c->frame = static_cast<int16_t>(DwrLoadLE16(r + 10));
  c->size = DwrLoadLE16(r + 12);
  c->bytes = r;
  // The lower limit also keeps the walks moving: they advance by the record's size, and a size of
  // 0 would hold them at the same record for ever.
  return c->size >= EVT_CMD_HEADER && at + c->size <= end;
}

// Refuses a scene with a line naming it, the record's offset and the fault; false.
bool SceneFault(const EventInstance* e, uint32_t at, const char* fault, const char* outcome) {
  RoomBlockRefuse("EVD", "%.47s: the command at offset %u %s; %s", e->name, at, fault, outcome);
  return false;
}
constexpr const char* kBadRecord = "is under 16 bytes or runs past the stream";

// An argument beyond the record's end reads as 0. A 24-byte record has its last word at 0x14, so
// asking for 0x18 gives 0 and does not reach into the next record.
uint32_t U32(const Command& c, uint32_t at) { return at + 4 <= c.size ? DwrLoadLE32(c.bytes + at) : 0; }
float F32(const Command& c, uint32_t at) {
  const uint32_t v = U32(c, at);
  float f;
  std::memcpy(&f, &v, sizeof f);
  return f;
}
// A name argument: empty unless it ends within the record and within 48 characters.
const char* Name(const Command& c, uint32_t at, char out[EVT_NAME_SIZE]) {
  out[0] = '\0';
  if (at >= c.size) return out;
  const uint32_t room = c.size - at < EVT_NAME_SIZE ? c.size - at : EVT_NAME_SIZE;
  const void* end = std::memchr(c.bytes + at, 0, room);
  if (end) std::memcpy(out, c.bytes + at, static_cast<const uint8_t*>(end) - (c.bytes + at) + 1);
  return out;
}

// A plain cut states its length at 0x10. A camera cut takes the first 16-bit word of its camera
// block plus 1, so a word of 119 makes 120 frames, and a camera that is not found makes a cut of
// one frame.
int32_t CutLength(const Command& c) {
  if (c.opcode == EVT_OP_CUT) return static_cast<int32_t>(U32(c, 0x10));
  char name[EVT_NAME_SIZE];
  uint32_t length = 0;
  const uint8_t* camera = EvtBlockFind(Name(c, 0x10, name), &length);
  return 1 + (camera && length >= 2 ? DwrLoadLE16(camera) : 0);
}

// The length of cut k (0 past the last).
int32_t CutFrames(const EventInstance* e, int32_t k) {
  Command c{};
  int32_t n = 0;
  // Walks from the start of the stream on each call and counts only the two kinds of record that
  // open a cut. A broken record ends the walk just as the end marker does.
  for (uint32_t at = StreamStart(e); Read(e, at, &c) && c.opcode != EVT_OP_END_OF_CUTS; at += c.size)
    if ((c.opcode == EVT_OP_CAMERA_CUT || c.opcode == EVT_OP_CUT) && n++ == k) return CutLength(c);
  return 0;
}

bool InTask() { return g_TaskScheduler.current != nullptr; }
// Outside any task there is nothing to yield to, so the call returns at once without waiting.
void Sleep(int frames) {
  if (EvtInTask())
    EvtWait(frames);
  else if (InTask())
    for (int i = 0; i < frames; ++i) TaskSleep(1);
}

void SceneName(const EventInstance* e, char out[EVT_NAME_SIZE]) {
  // The precision of 8 bounds both fields, which may fill their eight bytes without a terminator.
  // Room "r100" and scene "s00" give "evt_r100s00_func".
  std::snprintf(out, EVT_NAME_SIZE, "evt_%.8s%.8s_func", reinterpret_cast<const char*>(e->file + EVT_FILE_ROOM),
                reinterpret_cast<const char*>(e->file + EVT_FILE_SCENE));
}

// Null for an empty name, an unknown one and a unit that is no longer live, so the handlers need
// only one test before they use an actor.
ModelObject* Actor(EventInstance* e, const char* name) {
  const EvtNameEntry* a = *name ? EvtNameFind(&e->actors, name) : nullptr;
  ModelObject* unit = a ? a->unit : nullptr;
  return unit && UnitIsLive(unit) ? unit : nullptr;
}

bool AddActor(EventInstance* e, const char* name, ModelObject* unit, uint8_t kind, uint8_t flags) {
  EvtNameEntry* a = EvtNameAdd(&e->actors, name, kind, flags);
  if (!a) return false;
  a->unit = unit;
  // When the list is full the actor can still be found by name through the instance, but not by
  // number through EvtModelTableGet.
  if (g_evtModelCount < EVT_ACTOR_LIST) EvtModelTable[g_evtModelCount++] = unit;
  return true;
}

// The frame at which cameras, motions and key streams start. In a fast-forward step it is the last
// frame of the cut, so a 120-frame cut starts them at 119 and leaves the actors in their final
// pose; otherwise it is 0.
float CutStart(const EventInstance* e) {
  return (e->eventFlags & EVT_FLAG_FF_STEP) && e->cutFrames > 0 ? static_cast<float>(e->cutFrames - 1) : 0.0f;
}

// The scene prompt's callback: its presses are counted from the pad by the step.
void PromptPressed(void*, int32_t) {}

// ---- Commands ------------------------------------------------------------------------------------------

struct Prefix {
  const char* prefix;
  int kind;
};
// The first match wins, so a longer prefix must stand before a shorter one that it begins with:
// "em3300a" before "em3300", and "pl", "em" and "evm" after their numbered forms. "evm" has kind
// 0, but its entry keeps such names from matching "ev".
constexpr Prefix kPrefixes[] = {
    {"pl00", 1},    {"pl01", 2},   {"evm90", 2},   {"evm72", 16},  {"pl02", 3},  {"pl04", 4},   {"pl0c", 3},
    {"pl03", 3},    {"em10", 6},   {"em11", 6},    {"em12", 6},    {"em13", 6},  {"em14", 6},   {"em15", 6},
    {"em16", 6},    {"em17", 6},   {"em18", 7},    {"evm54", 7},   {"em19", 6},  {"em1a", 6},   {"em1b", 6},
    {"em1c", 6},    {"em1d", 6},   {"em1e", 6},    {"em1h", 6},    {"evm50", 6}, {"em1g", 6},   {"em1f", 6},
    {"em2b", 11},   {"em34", 8},   {"evm35", 18},  {"em37", 9},    {"em30", 10}, {"em3300a", 20}, {"em3300", 19},
    {"evm51", 21},  {"evm52", 22}, {"evm53", 21},  {"evm82", 23},  {"em39", 24}, {"pl", 5},     {"em", 12},
    {"evm", 0},     {"ev", 13},    {"obm", 0},     {"et", 14},     {"scr", 15},  {"wep", 16},   {"eff", 17},
};

bool MakeModelActor(EventInstance* e, const Command& c, const char* actor, const char* model, const char* texture) {
  uint32_t modelLength = 0, textureLength = 0;
  const uint8_t* m = EvtBlockFind(model, &modelLength);
  const uint8_t* t = EvtBlockFind(texture, &textureLength);
  // A missing model is no error: the scene goes on, and later commands that name this actor find
  // none and do nothing. A missing texture does not stop the actor from being made.
  if (!m) return true;
  // At the origin with zero rotation.
  const int kind = EvtModelKind(actor);
  ModelObject* o = SceObjectPortGet().ObjCreateEventModel(const_cast<uint8_t*>(m), modelLength, const_cast<uint8_t*>(t),
                                                          textureLength, nullptr, nullptr, kind);
  if (!o) return true;
  o->flags |= 0x2001000u;
  o->linkWord = c.options;
  // The instance keeps a direct pointer to the actor with this exact name, besides its entry in
  // the name table.
  if (std::strcmp(actor, "pl0000") == 0) e->playerModel = o;
  AddActor(e, actor, o, EVT_ACTOR_MODEL, EVT_ENTRY_FREE_DATA);
  return true;
}

bool OpPlayer(EventInstance* e, const Command& c) {
  ModelObject* p = g_PlayerUnit;
  if (!p) return true;
  SceEnemyPortGet().SceUnitEventBegin(p);
  p->SetPauseRun(1);
  char name[EVT_NAME_SIZE];
  // The kind stored here tells EvtEnd to hand the unit back with SceUnitEventEnd rather than
  // release it, since the scene did not create it.
  AddActor(e, Name(c, 0x10, name), p, EVT_ACTOR_PLAYER, 0);
  return true;
}

bool OpModel(EventInstance* e, const Command& c) {
  char actor[EVT_NAME_SIZE], model[EVT_NAME_SIZE], texture[EVT_NAME_SIZE];
  return MakeModelActor(e, c, Name(c, 0x10, actor), Name(c, 0x1C, model), Name(c, 0x4C, texture));
}

bool OpActorData(EventInstance* e, const Command& c) {
  char actor[EVT_NAME_SIZE], model[EVT_NAME_SIZE], texture[EVT_NAME_SIZE];
  // The names are copied out first because EvtCostumeNames may overwrite the model and texture
  // buffers before the blocks are looked up.
  Name(c, 0x10, actor), Name(c, 0x28, model), Name(c, 0x58, texture);
  EvtCostumeNames(model, texture);
  return MakeModelActor(e, c, actor, model, texture);
}

bool OpCamera(EventInstance* e, const Command& c) {
  char name[EVT_NAME_SIZE];
  if (const MotionData* camera = EvtBlockMotion(Name(c, 0x10, name))) {
    CamPlayScript(camera, CutStart(e), 0);
  }
  // Both tracks end with this command, so a track record takes hold only when it comes after the
  // camera record in the stream.
  e->lightTrack = e->filterTrack = nullptr;
  if (!(e->eventFlags & EVT_FLAG_FAST_FORWARD)) SceEffectPortGet().EffKill(0, U32(c, 0x14) + 200, nullptr);
  return true;
}

bool OpPlace(EventInstance* e, const Command& c) {
  char name[EVT_NAME_SIZE], parentName[EVT_NAME_SIZE];
  Name(c, 0x10, name), Name(c, 0x1C, parentName);
  const Vec4 position{F32(c, 0x28), F32(c, 0x2C), F32(c, 0x30), 1.0f};
  const Vec4 rotation{F32(c, 0x34) * kMathDegree, F32(c, 0x38) * kMathDegree, F32(c, 0x3C) * kMathDegree, 0.0f};
  ModelObject* parent = std::strcmp(parentName, "oya0000") == 0 ? g_parents[0] : Actor(e, parentName);
  if (std::strcmp(name, kSceneCamera) == 0) {
    // The scene camera: its path runs in the frame placed here (relative to the parent's, when given).
    Mtx44 local;
    MtxEulerXYZ(&local, &rotation);
    // Elements 12 to 14 hold the translation, and MtxEulerXYZ has filled in the rotation before
    // them.
    local.m[12] = position.x, local.m[13] = position.y, local.m[14] = position.z;
    if (parent)
      MtxMul(&parent->world, &local, &e->cameraFrame);  // the local frame first, then the parent's
    else
      e->cameraFrame = local;
    // The address passed lies inside the instance. EvtEnd attaches null again as it gives the
    // camera back to its area.
    CamMotionSetAttach(&e->cameraFrame);
    return true;
  }
  ModelObject* unit = Actor(e, name);
  if (!unit) return true;
  // Attaching to a part comes first and returns, so it wins when both option bits are set. Without
  // a parent, both options fall through and the record's values are used as room coordinates.
  if ((c.options & kOptionAttach) && parent) {
    ModelSetPartFrame(unit, parent, static_cast<int>(U32(c, 0x40)), &position, &rotation);
    return true;
  }
  Vec4 p = position, r = rotation;
  // The position goes through the parent's whole matrix, but the angles are simply added axis by
  // axis: a parent turned 90 degrees about y and a record asking for 10 give 100.
  if ((c.options & kOptionNegative) && parent) {
    MtxApplyPoint(&parent->world, &position, &p);
    r.x += parent->rotation.x, r.y += parent->rotation.y, r.z += parent->rotation.z;
  }
  ModelSetPos(unit, &p);
  ModelSetRot(unit, &r);
  return true;
}

bool OpMotion(EventInstance* e, const Command& c) {
  char name[EVT_NAME_SIZE], motion[EVT_NAME_SIZE];
  ModelObject* unit = Actor(e, Name(c, 0x10, name));
  const MotionData* data = EvtBlockMotion(Name(c, 0x1C, motion));
  if (!unit || !data) return true;
  MotSet(unit, &unit->motion, data, nullptr, 0, 1, static_cast<int>(CutStart(e)));
  return true;
}

bool OpKeyStream(EventInstance* e, const Command& c) {
  char name[EVT_NAME_SIZE], stream[EVT_NAME_SIZE];
  ModelObject* unit = Actor(e, Name(c, 0x10, name));
  uint32_t length = 0;
  const uint8_t* block = EvtBlockFind(Name(c, 0x1C, stream), &length);
  if (!unit || !block || !unit->dataList) return true;
  // The channel is marked as belonging to a scene only when the stream was accepted.
  if (MotChannelSet(unit->dataList, static_cast<int>(CutStart(e)), block, length, 0))
    unit->dataList->channel.cutScene = 1;
  return true;
}

bool OpEffect(EventInstance* e, const Command& c) {
  char name[EVT_NAME_SIZE];
  ModelObject* owner = Actor(e, Name(c, 0x10, name));
  const uint32_t kind = U32(c, 0x1C), number = U32(c, 0x20), group = c.options & 0xFF;
  int bank;
  uint32_t tag = 0;
  // Maps the record's kind to an effect bank. Kind 5 uses the banks that OpEffectData registers:
  // group 1 gives bank 201 and tag 56. Group numbers above 1 and other kinds spawn nothing.
  if (kind == 0)
    bank = 1;
  else if (kind == 5 && group <= 1)
    bank = 200 + static_cast<int>(group), tag = 55 + group;
  else if (kind == 6)
    bank = 88;
  else
    return true;
  // Parent 0 replaces the named actor as owner. When no parent is set, the actor stays the owner.
  if ((c.options & kOptionNegative) && g_parents[0]) owner = g_parents[0];
  SceEffectPortGet().EffSpawn(owner, -1, nullptr, nullptr, bank, static_cast<int>(number), 0, tag, nullptr, nullptr);
  return true;
}

bool OpLights(EventInstance*, const Command& c) {
  char name[EVT_NAME_SIZE];
  uint32_t length = 0;
  if (const uint8_t* table = EvtBlockFind(Name(c, 0x10, name), &length))
    SceEffectPortGet().LightUseTable(table, length);
  return true;
}

bool OpMusic(EventInstance* e, const Command& c) {
  uint32_t number = U32(c, 0x10);
  // Only a command that starts music takes the override and clears it. A stop command, number 0,
  // leaves it waiting for the next start.
  if (number != 0 && EvtMusicOverride(e) != 0) {
    number = static_cast<uint32_t>(EvtMusicOverride(e));
    EvtSetMusicOverride(nullptr, 0);
  }
  if (number == 0)
    SceSoundPortGet().BgmStopEvent(0);
  else
    SceSoundPortGet().BgmPlay(1, static_cast<int>(number), 3, static_cast<int>(U32(c, 0x14)), 0);
  return true;
}

bool OpSound(EventInstance*, const Command& c) {
  const float* at = g_PlayerUnit ? &g_PlayerUnit->position.x : nullptr;
  SceSoundPortGet().SndSeRequest(static_cast<int>(U32(c, 0x14)), static_cast<int>(U32(c, 0x10)), at, 0, 0, nullptr);
  return true;
}

bool OpSubtitle(EventInstance* e, const Command& c) {
  const int32_t message = static_cast<int32_t>(U32(c, 0x10));
  // A negative message number closes the subtitle window and leaves the countdown as it was.
  if (message < 0) {
    SceMessagePortGet().MesClose(kSubtitleWindow);
    return true;
  }
  const uint8_t language = g_OptionWork->language;
  // Languages 1 and 2 open no window, but the countdown below is set for them too, so the timing
  // of the scene is the same in each language.
  if (language != 1 && language != 2)
    SceMessagePortGet().MesWindowOpen(message, SCE_MESSAGE_X, SCE_MESSAGE_Y, SCE_WINDOW_STATEMENT, kSubtitleWindow, 0,
                                      kMessageFont);
  e->endCountdown = static_cast<int32_t>(U32(c, 0x14));
  return true;
}

bool OpFunction(EventInstance* e, const Command& c) {
  const EvtFunctionTable* t = e->functionTable;
  const uint32_t entry = U32(c, 0x10);
  if (!t || entry >= t->count || !t->entries[entry]) return true;
  // A function that returns false holds the stream: EvtStep keeps this record as the current one
  // and calls the function again on the next step, while the frame counter runs on. A missing
  // table or entry counts as done.
  return t->entries[entry](e, U32(c, 0x14));
}

bool OpEffectData(EventInstance* e, const Command& c) {
  char name[EVT_NAME_SIZE];
  const uint32_t group = U32(c, 0x14);
  uint32_t length = 0;
  const uint8_t* block = EvtBlockFind(Name(c, 0x10, name), &length);
  if (block && group <= 1) {
    // Groups 0 and 1 become banks 200 and 201. The flag set next makes EvtEnd release them, once
    // the effects that use them have been killed.
    SceEffectPortGet().EffDataRegister(block, length, 200 + static_cast<int>(group), 0);
    e->eventFlags |= EVT_FLAG_EFFECT_BANK;
  }
  return true;
}

bool OpFade(EventInstance*, const Command& c) {
  const int frames = static_cast<int>(U32(c, 0x18));
  if (U32(c, 0x10))
    SceFadeToBlack(2, frames);
  else
    SceFadeFromBlack(2, frames);
  return true;
}

bool OpLightTrack(EventInstance* e, const Command& c) {
  char name[EVT_NAME_SIZE];
  // A block that is not found leaves the track null, which switches it off, since EvtStep applies
  // a track only when it has one.
  e->lightTrack = EvtBlockFind(Name(c, 0x10, name), &e->lightTrackLength);
  return true;
}

bool OpFilterTrack(EventInstance* e, const Command& c) {
  char name[EVT_NAME_SIZE];
  e->filterTrack = EvtBlockFind(Name(c, 0x10, name), &e->filterTrackLength);
  return true;
}

bool OpMessageBank(EventInstance* e, const Command& c) {
  char name[EVT_NAME_SIZE];
  uint32_t length = 0;
  if (const uint8_t* bank = EvtBlockFind(Name(c, 0x10, name), &length)) {
    SceMessagePortGet().MesEventBankSet(bank, length);
    e->eventFlags |= EVT_FLAG_MESSAGE_BANK;
  }
  return true;
}

bool OpNothing(EventInstance*, const Command&) { return true; }

using Handler = bool (*)(EventInstance*, const Command&);
// The position in this table is the opcode, so an entry cannot be inserted or removed without
// shifting the meaning of those behind it. EvtStep rejects opcodes past the end before it indexes
// the table.
constexpr Handler kHandlers[EVT_OPCODES] = {
    OpNothing, OpPlayer,   OpNothing,    OpModel,   OpActorData, OpNothing,     OpCamera,       OpNothing,
    OpNothing, OpPlace,    OpNothing,    OpMotion,  OpKeyStream, OpEffect,      OpLights,       OpMusic,
    OpSound,   OpSubtitle, OpFunction,   OpNothing, OpNothing,   OpNothing,     OpNothing,      OpNothing,
    OpNothing, OpNothing,  OpNothing,    OpNothing, OpEffectData, OpFade,       OpLightTrack,   OpFilterTrack,
    OpMessageBank,
};

// ---- Lifecycle ---------------------------------------------------------------------------------------

EventPool& Pool() { return g_EventSystem.pool; }

// The actor table goes with its instance, so a room that plays scene after scene keeps one at a time.
void FreeActors(EventInstance* e) {
  MemFree(e->actors.entries);
  e->actors.entries = nullptr;
  e->actors.count = 0;
}

bool Init(EventInstance* e, const char* name, const uint8_t* file, uint32_t length) {
  e->file = file, e->fileLength = length;
  e->current = StreamStart(e);
  // No record has run yet, so EvtStep has no predecessor to compare the first one with.
  e->previous = EVT_NO_COMMAND;
  e->actors.entries = static_cast<EvtNameEntry*>(MemAllocClear(
      EVT_ACTOR_ENTRIES * static_cast<uint32_t>(sizeof(EvtNameEntry)), "evt actors", 0, 0, MEM_AREA_CURRENT, 16));
  if (!e->actors.entries) return false;
  e->actors.count = EVT_ACTOR_ENTRIES;
  // There is one actor list for the whole player, so creating an instance empties it for the new
  // scene.
  EvtModelTableClear();
  e->functionTable = EvtFindTable(name);
  std::snprintf(e->name, sizeof e->name, "%s", name);
  uint32_t broken = 0;
  // The stream is walked before the first frame, so a broken record among the cuts refuses the
  // scene before it starts. Records behind the end-of-cuts marker are first checked when EvtStep
  // reaches them.
  if (!EvtCountCuts(e, &e->cutCount, &e->eventLength, &broken))
    return SceneFault(e, broken, kBadRecord, "the scene is not played");
  e->cutFrames = CutFrames(e, 0);
  return true;
}

// Runs on the instance's first update, not when it is created. EvtPlay has set its flags by then,
// among them the freeze flag that is read here.
void Begin(EventInstance* e) {
  SystemWork& sw = *g_SystemWork;
  SceEventLock((e->eventFlags & EVT_FLAG_FREEZE) ? 1 : 0);
  sw.game.status3 |= kStatus3Running;
  CamClearCurrent();
  // Saved before the start callback runs, so a callback that moves the player does not change the
  // place EvtEnd returns to.
  if (g_PlayerUnit) g_savedPlace = g_PlayerUnit->position, g_savedTurn = g_PlayerUnit->rotation;
  EvtCallSceneFunc(e, EVT_PHASE_START, 0);
  if (sw.game.playerKind == 0) {
    static constexpr struct {
      const char* name;
      bool core;
      uint32_t slot;
    } kNames[] = {{"em/pl00/pl000a.bin", false, 3}, {"em/pl00/pl000a.tpl", false, 4}, {"em/pl00/pl000d.bin", false, 8},
                  {"em/pl00/pl000b.tpl", false, 6}, {"em/pl00/pl000e.bin", false, 9}, {"em/pl00/pl000l.bin", false, 15},
                  {"etc/core/dummy.bin", true, 7},  {"etc/core/dummy.tpl", true, 8}};
    // Puts parts of the loaded player and core packages into the block table under event file
    // names, so that scene commands can name them like blocks of the event file. The names
    // EvtCostumeNames substitutes for the player rely on this.
    for (const auto& k : kNames) {
      // Looked up before the add, since afterwards the name would be found in any case. A block
      // that is already there keeps its data.
      const EvtNameEntry* existing = EvtNameFind(&g_EventSystem.blocks, k.name);
      EvtNameEntry* b = EvtNameAdd(&g_EventSystem.blocks, k.name, EVT_KIND_BLOCK, EVT_ENTRY_FREE_DATA);
      if (!b || existing) continue;
      uint32_t length = 0;
      b->data = k.core ? DataPackSlotSized(sw.coreData, CoreDataSize(), k.slot, &length)
                       : DataPackSlotSized(sw.playerData, ReadPlayerSlot().dataSize, k.slot, &length);
      b->length = length;
    }
  }
  SceMessagePortGet().MesCloseAll();
  sw.sysFlags |= SYS_FLAG_QUICK_DOOR;
  sw.persistentFlags &= ~kPersistentEventEnd;
  const int32_t sound = static_cast<int32_t>(DwrLoadLE32(e->file + EVT_FILE_SOUND));
  // A negative number in the file stands for no sound. EvtEnd requests the same sound again.
  if (sound >= 0) e->sound = SceSoundPortGet().SndSeRequest(0, sound, nullptr, 0, 0, nullptr);
}

// Works in two passes. The first runs EvtEnd and sets state[1]; a normal release stops there, and
// the next EvtUpdateAll calls again to free the actor table, the instance and the event data.
void Release(EventInstance* e, bool normal) {
  if (!e->state[1]) {
    EvtEnd(e);
    e->state[1] = 1;
    if (normal) return;
  }
  const bool skipped = e->eventFlags & EVT_FLAG_FAST_FORWARD;
  char name[32];
  // The name is needed to unregister the data after the instance that holds it has gone back to
  // the pool.
  std::snprintf(name, sizeof name, "%s", e->name);
  FreeActors(e);
  Pool().Release(e);
  EvtUnregisterData(name);
  std::memset(g_EventSystem.currentName, 0, sizeof g_EventSystem.currentName);
  if (skipped) {
    // EvtFastForward left the screen black, so a skipped scene has to fade in again here.
    SceEffectPortGet().FadeSet(2, FADE_TRANSPARENT_BLACK, FADE_TRANSPARENT_BLACK, 0, FADE_MODE_END_OFF);
    SceFadeFromBlack(1, 10);
  }
}

// Releases the instance without its end (a broken stream).
void Drop(EventInstance* e) {
  e->state[1] = 1;
  Release(e, false);
}

void EndFadeStart(EventInstance* e) {
  e->eventFlags |= EVT_FLAG_END_FADE_STARTED;
  if (e->eventFlags & EVT_FLAG_FAST_FORWARD) {
    SceEffectPortGet().FadeSet(2, FADE_TRANSPARENT_BLACK, FADE_TRANSPARENT_BLACK, 0, FADE_MODE_END_OFF);
    SceFadeFromBlack(1, 10);
  }
  if (e->eventFlags & EVT_FLAG_GAME_OVER) SceGamePortGet().GameOverStart(90, GAME_OVER_KIND_AUTO);
  // Counted down by EvtUpdateAll only once the stream is done; the instance is released or held
  // when it reaches 0.
  e->endDelay = 15;
  g_SystemWork->stopFlags &= ~kStopEventCountdown;
  SceMessagePortGet().MesCloseAll();
}

}  // namespace

// ---- The player's interface -----------------------------------------------------------------------------

int EvtModelKind(const char* actor) {
  for (const Prefix& p : kPrefixes)
    if (std::strncmp(actor, p.prefix, std::strlen(p.prefix)) == 0) return p.kind;
  return 0;
}

// Counts the cuts and adds up their lengths as far as the end marker. The two results are written
// only on success, and the offset of the bad record only on failure.
bool EvtCountCuts(const EventInstance* e, int32_t* cuts, int32_t* frames, uint32_t* broken) {
  Command c{};
  int32_t n = 0, total = 0;
  const uint32_t end = StreamEnd(e);
  for (uint32_t at = StreamStart(e); at < end; at += c.size) {
    if (!Read(e, at, &c)) {
      if (broken) *broken = at;
      return false;
    }
    if (c.opcode == EVT_OP_END_OF_CUTS) break;
    if (c.opcode == EVT_OP_CAMERA_CUT || c.opcode == EVT_OP_CUT) ++n, total += CutLength(c);
  }
  *cuts = n, *frames = total;
  return true;
}

void EvtPlayerRoomInit() {
  EvtModelTableClear();
  for (ModelObject*& p : g_parents) p = nullptr;
}

ModelObject* EvtModelTableGet(int n) {
  if (n < 0 || n >= static_cast<int>(EVT_ACTOR_LIST)) return nullptr;
  ModelObject* unit = EvtModelTable[n];
  // A unit that has died is still in the list, so it is tested here and null is returned for it.
  return unit && UnitIsLive(unit) ? unit : nullptr;
}

void EvtModelTableClear() {
  for (ModelObject*& a : EvtModelTable) a = nullptr;
  g_evtModelCount = 0;
}

void EvtCostumeNames(char model[EVT_NAME_SIZE], char texture[EVT_NAME_SIZE]) {
  const SystemWorkGame& g = g_SystemWork->game;
  // The main player's event model (ev000e, ev001e) in a costume other than 0 is the player's own, as
  // the scene's begin registered it; the partner's (ev0104, ev0105) in her armoured outfit (costume
  // setting 2) takes the shared texture.
  for (const char* own : {"ev000e", "ev001e"}) {
    if (g.costume == 0 || g.playerKind != 0) break;
    if (std::strcmp(model, own) == 0) std::snprintf(model, EVT_NAME_SIZE, "%s", kPlayerEventModel);
    if (std::strcmp(texture, own) == 0) std::snprintf(texture, EVT_NAME_SIZE, "%s", kPlayerEventTexture);
  }
  for (const char* partner : {"ev0104", "ev0105"})
    if (g.costumeChoice == kArmouredOutfit && std::strcmp(texture, partner) == 0)
      std::snprintf(texture, EVT_NAME_SIZE, "%s", kSharedEventTexture);
}

// Judges by the first scale track on joint 0 and by its x value alone: an x scale of 0 at the
// current time hides the actor. An actor without a motion or without such a track counts as
// visible.
bool EvtActorVisibleByMotion(const ModelObject* unit) {
  const MotionData* data = unit->motion.data;
  if (!data) return true;
  for (uint32_t t = 0; t < data->trackCount; ++t) {
    if (MotTrackTarget(data, t) != MOT_TARGET_SCALE || MotTrackJoint(data, t) != 0) continue;
    MotEvalState state{unit->motion.currentTime, static_cast<float>(MotDataFrameWord(data)), MOT_EVAL_NO_CACHE,
                       MotTrackKind(data, t), MotTrackAddress(data, t)};
    float scale[3] = {1.0f, 1.0f, 1.0f};
    uint16_t caches[3] = {};
    MotEvalTrack(&state, scale, caches, true);
    return scale[0] > 0.0f;
  }
  return true;
}

void EvtActorsShowByMotion(EventInstance* e) {
  for (uint32_t i = 0; i < e->actors.count; ++i) {
    const EvtNameEntry& a = e->actors.entries[i];
    // Only models created by the scene are shown or hidden this way; the player and other kinds of
    // actor keep their flag.
    if (!(a.flags & EVT_ENTRY_USED) || a.kind != EVT_ACTOR_MODEL || !a.unit || !UnitIsLive(a.unit)) continue;
    if (EvtActorVisibleByMotion(a.unit))
      a.unit->flags |= UNIT_DATA_BOUND;
    else
      a.unit->flags &= ~UNIT_DATA_BOUND;
  }
}

bool EvtCreateInstance(const char* name, EventInstance** out) {
  const EvtNameEntry* f = EvtNameFind(&g_EventSystem.data, name);
  if (out) *out = nullptr;
  if (!f) return false;
  auto* e = static_cast<EventInstance*>(Pool().Create(0));
  if (!e) return false;
  if (!Init(e, name, f->data, f->length)) {
    FreeActors(e);
    Pool().Release(e);
    return false;
  }
  // Begin runs in a later EvtUpdateAll, which gives the creator time to set more flags on the
  // instance.
  e->eventFlags |= EVT_FLAG_START_PENDING;
  std::snprintf(g_EventSystem.currentName, sizeof g_EventSystem.currentName, "%s", name);
  if (out) *out = e;
  return true;
}

bool EvtStart(const uint8_t* file, uint32_t length, EventInstance** out) {
  if (out) *out = nullptr;
  if (g_SystemWork->room.gameFlags & GAME_FLAG_NO_EVENT_PLAYER) return false;
  char fault[96];
  // The check must come first, because the name and stream offsets are read straight from the
  // file's header after it.
  if (!EvtFileCheck(file, length, fault, sizeof fault))
    return (RoomBlockRefuse("EVD", "an event file of %u bytes: %s; it is not played", length, fault), false);
  char name[32];
  std::snprintf(name, sizeof name, "%s", reinterpret_cast<const char*>(file + EVT_FILE_NAME));
  if (!EvtRegisterData(name, file, length, 0, EVT_ENTRY_FREE_DATA)) return false;
  if (EvtCreateInstance(name, out)) return true;
  // Takes back the registration made just above, so a failed start leaves no entry under this
  // name.
  EvtUnregisterData(name);
  return false;
}

EventInstance* EvtFindInstance(const char* name) {
  for (BaseObject* u = Pool().LiveHead(); u; u = u->next) {
    auto* e = static_cast<EventInstance*>(u);
    if (UnitIsLive(e) && std::strncmp(e->name, name, sizeof e->name) == 0) return e;
  }
  return nullptr;
}

// A held instance is still live but does not count as playing, since EvtUpdateAll no longer steps
// it.
bool EvtPlaying() {
  for (BaseObject* u = Pool().LiveHead(); u; u = u->next)
    if (UnitIsLive(u) && !(static_cast<EventInstance*>(u)->eventFlags & (EVT_FLAG_HELD | EVT_FLAG_HELD_END))) return true;
  return false;
}

bool EvtCallSceneFunc(EventInstance* e, uint8_t phase, uint32_t argument) {
  // Fast-forward steps leave out only the per-frame phase; the start, skipped and end phases still
  // reach the scene's function.
  if ((e->eventFlags & EVT_FLAG_NO_CALLBACK) || (phase == EVT_PHASE_FRAME && (e->eventFlags & EVT_FLAG_FF_STEP))) return false;
  // Stored before the call, because the function gets only the instance and the argument and reads
  // its phase from there.
  e->phase = phase;
  char name[EVT_NAME_SIZE];
  SceneName(e, name);
  EvtSceneFunc f = nullptr;
  if (!EvtFindFunc(&f, name)) return false;
  f(e, argument);
  return true;
}

// One frame of a scene: runs the records that are due, applies the tracks, calls the scene's
// function and moves the counters on. False means a broken stream that has already been reported,
// and the caller must then drop the instance.
bool EvtStep(EventInstance* e) {
  SystemWork& sw = *g_SystemWork;
  // A subtitle that sets 30 raises the stop flag on the thirtieth step after its own.
  if (e->endCountdown > 0 && --e->endCountdown == 0) sw.stopFlags |= kStopEventCountdown;
  if ((sw.sysFlags & SYS_FLAG_QUICK_DOOR) && e->totalFrames > 0 && (sw.game.status1 & kStatus1Settled))
    sw.sysFlags &= ~SYS_FLAG_QUICK_DOOR;
  while (!(e->eventFlags & EVT_FLAG_ALL_DONE)) {
    Command c{};
    if (!Read(e, e->current, &c)) return SceneFault(e, e->current, kBadRecord, "the scene is released");
    // At cut 2, frame 10, a record for cut 1 or for cut 2, frame 10 is due, and one for cut 2,
    // frame 11 is not. The first record that is not due ends the loop, so records must be stored
    // in time order. A negative cut is due at once.
    if (!(c.cut < e->cut || (c.cut == e->cut && c.frame <= e->frame))) break;
    Command previous{};
    const bool hadPrevious = e->previous != EVT_NO_COMMAND && Read(e, e->previous, &previous);
    // Records with a negative cut are the scene's setup. The step from them to the first record of
    // cut 0 gives the scene's function one extra call, with the setup done and that record still
    // to run.
    if (hadPrevious && previous.cut < 0 && c.cut == 0 && !(e->eventFlags & (EVT_FLAG_FF_STEP | EVT_FLAG_NO_CALLBACK)))
      EvtCallSceneFunc(e, EVT_PHASE_FRAME, 0);
    if (c.opcode >= EVT_OPCODES) return SceneFault(e, e->current, "has an unknown opcode", "the scene is released");
    // The current offset has not moved yet, so a handler that returns false is called again with
    // the same record on the next step.
    if (!kHandlers[c.opcode](e, c)) break;
    e->previous = e->current;
    e->current += c.size;
    if (e->current >= StreamEnd(e)) e->eventFlags |= EVT_FLAG_ALL_DONE;
  }
  // Starts the fade 30 frames before the end: a 300-frame scene begins it at frame 270, and the
  // fade takes 28 frames.
  if ((e->eventFlags & EVT_FLAG_FADE_EARLY) && e->totalFrames == e->eventLength - 30) {
    SceFadeToBlack(2, 28);
    e->endDelay = 15;
    sw.stopFlags &= ~kStopEventCountdown;
    SceMessagePortGet().MesCloseAll();
  }
  // The second frame tested serves scenes that never meet the first: with 20 frames, the count
  // never equals -10 but can reach 20. The flag set by EndFadeStart keeps the fade from starting
  // twice.
  if ((e->eventFlags & EVT_FLAG_FADE_END) && !(e->eventFlags & EVT_FLAG_END_FADE_STARTED) &&
      (e->totalFrames == e->eventLength - 30 || e->totalFrames == e->eventLength))
    EndFadeStart(e);
  // Tracks are read at the frame within the cut, not at the frame count of the whole scene.
  if (e->lightTrack)
    SceEffectPortGet().LightTrackApply(e->lightTrack, e->lightTrackLength, static_cast<float>(e->frame));
  if (e->filterTrack)
    SceEffectPortGet().FilterTrackApply(e->filterTrack, e->filterTrackLength, static_cast<float>(e->frame));
  if (!(e->eventFlags & (EVT_FLAG_FF_STEP | EVT_FLAG_NO_CALLBACK))) EvtCallSceneFunc(e, EVT_PHASE_FRAME, 0);
  // Comes after the records and the scene's function, so a motion set in this step already decides
  // whether its actor shows.
  EvtActorsShowByMotion(e);
  // The prompt is offered anew on each step while it is active, and its presses are counted from
  // the pad here, as its callback does nothing.
  if (e->promptActive == 1) {
    EvtReleaseScreen(e);
    ActionPromptAdd(g_ActionPrompts, e->promptLabel, 5, PromptPressed, e, PROMPT_ANY_STATE, 5, PROMPT_CALL, 0);
    sw.room.gameFlags &= ~kGameFlagPromptOff;
    if (g_PadWork.TRG & kPromptPress) ++e->promptPresses;
  }
  // Uses the change of cut below to do the jump. A jump of 4 sets cut 3 at its end, and the
  // increment then lands on cut 4, frame 0. As 0 means no jump, cut 0 cannot be a target.
  if (e->jump) {
    e->frame = e->cutFrames;
    e->cut = e->jump - 1;
    e->jump = 0;
  }
  ++e->totalFrames;
  if (++e->frame >= e->cutFrames) {
    e->frame = 0;
    ++e->cut;
    // Past the last cut the length is 0, so each further step moves on by a whole cut and the
    // records left over soon fall due.
    e->cutFrames = CutFrames(e, e->cut);
  }
  return true;
}

// Runs the rest of the scene in one go behind a black screen, so that its records still take
// effect. With a target cut it stops there and the scene plays on. A broken stream drops the
// instance, so the caller must test whether it is still live.
void EvtFastForward(EventInstance* e, int keepMovie) {
  SystemWork& sw = *g_SystemWork;
  if ((e->eventFlags & EVT_FLAG_FF_TO_CUT) && e->cut >= e->targetCut) return;
  e->eventFlags |= EVT_FLAG_FAST_FORWARD;
  sw.game.status4 |= kStatus4Skipped;
  SceMessagePortGet().MesCloseAll();
  SceFadeToBlack(1, 1);
  Sleep(2);
  e->eventFlags |= EVT_FLAG_FF_STEP;
  // Bounded: a stream of n records ends within the frames of its cuts plus a step per record.
  const int64_t limit = int64_t{e->eventLength} + (StreamEnd(e) - StreamStart(e)) / EVT_CMD_HEADER + 2;
  // A 300-frame scene with a 1600-byte stream gets at most 300 + 100 + 2 = 402 steps. Without the
  // limit, a function command that keeps returning false would hold this loop for ever.
  for (int64_t n = 0; n < limit && !(e->eventFlags & EVT_FLAG_ALL_DONE); ++n) {
    if ((e->eventFlags & EVT_FLAG_FF_TO_CUT) && e->cut >= e->targetCut) break;
    if (!EvtStep(e)) {
      Drop(e);
      return;
    }
    // Many scene frames pass here within one call, so from the last cut on the player and the
    // position node are updated by hand after each step.
    if (e->cut >= e->cutCount - 1) {
      if (g_PlayerUnit) g_PlayerUnit->Update();
      if (e->positionNode && UnitIsLive(e->positionNode)) e->positionNode->Update();
    }
  }
  e->eventFlags &= ~EVT_FLAG_FF_STEP;
  SceMessagePortGet().MesCloseAll();
  e->endCountdown = 0;
  sw.stopFlags &= ~kStopEventCountdown;
  SceSoundPortGet().BgmStopEvent(0);
  if (!keepMovie) SceSoundPortGet().MovieEnd();
  EvtCallSceneFunc(e, EVT_PHASE_SKIPPED, 0);
  // The scene goes on from the target cut, so the picture comes back here. A skip to the end stays
  // black until EndFadeStart or Release fades in.
  if (e->eventFlags & EVT_FLAG_FF_TO_CUT) {
    SceEffectPortGet().FadeSet(2, FADE_TRANSPARENT_BLACK, FADE_TRANSPARENT_BLACK, 0, FADE_MODE_END_OFF);
    SceFadeFromBlack(1, 10);
  }
}

// Gives the game back after a scene: the player's place, the actors, effects, lights, camera and
// font, and last the event lock. Release calls it once per instance, before the event data is
// unregistered, because the file's header is still read here.
void EvtEnd(EventInstance* e) {
  if (EvtMusicOverride(e)) EvtSetMusicOverride(nullptr, 0);
  SystemWork& sw = *g_SystemWork;
  // The movie is waited out first. An event task uses the event system's own wait, another task
  // polls the status bit, and outside any task there is no wait.
  if (EvtInTask())
    EvtWaitMovieEnded();
  else
    while (InTask() && (sw.game.status1 & kStatus1Settled)) Sleep(1);
  ModelObject* player = g_PlayerUnit;
  if (!(e->eventFlags & EVT_FLAG_KEEP_PLAYER) && player) {
    // A position node takes the place of the saved values, so a scene can end with the player
    // somewhere else.
    const Vec4 place = e->positionNode ? e->positionNode->position : g_savedPlace;
    const Vec4 turn = e->positionNode ? e->positionNode->rotation : g_savedTurn;
    ModelSetPos(player, &place);
    ModelSetRot(player, &turn);
  }
  if (!(e->eventFlags & EVT_FLAG_NO_PARTNER_END)) ScePlayerPortGet().PartnerCommand(4, 0);
  for (uint32_t i = 0; i < e->actors.count; ++i) {
    EvtNameEntry& a = e->actors.entries[i];
    if (!(a.flags & EVT_ENTRY_USED)) continue;
    if (a.unit && UnitIsLive(a.unit)) {
      // The kind decides how far the unit is undone: a model made by the scene is ended and
      // released, an object is released, a driven unit only loses its channels, and the player is
      // handed back.
      switch (a.kind) {
        case EVT_ACTOR_PLAYER: SceEnemyPortGet().SceUnitEventEnd(a.unit, 0); break;
        case EVT_ACTOR_MODEL:
          SceObjectPortGet().ObjEventModelEnd(a.unit);
          SceObjectPortGet().ObjReleaseOwn(a.unit);
          break;
        case EVT_ACTOR_OBJECT: SceObjectPortGet().ObjReleaseOwn(a.unit); break;
        case EVT_ACTOR_DRIVEN: MotChannelOffAll(a.unit); break;
        default: break;
      }
    }
    a = EvtNameEntry{};
  }
  // The effects spawned while the scene played die before its effect bank goes.
  SceEffectPortGet().EffKillEventEffects();
  if (e->eventFlags & EVT_FLAG_EFFECT_BANK) SceEffectPortGet().EffDataRelease(200, 1);
  // The room's lights again: room table 1 and the camera area's environment (or 0).
  if (!StatFlagTest(kStatLightLock)) {
    SceEffectPortGet().LightUseTable(nullptr, 0);
    // A negative group means that no camera area is current, and environment 0 is used then.
    const int group = CamGetCurrentGroup();
    SceEffectPortGet().LightSetEnv(group < 0 ? 0 : group, -1);
  }
  CamMotionSetAttach(nullptr);
  CamReturnToArea(0);
  sw.stopFlags &= ~kStopEventCountdown;
  if (!(sw.game.status4 & kStatus4FontHeld)) SceMessagePortGet().MesLoadStageFont();
  SceMessagePortGet().MesCloseAll();
  // The scene's function gets its end call after the actors are gone and the player is back in
  // place, but before the running bits are cleared and the lock is lifted.
  EvtCallSceneFunc(e, EVT_PHASE_END, 0);
  sw.persistentFlags |= kPersistentEventEnd;
  sw.sysFlags |= SYS_FLAG_EVENT_DONE;
  if (player && UnitIsLive(player)) player->Update();
  const int32_t sound = static_cast<int32_t>(DwrLoadLE32(e->file + EVT_FILE_SOUND));
  if (sound >= 0) SceSoundPortGet().SndSeRequest(0, sound, nullptr, 0, 0, nullptr);
  sw.game.status3 &= ~kStatus3Running;
  CamClearCurrent();
  SceEventUnlock(0);
}

void EvtUpdateAll() {
  EventPool& pool = Pool();
  pool.Sweep();
  for (BaseObject* u = pool.LiveHead(); u;) {
    // Read first, because Release can return this instance to the pool and its link could not be
    // relied on afterwards.
    BaseObject* next = u->next;
    auto* e = static_cast<EventInstance*>(u);
    u = next;
    if (!UnitIsLive(e)) continue;
    // The second pass of a release whose EvtEnd ran on an earlier update.
    if (e->state[1]) {
      Release(e, false);
      continue;
    }
    if (e->eventFlags & (EVT_FLAG_HELD | EVT_FLAG_HELD_END)) continue;
    if (e->eventFlags & EVT_FLAG_START_PENDING) {
      e->eventFlags &= ~EVT_FLAG_START_PENDING;
      Begin(e);
    }
    if (!(e->eventFlags & EVT_FLAG_ALL_DONE)) {
      if (!EvtStep(e)) {
        Drop(e);
        continue;
      }
      // True when a skip is forbidden, already done or too late because the scene has ended or is
      // fading out. In these cases a press has no effect.
      const bool skipping = e->eventFlags & (EVT_FLAG_NO_SKIP | EVT_FLAG_FAST_FORWARD | EVT_FLAG_ALL_DONE |
                                        EVT_FLAG_END_FADE_STARTED);
      const uint64_t pressed = g_PadWork.TRG;
      const bool replay = g_SystemWork->game.status3 & STATUS3_EVENT_PLAYER_IN_HOLD;
      if (!skipping && ((pressed & PADW_SKIP) || (e->eventFlags & EVT_FLAG_SKIP_NOW) || (replay && (pressed & kSecondSkip)))) {
        EvtFastForward(e, 0);
        // A broken stream during the skip has already released the instance, so it must not be
        // touched again.
        if (!UnitIsLive(e)) continue;
      }
    }
    if (e->eventFlags & EVT_FLAG_ALL_DONE) {
      if (e->endDelay > 0) --e->endDelay;
      // Without an end delay the scene is released or held in the same update in which its stream
      // ends.
      if (e->endDelay <= 0) {
        // Holding at the end is tested first and wins when both hold flags are set. The flag set
        // here makes later updates pass over the instance, which stays live with its actors.
        if (e->eventFlags & EVT_FLAG_HOLD_AT_END)
          e->eventFlags |= EVT_FLAG_HELD;
        else if (e->eventFlags & EVT_FLAG_HOLD_END)
          e->eventFlags |= EVT_FLAG_HELD_END;
        else
          Release(e, true);
      }
    }
  }
}

// Has the effect of a press of the skip button on the next update, even after EvtDisableSkip,
// whose flag is cleared here. A scene that has ended or is fading out is not skipped.
void EvtEnableSkip(EventInstance* e) {
  e->eventFlags |= EVT_FLAG_SKIP_NOW;
  e->eventFlags &= ~(EVT_FLAG_FAST_FORWARD | EVT_FLAG_FF_TO_CUT | EVT_FLAG_NO_SKIP);
}

void EvtDisableSkip(EventInstance* e) { e->eventFlags |= EVT_FLAG_NO_SKIP; }

void EvtPromptStart(EventInstance* e, uint8_t label) {
  e->promptActive = 1;
  e->promptLabel = label;
  e->promptPresses = 0;
}

void EvtPromptStop(EventInstance* e) { e->promptActive = 0; }
int EvtPromptCount(const EventInstance* e) { return e->promptPresses; }

void EvtSetParents(ModelObject* a, ModelObject* b, ModelObject* c) { g_parents[0] = a, g_parents[1] = b, g_parents[2] = c; }

void EvtGetParents(ModelObject** a, ModelObject** b, ModelObject** c) {
  if (a) *a = g_parents[0];
  if (b) *b = g_parents[1];
  if (c) *c = g_parents[2];
}

// Drops each live scene without EvtEnd, so neither the end callback nor the player's return to the
// saved place takes place.
void EvtReleaseAll() {
  for (BaseObject* u = Pool().LiveHead(); u;) {
    BaseObject* next = u->next;
    if (UnitIsLive(u)) Drop(static_cast<EventInstance*>(u));
    u = next;
  }
}

// The yaw is in radians; OpPlace converts its degrees before the same ModelSetRot call.
void EvtPlacePlayer(float x, float y, float z, float yaw) {
  if (ModelObject* p = g_PlayerUnit) {
    const Vec4 at{x, y, z, 1.0f}, turn{0.0f, yaw, 0.0f, 0.0f};
    ModelSetPos(p, &at);
    ModelSetRot(p, &turn);
  }
}

namespace {
struct {
  const EventInstance* instance;
  int32_t stream;
} g_musicOverride{};
}  // namespace

void EvtSetMusicOverride(const EventInstance* instance, int32_t stream) {
  // A stream of 0 also forgets the instance, so a call with null and 0 clears the override.
  g_musicOverride = {stream ? instance : nullptr, stream};
}
int32_t EvtMusicOverride(const EventInstance* instance) {
  // The test for null keeps a null argument from matching the cleared entry, whose instance is
  // null as well.
  return instance && instance == g_musicOverride.instance ? g_musicOverride.stream : 0;
}

int EvtBgmStart(int stream, int type) { return SceSoundPortGet().BgmPlay(type, stream, 3, 0, 0); }
void EvtBgmStop(int channel) { SceSoundPortGet().BgmControl(channel, BGM_CONTROL_STOP, 0, 0); }

// Switching the hold off loads the stage font at once, since scenes played in the meantime may
// have left it unloaded.
void EvtHoldFont(int on) {
  SystemWorkGame& g = g_SystemWork->game;
  if (on) {
    g.status4 |= kStatus4FontHold;
    g.status4 &= ~kStatus4FontHeld;
  } else {
    g.status4 &= ~(kStatus4FontHold | kStatus4FontHeld);
    SceMessagePortGet().MesLoadStageFont();
  }
}

void EvtReleaseScreen(EventInstance* e) {
  // The event lock's screen bits: the lock's status bit, game flag 23 (which holds the action prompts
  // back) and stop flag 20; a scene's prompt is offered after this.
  SystemWork& sw = *g_SystemWork;
  sw.game.status1 &= ~0x1000u;
  sw.room.gameFlags &= ~kGameFlagPromptOff;
  sw.stopFlags &= ~kStopEventCountdown;
  // EvtStep calls this on each step while a prompt is active. Closing the messages only the first
  // time keeps subtitles that open later on the screen.
  if (!e->state[2]) {
    e->state[2] = 1;
    SceMessagePortGet().MesCloseAll();
  }
}

// ---- The script level ---------------------------------------------------------------------------------

bool EvtPlay(const char* path, int moduleType, uint32_t flags) {
  SystemWork& sw = *g_SystemWork;
  if (flags & EVT_PLAY_WAIT_PLAYER)
    while (g_PlayerUnit && !ScePlayerIsFree()) EvtWait(1);
  // Locks before loading starts, as the load can take several frames. Begin sets the lock again
  // when the scene starts.
  SceEventLock((flags & EVT_PLAY_FREEZE) ? 1 : 0);
  sw.game.status3 |= kStatus3Running;
  sw.game.status4 &= ~kStatus4EventEnded;
  sw.sysFlags |= SYS_FLAG_QUICK_DOOR;
  if (moduleType) EvtWait(2);
  const uint8_t* file = nullptr;
  uint32_t length = 0;
  bool result = EvtPrepare(path, 0, moduleType, &file, &length, 0, 0);
  EventInstance* e = nullptr;
  if (result) {
    if (!(sw.game.status4 & kStatus4FontHold)) {
      const size_t n = std::strlen(path);
      // Takes the stage from the twelfth character: "event/evd/r203s00.evd" has '2' there, so in
      // room 0x203 the stage font is loaded and elsewhere the event font of stage 2. Digits above
      // 5 count as 5, and shorter paths as stage 0.
      const char digit = n > 11 ? path[11] : '0';
      const int stage = digit >= '0' && digit <= '5' ? digit - '0' : digit > '5' ? 5 : 0;
      if (stage == (sw.game.currentRoom >> 8))
        SceMessagePortGet().MesLoadStageFont();
      else
        SceMessagePortGet().MesLoadEventFont(stage);
    } else {
      sw.game.status4 |= kStatus4FontHeld;
    }
    char movie[64];
    const char* base = std::strrchr(path, '/');
    base = base ? base + 1 : path;
    // The movie shares the event file's base name up to its first dot: "event/evd/r203s00.evd"
    // gives "movie/r203s00.sfd".
    const char* dot = std::strchr(base, '.');
    const int stem = static_cast<int>(dot ? dot - base : std::strlen(base));
    std::snprintf(movie, sizeof movie, "movie/%.*s.sfd", stem, base);
    SceSoundPortGet().MovieStart(movie, (flags & EVT_PLAY_MOVIE_BUFFER) ? MOVIE_FLAGS_COMPANION : MOVIE_FLAG_IN_GAME);
    SceMessagePortGet().MesCloseAll();
    result = EvtStart(file, length, &e);
  }
  if (result && e) {
    if (flags & EVT_PLAY_HOLD) e->eventFlags |= EVT_FLAG_HOLD_AT_END | EVT_FLAG_FADE_END;
    if (flags & EVT_PLAY_GAME_OVER) e->eventFlags |= EVT_FLAG_GAME_OVER;
    if (flags & EVT_PLAY_HOLD_AT_END) e->eventFlags |= EVT_FLAG_HOLD_AT_END;
    if (flags & EVT_PLAY_KEEP_PLAYER) e->eventFlags |= EVT_FLAG_KEEP_PLAYER;
    if (flags & EVT_PLAY_FADE_IN) e->eventFlags |= EVT_FLAG_FADE_EARLY;
    if (flags & EVT_PLAY_FREEZE) e->eventFlags |= EVT_FLAG_FREEZE;
    if (flags & EVT_PLAY_NO_PARTNER) e->eventFlags |= EVT_FLAG_NO_PARTNER_END;
    if (flags & EVT_PLAY_FADE_IN) {
      EvtWait(1);
      SceFadeFromBlack(2, 30);
    }
    char name[32];
    // The instance can be released during the waits, so it is looked up by this copied name on
    // each frame and the old pointer is not used again.
    std::snprintf(name, sizeof name, "%s", e->name);
    for (EventInstance* live; (live = EvtFindInstance(name)) && !(live->eventFlags & (EVT_FLAG_HELD | EVT_FLAG_HELD_END));)
      EvtWait(1);
    SceSoundPortGet().MovieEnd();
    // A held scene is still on the screen, so this returns with the event lock and running bits
    // still set and the file still loaded.
    if (flags & (EVT_PLAY_HOLD | EVT_PLAY_HOLD_AT_END)) {
      sw.game.status4 |= kStatus4EventEnded;
      return true;
    }
    if (!(flags & EVT_PLAY_KEEP_FILE)) EvtUnload(path);
  }
  // Also reached when the scene never started. No EvtEnd has run then, so the lock and the running
  // bits set at the top are undone here.
  sw.game.status4 |= kStatus4EventEnded;
  sw.game.status3 &= ~kStatus3Running;
  CamClearCurrent();
  SceEventUnlock(0);
  return result;
}
