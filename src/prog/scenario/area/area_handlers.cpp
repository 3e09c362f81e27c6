/*
 * Carries out what an area does when something hits it. AreaDispatchRun picks a handler from a
 * table indexed by kind, and an area with a callback is treated as a script area. Handlers finish
 * at once or start a task, which gets the area's index and looks the area up again. Longer
 * sequences keep their progress in the entry or in g_AreaSystem: AreaPartnerStep and
 * AreaLookTargetStep advance by one call at a time. Locked doors and fixed messages save the game
 * flags in g_AreaSystem before their task starts, and the task puts them back.
 */
#include "prog/scenario/area/area_handlers.h"

#include <cmath>
#include <cstdio>

#include "console/c_task.h"
#include "prog/runtime/input/pad.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/runtime/reader/alert_event.h"
#include "prog/runtime/states/game_state.h"
#include "prog/scenario/area/area_items.h"
#include "prog/scenario/area/area_record.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/event/evt_player.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/room/roomdata.h"
#include "prog/scenario/route/route.h"
#include "prog/scenario/seam/sce_effect_port.h"
#include "prog/scenario/seam/sce_enemy_port.h"
#include "prog/scenario/seam/sce_item_port.h"
#include "prog/scenario/seam/sce_message_port.h"
#include "prog/scenario/seam/sce_object_port.h"
#include "prog/scenario/seam/sce_player_port.h"
#include "prog/scenario/seam/sce_screen_port.h"
#include "prog/scenario/seam/sce_sound_port.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/camera/cam_follow.h"
#include "prog/world/collision/hit_mesh.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/hud/hud.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/model/model_data.h"
#include "prog/world/model/model_pmd.h"
#include "prog/world/motion/motion.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/objects/unit_refs.h"

