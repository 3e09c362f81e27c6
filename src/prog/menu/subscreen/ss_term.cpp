/*
 * Plays a communicator call in two nodes. The loader reads the terminal pack, the operator data
 * and the call's conversation file over successive runs and leaves them in g_SsCommFiles, whose
 * pointers lead into the static buffers and hold until those are read over. The screen then builds
 * its layout, camera and two faces, waits out a countdown, binds the timeline and subtitles, and
 * steps through voice and entries frame by frame. It ends on the timeline's end entry or the skip
 * button, sets SS_STATUS_COMM and moves to its next node.
 */
#include "prog/menu/subscreen/ss_term.h"

#include <cmath>
#include <cstdio>

#include "kbn/kbn_endian.h"
#include "prog/menu/font/font.h"
#include "prog/menu/mes/mes.h"
#include "prog/menu/seam/menu_host.h"
#include "prog/menu/seam/menu_layout.h"
#include "prog/menu/subscreen/ss_common.h"
#include "prog/menu/subscreen/ss_context.h"
#include "prog/menu/subscreen/ss_figure.h"
#include "prog/menu/subscreen/ss_model_pool.h"
#include "prog/menu/subscreen/ss_system.h"
#include "prog/render/idtex/idtex_service.h"
#include "prog/runtime/input/pad.h"
#include "prog/runtime/memory/work.h"
#include "prog/runtime/reader/dvd.h"
#include "prog/runtime/reader/data_pack.h"
#include "prog/scenario/data/read.h"
#include "prog/scenario/event/key_stream.h"
#include "prog/world/model/model_data.h"
#include "prog/world/motion/motion.h"
#include "prog/world/motion/motion_data.h"
#include "prog/world/view/camera_view.h"

SsCommFiles g_SsCommFiles;

