// Room 0x105: five cabinet doors that open once, a shelf event, a note that unlocks two doors, a
// rotation puzzle whose solution slides a wall away, the platform mechanism on the room's own flags
// (target 49, platform 48), and area 8's two scenes once shop flag 2 is set: r105s00 brings the room's
// enemies and ends the chapter, r105s10 breaks the vault panel. The music follows the fighting.
#include <cmath>

#include "prog/enemy/actor/actor_enemy.h"
#include "prog/enemy/actor/actor_sequence.h"
#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/menu/subscreen/ss_comm_call.h"
#include "prog/menu/subscreen/ss_open_delay.h"
#include "prog/object/etc/etc_slots.h"
#include "prog/objem/door/em_door.h"
#include "prog/objem/vault/em_vault_panel.h"
#include "prog/room/frame/room_script.h"
#include "prog/room/st1/st1_rooms.h"
#include "prog/room/st1/st1_script.h"
#include "prog/runtime/card/shop_stock.h"
#include "prog/runtime/input/pad.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/area/area_items.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/event/evt_player.h"
#include "prog/scenario/event/evt_system.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/modules/read_module.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/sound/music/bgm.h"
#include "prog/world/actor/actor_handle.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/objects/model_object.h"

namespace {

// Room flags.
enum : uint32_t {
  // Room flags 3 to 5 belong to kPlatform and 6 to 10 to kCabinets, so a new flag must avoid those
  // as well.
  kFlagSolved = 0,
  kFlagScene00 = 1,
  kFlagScene10 = 2,
  kFlagCall5 = 11,
  kFlagShelf = 12,
};
enum : uint32_t { kGlobalArmed = 1, kGlobalEngaged = 3, kGlobalStream = 4 };
enum : uint32_t { kLockNoteA = 6, kLockNoteB = 24, kShopFlagArea8 = 2 };
enum : uint32_t { kStatusFrozen = 19, kStatusScene = 115 };
enum : int { kPanel = 5, kDoor = 1, kObjWall = 32, kObjCube = 33, kObjFrame = 34, kObjNote = 35, kObjBack = 50 };
constexpr float kDegree = 0.017453292f;
constexpr float kSlideStep = -22.222221f;
constexpr int kSlideFrames = 90;

// The one-time cabinet doors: area, item area, room flag, camera, door kind, sound, set objects, and the
// item area handed to the animation.
struct Cabinet {
  int area, itemArea;
  uint32_t flag;
  int camera, kind, sound, first, second, shownItem;
};
// itemArea is the key CabinetOf searches by, so it must be unique among the rows. A -1 marks a row
// without a second set object or without a shown item.
constexpr Cabinet kCabinets[5] = {{10, 146, 6, 8, 0, 25, 43, 44, -1},
                                  {11, 147, 7, 6, 16, 27, 59, -1, 147},
                                  {13, 148, 8, 9, 0, 26, 53, 54, -1},
                                  {14, 136, 9, 11, 11, 24, 57, -1, -1},
                                  {15, 139, 10, 10, 0, 26, 55, 56, -1}};

constexpr int kEnemyEntries[10] = {100, 101, 102, 104, 105, 107, 108, 109, 110, 89};

// The platform on room flags 4 (shot), 5 (item placed) and 3 (lowered), its part turned about z.
const RoomPlatform kPlatform{49, 48,                       // target, platform
                             141, 155, 17, 9, 12,          // item areas; hit, lowered, turn areas
                             true, 4, 5, 3, 5, 6,          // room flags; global flags
                             138, 2, 0.69f, -0.73f,        // item; z axis, up, down
                             0.0f, 2000.0f, {93, 94, 95},  // target's tilt and capsule; sounds
                             91, 90, true};

enum : uint8_t { kEnter = 0, kTurn = 1, kOpen = 2, kExit = 3 };

// The room's work block: the puzzle's state, step, whether it asked already, its last answer, the
// wall's sound, the turning cube's unit and orientation, the turn, the slide's counter, the enemies.
struct R105Work {
  // step is counted afresh within each state: in kTurn 0 asks and 1 turns, in kOpen 0 prepares, 1
  // slides and 2 waits for the camera. answer also serves as the cursor position for the next
  // question.
  uint8_t state, step, asked, answer;
  uint32_t slideSound;
  RoomUnitRef cube;
  // Changes only when a turn has reached 90 degrees; the frames in between are worked out from it
  // and not stored.
  Mtx44 orientation;
  int32_t angle;
  int32_t slide;
  ActorHandle enemies[10];
};
R105Work* g_work = nullptr;

EnemyBase* Panel() {
  EnemyBase* p = nullptr;
  return EtcGetVaultPanel(kPanel, &p) ? p : nullptr;
}
EnemyBase* Door() {
  EnemyBase* d = nullptr;
  return EtcGetDoor(kDoor, &d) ? d : nullptr;
}
// Runs at the end of r105s10 and again from R105Init once flag 2 is set. Area 23 is switched on
// even if no panel is found.
void PanelBreak() {
  if (EnemyBase* p = Panel()) ROOM_CALL(EmVaultPanelDestroy, p);
  AreaEnable(23, 1);
}
Vec4 ObjPoint(int n) {
  const ModelObject* o = SetObjGet(n);
  return o ? Vec4{o->position.x, o->position.y, o->position.z, 1.0f} : Vec4{0.0f, 0.0f, 0.0f, 1.0f};
}

// ---- The cabinets, the shelf and the note ------------------------------------------------------------

const Cabinet* CabinetOf(uint32_t itemArea) {
  // The pointer goes into the constant table, so it stays valid; null means no row has that item
  // area and nothing is animated.
  for (const Cabinet& c : kCabinets)
    if (c.itemArea == static_cast<int>(itemArea)) return &c;
  return nullptr;
}
void CabinetAnimate(uint32_t itemArea, int atOnce) {
  if (const Cabinet* c = CabinetOf(itemArea)) SceDoorAnimate(c->kind, atOnce, c->sound, c->first, c->second, c->shownItem);
}
void DoorOpen(uint32_t itemArea) { CabinetAnimate(itemArea, 0); }
void DoorSnap(uint32_t itemArea) {
  CabinetAnimate(itemArea, 1);
  EvtTaskEnd();
}

void ShelfEvent(uint32_t) {
  if (RoomFlagIs(kFlagShelf)) return EvtTaskEnd();
  // Set before the camera moves, so a second start of this event ends at the guard above.
  RoomFlagOn(kFlagShelf);
  SceEventLock(1);
  RoomPauseRun(AreaGetItemUnit(142), 1);
  AreaEnable(26, 0);
  RoomCamera(16);
  RoomCameraWait();
  AreaEnable(142, 1);
  ROOM_CALL(AreaTrigger, 142);
  CamReturnToArea(0);
  SceEventUnlock(0);
  EvtTaskEnd();
}

void NoteEvent(uint32_t) {
  SceEventLock(1);
  RoomCamera(13);
  EvtWait(15);
  RoomSetObjShow(kObjNote, false);
  AreaClearCallback(1);
  RoomSound(11);
  RoomMessage(0, 0);
  // Lock 6 doubles as the record that the note was taken: R105Init reads it to hide the note
  // instead of setting up this event.
  RoomDoorUnlockOn(kLockNoteA);
  RoomDoorUnlockOn(kLockNoteB);
  CamReturnToArea(0);
  CamReturnToArea(0);
  SceEventUnlock(0);
  EvtTaskEnd();
}

// ---- The puzzle ----------------------------------------------------------------------------------------

ModelObject* Cube() { return RoomUnit<ModelObject>(g_work->cube); }

// The cube's unit turned to a matrix (its Euler angles), its parts recomputed.
void CubeTake(const Mtx44& m) {
  ModelObject* cube = Cube();
  if (!cube) return;
  Vec4 angles{};
  MtxToEulerXYZ(&m, &angles);
  ModelSetRot(cube, &angles);
  cube->Update();
}

void PuzzleSetUp() {
  ModelObject* cube = RoomSetObjMoved(kObjCube);
  RoomUnitSet(&g_work->cube, cube);
  if (!cube) return RoomFault("no set object %d", kObjCube);
  Mtx44 y{}, x{};
  MtxMakeRotAxis(&y, 'y', 90.0f * kDegree);
  MtxMakeRotAxis(&x, 'x', -90.0f * kDegree);
  // Each new turn is applied on top of this, so answer 1 (+90 about x) undoes the x part and
  // answer 3 (-90 about y) then undoes the y part: 1 followed by 3 solves the puzzle from here.
  MtxMul(&x, &y, &g_work->orientation);  // y first, then x
  CubeTake(g_work->orientation);
}

void PuzzleEnter() {
  SceEventLock(0);
  // Only the question is reset. The orientation is left alone, so a player who quits and comes
  // back finds the cube as it was.
  g_work->asked = 0;
  g_work->answer = 1;
  RoomCamera(1);
  RoomCameraWait();
  RoomMessage(1, SCE_STYLE_CAMERA);
  g_work->state = kTurn;
  g_work->step = 0;
}

// The turn of an answer by `angle` degrees: about x by +angle (1) or -angle (2), about y by -angle (3)
// or +angle (4).
Mtx44 TurnOf(int answer, int angle) {
  Mtx44 m{};
  const float a = static_cast<float>(angle) * kDegree;
  MtxMakeRotAxis(&m, answer <= 2 ? 'x' : 'y', (answer == 1 || answer == 4) ? a : -a);
  return m;
}

void PuzzleTurn() {
  if (g_work->step == 0) {
    // The first question of a visit uses 0x220; later ones add bit 0x80, giving 0x2a0.
    const uint32_t style = g_work->asked ? 0x2a0u : 0x220u;
    RoomTrace("Question 2 style 0x%x cursor %d", style, g_work->answer);
    SceMessage(2, style, g_work->answer, SCE_MESSAGE_X, RoomMessageY());
    g_work->asked = 1;
    // The cast to a signed byte turns 0xff into -1, which leaves the puzzle like answers 5 and 6.
    // A value outside those and 1 to 4 changes nothing, so the question comes again on the next
    // pass.
    const int answer = static_cast<int8_t>(SceWaitAnswer());
    if (answer >= 1 && answer <= 4) {
      g_work->answer = static_cast<uint8_t>(answer);
      g_work->angle = 0;
      Vec4 at = ObjPoint(kObjCube);
      RoomSound(4, &at);
      g_work->step = 1;
    } else if (answer == 5 || answer == 6 || answer == -1) {
      g_work->state = kExit;
    }
    return;
  }
  // The angle runs 4, 8 and so on to 88, and the next step would be 92, so it is held at 90: a
  // turn takes 23 passes.
  g_work->angle = g_work->angle + 4 > 90 ? 90 : g_work->angle + 4;
  // The whole turn so far is applied to the stored orientation, not a small step to the last
  // frame's matrix, so rounding does not build up.
  const Mtx44 turn = TurnOf(g_work->answer, g_work->angle);
  Mtx44 now{};
  MtxMul(&turn, &g_work->orientation, &now);  // the stored orientation, then the turn
  CubeTake(now);
  if (g_work->angle < 90) return;
  // Snapped before it is stored, so the next turn starts from exact quarter-turn values however
  // many turns came before.
  R105MatrixSnap(&now);
  g_work->orientation = now;
  if (!R105PuzzleSolved(g_work->orientation)) {
    g_work->step = 0;
    return;
  }
  Vec4 at = ObjPoint(kObjCube);
  RoomSound(5, &at);
  RoomMessage(3, SCE_STYLE_CAMERA);
  g_work->state = kOpen;
  g_work->step = 0;
}

void SlideBy(int n, float dx) {
  if (ModelObject* o = RoomSetObjMoved(n)) {
    const Vec4 at{o->position.x + dx, o->position.y, o->position.z, 1.0f};
    ModelSetPos(o, &at);
    o->Update();
  }
}

void PuzzleOpen() {
  switch (g_work->step) {
    case 0: {
      RoomCamera(5);
      Vec4 at = ObjPoint(kObjWall);
      g_work->slideSound = RoomSound(3, &at);
      if (ModelObject* frame = RoomSetObjMoved(kObjFrame)) {
        const Vec4 to{frame->position.x, frame->position.y, frame->position.z + 35.0f, 1.0f};
        ModelSetPos(frame, &to);
      }
      g_work->slide = 0;
      g_work->step = 1;
      return;
    }
    case 1:
      for (int n : {kObjWall, kObjCube, kObjFrame, kObjBack}) SlideBy(n, kSlideStep);
      // With slide set to 90, the increment below makes 91 and fails the test, so a skip hides the
      // objects and marks the puzzle solved in this same pass.
      if (g_PadWork.TRG & PADW_SKIP) {
        CamReturnToArea(0);
        RoomSoundStop(&g_work->slideSound);
        g_work->slide = kSlideFrames;
        RoomTrace("SsSetOpenDelay 20");
        SsSetOpenDelay(20);
      }
      // The count goes up after the move and the test lets 90 through, so without a skip the
      // objects move 91 times before they are hidden.
      if (++g_work->slide <= kSlideFrames) return;
      RoomSetObjsShow({kObjWall, kObjCube, kObjFrame, kObjBack}, false);
      RoomAreasEnable({7, 6}, 0);
      RoomFlagOn(kFlagSolved);
      g_work->step = 2;
      return;
    default:
      if (CamMoveDone()) g_work->state = kExit;
  }
}

// A handler only sets the next state, which is picked up after the one-frame wait. The lock taken
// in PuzzleEnter is released here on exit, so both solving and quitting must end in kExit.
void PuzzleTask(uint32_t) {
  g_work->state = kEnter;
  g_work->step = 0;
  for (;;) {
    switch (g_work->state) {
      case kEnter: PuzzleEnter(); break;
      case kTurn: PuzzleTurn(); break;
      case kOpen: PuzzleOpen(); break;
      default:
        SceEventUnlock(0);
        return EvtTaskEnd();
    }
    EvtWait(1);
  }
}

// ---- The scenes, the enemies and the music -----------------------------------------------------------

void MusicTask(uint32_t) {
  // Cleared at the start so that the first pass with an enemy engaged starts the stream.
  RoomGlobalOff(kGlobalStream);
  for (;; EvtWait(1)) {
    if (ActorNearestToPlayer(nullptr) && !StatFlagTest(kStatusFrozen))
      RoomGlobalOn(kGlobalEngaged);
    else
      RoomGlobalOff(kGlobalEngaged);
    // Stream 2 is touched only when the engaged flag and the stream flag differ, so it is not
    // restarted every pass. The wait of 30 after a change keeps the music from flickering when
    // fighting stops and starts quickly.
    if (FlagArrayTest(kGlobalEngaged) && !FlagArrayTest(kGlobalStream)) {
      RoomGlobalOn(kGlobalStream);
      ROOM_CALL(BgmPlay, 0, 2, BGM_RESUME, 0, 0);
      EvtWait(30);
    } else if (!FlagArrayTest(kGlobalEngaged) && FlagArrayTest(kGlobalStream)) {
      RoomGlobalOff(kGlobalStream);
      ROOM_CALL(BgmPlay, 0, 2, BGM_FADE, 600, 0);
      EvtWait(30);
    }
  }
}

// Also starts MusicTask, so it must run once per visit: from R105Init when flag 1 is already set,
// otherwise from EventArea after r105s00.
void EnemiesBind() {
  for (int i = 0; i < 10; ++i) {
    RoomTrace("ActorBindEnemy %d", kEnemyEntries[i]);
    ActorBindEnemy(&g_work->enemies[i], kEnemyEntries[i], -1, 0, 1, 1);
  }
  ST1_START(MusicTask);
}

void Call() {
  RoomFlagOn(kFlagCall5);
  ROOM_CALL(SsCommCall, 5, 0, 6630.0f, 6344.0f, 2664.0f, -0.58f);
}
// Makes up for a call not yet recorded: R105Init starts it when flag 1 is set and flag 11 is not.
void CallTask(uint32_t) {
  Call();
  EvtTaskEnd();
}

void EventArea(uint32_t) {
  SceEventLock(0);
  // Flag 1 picks the scene: the first run plays r105s00 and binds the enemies, a later run plays
  // r105s10 and switches area 8 off.
  if (RoomFlagIs(kFlagScene00)) {
    RoomFlagOn(kFlagScene10);
    // With this cleared, MusicTask takes the stream as stopped and starts it again if an enemy is
    // still engaged.
    RoomGlobalOff(kGlobalStream);
    ROOM_CALL(BgmRoomStop, 0);
    RoomPlayScene("event/evd/r105s10.evd", 0);
    EvtPlacePlayer(12251.7f, 6343.68f, 4464.2f, 0.76757f);
    AreaEnable(8, 0);
    // Lets go of the door that R105Frame closed when it armed area 8.
    if (EnemyBase* d = Door()) ROOM_CALL(EmDoorRelease, d);
  } else {
    RoomFlagOn(kFlagScene00);
    ROOM_CALL(BgmRoomStop, 0);
    RoomPlayScene("event/evd/r105s00.evd", EVT_PLAY_FADE_IN);
    EvtPlacePlayer(5847.85f, 6344.18f, 2087.89f, -0.78303f);
    StatFlagClear(kStatusScene);
    SysFlagSet(ROOM_SYS_FLAG_SCENE);
    EvtWait(2);
    EnemiesBind();
  }
  SysFlagClear(ROOM_SYS_FLAG_SCENE);
  SceEventUnlock(0);
  // Call sets flag 11, so the chapter end comes up once and not again after the other scene.
  if (!RoomFlagIs(kFlagCall5)) {
    RoomTrace("SceChapterEnd 1 -1");
    SceChapterEnd(1, -1);
    Call();
  }
  EvtTaskEnd();
}

void Scene00(EventInstance*, uint32_t) {}
void Scene10(EventInstance* e, uint32_t) {
  if (e->phase == EVT_PHASE_END) PanelBreak();
}

void NoTask(uint32_t) { EvtTaskEnd(); }

}  // namespace