namespace {

// Passed as the direction of a damage call when the area's options give none, so it is a marker
// and not an angle.
constexpr float kNoDirection = 123.0f;
constexpr int kMessageWindow = 0, kMessageFont = 4;
constexpr uint32_t kWindowPlain = 1;
constexpr int kRoomSoundCategory = 6;
// Longest route distance, as RouteDistance measures it, at which the partner still counts as near
// the player.
constexpr float kPartnerReach = 5000.0f;
constexpr uint32_t kPartnerHidden = 0x8000000u, kPartnerHoldBit = 0x2000000u;
constexpr uint32_t kPlayerJumping = 0x40000u;
constexpr uint8_t kPlayerExternal = 4;
constexpr int kFixedMessage = 12, kPartnerMessage = 118, kSaveAwayMessage = 166;
constexpr int kLandingRadius = 250, kLandingHeight = 2000;
// Characters with an id above this do not block a jump's landing.
constexpr uint8_t kLandingIdLast = 0x20;

// Tasks take a 32-bit argument, so an area goes to its task as an index and AreaAt turns it back;
// tasks test the result for null before using it.
uint32_t IndexOf(const AreaRecord* a) { return AreaRecordIndex(a); }
AreaRecord* AreaAt(uint32_t index) { return AreaRecordAt(index); }

// A frame's wait in any task (the level-1 tasks are no event tasks).
void WaitFrame() {
  if (EvtInTask())
    EvtWait(1);
  else
    TaskSleep(1);
}

// Opens the window and returns at once; a caller that has to wait polls MesWindowBusy itself.
void OpenMessage(int message) {
  SceMessagePortGet().MesWindowOpen(message, SCE_MESSAGE_X, AreaMessageY(SCE_MESSAGE_Y), kWindowPlain, kMessageWindow,
                                    0, kMessageFont);
}

// There is one slot for the saved flags. Call this once per lock and let the task restore them: a
// second call before the restore would save GAME_FLAGS_ALL over the real flags.
void LockPadSetFlags() {
  SystemWork& sw = *g_SystemWork;
  g_AreaSystem.savedGameFlags = sw.room.gameFlags;
  PadLock(GAME_PAD_LOCK_LOW, GAME_PAD_LOCK_HIGH);
  sw.room.gameFlags = GAME_FLAGS_ALL;
}

// Unlock flags are packed 32 to a word, so flag 70 lies in word 2. The reference lets
// LockedDoorTask set the bit in place.
uint32_t& DoorWord(uint8_t flag) { return g_SystemWork->game.doorUnlockFlags[flag / 32]; }
bool DoorUnlocked(uint8_t flag) { return DoorWord(flag) & FlagMask(flag); }

// Falls back to the origin without a player, so sounds and the partner's placement still get a
// point.
Vec4 PlayerPosition() { return g_PlayerUnit ? g_PlayerUnit->position : Vec4{0.0f, 0.0f, 0.0f, 1.0f}; }

// ---- Tasks --------------------------------------------------------------------------------------------

void LockedDoorTask(uint32_t index) {
  // Runs after AreaDoorUse has locked the pad, saved the flags and switched the door off; the end
  // of this task undoes the last two.
  AreaRecord* a = AreaAt(index);
  if (!a) return TaskExit();
  const SystemWork& sw = *g_SystemWork;
  const Vec4 at = PlayerPosition();
  SceSoundPortGet().SndSeRequest(kRoomSoundCategory, a->bytes[AREA_DOOR_LOCK_SOUND], &at.x, 0, 0, nullptr);
  const bool kind2 = sw.game.playerKind == 2;
  const uint8_t lock = a->bytes[AREA_DOOR_LOCK_KIND];
  // Each lock kind has two texts, chosen by the player kind: AREA_DOOR_LOCKED shows 178 or 10, the
  // other lock kind 179 or 11.
  const int message = lock == AREA_DOOR_LOCKED ? (kind2 ? 178 : 10) : (kind2 ? 179 : 11);
  SceMessage(message, 17, 1, SCE_MESSAGE_X, AreaMessageY(SCE_MESSAGE_Y));
  while (SceMessagePortGet().MesWindowBusy(kMessageWindow)) WaitFrame();
  // This lock kind opens itself: the flag is set once the message has closed, so the next use
  // finds DoorUnlocked true and goes through. A plain AREA_DOOR_LOCKED door stays shut until its
  // flag is set elsewhere.
  if (lock == AREA_DOOR_LOCKED_MESSAGE) {
    const uint8_t flag = a->bytes[AREA_DOOR_LOCK_FLAG];
    DoorWord(flag) |= FlagMask(flag);
  }
  AreaLatchSet();
  g_SystemWork->room.gameFlags = g_AreaSystem.savedGameFlags;
  // AreaDoorUse switched the area off so that it could not trigger again under its own message; it
  // comes back on only here.
  AreaSwitch(a, true);
  TaskExit();
}

// Started by HandleFixedMessage after LockPadSetFlags. It waits a frame before it first asks
// whether the window is busy, then restores the saved flags.
void FixedMessageTask(uint32_t) {
  OpenMessage(kFixedMessage);
  do WaitFrame();
  while (SceMessagePortGet().MesWindowBusy(kMessageWindow));
  g_SystemWork->room.gameFlags = g_AreaSystem.savedGameFlags;
  TaskExit();
}

// An event task's end that never returns to its caller.
[[noreturn]] void EndTask() {
  EvtTaskEnd();
  TaskExit();
}

// Copies the entry's fields into a plain record, so that AreaMessageRun does not depend on an
// area.
void MessageSteps(const AreaRecord* a) {
  AreaMessageRecord r;
  r.question = AreaU16(a, AREA_MESSAGE_QUESTION);
  r.message = AreaS16(a, AREA_MESSAGE_NUMBER);
  r.camera = a->bytes[AREA_MESSAGE_CAMERA];
  r.bankSelector = a->bytes[AREA_MESSAGE_BANK];
  r.sound = AreaU16(a, AREA_MESSAGE_SOUND);
  r.options = a->bytes[AREA_MESSAGE_OPTIONS];
  AreaMessageRun(r);
}

// Used for messages with a camera, which have to wait. EndTask runs even when the area is gone, so
// the event task is always closed properly.
void MessageTask(uint32_t index) {
  if (const AreaRecord* a = AreaAt(index)) MessageSteps(a);
  EndTask();
}

// The running jump camera task, kept so that AreaJumpCameraStop can kill it. The task clears it
// before ending, so a finished slot is not killed later.
EventTaskSlot* g_jumpCameraTask = nullptr;
uint32_t g_jumpCameraArea = UINT32_MAX;

void JumpCameraTask(uint32_t index) {
  if (AreaRecord* a = AreaAt(index)) {
    // Shows up to three cameras in turn, each until its move is done. The bytes are one-based with
    // 0 for none, so a byte of 5 selects camera 4, and a 0 is skipped without ending the loop.
    for (int i = 0; i < 3; ++i) {
      const uint8_t camera = a->bytes[AREA_JUMP_CAMERAS + i];
      if (!camera) continue;
      CamSetById(static_cast<uint8_t>(camera - 1));
      while (!CamMoveDone()) EvtWait(1);
    }
    while (ScePlayerPortGet().PlGetStatus() & kPlayerJumping) EvtWait(1);
    // Reached only after the player has left the jumping state, so the last camera holds for the
    // rest of the jump.
    CamReturnToArea(0);
  }
  g_jumpCameraTask = nullptr;
  EndTask();
}

// ---- Traversal ------------------------------------------------------------------------------------------

struct TraverseRow {
  // Number of motion pairs played one after the other, 1 or 4 in the table; it bounds the use of
  // effects and of the motion set.
  uint8_t phases;
  uint16_t music;
  // For each phase, the effect spawned on the player and then the one spawned on the prop; 0
  // spawns none.
  uint8_t effects[4][2];
  // Motion frames of the last phase at which the sound of the same index plays; 0 leaves that
  // sound out, as in the row with {33, 0}.
  uint16_t soundFrames[2];
  uint8_t sounds[2];
};
// Indexed by the area's AREA_TRAVERSAL_ROW byte and parallel to g_traverse.motions, so a new row
// needs its motions at the same index.
constexpr TraverseRow kTraverseRows[AREA_TRAVERSE_ROWS] = {
    {4, 262, {{0, 26}, {0, 27}, {28, 0}, {29, 0}}, {26, 28}, {14, 13}},
    {1, 263, {{33, 32}}, {77, 79}, {14, 13}},
    {4, 262, {{0, 26}, {0, 27}, {28, 0}, {38, 0}}, {33, 35}, {14, 13}},
    {4, 262, {{0, 26}, {0, 27}, {28, 0}, {38, 0}}, {33, 35}, {14, 13}},
    {4, 262, {{0, 26}, {0, 27}, {28, 0}, {38, 0}}, {33, 35}, {14, 13}},
    {1, 263, {{42, 41}}, {77, 79}, {14, 13}},
    {4, 262, {{0, 34}, {0, 35}, {36, 0}, {37, 0}}, {33, 0}, {20, 0}},
    {4, 262, {{0, 34}, {0, 35}, {36, 0}, {37, 0}}, {33, 0}, {20, 0}},
    {1, 264, {{40, 39}}, {113, 0}, {20, 0}},
    {1, 263, {{42, 41}}, {77, 79}, {14, 13}},
    {1, 263, {{43, 41}}, {77, 79}, {14, 13}},
    {1, 263, {{44, 41}}, {77, 79}, {14, 13}},
};

// Holds pointers only: the motions, model and texture belong to whoever set them and must stay
// loaded while a traversal can run.
struct TraverseSets {
  // Within a row, entry 2 * phase is the player's motion and 2 * phase + 1 the prop's; phase 3
  // therefore uses entries 6 and 7.
  const MotionData* motions[AREA_TRAVERSE_ROWS][AREA_TRAVERSE_MOTIONS] = {};
  uint8_t* model = nullptr;
  uint32_t modelLength = 0;
  uint8_t* texture = nullptr;
  uint32_t textureLength = 0;
};
TraverseSets g_traverse;  // survives room changes until it is reset

constexpr int kTraverseJoint = 16, kTraverseLeftHand = 7, kTraverseHandBack = 99;
constexpr const char* kTraversePropModel = "XFile\\Obj\\obm\\obm9d00.pmd";
constexpr int kTraverseEffectBank = 3, kTraverseSoundCategory = 5;
constexpr uint32_t kUnitFlagShown = 0x10, kUnitFlagTraversing = 0x200000;

// The traversal prop: a held object with the traversal model data on the player's joint, running in
// the world pause and drawn without a bound test; null when it cannot be made or bound.
ModelObject* TraversalProp(ModelObject* player) {
  ModelObject* prop =
      SceObjectPortGet().ObjCreateHeld(g_traverse.model, g_traverse.modelLength, g_traverse.texture,
                                       g_traverse.textureLength, kTraversePropModel, player, kTraverseJoint);
  if (!prop) return nullptr;
  prop->SetPauseRun(1);
  prop->flags |= UNIT_FIXED_BOUND;
  return prop;
}

// Hands the player back: input unlocked, shown, hit record cleared, event over, the pause-run stopped and
// the left hand's pose restored; the prop, when one was made, is released.
[[noreturn]] void TraversalEnd(ModelObject* player, ModelObject* prop) {
  // Clears just the input lock bit and leaves the other game flags as they are, unlike the message
  // tasks, which restore a saved word.
  g_SystemWork->room.gameFlags &= ~GAME_FLAG_INPUT_LOCKED;
  player->flags |= kUnitFlagShown;
  SceEnemyPortGet().SceUnitHitClear(player);
  SceEnemyPortGet().SceUnitEventEnd(player, 2);
  player->SetPauseRun(0);
  // The prop is passed as null when it could not be made; the player is handed back either way.
  if (prop) SceObjectPortGet().ObjReleaseOwn(prop);
  ScePlayerPortGet().PlSetLeftHand(kTraverseHandBack);
  EndTask();
}

void TraversalTask(uint32_t index) {
  AreaRecord* a = AreaAt(index);
  ModelObject* player = g_PlayerUnit;
  const SystemWork& sw = *g_SystemWork;
  // These tests, and the row test below, come before anything is locked or hidden, so leaving here
  // needs no TraversalEnd. From PadLock on, each exit has to go through it.
  if (!a || !player || sw.game.playerKind != 2 || player->routine[0] == kPlayerExternal) EndTask();
  const uint8_t row = a->bytes[AREA_TRAVERSAL_ROW];
  if (row >= AREA_TRAVERSE_ROWS) EndTask();
  const TraverseRow& r = kTraverseRows[row];
  const Vec4 start = AreaVec(a, AREA_TRAVERSAL_START), end = AreaVec(a, AREA_TRAVERSAL_END);
  const Vec4 turn{0.0f, AreaF32(a, AREA_TRAVERSAL_YAW), 0.0f, 0.0f};
  // Set again before each wait in this task, so the delay is renewed every frame for as long as
  // the traversal lasts.
  SceItemPortGet().SsSetOpenDelay(20);
  PadLock(GAME_PAD_LOCK_LOW, GAME_PAD_LOCK_HIGH);
  SceEnemyPortGet().SceUnitHitTimer(player, 0x80);
  EvtWait(1);
  SceItemPortGet().SsSetOpenDelay(20);
  EvtBgmStart(r.music, 0);
  SceEnemyPortGet().SceUnitEventBegin(player);
  ModelUpdateBindPose(player, 0);
  ModelSetPos(player, &start);
  ModelSetRot(player, &turn);
  ScePlayerPortGet().PlSetLeftHand(kTraverseLeftHand);
  SceEnemyPortGet().SceUnitHitTimer(player, 0x80);
  // Clears the shown bit while the traversal runs; TraversalEnd sets it again.
  player->flags = (player->flags & ~kUnitFlagShown) | kUnitFlagTraversing;
  player->Update();
  // A prop that cannot be made ends the traversal at once, but not with the player locked and hidden.
  ModelObject* prop = TraversalProp(player);
  if (!prop) TraversalEnd(player, nullptr);
  for (int phase = 0; phase < r.phases; ++phase) {
    SceItemPortGet().SsSetOpenDelay(20);
    // A missing motion is skipped, and the unit then keeps the motion it already has.
    const MotionData* own = g_traverse.motions[row][2 * phase];
    const MotionData* props = g_traverse.motions[row][2 * phase + 1];
    if (own) ModelMotSet(player, own, 0, 0, 0, nullptr);
    if (props) ModelMotSet(prop, props, 0, 0, 0, nullptr);
    if (r.effects[phase][0])
      SceEffectPortGet().EffSpawn(player, -1, nullptr, nullptr, kTraverseEffectBank, r.effects[phase][0], 0, 0, nullptr,
                                  nullptr);
    if (r.effects[phase][1])
      SceEffectPortGet().EffSpawn(prop, -1, nullptr, nullptr, kTraverseEffectBank, r.effects[phase][1], 0, 0, nullptr,
                                  nullptr);
    // Phases 0 and 2 play at the start point, 1 and 3 at the end point. A four-phase row thus goes
    // start, end, start, end, and a one-phase row stays at the start.
    ModelSetPos(player, (phase == 0 || phase == 2) ? &start : &end);
    const bool last = phase == r.phases - 1;
    // The player's motion alone sets the length of a phase; the prop's motion is not asked whether
    // it has ended.
    while (!ModelMotUpdate(player)) {
      if (last)
        for (int s = 0; s < 2; ++s)
          if (r.soundFrames[s] && MotCheckFrame(&player->motion, r.soundFrames[s]))
            SceSoundPortGet().SndSeRequest(kTraverseSoundCategory, r.sounds[s], &player->position.x, 0, 0, nullptr);
      SceItemPortGet().SsSetOpenDelay(20);
      EvtWait(1);
    }
  }
  TraversalEnd(player, prop);
}

// ---- Handlers -----------------------------------------------------------------------------------------

int HandlePresence(AreaRecord* a, ModelObject* unit) {
  // Records the unit in the first free presence slot. When all slots are taken the unit is dropped
  // silently, and a unit handed in twice takes two slots. It returns 0, so it does not take over
  // the frame.
  if (!unit) return 0;
  for (ModelObject*& u : a->presence)
    if (!u) {
      u = unit;
      break;
    }
  return 0;
}

int HandleScript(AreaRecord* a, ModelObject* unit) {
  if (!a->callback) return 0;
  // The callback gets the unit as a handle in the task's user word, since a pointer could outlive
  // the unit; AreaUnitFromHandle turns it back.
  const uint32_t handle = AreaUnitHandle(unit);
  const uint32_t argument = AreaU32(a, AREA_CALLBACK_ARG);
  const int level = a->bytes[AREA_TASK_LEVEL];
  // Level 0 runs the callback inside the current task, so the user word is set before the call.
  // Any other level starts an event task that carries the handle itself.
  if (level == 0) {
    if (g_TaskCurrentControl) TaskSetUserWord(handle, g_TaskCurrentControl);
    a->callback(argument);
  } else {
    EvtTaskStart(level, a->callback, argument, a->bytes[AREA_TASK_ATTR], a->bytes[AREA_PRIORITY] & 15, handle);
  }
  return 1;
}

int HandleFlag(AreaRecord* a, ModelObject*) {
  SystemWork& sw = *g_SystemWork;
  const uint32_t n = AreaU16(a, AREA_FLAG_NUMBER);
  // Operation 0 sets the flag, and any other value clears it.
  const bool set = a->bytes[AREA_FLAG_OPERATION] == 0;
  switch (a->bytes[AREA_FLAG_TARGET]) {
    case AREA_FLAG_GLOBAL:
      if (set)
        FlagWordsSet(sw.room.roomFlagBits, ROOM_FLAG_WORDS, n);
      else
        FlagWordsClear(sw.room.roomFlagBits, ROOM_FLAG_WORDS, n);
      break;
    case AREA_FLAG_ROOM:
      // A room without a state record is passed over, and the flag is then not stored anywhere.
      if (RoomState* state = RoomGetState(sw.game.currentRoom)) {
        if (set)
          FlagWordsSet(&state->flags, 1, n);
        else
          FlagWordsClear(&state->flags, 1, n);
      }
      break;
    case AREA_FLAG_PROGRESS:
      if (set)
        GameProgressFlagSet(n);
      else
        GameProgressFlagClear(n);
      break;
    default: break;
  }
  return 0;
}

int HandleMessage(AreaRecord* a, ModelObject*) {
  // With a camera AreaMessageRun waits for the message to close, so it needs a task of its own.
  // Without one it does not wait and can run inside the check pass.
  if (a->bytes[AREA_MESSAGE_CAMERA])
    EvtTaskStart(EVT_LEVEL_FIRST, MessageTask, IndexOf(a), EVT_ATTR_SYSTEM_PAUSE, a->bytes[AREA_PRIORITY] & 15, 0);
  else
    MessageSteps(a);
  return 1;
}

int HandleSave(AreaRecord* a, ModelObject*) {
  // While the partner is away a message takes the place of the save screen. The hit still counts
  // as handled.
  if (g_PartnerUnit && (g_SystemWork->game.status3 & STATUS3_PARTNER_AWAY)) {
    OpenMessage(kSaveAwayMessage);
    return 1;
  }
  SceScreenPortGet().CardScreenStartOpt(1, AreaU32(a, AREA_SAVE_OPTIONS));
  return 1;
}

int HandleNothing(AreaRecord*, ModelObject*) { return 0; }

int HandleDamage(AreaRecord* a, ModelObject*) {
  const SystemWork& sw = *g_SystemWork;
  // One word gives two values: the lifetime of the alert and, in its low byte, the attack number.
  // 0x105 gives lifetime 261 and attack 5; 0 gives lifetime 1 and attack 255.
  const uint32_t word = AreaU32(a, AREA_DAMAGE_LIFETIME);
  const int lifetime = word ? static_cast<int>(word) : 1;
  const int attack = word ? static_cast<int>(word & 0xFF) : 0xFF;
  const int kind = a->bytes[AREA_DAMAGE_KIND];
  const uint8_t options = a->bytes[AREA_DAMAGE_OPTIONS];
  const int heavy = options & 1;
  const float direction = (options & 2) ? AreaF32(a, AREA_DAMAGE_DIRECTION) : kNoDirection;
  const int value = static_cast<int>(AreaU32(a, AREA_DAMAGE_VALUE));
  // The handler ignores the unit that touched the area and goes by the checker mask, so one hit
  // can hurt both the player and the partner when both bits are set.
  const uint8_t mask = a->bytes[AREA_CHECKER];
  if ((mask & AREA_CHECK_PLAYER) && g_PlayerUnit && SceEnemyPortGet().SceUnitHitFree(g_PlayerUnit) &&
      sw.game.playerHp > 0)
    ScePlayerPortGet().PlDamage(kind, value, heavy, attack, direction);
  if ((mask & AREA_CHECK_PARTNER) && g_PartnerUnit && g_PartnerUnit->id != 2 &&
      SceEnemyPortGet().SceUnitHitFree(g_PartnerUnit) && sw.game.partnerHp > 0 && sw.game.costumeChoice != 2)
    ScePlayerPortGet().PartnerDamage(kind, value, heavy, attack, direction);
  // Other characters are not damaged here directly: the area's shape, at its present place in the
  // world, is posted as an alert event of the same kind. Shapes other than cylinder and quad post
  // nothing.
  if (mask & AREA_CHECK_OTHERS) {
    const AreaShape s = AreaWorldShape(a);
    if (s.type == AREA_SHAPE_CYLINDER) {
      const Vec4 centre{s.p[0], s.base, s.p[1], 1.0f};
      AlertEventAdd(&g_AlertEventPool, kind, lifetime, centre, s.radius, s.height);
    } else if (s.type == AREA_SHAPE_QUAD) {
      Vec4 quad[4];
      for (int i = 0; i < 4; ++i) quad[i] = Vec4{s.p[2 * i], s.base, s.p[2 * i + 1], 1.0f};
      AlertEventAddQuad(&g_AlertEventPool, kind, lifetime, quad, static_cast<uint32_t>(s.height));
    }
  }
  return 0;
}

int HandleStatus(AreaRecord* a, ModelObject* unit) {
  // Only a zero status word marks the unit; areas with another word are read through
  // AreaGetStatusData.
  if (AreaU32(a, AREA_STATUS_WORD) == 0) AreaUnitContactSet(unit);
  return 0;
}

int HandlePlayerAction(AreaRecord*, ModelObject*) {
  ScePlayerPortGet().PlEnterSubState17();
  return 0;
}

int HandleFixedMessage(AreaRecord*, ModelObject*) {
  // The lock is taken here and not in the task, so the flags are already saved and the pad locked
  // when the task first runs.
  LockPadSetFlags();
  TaskCreate(1, FixedMessageTask, 0);
  return 0;
}

// The landing point lies 300 units from the jump point along the jump yaw: yaw 0 gives z + 300, a
// quarter turn gives x + 300. The height is unchanged.
Vec4 Landing(const AreaRecord* a) {
  const Vec4 from = AreaVec(a, AREA_JUMP_POINT);
  const float yaw = AreaF32(a, AREA_JUMP_YAW);
  return Vec4{from.x + 300.0f * std::sin(yaw), from.y, from.z + 300.0f * std::cos(yaw), 1.0f};
}

// True when no other living character stands in a cylinder around the landing point. The jumper,
// dead characters, ids above kLandingIdLast and units that cannot be read as characters are left
// out; without a pool the landing counts as clear.
bool LandingClear(const AreaRecord* a, const ModelObject* jumper) {
  if (!g_CharacterPool) return true;
  AreaShape s{};
  const Vec4 at = Landing(a);
  AreaShapeInit(&s, &at, 2.0f * kLandingRadius, kLandingHeight, AREA_SHAPE_CYLINDER);
  for (BaseObject* u = g_CharacterPool->LiveHead(); u; u = u->next) {
    auto* unit = static_cast<ModelObject*>(u);
    SceCharacter ch{};
    if (unit == jumper || !UnitIsLive(unit) || !SceEnemyPortGet().SceCharacterRead(unit, &ch) || ch.hp <= 0 ||
        ch.id > kLandingIdLast)
      continue;
    if (AreaShapeContains(&s, &unit->position)) return false;
  }
  return true;
}

int HandleJump(AreaRecord* a, ModelObject*) {
  const Vec4 landing = Landing(a);
  // Turned by half a circle, so the yaw handed over points from the landing back to the jump
  // point: a jump yaw of 0 becomes pi.
  const float yaw = MathWrapAngle(AreaF32(a, AREA_JUMP_YAW) + kMathPi);
  ScePlayerPortGet().PlStartTraversal(&landing, yaw, AreaS8(a, AREA_JUMP_KIND));
  // Only the first camera byte decides whether the camera task starts, so an area that uses
  // cameras must fill that one.
  if (a->bytes[AREA_JUMP_CAMERAS]) {
    g_jumpCameraTask = EvtTaskStart(EVT_LEVEL_FIRST, JumpCameraTask, IndexOf(a), EVT_ATTR_SYSTEM_PAUSE, 5, 0);
    g_jumpCameraArea = IndexOf(a);
  }
  return 0;
}

int HandleItemUse(AreaRecord* a, ModelObject*) {
  SceItemPortGet().ItemUseBitSet(AreaU16(a, AREA_ITEM_USE_BIT));
  return 0;
}

int HandlePartner(AreaRecord* a, ModelObject*) {
  const Vec4 place = AreaVec(a, AREA_PARTNER_PLACE);
  ScePlayerPortGet().PartnerHideAt(&place, a->bytes[AREA_PARTNER_MODE]);
  // Starts the sequence in AreaPartnerStep, which looks for an area whose step is not 0.
  a->bytes[AREA_PARTNER_STEP] = 1;
  SceSoundPortGet().SndSeRequest(kRoomSoundCategory, 94, nullptr, 0, 0, nullptr);
  return 0;
}

int HandleWarp(AreaRecord* a, ModelObject*) {
  if (ModelObject* player = g_PlayerUnit) {
    const Vec4 target = AreaVec(a, AREA_WARP_POINT);
    const Vec4 rotation{0.0f, AreaF32(a, AREA_WARP_YAW), 0.0f, 0.0f};
    ModelSetPos(player, &target);
    ModelSetRot(player, &rotation);
    // The camera gets the floor's normal only when the player has a floor. The position and
    // rotation are set first, as the camera is given the player's world matrix.
    const Vec4 floor = player->floor ? HitNormalAt(player->floor) : Vec4{0.0f, 1.0f, 0.0f, 0.0f};
    CamSetTargetMatrix(&player->world, player->floor ? &floor : nullptr);
  }
  return 0;
}

int HandleTraversal(AreaRecord* a, ModelObject*) {
  EvtTaskStart(EVT_LEVEL_HIGHEST_FREE, TraversalTask, IndexOf(a), EVT_ATTR_SYSTEM_PAUSE, 5, 0);
  return 0;
}

int HandleItem(AreaRecord* a, ModelObject* unit) { return AreaItemPickup(a, unit); }
// Walls act through collision objects made by AreaWallsAdd, so touching the area itself does
// nothing.
int HandleWallKind(AreaRecord*, ModelObject*) { return 0; }

// The exclusive flag is only reported, through AreaDispatchExclusive; AreaDispatchRun does not
// look at it.
struct DispatchRow {
  int (*handler)(AreaRecord*, ModelObject*);
  bool exclusive;
};
// The row order is the order of the AREA_KIND values, so a new kind has to be added at its own
// number. Kinds 0 and 6 share a handler and differ only in the exclusive flag.
constexpr DispatchRow kDispatch[AREA_KINDS] = {
    {HandlePresence, false}, {AreaDoorUse, true},        {HandleScript, false},     {HandleItem, true},
    {HandleFlag, false},     {HandleMessage, true},      {HandlePresence, true},    {HandlePresence, false},
    {HandleSave, true},      {HandleNothing, false},     {HandleDamage, false},     {HandleWallKind, false},
    {HandlePresence, false}, {HandleStatus, false},      {HandlePlayerAction, false}, {HandleFixedMessage, true},
    {HandleJump, true},      {HandleItemUse, false},     {HandlePartner, false},    {HandleWarp, false},
    {HandlePresence, false}, {HandleTraversal, false},
};

// ---- The look target ----------------------------------------------------------------------------------

bool YawWithin(float delta, float low, float high) {
  const float d = MathWrapAngle(delta);
  return d >= low * kMathDegree && d <= high * kMathDegree;
}

}  // namespace