namespace {

constexpr int M = MENU_LAYOUT_MAIN, S = MENU_LAYOUT_SCREEN;
MenuLayout& L() { return MenuLayoutGet(); }
MenuHost& H() { return MenuHostGet(); }

// Indexed by call number, which cannot be worked out from the code because 103 has two parts:
// "104" is call 4, "201" is call 13 and "301" is call 19.
constexpr const char* kCodes[SS_COMM_CALL_COUNT] = {"101", "102", "103a", "103b", "104", "105", "106", "107",
                                                   "108", "109", "110", "111", "112", "201", "202", "203",
                                                   "204", "205", "206", "301", "302", "303", "304", "305"};
// "ss_term.dat" slots.
enum : uint32_t { TERM_SLOT_FONT = 3, TERM_SLOT_TEXTURES = 4, TERM_SLOT_SET20 = 7, TERM_SLOT_SET16 = 8,
                  TERM_SLOT_PLAYER_IDLE = 12, TERM_SLOT_CALLER_IDLE = 13 };
// The conversation file: the two faces' talking motions and their key-channel blocks.
enum : uint32_t { TALK_PLAYER_MOTION = 0, TALK_PLAYER_KEYS = 1, TALK_CALLER_MOTION = 2, TALK_CALLER_KEYS = 3 };
enum : uint32_t { COMMON_SLOT_TEXT = 4 };
enum : int { SET_PANEL = 16, SET_FRAME = 20, SET_PAGE = 2, SET_HUD = 33, SET_HUD_B = 50 };
enum : int { EL_TIMED_A = 18, EL_TALK_A = 19, EL_TALK_B = 20, EL_HIDDEN = 21, EL_CALL14 = 22, EL_TIMED_C = 23,
             EL_SUBTITLE = 254, EL_ANSWER = 253 };
enum : int { SE_OPEN = 20, SE_CLOSE = 21 };
enum : int { BANK_COMMON = 0, BANK_SUBTITLES = 2 };
enum : int { WINDOW_SUBTITLE = 0, WINDOW_ANSWER = 1, STYLE_WINDOWS = 4, STYLE_SUBTITLE = 2, STYLE_ANSWER = 3 };
constexpr uint32_t kSubtitleFlags = 0x3000054u, kAnswerFlags = 0x3020051u;
// NO_ANSWER lies outside the cursor's 0 to 3, so the first valid cursor after Enter counts as a
// change.
enum : int { ANSWER_FIRST = 59, ANSWERS = 4, NO_ANSWER = 255 };
enum : int { START_COUNTDOWN = 30, FONT_CELL = 28, FONT_SCREEN_SLOT = 3, FONT_GAME_SLOT = 2 };
enum : uint32_t { MUSIC_VOICE = 1, MUSIC_OPEN_PLAY = 3 };
// Stop flag set while no subtitle is due.
enum : uint32_t { STOP_SUBTITLE_DONE = 0x800u };
enum : uint32_t { TALK_PLAYER_FLAGS = 2, TALK_CALLER_FLAGS = 10 };
enum : uint32_t { FACE_MODELS = 16, FACE_NODES = 384, FACE_NODE = 3 };
constexpr float kEyeZ = 2000.0f, kFov = 50.0f;
const Vec4 kPlayerAt{435.0f, -1580.0f, 850.0f, 1.0f}, kCallerAt{0.0f, -1600.0f, 950.0f, 1.0f};
// Elements shown at a frame of a call.
struct Timed {
  uint32_t call;
  int32_t frame;
  int element;
};
// Compared with the frame after it has been advanced: in call 14 the element is shown when the
// counter reaches 5.
constexpr Timed kTimed[] = {{13, 600, EL_TIMED_A}, {14, 5, EL_CALL14}, {15, 1215, EL_TIMED_C}, {17, 444, EL_TIMED_A}};
enum : int { SS_COMM_STEP_GO_ON = 0, SS_COMM_STEP_END = 1 };

// A file of the data folder read at once into a buffer; its size, 0 when it could not be read.
uint32_t ReadNow(const char* name, uint8_t* buffer, uint32_t capacity) {
  // The read goes through a request id, and the poll afterwards supplies the size. A result of 0
  // stands for a failed read and for an empty file alike.
  const int id = DvdReadName(name, buffer, capacity, 0, 0, 0, DVD_READ_NOW);
  if (id < 1) return 0;
  uint32_t size = 0;
  return SsPollFile(id, name, capacity, &size) == 1 ? size : 0;
}

const uint8_t* Slot(const uint8_t* pack, uint32_t size, uint32_t slot, uint32_t* length) {
  return DataPackSlotSized(pack, size, slot, length);
}

// The faces' motions, bound (checked) while they play: the idle and the talking one of each face.
MotionData g_motions[2];

// The model is given the address of `bound`, so that object has to outlive the playing; this is
// why the callers pass g_motions and not a local. A missing slot or a failed check leaves it empty
// and starts no motion.
void PlayMotion(ModelObject* face, const uint8_t* pack, uint32_t size, uint32_t slot, MotionData* bound) {
  *bound = MotionData{};
  if (!face) return;
  uint32_t length = 0;
  const uint8_t* block = Slot(pack, size, slot, &length);
  if (block && MotionDataBind(bound, block, length, "communicator face")) ModelMotSet(face, bound, 0, 0, 0, nullptr);
}

void Idle(ModelObject* face, uint32_t slot, MotionData* bound) {
  PlayMotion(face, g_SsCommFiles.term, g_SsCommFiles.termSize, slot, bound);
}

void ResetChannel(ModelObject* face) {
  if (ModelData* node = face ? ModelDataAt(face->dataList, FACE_NODE) : nullptr) MotChannelStop(node);
}

// Setting frame 0 restarts the element's animation as it appears.
void Show(int element) {
  L().Show(S, SET_PANEL, element, true);
  L().SetFrame(S, SET_PANEL, element, 0);
}

// -1 means that no voice is held, so a repeated call does not stop a handle twice.
void StopVoice(int32_t* voice) {
  if (*voice >= 0) H().MusicStop(*voice);
  *voice = -1;
}

void CloseWindows() {
  for (int w = 0; w < MES_WINDOWS; ++w) L().MesClose(w);
}

void TextPosition(int element, int* x, int* y) { MenuTextPosition({S, SET_PANEL, element}, x, y); }

}  // namespace

// The null for a call number of 24 or more makes the loader go on without a conversation file.
const char* SsCommCallCode(uint32_t call) { return call < SS_COMM_CALL_COUNT ? kCodes[call] : nullptr; }

