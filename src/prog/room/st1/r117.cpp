// Room 0x117: three dials whose logical values (0 to 3, shown by floating symbols) open the way on when
// all are 0 (set objects 1 and 2 rise), a handle the player works in area 4, the entry scene r117s00
// on area 7, the leaving scene r117s10 on area 6 that ends chapter 3, and a lightning sky. The dials'
// values and angles live in room flags 3 to 26, so that a later visit finds them as they were left.
#include "prog/effect/data/eff_system.h"
#include "prog/effect/fade/fade.h"
#include "prog/effect/instance/eff_instance.h"
#include "prog/effect/particle/eff_pool.h"
#include "prog/enemy/actor/actor_enemy.h"
#include "prog/enemy/actor/actor_sequence.h"
#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/hit/em_hit.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/enemy/scenario/sce_characters.h"
#include "prog/menu/subscreen/ss_comm_call.h"
#include "prog/menu/subscreen/ss_system.h"
#include "prog/object/etc/etc_slots.h"
#include "prog/objem/door/em_door.h"
#include "prog/room/frame/room_script.h"
#include "prog/room/st1/st1_rooms.h"
#include "prog/room/st1/st1_script.h"
#include "prog/runtime/input/pad.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/event/evt_player.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/modules/read_module.h"
#include "prog/scenario/seam/sce_effect_port.h"
#include "prog/scenario/seam/sce_player_port.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/sound/ambience/snd_room.h"
#include "prog/sound/music/bgm.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/motion/motion.h"
#include "prog/world/motion/motion_data.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/objects/unit_refs.h"
#include "prog/world/prompt/action_prompt.h"