// ---- Dispatch ------------------------------------------------------------------------------------------

uint8_t AreaDispatchKind(const AreaRecord* a) { return a->callback ? uint8_t{AREA_KIND_SCRIPT} : AreaKindOf(a); }

int AreaDispatchRun(AreaRecord* a, ModelObject* unit, uint8_t kind) {
  return kind < AREA_KINDS ? kDispatch[kind].handler(a, unit) : 0;
}

bool AreaDispatchExclusive(uint8_t kind) { return kind < AREA_KINDS && kDispatch[kind].exclusive; }

// Tests the values that handlers use as table indexes or flag numbers. The fault text is written
// only when the answer is false; kinds without such data pass.
bool AreaKindDataCheck(const AreaRecord* a, char* fault, uint32_t size) {
  switch (AreaKindOf(a)) {
    case AREA_KIND_DOOR: {
      const uint8_t stage = a->bytes[AREA_DOOR_STAGE], room = a->bytes[AREA_DOOR_ROOM];
      if (!RoomRowValid(stage, room)) {
        std::snprintf(fault, size, "next room %x%02x is not in the room table", stage, room);
        return false;
      }
      return true;
    }
    case AREA_KIND_FLAG: {
      const uint32_t n = AreaU16(a, AREA_FLAG_NUMBER);
      const uint8_t target = a->bytes[AREA_FLAG_TARGET];
      // The limit is one past the last valid number: progress flag 255 passes and 256 is refused.
      // Targets with limit 0 are not tested here.
      const uint32_t limit = target == AREA_FLAG_GLOBAL ? ROOM_FLAG_WORDS * 32 : target == AREA_FLAG_PROGRESS ? 256 : 0;
      if (limit && n >= limit) {
        std::snprintf(fault, size, "flag %u past the %u flags of target %u", n, limit, target);
        return false;
      }
      return true;
    }
    case AREA_KIND_ITEM_USE:
      if (AreaU16(a, AREA_ITEM_USE_BIT) >= ITEM_USE_BITS) {
        std::snprintf(fault, size, "item-use bit %u past %u", AreaU16(a, AREA_ITEM_USE_BIT), ITEM_USE_BITS);
        return false;
      }
      return true;
    case AREA_KIND_TRAVERSAL:
      if (a->bytes[AREA_TRAVERSAL_ROW] >= AREA_TRAVERSE_ROWS) {
        std::snprintf(fault, size, "traversal row %u past 11", a->bytes[AREA_TRAVERSAL_ROW]);
        return false;
      }
      return true;
    case AREA_KIND_ITEM: return AreaItemDataCheck(a, fault, size);
    default: return true;
  }
}