// These groups differ from the slot groups below: call 13 still has caller 0, though its slots
// belong to the second group.
int SsCommCallerOf(uint32_t call) {
  if (call <= 13) return 0;
  if (call <= 18) return 1;
  return call <= 22 ? 2 : 3;
}

// The slots start again in each of the three call groups, and the timelines follow the group's
// subtitle banks. Calls 0 to 12 use banks 3 to 15 and timelines 16 to 28, calls 13 to 18 use 3 to
// 8 and 9 to 14, and calls 19 to 23 use 3 to 7 and 8 to 12.
uint32_t SsCommTimelineSlot(uint32_t call) {
  if (call <= 12) return 16 + call;
  if (call <= 18) return 9 + (call - 13);
  return 8 + (call - 19);
}

uint32_t SsCommBankSlot(uint32_t call) {
  if (call <= 12) return 3 + call;
  if (call <= 18) return 3 + (call - 13);
  return 3 + (call - 19);
}

SsCommEntry SsCommEntryAt(const uint8_t* timeline, uint32_t length, uint32_t i) {
  const uint64_t at = uint64_t{i} * SS_COMM_ENTRY_SIZE;
  // Past the end, or without a timeline, the entry is due at once and has duration -1, which Play
  // takes as the end of the call. A timeline that lacks an end entry therefore still finishes. The
  // offset is 64 bits wide so that a large index cannot wrap round into the data.
  if (!timeline || at + SS_COMM_ENTRY_SIZE > length) return {0, -1, -1};
  const uint8_t* e = timeline + at;
  return {static_cast<int32_t>(KbnLoadU32(e + 4)), static_cast<int32_t>(KbnLoadU32(e + 8)),
          static_cast<int32_t>(KbnLoadU32(e + 12))};
}

// ---- The loader -----------------------------------------------------------------------------------

int SsCommLoader::Enter(SsContext*) {
  state = 2;
  return 0;
}

// Handles one state per call, which spreads the reads over several frames. A failed read does not
// stop the sequence; it leaves a null pointer and size 0 for the screen to deal with.
int SsCommLoader::Run(SsContext* c) {
  char name[SS_PATH_SIZE];
  switch (state) {
    case 2:
      L().SetHidden(M, SET_HUD, true);
      L().SetHidden(M, SET_HUD_B, true);
      L().SetHidden(S, SET_PAGE, true);
      // The old models are released and the file record is cleared before the work buffer is read
      // over.
      SsPoolsRelease(c);
      g_SsCommFiles = SsCommFiles{};
      if (SsPathSetFile(c->path, "ss_term.dat"))
        g_SsCommFiles.termSize = ReadNow(c->path, SsWorkBuffer(), SS_WORK_BUFFER_SIZE);
      SsUnloadScreenSets();
      SsUnloadPanelSets();
      SsOpenHook();
      state = 3;
      return 0;
    case 3:
      g_SsCommFiles.term = g_SsCommFiles.termSize ? SsWorkBuffer() : nullptr;
      state = 4;
      return 0;
    case 4: {
      uint32_t size = 0;
      const int read = ReadStageOpData(SsOperatorBuffer(), SS_OPERATOR_BUFFER_SIZE, &size);
      // A size counts only with DVD_DONE, so after another result the operator data is treated as
      // absent.
      g_SsCommFiles.opSize = read == DVD_DONE ? size : 0;
      g_SsCommFiles.op = g_SsCommFiles.opSize ? SsOperatorBuffer() : nullptr;
      state = 5;
      return 0;
    }
    case 5: {
      const char* code = SsCommCallCode(c->currentCall);
      if (code) {
        std::snprintf(name, sizeof name, "SS/cmn/ss_oc%s.dat", code);
        g_SsCommFiles.talkSize = ReadNow(name, SsTalkBuffer(), SS_TALK_BUFFER_SIZE);
        g_SsCommFiles.talk = g_SsCommFiles.talkSize ? SsTalkBuffer() : nullptr;
      }
      state = 6;
      return 0;
    }
    default:
      // Fades in only when the communicator was asked for by request; a visit that came another
      // way is left as it is.
      if (c->request == SS_REQUEST_COMM) H().FadeFromBlack(0, 5, 0);
      SsNodeGoTo(this, 0, c);
      return 0;
  }
}

