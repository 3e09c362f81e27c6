// The event player: plays cut-scenes. An event file (evt_system.h) becomes a playing EventInstance
// whose command stream runs at its cut and frame while time advances one frame per game frame; the
// room script's scene callback ("evt_" + room + scene + "_func") is called at the start (phase 0),
// every frame (1), at the end (2) and after a fast-forward (3); the skip button fast-forwards; the end
// cleans up the actors, lights, camera and messages the scene used. Room scripts play a scene with
// EvtPlay, which waits in the calling event task until the scene is over.
//
// Command records (16-byte head: opcode, option bits, s16 cut, s16 frame, s16 size, spare; then the
// arguments) are read against the stream's bounds: a record under 16 bytes or running past the stream,
// or an opcode of 33 or more, releases the instance without its end. A command whose block or actor is
// missing does nothing.
#pragma once

#include <cstdint>

#include "prog/runtime/memory/vecmath.h"
#include "prog/scenario/event/evt_system.h"
#include "prog/world/objects/base_object.h"

class ModelObject;

enum : uint32_t {
  EVT_CMD_HEADER = 16,
  EVT_OPCODES = 33,
  EVT_OP_END_OF_CUTS = 27,
  EVT_OP_CAMERA_CUT = 6,
  EVT_OP_CUT = 8,
  EVT_ACTOR_LIST = 128,
  EVT_NO_COMMAND = 0xFFFFFFFFu,
};

// Instance flags.
enum : uint32_t {
  EVT_FLAG_GAME_OVER = 0x8,
  EVT_FLAG_NO_PARTNER_END = 0x40,
  EVT_FLAG_FREEZE = 0x80,
  EVT_FLAG_END_FADE_STARTED = 0x100,
  EVT_FLAG_FADE_END = 0x200,
  EVT_FLAG_FADE_EARLY = 0x400,
  EVT_FLAG_KEEP_PLAYER = 0x800,
  EVT_FLAG_MESSAGE_BANK = 0x2000,
  EVT_FLAG_SKIP_NOW = 0x4000,
  EVT_FLAG_NO_CALLBACK = 0x20000,
  EVT_FLAG_EFFECT_BANK = 0x40000,
  EVT_FLAG_HELD = 0x80000,
  EVT_FLAG_HOLD_AT_END = 0x100000,
  EVT_FLAG_HELD_END = 0x200000,
  EVT_FLAG_HOLD_END = 0x400000,
  EVT_FLAG_ALL_DONE = 0x800000,
  EVT_FLAG_START_PENDING = 0x1000000,
  EVT_FLAG_NO_SKIP = 0x2000000,
  EVT_FLAG_FAST_FORWARD = 0x4000000,
  EVT_FLAG_FF_STEP = 0x8000000,
  EVT_FLAG_FF_TO_CUT = 0x10000000,
};

// EvtPlay flags.
enum : uint32_t {
  EVT_PLAY_HOLD = 0x2,
  EVT_PLAY_MOVIE_BUFFER = 0x4,
  EVT_PLAY_KEEP_FILE = 0x8,
  EVT_PLAY_FADE_IN = 0x10,
  EVT_PLAY_KEEP_PLAYER = 0x20,
  EVT_PLAY_HOLD_AT_END = 0x40,
  EVT_PLAY_FREEZE = 0x80,
  EVT_PLAY_NO_PARTNER = 0x100,
  EVT_PLAY_WAIT_PLAYER = 0x200,
  EVT_PLAY_GAME_OVER = 0x400,
};

enum : uint8_t { EVT_PHASE_START = 0, EVT_PHASE_FRAME = 1, EVT_PHASE_END = 2, EVT_PHASE_SKIPPED = 3 };
// Actor kinds of the actor registry.
enum : uint8_t { EVT_ACTOR_PLAYER = 0, EVT_ACTOR_MODEL = 2, EVT_ACTOR_OBJECT = 3, EVT_ACTOR_DRIVEN = 5 };