// Forgets the camera task without killing it; AreaJumpCameraStop is the call that kills.
void AreaHandlersRoomReset() {
  g_jumpCameraTask = nullptr;
  g_jumpCameraArea = UINT32_MAX;
}

void AreaJumpCameraStop() {
  if (g_jumpCameraTask) EvtTaskKill(g_jumpCameraTask);
  g_jumpCameraTask = nullptr;
}

void AreaPromptDefaults(AreaRecord* a) {
  // A reference into the entry, so the assignments below change the area itself.
  uint8_t& bits = a->bytes[AREA_TRIGGER];
  const uint8_t kind = AreaKindOf(a);
  // Item-use areas are forced to plain touch before the prompt test, which drops any prompt or
  // once bit they had.
  if (kind == AREA_KIND_ITEM_USE) bits = AREA_TRIGGER_TOUCH;
  if (kind == AREA_KIND_WALL && AreaEnabled(a)) AreaWallsAdd(a);
  // An area that already asks for a prompt keeps its own label, style and priority. Doors that
  // open on touch are left without a prompt as well.
  if (bits & AREA_TRIGGER_PROMPT) return;
  if (kind == AREA_KIND_DOOR && (bits & AREA_TRIGGER_TOUCH)) return;
  int label = -1, priority = -1;
  switch (kind) {
    case AREA_KIND_DOOR:
      label = 16, priority = 2;
      a->bytes[AREA_PROMPT_STYLE] = 1;
      break;
    case AREA_KIND_MESSAGE: label = 1, priority = 2; break;
    case AREA_KIND_SAVE: label = 47, priority = 5; break;
    case AREA_KIND_PLAYER_ACTION: label = 19, priority = 5; break;
    case AREA_KIND_JUMP: label = AreaS8(a, AREA_FACING) <= 0 ? 9 : 8, priority = 5; break;
    case AREA_KIND_PARTNER: label = 32, priority = 5; break;
    case AREA_KIND_TRAVERSAL: label = 67; break;
    default: return;
  }
  // Replaces every trigger bit except the once bit: 0x82 becomes 0x88.
  bits = AREA_TRIGGER_PROMPT | (bits & AREA_TRIGGER_ONCE);
  a->bytes[AREA_LABEL] = static_cast<uint8_t>(label);
  // A traversal area sets no priority, so -1 leaves the stored one alone.
  if (priority >= 0) a->bytes[AREA_PRIORITY] = static_cast<uint8_t>(priority);
}