// ---- The screen -----------------------------------------------------------------------------------

int SsCommScreen::Enter(SsContext* c) {
  const SsCommFiles& f = g_SsCommFiles;
  // Puts the screen back to its starting state, since the same node can be entered for one call
  // after another.
  state = 0;
  uint32_t length = 0;
  const uint8_t* textures = Slot(f.term, f.termSize, TERM_SLOT_TEXTURES, &length);
  IdTexLoadPack(textures, length, 9);
  SsLoadSet(S, f.term, f.termSize, TERM_SLOT_SET20, SET_FRAME, 5, 5);
  SsLoadSet(S, f.term, f.termSize, TERM_SLOT_SET16, SET_PANEL, 8, 2);
  for (int e : {EL_TIMED_A, EL_TALK_A, EL_TALK_B, EL_HIDDEN, EL_TIMED_C}) L().Show(S, SET_PANEL, e, false);
  // Call 14 alone starts with this element visible; kTimed shows it again from its first frame.
  if (c->currentCall != 14) L().Show(S, SET_PANEL, EL_CALL14, false);
  H().Sound(SE_OPEN);
  if (g_OptionWork->language == 0) {
    const uint8_t* font = Slot(f.term, f.termSize, TERM_SLOT_FONT, &length);
    FontAttach(FONT_CELL, FONT_CELL, font, length, FONT_GAME_SLOT);
  }
  L().MesStyle(WINDOW_SUBTITLE, STYLE_WINDOWS);
  L().MesStyle(WINDOW_ANSWER, STYLE_WINDOWS);
  // Must run before the handle is used for a new call, so that a voice from an earlier visit is
  // not left playing.
  StopVoice(&voice);
  startCountdown = START_COUNTDOWN;
  lastAnswer = NO_ANSWER;
  flags = 0;
  ready = started = voiceBegun = 0;

  CamBlock& cam = g_SystemWork->camera;
  // The camera stands 2000 units from the origin and looks at it, with up pointing to negative y.
  // The view matrix is computed after these fields are filled in.
  cam.eye = Vec4{0.0f, 0.0f, kEyeZ, 1.0f};
  cam.target = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
  cam.up = Vec4{0.0f, -1.0f, 0.0f, 0.0f};
  cam.fov = kFov;
  cam.roll = 0.0f;
  CamCalcViewMatrix(&cam);
  CamSetEyeDistance(&cam, kEyeZ);

  SsPoolsCreate(c, FACE_NODES, FACE_NODES, FACE_MODELS);
  // The pools have to be created first. Either model can be null, which is why the code below
  // tests each face before using it.
  faces[0] = ScreenModelAt(0);
  faces[1] = ScreenModelAt(1);
  SsCommPlayerBuild(faces[0], f.term, f.termSize);
  SsCommCallerBuild(faces[1], f.term, f.termSize, SsCommCallerOf(c->currentCall));
  if (faces[0]) {
    faces[0]->position = kPlayerAt;
    // Turns the player's face towards the camera: atan2(0 - 435, 2000 - 850) is about -0.36
    // radians. The caller stands at x 0, in line with the eye, and needs no turn.
    faces[0]->rotation = Vec4{0.0f, std::atan2(cam.eye.x - kPlayerAt.x, cam.eye.z - kPlayerAt.z), 0.0f, 0.0f};
  }
  if (faces[1]) {
    faces[1]->position = kCallerAt;
    faces[1]->rotation = Vec4{};
  }
  Idle(faces[0], TERM_SLOT_PLAYER_IDLE, &g_motions[0]);
  Idle(faces[1], TERM_SLOT_CALLER_IDLE, &g_motions[1]);
  // One update before the first Run applies the placement and idle motion just set.
  for (ModelObject* m : faces)
    if (m) m->Update();
  // Set last, because Run leaves the faces alone until they are built.
  ready = 1;
  return 0;
}

int SsCommScreen::Leave(SsContext* c) {
  H().Sound(SE_CLOSE);
  // Run sets the same bit when the call ends; setting it here covers leaving by another way.
  c->status |= SS_STATUS_COMM;
  return 0;
}