class EventInstance : public BaseObject {
 public:
  uint8_t state[4] = {};
  char name[32] = {};
  const uint8_t* file = nullptr;
  uint32_t fileLength = 0;
  uint32_t current = 0;                // offset of the next command in the file
  uint32_t previous = EVT_NO_COMMAND;  // offset of the last executed one
  uint32_t eventFlags = 0;  // EVT_FLAG_*
  EvtNameTable actors;
  ModelObject* positionNode = nullptr;
  const EvtFunctionTable* functionTable = nullptr;
  int32_t totalFrames = 0;
  int32_t eventLength = 0;
  int32_t frame = 0;
  int32_t cutFrames = 0;
  int32_t cut = 0;
  int32_t cutCount = 0;
  int32_t words[4] = {-1, -1, -1, -1};
  int32_t endCountdown = 0;
  uint8_t promptActive = 0;
  int32_t promptPresses = 0;
  uint8_t promptLabel = 0;
  uint8_t phase = 0;
  const uint8_t* lightTrack = nullptr;
  const uint8_t* filterTrack = nullptr;
  uint32_t lightTrackLength = 0, filterTrackLength = 0;
  Mtx44 cameraFrame{};  // the scene camera's frame ("cam0000"), which its path runs in
  int32_t endDelay = 0;
  int32_t jump = 0;
  int32_t targetCut = 0;                // with EVT_FLAG_FF_TO_CUT
  ModelObject* playerModel = nullptr;   // the main player's model actor ("pl0000")
  uint32_t sound = 0;                   // the event sound's handle
};

// The script level.
bool EvtPlay(const char* path, int moduleType, uint32_t flags);
// Registers the file (flags 2) and creates an instance of it; refused while events are disabled.
bool EvtStart(const uint8_t* file, uint32_t length, EventInstance** out);
bool EvtCreateInstance(const char* name, EventInstance** out);
void EvtUpdateAll();
bool EvtStep(EventInstance* instance);
void EvtFastForward(EventInstance* instance, int keepMovie);
void EvtEnd(EventInstance* instance);
bool EvtCallSceneFunc(EventInstance* instance, uint8_t phase, uint32_t argument);
void EvtEnableSkip(EventInstance* instance);
void EvtDisableSkip(EventInstance* instance);
void EvtPromptStart(EventInstance* instance, uint8_t label);
void EvtPromptStop(EventInstance* instance);
int EvtPromptCount(const EventInstance* instance);
void EvtSetParents(ModelObject* a, ModelObject* b, ModelObject* c);
void EvtGetParents(ModelObject** a, ModelObject** b, ModelObject** c);
void EvtReleaseAll();
// Whether a live instance is playing (not held).
bool EvtPlaying();
// The live instance of that name, or null.
EventInstance* EvtFindInstance(const char* name);

// Helpers of the scripts while a scene plays.
void EvtPlacePlayer(float x, float y, float z, float yaw);
// A music or voice stream started without waiting; its channel, which EvtBgmStop takes.
int EvtBgmStart(int stream, int type);
void EvtBgmStop(int channel);
void EvtHoldFont(int on);
void EvtReleaseScreen(EventInstance* instance);

// The event-model kind of an actor name (the prefix table; 0 when no row matches).
int EvtModelKind(const char* actorName);
// The cuts of a stream: their number and the frames of all of them; false for a broken stream (the
// broken record's offset in broken, when given).
bool EvtCountCuts(const EventInstance* instance, int32_t* cuts, int32_t* frames, uint32_t* broken = nullptr);
// Cleared at every room load (the shared actor list and the parents).
void EvtPlayerRoomInit();
// The event actor table (128, by actor number): entry n while live, or null; cleared when an instance
// is initialised, at every room load and when the effect system is built.
ModelObject* EvtModelTableGet(int n);
void EvtModelTableClear();
// Opcode 4's names by the costumes: the main player's event model ("ev000e", "ev001e") in a costume
// other than 0 becomes the player's own registered model and texture (player kind 0); the partner's
// ("ev0104", "ev0105") in costume setting 2 takes the shared texture "event/model/ev0100/ev0100.tpl".
void EvtCostumeNames(char model[EVT_NAME_SIZE], char texture[EVT_NAME_SIZE]);
// The visibility key of a model actor's motion: a root scale track whose x is 0 or less at the
// motion's time hides it; without one it is shown.
bool EvtActorVisibleByMotion(const ModelObject* unit);
// Step 7's visibility: every model actor drawn (UNIT_DATA_BOUND) or hidden by its motion.
void EvtActorsShowByMotion(EventInstance* instance);