// ---- Doors ---------------------------------------------------------------------------------------------

int AreaDoorUse(AreaRecord* a, ModelObject*) {
  SystemWork& sw = *g_SystemWork;
  SystemWorkGame& g = sw.game;
  // A partner who is in play but not near keeps the door from being used, unless progress flag 0
  // is set. This must agree with AreaCanLeaveRoom, which answers the same question without acting
  // on it.
  if (!(sw.sysFlags & SYS_FLAG_NO_PARTNER) && g_PartnerUnit && !GameProgressFlagTest(0) && !AreaPartnerNear()) {
    OpenMessage(kPartnerMessage);
    HudShow(0);
    return 1;
  }
  LockPadSetFlags();
  const uint8_t lock = a->bytes[AREA_DOOR_LOCK_KIND];
  // A lock holds only while its unlock flag is clear, so a door of either locked kind with its
  // flag set falls through to the room change.
  if ((lock == AREA_DOOR_LOCKED || lock == AREA_DOOR_LOCKED_MESSAGE) && !DoorUnlocked(a->bytes[AREA_DOOR_LOCK_FLAG])) {
    TaskCreate(1, LockedDoorTask, IndexOf(a));
    // Off until LockedDoorTask has shown its message, so that standing at the door does not start
    // a second task.
    AreaSwitch(a, false);
    return 1;
  }
  SceDoorExitSet(a->exitHook, AreaU32(a, AREA_DOOR_HOOK_ARG), a->bytes[AREA_DOOR_FADE]);
  // The hook serves one exit: it has been handed over and must be set again for another use.
  a->exitHook = nullptr;
  const Vec4 next = AreaVec(a, AREA_DOOR_POSITION);
  sw.nextPos[0] = next.x, sw.nextPos[1] = next.y, sw.nextPos[2] = next.z, sw.nextPos[3] = 1.0f;
  sw.nextAngle = AreaF32(a, AREA_DOOR_YAW);
  // The stage goes in the high byte and the room in the low one: stage 2, room 0x0A gives 0x20A.
  sw.nextRoom = static_cast<uint16_t>(a->bytes[AREA_DOOR_STAGE] << 8 | a->bytes[AREA_DOOR_ROOM]);
  sw.nextRoomOption = a->bytes[AREA_DOOR_OPTION];
  g.musicByte = a->bytes[AREA_DOOR_MUSIC];
  // The current room is copied before the state change is requested, so that the next room can
  // tell where the player came from.
  g.previousRoom = g.currentRoom;
  g.previousRoomOption = g.roomOption;
  GameStateSet(GAME_STATE_LEAVE_ROOM);
  g.continueCount = 0;
  sw.sysFlags &= ~SYS_FLAG_EVENT_DONE;
  return 1;
}