void SsCommScreen::Talk(SsContext*) {
  const SsCommFiles& f = g_SsCommFiles;
  const struct {
    uint32_t motion, keys, flags;
  } kFaces[2] = {{TALK_PLAYER_MOTION, TALK_PLAYER_KEYS, TALK_PLAYER_FLAGS},
                 {TALK_CALLER_MOTION, TALK_CALLER_KEYS, TALK_CALLER_FLAGS}};
  for (int k = 0; k < 2; ++k) {
    ModelObject* face = faces[k];
    if (!face) continue;
    uint32_t length = 0;
    // Replaces the idle motion in the same g_motions element, so a face has one bound motion at a
    // time.
    PlayMotion(face, f.talk, f.talkSize, kFaces[k].motion, &g_motions[k]);
    const uint8_t* keys = Slot(f.talk, f.talkSize, kFaces[k].keys, &length);
    // The key channel is set only when the face node and the key block both exist; without them
    // the motion plays alone.
    if (ModelData* node = ModelDataAt(face->dataList, FACE_NODE); node && keys)
      MotChannelSet(node, 0, keys, length, static_cast<uint8_t>(kFaces[k].flags));
  }
  Show(EL_TALK_A);
  Show(EL_TALK_B);
}

// Carries out one timeline entry and returns true when that entry ends the call.
bool SsCommScreen::Play(SsContext*, const SsCommEntry& e) {
  SystemWork& sw = *g_SystemWork;
  sw.stopFlags &= ~STOP_SUBTITLE_DONE;
  // A duration of 0 does not run down, since Step counts only values above 0.
  countdown = e.duration;
  // The end entry: voice and windows go, and the caller must not read further entries.
  if (e.duration == -1) {
    StopVoice(&voice);
    CloseWindows();
    return true;
  }
  // A new message closes the answer window too, while an entry without a message closes just the
  // subtitle and leaves an answer standing.
  if (e.message >= 0) {
    CloseWindows();
    int x = 0, y = 0;
    TextPosition(EL_SUBTITLE, &x, &y);
    L().MesStyle(WINDOW_SUBTITLE, STYLE_SUBTITLE);
    L().MesOpen(e.message, x, y, kSubtitleFlags, WINDOW_SUBTITLE, 0, 0);
    subtitle = e.message;
  } else {
    L().MesClose(WINDOW_SUBTITLE);
    subtitle = -1;
  }
  return false;
}

// The first call stops the call music, starts the voice and returns. The second starts the talking
// motions and goes straight on to the timeline, so frame 0 falls on that second call.
bool SsCommScreen::Step(SsContext* c) {
  SystemWork& sw = *g_SystemWork;
  if (!voiceBegun) {
    if (c->callMusic >= 0) H().MusicStop(c->callMusic);
    c->callMusic = -1;
    // The voice number is the base plus the call number, so the voices have to lie in call order.
    voice = H().MusicPlay(MUSIC_VOICE, SS_COMM_VOICE_BASE + static_cast<int>(c->currentCall), MUSIC_OPEN_PLAY);
    flags |= SS_COMM_VOICE_STARTING;
    voiceBegun = 1;
    return false;
  }
  if (flags & SS_COMM_VOICE_STARTING) {
    // The stream opens and plays in its one call: both waits pass at once.
    flags &= ~SS_COMM_VOICE_STARTING;
    for (int slot = 0; slot < 4; ++slot) H().FadeStop(slot);
    Talk(c);
  }
  const uint64_t trg = g_PadWork.TRG;
  if (!(flags & SS_COMM_SKIP_MODE)) {
    // With a duration of 3 the stop flag goes up on the third call after the entry; the next entry
    // played takes it down again.
    if (countdown > 0 && --countdown == 0) sw.stopFlags |= STOP_SUBTITLE_DONE;
    // Switches to skip mode for the rest of the call. The timeline below still runs once more in
    // this same step, and later steps wait for a button.
    if (trg & 0x40000u) {
      StopVoice(&voice);
      flags |= SS_COMM_SKIP_MODE;
    }
    // Plays each entry that is due, so several with the same start are handled in one frame. The
    // index moves on before Play, so no entry is played twice.
    for (;;) {
      const SsCommEntry e = SsCommEntryAt(timeline, timelineLength, index);
      if (e.start > frame) break;
      ++index;
      if (Play(c, e)) return true;
    }
    ++frame;
    for (const Timed& t : kTimed)
      if (t.call == c->currentCall && t.frame == frame) Show(t.element);
    return false;
  }
  // In skip mode one press plays the next entry whatever its start frame. The frame counter stands
  // still, so the elements of kTimed no longer appear. Pressing on past the last entry reads the
  // end entry and closes the call.
  if (trg & (PADW_CONFIRM | PADW_CANCEL)) {
    const SsCommEntry e = SsCommEntryAt(timeline, timelineLength, index++);
    if (Play(c, e)) return true;
  }
  return false;
}