void R105MatrixSnap(Mtx44* m) {
  // Meant for quarter turns, whose entries lie near -1, 0 or 1: 0.9999 becomes 1 and -0.00002
  // becomes 0. Exactly 0.5 or -0.5 also gives 0.
  for (float& v : m->m) v = v > 0.5f ? 1.0f : (v < -0.5f ? -1.0f : 0.0f);
}

// Solved means each axis is turned onto itself, with each component within 0.5 of its target. A
// cube still 90 degrees off about y leaves the x axis with x near 0 where 1 is wanted, so it
// fails.
bool R105PuzzleSolved(const Mtx44& orientation) {
  for (int row = 0; row < 3; ++row) {
    Vec4 axis{row == 0 ? 1.0f : 0.0f, row == 1 ? 1.0f : 0.0f, row == 2 ? 1.0f : 0.0f, 0.0f};
    Vec4 turned{};
    MtxApplyVector(&orientation, &axis, &turned);
    const float c[3] = {turned.x, turned.y, turned.z};
    for (int k = 0; k < 3; ++k)
      if (!(std::fabs(c[k] - (k == row ? 1.0f : 0.0f)) < 0.5f)) return false;  // NaN never solves it
  }
  return true;
}

void R105Init() {
  if (!RoomWorkTake(&g_work)) return RoomFault("no work block");
  EvtRegisterFunc("evt_r105s00_func", Scene00);
  EvtRegisterFunc("evt_r105s10_func", Scene10);
  EvtRegisterFunc("evt_r105s99_func", Scene10);
  for (const Cabinet& c : kCabinets)
    SceAreaOneShot(c.area, c.itemArea, c.flag, c.camera, DoorOpen, DoorSnap, static_cast<uint32_t>(c.itemArea), 0);
  if (!RoomFlagIs(kFlagShelf)) RoomAreaSet(26, ShelfEvent);
  ST1_START(NoTask);
  HitSysSetSlotParams(&HitSysEat, 4, &g_RoomWallRow2);  // row 4 takes the water rooms' row-2 values
  if (RoomDoorUnlockIs(kLockNoteA))
    RoomSetObjShow(kObjNote, false);
  else
    RoomAreaSet(1, NoteEvent);
  if (RoomFlagIs(kFlagSolved)) {
    RoomSetObjsShow({kObjWall, kObjCube, kObjFrame, kObjBack}, false);
    RoomAreasEnable({7, 6}, 0);
  } else {
    // Must come before the area is set up, because PuzzleTask turns the orientation this call
    // stores.
    PuzzleSetUp();
    RoomAreaSet(6, PuzzleTask);
    // The frame's first two draw bytes: light class 1, depth mode 2.
    if (ModelObject* frame = SetObjGet(kObjFrame)) frame->lightClass = 1, frame->depthMode = 2;
  }
  // Once r105s10 has been seen the panel is broken again on each entry; until then area 23 stays
  // off.
  if (RoomFlagIs(kFlagScene10)) {
    PanelBreak();
  } else {
    AreaEnable(23, 0);
    if (RoomFlagIs(kFlagScene00)) EvtLoad("event/evd/r105s10.evd", 0, nullptr, nullptr, 0, 0);
  }
  if (RoomFlagIs(kFlagScene00)) {
    EnemiesBind();
    if (!RoomFlagIs(kFlagCall5)) ST1_START(CallTask);
  } else {
    ROOM_CALL(ReadModuleGet, EmSetEntryGetType(100), nullptr, 0);
    EvtLoad("event/evd/r105s00.evd", 0, nullptr, nullptr, 0, 0);
  }
  if (EnemyBase* p = Panel()) {
    EmVaultPanelEnable(p, 0);
    EmVaultPanelAllow(p, 0, 0);
  }
  // Off until R105Frame sees shop flag 2 and hands the area to EventArea.
  AreaEnable(8, 0);
  // Door 1's mode value 4 is left out: the door class has no mode to set from outside.
  RoomPlatformStart(kPlatform);
}

// Polled until shop flag 2 is set, then the armed flag stops further work. That flag goes on
// before the scenes are checked, so a room with both scenes done is marked too, but area 8 stays
// off and the door is not closed.
void R105Frame() {
  if (!g_work || !ShopFlagTest(kShopFlagArea8) || FlagArrayTest(kGlobalArmed)) return;
  RoomGlobalOn(kGlobalArmed);
  if (RoomFlagIs(kFlagScene00) && RoomFlagIs(kFlagScene10)) return;
  AreaEnable(8, 1);
  RoomAreaSet(8, EventArea);
  if (EnemyBase* d = Door()) ROOM_CALL(EmDoorClose, d);
}