// The function lives in the side record, but its argument goes into the entry's door data, so the
// id should name a door area.
void AreaSetDoorHook(int id, TaskEntry function, uint32_t argument) {
  if (AreaRecord* a = AreaFind(id)) {
    a->exitHook = function;
    AreaSetU32(a, AREA_DOOR_HOOK_ARG, argument);
  }
}

// Answers 0 when the player or partner is missing, or when the partner is busy, away or held.
// Callers that accept having no partner have to test for that first.
int AreaPartnerNear() {
  if (!g_PartnerUnit || !g_PlayerUnit || AreaPartnerBusy()) return 0;
  if (g_SystemWork->game.status3 & STATUS3_PARTNER_AWAY) return 0;
  if (ScePlayerPortGet().PartnerGetStateBits() & kPartnerHoldBit) return 0;
  return RouteDistance(&g_PartnerUnit->position, &g_PlayerUnit->position) <= kPartnerReach ? 1 : 0;
}

int AreaCanLeaveRoom() {
  return (g_SystemWork->sysFlags & SYS_FLAG_NO_PARTNER) || !g_PartnerUnit || GameProgressFlagTest(0) ||
                 AreaPartnerNear()
             ? 1
             : 0;
}

// Busy either by the partner's own hiding state or by AreaPartnerStep, which keeps partnerBusy set
// from step 2 until its sequence ends.
int AreaPartnerBusy() {
  const bool hiding = g_PartnerUnit && (ScePlayerPortGet().PartnerGetStateBits() & AREA_PARTNER_HIDING);
  return hiding || g_AreaSystem.partnerBusy ? 1 : 0;
}

void AreaSetPartnerHook(int id, TaskEntry function) {
  if (AreaRecord* a = AreaFind(id)) a->partnerHook = function;
}

// A state machine with at most one step change per call. It serves the first enabled partner area
// in list order whose step is not 0; others wait until that one is back at 0.
void AreaPartnerStep() {
  AreaSystem& s = g_AreaSystem;
  AreaRecord* a = AreaFirst();
  for (; a; a = AreaNext(a))
    if (AreaEnabled(a) && AreaKindOf(a) == AREA_KIND_PARTNER && a->bytes[AREA_PARTNER_STEP]) break;
  if (!a || !g_PartnerUnit) return;
  uint8_t& step = a->bytes[AREA_PARTNER_STEP];
  // Kills a hook task still running before starting it anew, so two never overlap. The argument
  // tells the hook its phase: 0 when the partner has hidden, 1 when the partner is coming out.
  auto startHook = [a](uint32_t argument) -> EventTaskSlot* {
    if (!a->partnerHook) return nullptr;
    EvtTaskKillByFunc(a->partnerHook);
    return EvtTaskStart(EVT_LEVEL_HIGHEST_FREE, a->partnerHook, argument, EVT_ATTR_SYSTEM_PAUSE, 5, 0);
  };
  switch (step) {
    case 1:
      // HandlePartner only asks for the hiding; the sequence goes on once the partner's state bits
      // show it is done.
      if (!(ScePlayerPortGet().PartnerGetStateBits() & kPartnerHidden)) return;
      startHook(0);
      step = 2, s.partnerBusy = 1;
      return;
    case 2:
      if (!ScePlayerPortGet().PlTryAreaAction()) return;
      step = 3;
      PadLock(GAME_PAD_LOCK_LOW, GAME_PAD_LOCK_HIGH);
      a->partnerCountdown = 25;
      return;
    case 3: {
      // Counts down before testing, so a countdown of 25 goes on at the 25th call after it was
      // set.
      if (--a->partnerCountdown > 0) return;
      EventTaskSlot* hook = startHook(1);
      g_SystemWork->room.gameFlags &= ~GAME_FLAG_INPUT_LOCKED;
      const Vec4 at = PlayerPosition();
      ScePlayerPortGet().PartnerHideAt(&at, 0);
      if (const uint8_t camera = a->bytes[AREA_PARTNER_CAMERA]) {
        // Event mode comes first, then the partner and the hook's task are excepted from it, so
        // both keep moving while the camera plays. The hook may be null here.
        SceEventModeOn();
        g_SystemWork->stopFlags &= ~STOP_PARTNER;
        g_PartnerUnit->SetPauseRun(1);
        g_SystemWork->room.gameFlags &= ~GAME_FLAG_PARTNER_HELD;
        if (hook) Task::SetSystemPauseRun(hook->control, 1);
        CamSetById(static_cast<uint8_t>(camera - 1));
        step = 4;
      } else {
        step = 0, s.partnerBusy = 0;
      }
      return;
    }
    case 4:
      // Undoes step 3 once the camera has arrived: the partner's pause-run, event mode and camera,
      // then the step and the busy mark, which frees the partner for doors again.
      if (!CamMoveDone()) return;
      g_PartnerUnit->SetPauseRun(0);
      SceEventModeOff();
      CamReturnToArea(0);
      step = 0, s.partnerBusy = 0;
      return;
    default: return;
  }
}