namespace {

// Runs a dial puzzle as a stepped task beside a few area events. R117Init rebuilds the room from
// stored flags: PuzzleSetUp either shows the finished state or hands area 8 to PuzzleTask, which
// plays PuzzleIntro and then repeats PuzzleStep through menu, turn, check and opening until
// PuzzleEnd gives control back. The handlers and R117Frame share g_work, so R117Init must have
// taken it before they run. EntryEvent gives area 6 its LeaveEvent, and the progress flag it
// raises decides which branch of R117Init a later visit takes.
constexpr uint16_t kRoom = 0x117;
// A dial owns four consecutive flags for its value, from 3, and four for its angle, from 15: dial
// 1 with value 3 and angle 0 holds flags 3 + 4 + 3 = 10 and 15 + 4 + 0 = 19. New flags must stay
// clear of 3 to 26.
enum : uint32_t { kFlagOpen = 1, kFlagActive = 2, kFlagValue = 3, kFlagAngle = 15 };
enum : uint32_t { kProgressEntry = 11, kDoorUnlockEntry = 32, kStatusPartner = 101, kStatusAfterEntry = 115 };
enum : uint32_t { kSysFlagNoGuards = 23 };
// LeaveEvent writes kEntranceLeft to game.roomOption; R117Init reads it back, starts the player
// effects and passes over entries 80 and 81.
enum : uint8_t { kModule3 = 3, kEntranceLeft = 1 };
enum : int { kDials = 3, kValues = 4, kSymbolBank = 1 };
enum : int { kBlockHandleModel = 27, kBlockHandleTexture = 28 };
enum : int { kMenuMessage = 3, kTurnMessage = 4, kWrongMessage = 5 };
enum : uint32_t { kMenuFlags = 0x100052 };
enum : int { kAnswerCheck = 4, kAnswerLeave = 5, kAnswerCancel = -1, kAnswerTurn = 1 };
// Effect ids of the room's effects and of the ones on the player.
enum : uint32_t { kEffRoom = 1, kEffPlayer = 2048, kEffOpened = 2049, kEffLeave = 8193 };
constexpr float kQuarter = 1.5707964f;
constexpr float kDegree = 0.017453292f;

enum PuzzleState : uint8_t { kIntro = 0, kPuzzle = 1 };
enum PuzzleStep : uint8_t { kMenu = 0, kTurn = 1, kCheck = 2, kOpen = 3 };

// A symbol particle and the serial it was made with (a recycled slot is not taken for it).
struct Symbol {
  EffParticle* particle;
  uint32_t serial;
};

// The room's work block.
struct R117Work {
  uint8_t state, step, dial;
  // The value decides the answer and the symbol's rotation, the angle the dial object's rotation,
  // both in quarter turns from 0 to 3. One turn lowers both by 1, so their difference stays fixed:
  // starting from values 2, 3, 1 and angles 0, the solved dials stand at angles 2, 1 and 3.
  int8_t value[kDials], angle[kDials];
  Symbol symbol[kDials];
  RoomUnitRef handle;
  uint32_t openSound;
};
R117Work* g_work = nullptr;

// The dials' set objects, the beams aimed from each symbol, the rising way.
constexpr int kDialObject[kDials] = {50, 48, 49};
constexpr int kBeamObject[kDials] = {27, 25, 26};

// The element of bank 1 the check shows, by 16 value0 + 4 value1 + value2.
constexpr uint8_t kSymbolTable[64] = {
    23, 24, 22, 21, 33, 36, 35, 34, 29, 32, 31, 30, 25, 28, 27, 26,  // value0 0
    26, 25, 28, 27, 21, 23, 24, 22, 34, 33, 36, 35, 30, 29, 32, 31,  // value0 1
    31, 30, 29, 32, 27, 26, 25, 28, 22, 21, 23, 24, 35, 34, 33, 36,  // value0 2
    36, 35, 34, 33, 32, 31, 30, 29, 28, 27, 26, 25, 24, 22, 21, 23,  // value0 3
};

// Adding kValues handles negatives, since C++ keeps the sign of the left operand: -1 % 4 is -1,
// and (-1 + 4) % 4 gives 3.
int Wrap(int v) { return (v % kValues + kValues) % kValues; }

// ---- The symbols ---------------------------------------------------------------------------------------

EffParticle* SymbolLive(const Symbol& s) {
  EffParticle* p = s.particle;
  return p && p->serial == s.serial && (p->state & PTS_LIVE) ? p : nullptr;
}
// The symbol has ended (its particle dying or gone): what the check waits for.
bool SymbolEnded(const Symbol& s) {
  const EffParticle* p = SymbolLive(s);
  // A symbol that could not be made counts as ended, so a wait on it returns at once.
  return !p || (p->state & PTS_DYING);
}
void SymbolsFree() {
  for (Symbol& s : g_work->symbol) {
    if (EffParticle* p = SymbolLive(s)) EffParticleKill(p);
    s = Symbol{};
  }
}
void SymbolTurn(int n, float z) {
  if (EffParticle* p = SymbolLive(g_work->symbol[n])) p->rot.z = z;
}
// Pattern 0 none; 1 to 4 the symbols of numbers 4 + p, 12 + p and 8 + p turned by their values.
void SetSymbols(int pattern) {
  // The old set goes first: once the entries are overwritten, their particles can no longer be
  // reached from here.
  SymbolsFree();
  RoomTrace("Symbols %d", pattern);
  if (pattern == 0) return;
  // Pattern 1 gives elements 5, 13 and 9, pattern 4 gives 8, 16 and 12; note that dial 1 takes the
  // highest group, not dial 2.
  const int numbers[kDials] = {4 + pattern, 12 + pattern, 8 + pattern};
  for (int n = 0; n < kDials; ++n) {
    EffParticle* p = nullptr;
    if (EffParticleFromElement(kSymbolBank, numbers[n], 0, &p, 1) != 1 || !p) continue;
    g_work->symbol[n] = Symbol{p, p->serial};
    p->rot.z = static_cast<float>(g_work->value[n]) * kQuarter;
  }
}
// A symbol waited for until it ends (a bounded wait: a symbol that never ends lets the check go on).
void SymbolWait(int n) {
  for (int i = 0; i < 600 && !SymbolEnded(g_work->symbol[n]); ++i) EvtWait(1);
}

// ---- The dials -----------------------------------------------------------------------------------------

void DialShow(int n, float z) {
  ModelObject* o = RoomSetObjMoved(kDialObject[n]);
  if (!o) return;
  o->rotation.z = z;
  o->Update();
}
void DialsShow() {
  for (int n = 0; n < kDials; ++n) DialShow(n, static_cast<float>(g_work->angle[n]) * kQuarter);
}
// The dial's value and angle as room flags (one of each group of four set).
void DialStore(int n) {
  // The other three flags are cleared as one is set, because FlagGroup takes the lowest set flag:
  // with 1 and 3 both left on, a stored 3 would read back as 1.
  for (int v = 0; v < kValues; ++v) {
    const uint32_t value = kFlagValue + 4 * n + v, angle = kFlagAngle + 4 * n + v;
    v == g_work->value[n] ? RoomFlagOn(value) : RoomFlagOff(value);
    v == g_work->angle[n] ? RoomFlagOn(angle) : RoomFlagOff(angle);
  }
}
// The first of each group of four that is set (0 when none).
int8_t FlagGroup(uint32_t first) {
  for (int v = 0; v < kValues; ++v)
    if (RoomFlagIs(first + v)) return static_cast<int8_t>(v);
  return 0;
}
void AnglesRestore() {
  for (int n = 0; n < kDials; ++n) g_work->angle[n] = FlagGroup(kFlagAngle + 4 * n);
}

void TurnDial(int n, int sign) {
  // The steps add up to 90 degrees over ten frames, speeding up to 25 and then easing off, so one
  // call is one quarter turn.
  constexpr int kSteps[10] = {1, 3, 6, 10, 15, 20, 25, 6, 3, 1};
  RoomSound(5);
  ModelObject* o = RoomSetObjMoved(kDialObject[n]);
  for (int step : kSteps) {
    const float d = static_cast<float>(sign * step) * kDegree;
    if (EffParticle* p = SymbolLive(g_work->symbol[n])) p->rot.z += d;
    if (o) {
      o->rotation.z += d;
      o->Update();
    }
    EvtWait(1);
  }
  // The caller has already changed value and angle, so these two calls set the exact end rotation
  // and drop the rounding of ten additions. Going from 0 to 3 jumps from about -90 to 270 degrees,
  // which is the same position.
  SymbolTurn(n, static_cast<float>(g_work->value[n]) * kQuarter);
  DialShow(n, static_cast<float>(g_work->angle[n]) * kQuarter);
}

// Under kEffRoom, group 2 holds the effects of the active puzzle, 3 the one a check removes and a
// wrong answer brings back, and 4 the one shown during the first intro. LeaveEvent passes its own
// id because its effect is made under kEffLeave.
void KillRoomGroup(uint32_t group, uint32_t effectId = kEffRoom) {
  RoomTrace("EffKill %u %u", effectId, group);
  SceEffectPortGet().EffKill(effectId, group, nullptr);
}

// ---- The way open --------------------------------------------------------------------------------------

void OpenState() {
  // Used both on solving and on a later visit, so the areas and objects end up alike in either
  // case.
  RoomAreasEnable({9, 10}, 0);
  for (int n : {1, 2})
    if (ModelObject* o = SetObjGet(n)) RoomUnitShow(o, false);
  RoomAreasEnable({12, 13, 4, 3}, 0);
  AreaEnable(5, 1);
}

void PuzzleEnd(uint32_t solved) {
  // Reached from the menu, from the end of the opening and as its skip handler. Leaving unsolved
  // keeps kFlagActive and the symbols, so the next PuzzleIntro goes straight to the dials; solving
  // drops both.
  if (solved) {
    RoomSoundStop(&g_work->openSound);
    OpenState();
    RoomFlagOff(kFlagActive);
    KillRoomGroup(2);
    SymbolsFree();
    RoomEffect(nullptr, 1, 37, kEffOpened, 2);
  }
  EvtPlacePlayer(-2910.0f, 4000.0f, 6610.0f, -3.11f);
  CamReturnToArea(0);
  SceEventUnlock(0);
  RoomTrace("PuzzleEnd %u", solved);
  EvtTaskEnd();
}

// A question of the menu (message 3) or of the turn (message 4), answered.
int Ask(int message) { return RoomAsk(message, kMenuFlags); }

void PuzzleIntro() {
  SceEventLock(1);
  // With the flag already on, the symbols and group 2 effects are there, kept from the last try or
  // remade by PuzzleSetUp; starting the effects again would double them.
  if (!RoomFlagIs(kFlagActive)) {
    RoomEffect(nullptr, 1, 41, kEffRoom, 4);
    RoomCamera(4);
    EvtWait(30);
    SetSymbols(1);
    for (int k = 0; k < 4; ++k) RoomEffect(nullptr, 1, k, kEffRoom, 2);
    RoomSound(15);
    RoomFlagOn(kFlagActive);
    RoomCameraWait();
    EvtWait(30);
  }
  KillRoomGroup(4);
  RoomCamera(2);
  g_work->state = kPuzzle;
}

void Check() {
  RoomCamera(6);
  SetSymbols(2);
  // Pattern 2 has to run out before pattern 4 replaces it, because SetSymbols kills the live
  // symbols at once. Symbol 0 is waited on for all three.
  SymbolWait(0);
  KillRoomGroup(3);
  SetSymbols(4);
  // A base-4 number led by dial 0: values 2, 3, 1 give 32 + 12 + 1 = 45, which is element 34, and
  // the solution gives index 0, element 23.
  const int index = 16 * g_work->value[0] + 4 * g_work->value[1] + g_work->value[2];
  EffParticle* shown = nullptr;
  if (EffParticleFromElement(kSymbolBank, kSymbolTable[index], 0, &shown, 1) == 1 && shown)
    shown->rot.z = static_cast<float>(g_work->value[0]) * kQuarter;
  RoomTrace("Check element %d", kSymbolTable[index]);
  const bool right = g_work->value[0] == 0 && g_work->value[1] == 0 && g_work->value[2] == 0;
  // A wrong answer plays pattern 3 and then puts back what the check took away: effect 17 in group
  // 3, pattern 1 and camera 2, so that the menu returns to its usual view.
  if (!right) {
    EvtWait(15);
    SceMessage(kWrongMessage, SCE_STYLE_CAMERA, 1, SCE_MESSAGE_X, RoomMessageY());
    RoomCamera(7);
    SetSymbols(3);
    RoomEffect(nullptr, 1, 17, kEffRoom, 3);
    SymbolWait(0);
    SetSymbols(1);
    RoomCameraWait();
    RoomCamera(2);
    g_work->step = kMenu;
    return;
  }
  RoomSound(4);
  RoomEffect(nullptr, 1, 4, kEffRoom, 2);
  EvtWait(60);
  g_work->step = kOpen;
}

void Open() {
  // Raised before anything moves, so the puzzle counts as solved even if the rise is cut short.
  // Clearing area 8 keeps its prompt from starting another PuzzleTask.
  RoomFlagOn(kFlagOpen);
  AreaClearCallback(8);
  RoomCamera(5);
  g_work->openSound = RoomSound(13);
  EvtSetSkip(1, PuzzleEnd, 1, -1, 1);
  RoomEffect(nullptr, 1, 40, kEffRoom, 0);
  // 150 frames at 22 units lift both objects by 3300. A skip can stop them at any height, which
  // does not show because OpenState hides them.
  for (int frame = 1; frame <= 150; ++frame) {
    for (int n : {1, 2}) RoomSetObjSetY(n, RoomSetObjY(n) + 22.0f);
    if (frame == 110) RoomSound(14);
    EvtWait(1);
  }
  // Disarmed before the normal end, so that a late skip cannot run PuzzleEnd a second time.
  RoomSkipDisarm();
  PuzzleEnd(1);
}

void PuzzleStep() {
  switch (g_work->step) {
    case kMenu: {
      const int answer = Ask(kMenuMessage);
      RoomTrace("Menu answer %d", answer);
      if (answer == kAnswerCheck) {
        g_work->step = kCheck;
      } else if (answer == kAnswerLeave || answer == kAnswerCancel) {
        PuzzleEnd(0);
      } else if (answer >= 1 && answer <= kDials) {
        g_work->dial = static_cast<uint8_t>(answer - 1);
        g_work->step = kTurn;
      }
      break;
    }
    case kTurn: {
      // The step stays at kTurn after a turn, so the same dial is offered again until the player
      // answers otherwise.
      if (Ask(kTurnMessage) != kAnswerTurn) {
        g_work->step = kMenu;
        break;
      }
      const int n = g_work->dial;
      // Dials turn one way: value 2 needs two turns to reach 0, and a further one gives 3. Both
      // numbers change before TurnDial, which settles the rotations on them; DialStore then keeps
      // them for a later visit.
      g_work->value[n] = static_cast<int8_t>(Wrap(g_work->value[n] - 1));
      g_work->angle[n] = static_cast<int8_t>(Wrap(g_work->angle[n] - 1));
      TurnDial(n, -1);
      DialStore(n);
      RoomTrace("Dial %d value %d", n, g_work->value[n]);
      break;
    }
    case kCheck:
      Check();
      break;
    case kOpen:
      Open();
      break;
  }
}

void PuzzleTask(uint32_t) {
  g_work->state = kIntro;
  g_work->step = kMenu;
  // The loop has no exit of its own: the task ends through EvtTaskEnd in PuzzleEnd.
  for (;;) {
    g_work->state == kIntro ? PuzzleIntro() : PuzzleStep();
    EvtWait(1);
  }
}

void PuzzleSetUp() {
  if (RoomFlagIs(kFlagOpen)) {
    // The solved values are known to be 0, but the angles are not, so AnglesRestore still reads
    // those from the flags.
    for (int8_t& v : g_work->value) v = 0;
    OpenState();
    RoomEffect(nullptr, 1, 37, kEffRoom, 2);
    AnglesRestore();
  } else {
    AreaSetCallback(8, ROOM_TASK_LEVEL, AREA_TRIGGER_PROMPT, PuzzleTask, 0, ROOM_TASK_PLAIN);
    if (RoomFlagIs(kFlagActive)) {
      // Values come back before SetSymbols, which takes the symbols' rotations from them.
      for (int n = 0; n < kDials; ++n) g_work->value[n] = FlagGroup(kFlagValue + 4 * n);
      AnglesRestore();
      for (int k = 0; k < 4; ++k) RoomEffect(nullptr, 1, k, kEffRoom, 2);
      SetSymbols(1);
    } else {
      // No dial starts at 0, so the shortest solution takes 2 + 3 + 1 = 6 turns.
      constexpr int8_t kFirst[kDials] = {2, 3, 1};
      for (int n = 0; n < kDials; ++n) {
        g_work->value[n] = kFirst[n];
        g_work->angle[n] = 0;
        DialStore(n);
      }
    }
    RoomEffect(nullptr, 1, 17, kEffRoom, 3);
    AreaEnable(5, 0);
  }
  DialsShow();
}

// ---- The handle --------------------------------------------------------------------------------------

// A unit's motion from a room block; an absent block plays nothing.
void Play(ModelObject* unit, MotionData* slot, int block, uint32_t blend, uint32_t flags) {
  if (unit && RoomMotionBind(slot, block)) ModelMotSet(unit, slot, blend, 0, flags, nullptr);
}

void HandleEvent(uint32_t) {
  ModelObject* player = g_PlayerUnit;
  if (!player) return EvtTaskEnd();
  ModelObject* handle = RoomUnit<ModelObject>(g_work->handle);
  // Static storage keeps the motion data valid after the handler has returned. Each unit has one
  // slot, bound anew for the start, loop and exit motions.
  static MotionData playerMotion, handleMotion;
  SceUnitEventBegin(player);
  // Held for the entire sequence and put back to 0 at its end; an early return added below would
  // have to restore it and call SceUnitEventEnd too.
  static_cast<EnemyBase*>(player)->hitRecord.state = EM_HIT_TIMER_HOLD;
  EvtPlacePlayer(-258.0f, player->position.y, -7999.0f, 0.0f);
  Play(player, &playerMotion, 33, 3, 1);
  Play(handle, &handleMotion, 29, 0, 1);
  RoomSoundOf(ROOM_SOUND_PLAYER, 41, nullptr, player);
  for (; !RoomMotionEnded(player); EvtWait(1))
    if (RoomMotionFrame(player) == 29) RoomSound(8, nullptr, player);
  Play(player, &playerMotion, 34, 3, 5);
  Play(handle, &handleMotion, 30, 0, 5);
  RoomSound(19, nullptr, player);
  struct Exit {
    float x, z;
    int playerBlock, handleBlock;
  };
  constexpr Exit kExits[2] = {{-606.0f, -108.0f, 35, 31}, {-647.0f, -1146.0f, 36, 32}};
  const Exit* exit = nullptr;
  while (!exit) {
    if (RoomMotionWrapped(player)) RoomSound(19, nullptr, player);
    ActionPromptAdd(g_ActionPrompts, 62, 5, nullptr, nullptr, 2, 1, 0, 0);
    // The player's z at the press picks the exit: -400 takes the first, -3000 the second. No wait
    // follows the press, so the exit motion starts on the same pass.
    if (g_PadWork.TRG & ROOM_PAD_ACTION) exit = player->position.z >= -1000.0f ? &kExits[0] : &kExits[1];
    else EvtWait(1);
  }
  const bool first = exit == &kExits[0];
  EvtPlacePlayer(exit->x, player->position.y, exit->z, player->rotation.y);
  Play(player, &playerMotion, exit->playerBlock, 3, 0x201);
  Play(handle, &handleMotion, exit->handleBlock, 0, 1);
  RoomSoundOf(ROOM_SOUND_PLAYER, 41, nullptr, player);
  for (; !RoomMotionEnded(player); EvtWait(1)) {
    const int frame = RoomMotionFrame(player);
    if (first && (frame == 30 || frame == 32)) RoomSoundOf(ROOM_SOUND_FOOT, frame == 30 ? 13 : 14, nullptr, player);
    if (!first && frame == 37) RoomSoundOf(ROOM_SOUND_FOOT, 5, nullptr, player);
    if (frame == 29) RoomSound(20, nullptr, handle);
  }
  static_cast<EnemyBase*>(player)->hitRecord.state = 0;
  SceUnitEventEnd(player, 0);
  RoomTrace("Handle exit %c", first ? 'A' : 'B');
  EvtTaskEnd();
}

// ---- Scenes ----------------------------------------------------------------------------------------------

EnemyBase* Door() {
  EnemyBase* d = nullptr;
  return EtcGetDoor(0, &d) ? d : nullptr;
}

void PartnerAtPlayer(int command) {
  if (!g_PlayerUnit) return;
  const Vec4 at = g_PlayerUnit->position;
  const float point[4] = {at.x, at.y, at.z, 1.0f};
  ROOM_CALL(ScePlayerPortGet().PartnerSpawn, 1, point, g_PlayerUnit->rotation.y);
  RoomTrace("PartnerCommand %d", command);
  ScePlayerPortGet().PartnerCommand(command, 0);
}

void PlayerEffects() {
  RoomEffect(g_PlayerUnit, 3, 2, kEffPlayer, 0);
  RoomEffect(g_PlayerUnit, 1, 38, kEffPlayer, 0);
}

void LeaveEvent(uint32_t) {
  SceEventLock(0);
  SysFlagSet(ROOM_SYS_FLAG_SCENE);
  // The partner is released before the scene and spawned again after it. PartnerAtPlayer reads the
  // player's position, so the second placement below has to come before that call.
  if (g_PartnerUnit) g_EnemyPool.Release(g_PartnerUnit);
  StatFlagClear(kStatusPartner);
  EvtWait(3);
  RoomPlayScene("event/evd/r117s10.evd", 16);
  EvtPlacePlayer(9086.52f, -2507.5f, 2839.55f, -0.46459f);
  KillRoomGroup(3, kEffLeave);
  RoomEffect(nullptr, 1, 39, kEffLeave, 3);
  SceEventUnlock(0);
  StatFlagSet(kStatusPartner);
  EvtPlacePlayer(9245.0f, -2507.0f, 2706.0f, -0.46134f);
  PartnerAtPlayer(1);
  ROOM_CALL(BgmSetRoomSoundSet, kRoom, 1);
  g_SystemWork->game.roomOption = kEntranceLeft;
  ROOM_CALL(SceChapterEnd, 3, -1);
  PlayerEffects();
  AreaEnable(2, 0);
  EvtTaskEnd();
}

void EntryEvent(uint32_t) {
  // From here on R117Init takes the entry as done: it no longer closes the door or arms area 7.
  RoomProgressOn(kProgressEntry);
  RoomDoorUnlockOff(kDoorUnlockEntry);
  RoomPlayScene("event/evd/r117s00.evd", 0);
  EvtPlacePlayer(9088.47f, 4213.93f, -5096.69f, -0.92355f);
  StatFlagClear(kStatusAfterEntry);
  StatFlagSet(kStatusPartner);
  PartnerAtPlayer(4);
  EvtWait(2);
  SsCommResetRandom(3);
  ROOM_CALL(SsCommCall, 10, 0, 0.0f, 0.0f, 0.0f, 0.0f);
  if (g_SystemWork->game.playthroughCount == 0) {
    FadeSet(1, 0x00000000u, 0xff000000u, 0, 0.0f, 0);
    ROOM_CALL(AreaTrigger, 143);
    EvtWait(1);
  }
  // Armed after the entry scene, so that the leaving scene cannot come first. The door that
  // R117Init closed is released last.
  RoomAreaSet(6, LeaveEvent);
  if (EnemyBase* d = Door()) ROOM_CALL(EmDoorRelease, d);
  EvtTaskEnd();
}

void SceneNone(EventInstance*, uint32_t) {}
void Scene10(EventInstance* e, uint32_t) {
  // A skipped scene has to hide object 46 just as a finished one does; R117Init hides it on later
  // visits.
  if (e->phase == EVT_PHASE_END || e->phase == EVT_PHASE_SKIPPED) RoomSetObjShow(46, false);
}

// ---- Lightning -----------------------------------------------------------------------------------------

void FlashHook() { St1SetObjColour(0, 95, 135, 155); }
void NormalHook() { St1SetObjColour(0, 50, 53, 53); }

void LightningTask(uint32_t) { St1LightningRun({FlashHook, NormalHook, 90, 5, 150, 8, 20, 2}); }

}  // namespace