void SsCommScreen::Answers() {
  const int cursor = L().MesChoiceCursor(WINDOW_SUBTITLE);
  // Opens the window only when the choice cursor has moved to another valid answer, and not again
  // on each frame.
  if (cursor == lastAnswer || cursor < 0 || cursor >= ANSWERS) return;
  lastAnswer = cursor;
  int x = 0, y = 0;
  TextPosition(EL_ANSWER, &x, &y);
  L().MesStyle(WINDOW_ANSWER, STYLE_ANSWER);
  // The message follows the cursor: position 2 opens message 61.
  L().MesOpen(ANSWER_FIRST + cursor, x, y, kAnswerFlags, WINDOW_ANSWER, 0, 0);
}

int SsCommScreen::Run(SsContext* c) {
  // Runs once per visit, in the frame after Step has entered skip mode: the voice is silent by
  // then, so the faces go back to idle and their key channels stop.
  if (ready && !started && (flags & SS_COMM_SKIP_MODE)) {
    Idle(faces[0], TERM_SLOT_PLAYER_IDLE, &g_motions[0]);
    Idle(faces[1], TERM_SLOT_CALLER_IDLE, &g_motions[1]);
    for (ModelObject* m : faces) ResetChannel(m);
    started = 1;
    Show(EL_TALK_A);
    Show(EL_TALK_B);
  }
  if (ready)
    for (ModelObject* m : faces) {
      // A face that is missing or no longer live is passed over. The key channels are updated even
      // when no motion is bound.
      if (!m || !UnitIsLive(m)) continue;
      if (m->motion.data) MotUpdate(m);
      MotChannelUpdate(m->dataList);
    }
  if (startCountdown > 0) {
    // With a start of 30, the first 29 runs end here, the thirtieth binds the call's data and the
    // next one takes the first Step. The skip button is not looked at during this wait.
    if (--startCountdown > 0) return 0;
    // The call is marked as it begins, so one that the player skips still counts as heard.
    SsCommMarkCurrentHeard();
    const uint32_t call = c->currentCall;
    const SsCommFiles& f = g_SsCommFiles;
    timeline = Slot(f.op, f.opSize, SsCommTimelineSlot(call), &timelineLength);
    // With length 0 the first entry read is the end entry, so a call without a timeline closes by
    // itself.
    if (!timeline) timelineLength = 0;
    uint32_t length = 0;
    const uint8_t* bank = Slot(f.op, f.opSize, SsCommBankSlot(call), &length);
    L().MesBank(BANK_SUBTITLES, bank, bank ? length : 0);
    SsScreenText(BANK_COMMON, c->commonData, c->commonDataSize, COMMON_SLOT_TEXT);
    // The timeline starts from its first entry at frame 0. The voice handle can simply be set to
    // -1 because Enter has already stopped an old voice.
    index = 0;
    frame = 0;
    countdown = 0;
    voice = -1;
    voiceBegun = 0;
    flags &= ~SS_COMM_VOICE_STARTING;
    return 0;
  }
  // Step goes first because it can open or close the subtitle window whose choice cursor Answers
  // reads.
  const bool ended = Step(c);
  Answers();
  // The skip button ends the whole call, unlike skip mode, which keeps the subtitles and moves on
  // by button.
  if (ended || (g_PadWork.TRG & PADW_SKIP)) {
    StopVoice(&voice);
    c->status |= SS_STATUS_COMM;
    CloseWindows();
    SsNodeGoTo(this, 0, c);
  }
  return 0;
}