// ---- Messages ------------------------------------------------------------------------------------------

void AreaMessageRun(const AreaMessageRecord& r) {
  // Camera and sound numbers are one-based, with 0 for none: camera 3 selects 2 and sound 5 plays
  // 4. A negative message number shows no text.
  if (r.camera) {
    SceEventModeOn();
    CamSetById(static_cast<uint8_t>(r.camera - 1));
  }
  if (r.message >= 0) {
    // The message is always opened without waiting, so a call without a camera returns at once and
    // can be made outside a task that may wait.
    const uint32_t style = SCE_STYLE_NO_WAIT | (r.camera ? SCE_STYLE_CAMERA : 0u) | (r.question ? SCE_STYLE_QUESTION : 0u);
    SceMessage(r.message, style, 1, SCE_MESSAGE_X, AreaMessageY(SCE_MESSAGE_Y));
  }
  if (r.sound)
    SceSoundPortGet().SndSeRequest(r.bankSelector ? 0 : kRoomSoundCategory, r.sound - 1, nullptr, 0, 0, nullptr);
  // The camera goes back only after the message has closed, unless the options keep it. With no
  // message there is nothing to wait for and it returns immediately.
  if (r.camera) {
    if (r.message >= 0) SceWaitMessage();
    if (!(r.options & AREA_MESSAGE_KEEP_CAMERA)) CamReturnToArea(0);
    SceEventModeOff();
  }
}

// ---- Walls ---------------------------------------------------------------------------------------------

void AreaWallsAdd(AreaRecord* a) {
  const AreaShape s = AreaShapeOf(a);
  // Calling it again is harmless while walls are present, and only quads get walls.
  if (a->wallsPresent || s.type != AREA_SHAPE_QUAD) return;
  ModelObject* unit = a->unit.Get();
  const Vec4 scale = unit ? unit->scale : Vec4{1.0f, 1.0f, 1.0f, 1.0f};
  Vec4 corners[4];
  // Corners are stored relative to the first one, since the object is placed by its origin: x
  // values 100 and 300 become 0 and 200. An attached unit's scale is worked in here, and
  // AreaWallsFollow does not renew it.
  for (int i = 0; i < 4; ++i)
    corners[i] = Vec4{(s.p[2 * i] - s.p[0]) * scale.x, 0.0f, (s.p[2 * i + 1] - s.p[1]) * scale.z, 1.0f};
  const Vec4 origin = unit ? unit->position : Vec4{s.p[0], s.base, s.p[1], 1.0f};
  const Vec4 rotation = unit ? unit->rotation : Vec4{};
  const uint32_t options = AreaU32(a, AREA_WALL_OPTIONS), mesh = AreaU32(a, AREA_WALL_MESH);
  // The two walls are separate: one for HitSysSat and one for HitSysEat, each left out by its own
  // option bit. A wall left out stays null, which the remove and follow calls allow for.
  if (!(options & AREA_WALL_NO_MAIN)) {
    uint32_t flags = AreaU32(a, AREA_WALL_MAIN_FLAGS);
    if (!(options & AREA_WALL_NO_FLAG40)) flags |= 0x40;
    a->walls[0] = HitObjCreateProc(&HitSysSat, &origin, &rotation, corners, s.height, flags, mesh);
  }
  if (!(options & AREA_WALL_NO_ENEMY))
    a->walls[1] = HitObjCreateProc(&HitSysEat, &origin, &rotation, corners, s.height, AreaU32(a, AREA_WALL_ENEMY_FLAGS),
                                   mesh);
  // Set even when the options left out both walls, so the area is not tried again until
  // AreaWallsRemove.
  a->wallsPresent = true;
}

void AreaWallsRemove(AreaRecord* a) {
  // Each wall must be deleted from the system that made it. The pointers are then cleared, so a
  // second call does nothing and AreaWallsAdd can build anew.
  if (a->walls[0]) HitObjDelete(&HitSysSat, a->walls[0]);
  if (a->walls[1]) HitObjDelete(&HitSysEat, a->walls[1]);
  a->walls[0] = a->walls[1] = nullptr;
  a->wallsPresent = false;
}

void AreaWallsFollow(AreaRecord* a) {
  ModelObject* unit = a->unit.Get();
  // Without a live attached unit the walls stay where they are.
  if (!unit) return;
  for (HitObject* wall : a->walls)
    if (wall) HitObjSetMatrix(wall, &unit->position, &unit->rotation);
}

// ---- Jumps, zones and status areas -----------------------------------------------------------------

int AreaFindJump(const ModelObject* unit, Vec4* point, float* yaw, int* kind) {
  if (!unit) return 0;
  for (const AreaRecord* a = AreaFirst(); a; a = AreaNext(a)) {
    if (!AreaEnabled(a) || AreaKindOf(a) != AREA_KIND_JUMP) continue;
    const AreaShape s = AreaWorldShape(a);
    if (!AreaShapeContains(&s, &unit->position) || !LandingClear(a, unit)) continue;
    *point = AreaVec(a, AREA_JUMP_POINT), *yaw = AreaF32(a, AREA_JUMP_YAW), *kind = AreaS8(a, AREA_JUMP_KIND);
    return 1;
  }
  return 0;
}