void R117Init() {
  if (!RoomWorkTake(&g_work)) return RoomFault("no work block");
  ST1_START(LightningTask);
  const Vec4 at{0.0f, 9826.0f, -2072.0f, 1.0f}, still{};
  if (ModelObject* handle = RoomSetObjFromBlocks(kBlockHandleModel, kBlockHandleTexture, at, still,
                                                 "XFile\\Obj\\obm\\obm3500.pmd")) {
    handle->flags |= UNIT_FIXED_BOUND;
    RoomUnitSet(&g_work->handle, handle);
  }
  PuzzleSetUp();
  if (!GameProgressFlagTest(kProgressEntry)) {
    if (EnemyBase* d = Door()) ROOM_CALL(EmDoorClose, d);
    ROOM_CALL(ReadModuleGet, kModule3, nullptr, 0);
    RoomAreaSet(7, EntryEvent);
    RoomAreaSet(4, HandleEvent);
    EvtRegisterFunc("evt_r117s00_func", SceneNone);
    EvtRegisterFunc("evt_r117s10_func", Scene10);
  } else {
    if (!SysFlagTest(kSysFlagNoGuards) && g_SystemWork->game.roomOption == 0) {
      for (int entry : {80, 81}) {
        RoomTrace("ActorFindEnemy %d", entry);
        ActorFindEnemy(entry, -1, 0, 1, 0);
      }
    }
    RoomSetObjShow(46, false);
    RoomEffect(nullptr, 1, 39, kEffRoom, 2);
    AreaEnable(2, 0);
  }
  if (g_SystemWork->game.roomOption == kEntranceLeft) PlayerEffects();
}

void R117Frame() {
  // The flag is off before the first intro and again after solving, so the beams follow the
  // symbols just in between. A beam whose symbol is not live keeps its last aim.
  if (!g_work || !RoomFlagIs(kFlagActive)) return;
  for (int n = 0; n < kDials; ++n)
    if (const EffParticle* p = SymbolLive(g_work->symbol[n])) RoomAimFrom(RoomSetObjMoved(kBeamObject[n]), p->pos);
}