int AreaFindNearestJump(const ModelObject* unit, Vec4* point, float* yaw, int* kind) {
  if (!unit) return 0;
  // A squared distance, so the search reaches just under 2000 units.
  float best = 4000000.0f;
  const AreaRecord* found = nullptr;
  for (const AreaRecord* a = AreaFirst(); a; a = AreaNext(a)) {
    if (!AreaEnabled(a) || AreaKindOf(a) != AREA_KIND_JUMP) continue;
    const Vec4 from = AreaVec(a, AREA_JUMP_POINT);
    const float d = MathDistSq(&from, &unit->position);
    // A blocked landing does not lower best, so a farther jump that is clear can still win. The
    // landing is checked last because it walks the character pool.
    if (d < best && LandingClear(a, unit)) best = d, found = a;
  }
  if (!found) return 0;
  *point = AreaVec(found, AREA_JUMP_POINT), *yaw = AreaF32(found, AREA_JUMP_YAW), *kind = AreaS8(found, AREA_JUMP_KIND);
  return 1;
}

// Copies three words from the first enabled zone in list order that holds the point; out is
// untouched when the answer is 0.
int AreaGetZoneData(uint32_t out[3], const Vec4* point) {
  for (const AreaRecord* a = AreaFirst(); a; a = AreaNext(a)) {
    if (!AreaEnabled(a) || AreaKindOf(a) != AREA_KIND_ZONE) continue;
    const AreaShape s = AreaWorldShape(a);
    if (!AreaShapeContains(&s, point)) continue;
    for (int i = 0; i < 3; ++i) out[i] = AreaU32(a, AREA_ZONE_DATA + 4 * i);
    return 1;
  }
  return 0;
}

// Returns a pointer into the entry and not a copy, so it holds only as long as the area does.
uint8_t* AreaGetStatusData(const Vec4* point) {
  for (AreaRecord* a = AreaFirst(); a; a = AreaNext(a)) {
    if (!AreaEnabled(a) || AreaKindOf(a) != AREA_KIND_STATUS) continue;
    const AreaShape s = AreaWorldShape(a);
    if (AreaShapeContains(&s, point)) return a->bytes + AREA_DATA;
  }
  return nullptr;
}

// ---- The traversal table -----------------------------------------------------------------------------

void AreaSetTraverseSet(int row, const MotionData* const motions[AREA_TRAVERSE_MOTIONS]) {
  if (row < 0 || row >= static_cast<int>(AREA_TRAVERSE_ROWS) || !motions) return;
  // A null entry keeps the motion already in the row, so a set can be replaced in part. Rows out
  // of range are ignored.
  for (uint32_t i = 0; i < AREA_TRAVERSE_MOTIONS; ++i)
    if (motions[i]) g_traverse.motions[row][i] = motions[i];
}

void AreaResetTraverseSets() {
  // Row 0 is the default set: it is copied over the other rows and is itself left as it is.
  for (uint32_t r = 1; r < AREA_TRAVERSE_ROWS; ++r)
    for (uint32_t i = 0; i < AREA_TRAVERSE_MOTIONS; ++i) g_traverse.motions[r][i] = g_traverse.motions[0][i];
}

// The buffers are not copied; TraversalProp uses them each time a traversal starts.
void AreaSetTraverseModel(uint8_t* model, uint32_t modelLength, uint8_t* texture, uint32_t textureLength) {
  g_traverse.model = model, g_traverse.modelLength = modelLength;
  g_traverse.texture = texture, g_traverse.textureLength = textureLength;
}

// ---- The look target ----------------------------------------------------------------------------------

void AreaLookTargetStep() {
  AreaSystem& s = g_AreaSystem;
  ModelObject* player = g_PlayerUnit;
  if (!player) return;
  // Also a squared distance, so an area 10000 units away or more is not chosen whatever its
  // radius.
  float best = 100000000.0f;
  AreaRecord* chosen = nullptr;
  for (AreaRecord* a = AreaFirst(); a; a = AreaNext(a)) {
    if (!AreaEnabled(a) || AreaKindOf(a) != AREA_KIND_LOOK) continue;
    // The area chosen last time gets wider limits below, so the camera does not flicker between
    // targets when the player stands on an edge.
    const bool current = s.lookArea == a;
    const Vec4 point = AreaVec(a, AREA_LOOK_POINT);
    const float radius = AreaF32(a, AREA_LOOK_RADIUS) + (current ? AreaF32(a, AREA_LOOK_EXTRA) : 0.0f);
    const float d = MathDistSq(&player->position, &point);
    // The point must lie inside the radius, be nearer than the best so far and differ from the
    // player's height by at most 500.
    if (!(d < radius * radius) || !(d < best) || std::fabs(point.y - player->position.y) > 500.0f) continue;
    const uint8_t mode = a->bytes[AREA_LOOK_MODE];
    const float yaw = player->rotation.y;
    // Mode 0 compares the area's yaw with the player's: at 70 degrees apart the current area is
    // kept, but a new one is not taken. Mode 1 uses the bearing from the player to the point, on
    // one side only. Other modes have no angle test.
    if (mode == 0) {
      const float window = current ? 80.0f : 60.0f;
      if (!YawWithin(AreaF32(a, AREA_LOOK_YAW) - yaw, -window, window)) continue;
    } else if (mode == 1) {
      const float bearing = MathYawTo(&player->position, &point);
      if (!(current ? YawWithin(bearing - yaw, -135.0f, 10.0f) : YawWithin(bearing - yaw, -90.0f, -10.0f))) continue;
    }
    best = d, chosen = a;
  }
  if (chosen) {
    s.lookArea = chosen;
    s.lookTarget = chosen->bytes + AREA_DATA;
    CamSetTarget(s.lookTarget);
    return;
  }
  // Asked only when no area qualified, so look areas come before the player's side spot.
  const int side = ScePlayerPortGet().PlSideSpotCheck();
  if (side == 2) {
    s.lookArea = nullptr;
    const Vec4& p = player->position;
    const float record[8] = {p.x, p.y, p.z, 1.0f, player->rotation.y, 0.0f, 0.0f, 0.0f};
    // Copied into g_AreaSystem because the camera is handed a pointer that must outlive this call.
    // The record starts with a point and a yaw.
    for (int i = 0; i < 8; ++i) s.playerLook[i] = record[i];
    s.lookTarget = reinterpret_cast<const uint8_t*>(s.playerLook);
    CamSetTarget(s.lookTarget);
    return;
  }
  // The last area may hold on after failing the tests above, as long as the player is within 500
  // units and 70 degrees of its yaw.
  if (s.lookArea) {
    const Vec4 point = AreaVec(s.lookArea, AREA_LOOK_POINT);
    const bool keep = MathDistance(&player->position, &point) <= 500.0f &&
                      YawWithin(AreaF32(s.lookArea, AREA_LOOK_YAW) - player->rotation.y, -70.0f, 70.0f);
    if (!keep) s.lookArea = nullptr;
  }
  s.lookTarget = s.lookArea ? s.lookArea->bytes + AREA_DATA : nullptr;
  // Passes null when nothing is left to look at, which replaces the target of an earlier frame.
  CamSetTarget(s.lookTarget);
}

const uint8_t* AreaLookTarget() { return g_AreaSystem.lookTarget; }
