// Room 0x332: the final fight of the main game, against the walker (actor B, entry 169) and its rider
// (actor A, entry 168), under the stage countdown. The first visit plays the opening r332s00, then the
// fight: two floor panels open and close on a cycle (a player caught on an opening one grabs its edge by
// a two-button prompt and mashes to climb back, or falls to a game over), two mounted devices throw
// their heads at the walker, actor A's scene r332s20 and actor B's event play once each. The fight ends
// when actor A's hit points reach 0 (movie s40, scene s10) or when global flag 4 is raised while room
// flag 3 is clear (movie s41, scene s30); the countdown restarts, item area 133 is offered and the
// snapshot taken. A cleared room's return releases both actors and opens the lift to room 0x331.
#include <cmath>
#include <cstdint>

#include "prog/effect/instance/eff_instance.h"
#include "prog/enemy/actor/actor_enemy.h"
#include "prog/enemy/actor/actor_story.h"
#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/hit/em_hit.h"
#include "prog/enemy/lib/em_set.h"
#include "prog/enemy/scenario/sce_characters.h"
#include "prog/object/enemy/obj_enemy_hazard.h"
#include "prog/objem/animprop/em_anim_prop.h"
#include "prog/player/base/player_base.h"
#include "prog/player/iface/pl_iface.h"
#include "prog/player/normal/pl_normal.h"
#include "prog/player/weapon/held_weapon.h"
#include "prog/room/frame/room_motion_slot.h"
#include "prog/room/frame/room_script.h"
#include "prog/room/st3/r332_fight.h"
#include "prog/room/st3/st3_rooms.h"
#include "prog/room/st3/st3_script.h"
#include "prog/runtime/card/shop_stock.h"
#include "prog/runtime/input/pad.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/main_mem.h"
#include "prog/runtime/memory/shorthand.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/runtime/states/game_state.h"
#include "prog/runtime/states/rank.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/area/area_items.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/event/evt_player.h"
#include "prog/scenario/event/evt_system.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/modules/read_module.h"
#include "prog/scenario/seam/sce_effect_port.h"
#include "prog/scenario/seam/sce_game_port.h"
#include "prog/scenario/seam/sce_message_port.h"
#include "prog/scenario/seam/sce_player_port.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/scenario/stage/stage.h"
#include "prog/sound/ambience/snd_ambience.h"
#include "prog/sound/ambience/snd_room.h"
#include "prog/sound/movie/movie.h"
#include "prog/sound/music/bgm.h"
#include "prog/world/actor/actor_handle.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/collision/hit_body.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/flags/game_flags.h"
#include "prog/world/hud/hud.h"
#include "prog/world/model/model_data.h"
#include "prog/world/model/model_pmd.h"
#include "prog/world/motion/motion.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/objects/unit_refs.h"
#include "prog/world/prompt/action_prompt.h"
#include "prog/world/view/camera_view.h"

namespace {

// Room flags.
enum : uint32_t { kFlagOpening = 0, kFlagAfter = 1, kFlagSceneB = 2, kFlagFinish0 = 3, kFlagFinish1 = 4,
                  // Each device d takes its own room flag, 6 + d, so flags 6 and 7 are both in use
                  // although one name is listed; a new room flag has to start at 8.
                  kFlagActorBEvent = 5, kFlagDeviceUsed = 6 };
// Global flags (cleared at every room load): 1 + d a device head's hit in this throw, 8 + p and 64 + p a
// panel's last and present "player on it".
enum : uint32_t { kGlobalHeadHit = 1, kGlobalHanging = 3, kGlobalRaised = 4, kGlobalOpeningSkipped = 5,
                  // Several of these are the first of a pair: head hits take 1 and 2, the
                  // warning's record of the player 8 and 9, and the panels' own flags 64 and 65. A
                  // number added here must not fall inside a pair.
                  kGlobalEnding = 6, kGlobalPanelsOpened = 7, kGlobalWarnSeen = 8, kGlobalWarnPause = 11,
                  kGlobalFell = 12, kGlobalSecondEnding = 15, kGlobalOnPanel = 64 };
enum : uint32_t { kProgressCleared = 54, kProgressItem = 85, kLockLift = 116, kShopPanelsOpen = 36 };
enum : uint32_t { kStatusFinish = 70, kStatusFight = 96, kStatusFell = 103 };
enum : uint16_t { kRoom = 0x332, kRoomLift = 0x331 };
enum : int { kEntryA = 168, kEntryB = 169 };
enum : int { kAreaLift = 0, kAreaDevice = 1, kAreaPanel = 5, kAreaBlocked = 9, kAreaSceneB = 132, kAreaItem = 133 };
enum : int { kObjHidden = 7, kObjCleared = 10, kObjLift = 36 };
// Some blocks are the first of a run. The devices' idle motions are 29 and 30, their throws 31 and
// 32, and the five link motions 54 to 58, which is why the second device model comes at 59.
// kBlocks also sizes the motion table in the work block, so it must stay above the highest block
// that is played.
enum : int { kBlockWalls = 14, kBlockDeviceModel = 27, kBlockDeviceTexture = 28, kBlockDeviceIdle = 29,
             kBlockDeviceThrow = 31, kBlockHookMotion = 33, kBlockHookKeys = 34, kBlockStandModel = 35,
             kBlockStandTexture = 36, kBlockStandSweep = 37, kBlockHang = 40, kBlockClimb = 41, kBlockClimbUp = 42,
             kBlockFall = 43, kBlockMount = 48, kBlockAim = 49, kBlockFire = 50, kBlockDismount = 51,
             kBlockLinkModel = 52, kBlockLinkTexture = 53, kBlockLinkMotion = 54, kBlockDeviceModel2 = 59,
             kBlocks = 60 };
enum : int { kDevices = 2, kLinks = 5, kStands = 3, kPanels = 2, kWalls = 4, kDevicePartEnd = 4 };
// Effects, bank 1: id 1 in the room's groups (0 room, 2 and 3 the panels, 4 and 5 the fight), id 0x2001 for
// the scenes' groups 6 and 7. Each group holds one id, so a group is ended whole.
enum : uint32_t { kEffectId = 1, kEffectScene = 0x2001, kGroupRoom = 0, kGroupPanel = 2, kGroupFightA = 4,
                  kGroupFightB = 5, kGroupAfter = 6, kGroupMovie = 7 };
enum : int { kFxRoom = 15, kFxWarn0 = 2, kFxWarn1 = 4, kFxFlat = 5, kFxOpen = 7, kFxHead = 14 };
enum : int { kSoundClose = 1, kSoundOpen = 0, kSoundBase = 2, kSoundThrow = 3, kSoundHeadHit = 9 };
enum : int { kMessageFight = 2, kMessageItem = 3, kMessageCamera = 6, kMessageSound = 8 };
enum : int { kLayoutTimer = 33, kLayoutBoss = 50 };
// The countdown: restarted by the ending scene at cut 13 frame 24 and at its end (and after the fight).
enum : int { kCountdownCut = 5400, kCountdownEnd = 4733, kCutCountdown = 13, kFrameCountdown = 24 };
// The panels' cycle: 180 frames of warning, the prompt from 120 on, 150 the latest start, 120 closed.
enum : int { kWarnFrames = 180, kWarnEffect = 90, kPromptFrom = 119, kPromptLatest = 150, kClosedFrames = 120,
             // The swing loops in PanelSwing use fixed steps of 0.02 and 0.1, which match 50 and
             // 10 frames (50 x 0.02 = 1, 10 x 0.1 = 1). Changing a length here without its step
             // makes the panel jump at the end of the swing.
             kCloseFrames = 50, kOpenFrames = 10, kShakeFrames = 5 };
// The scene of actor B plays after the frames its character's module needs: its wait byte is entry 169's
// type (any type but 0 waits 2 frames).
constexpr uint32_t kSceneBFlags = EVT_PLAY_KEEP_PLAYER | EVT_PLAY_FREEZE | EVT_PLAY_WAIT_PLAYER;
// The player's event motions (0x200 with the loop and root bits).
enum : uint32_t { kPlayEvent = 0x200, kPlayEventRoot = kPlayEvent | MOT_PLAY_ROOT_MOTION,
                  kPlayEventLoop = kPlayEvent | MOT_PLAY_LOOP,
                  kPlayEventLoopRoot = kPlayEvent | MOT_PLAY_LOOP | MOT_PLAY_ROOT_MOTION,
                  kPlayThrowHit = kPlayEvent | MOT_PLAY_ROOT_MOTION,
                  kPlayThrowMiss = kPlayEvent | MOT_PLAY_NO_CAMERA | MOT_PLAY_ROOT_MOTION,
                  kPlayIdle = MOT_PLAY_ROOT_MOTION | MOT_PLAY_LOOP };
// The pad: the device's turn buttons (ON bits 3 and 2: left and right), the panel's grab pair (L1, R1).
enum : uint64_t { kPadTurnLeft = 0x8, kPadTurnRight = 0x4 };
constexpr uint64_t kGrabA = PROMPT_BUTTON_D, kGrabB = PROMPT_BUTTON_E;
enum : int { kHitTimer = 120, kFireHitTimer = 128, kFallVoice = 10, kGameOverHang = 40 };
// The prompts: (caption, bucket) 12 the grab (the pair, kind 3), 25 the mash (kind 2), 20 the device (kind 1).
enum : int { kPromptGrab = 12, kPromptGrabKind = 3, kPromptMash = 25, kPromptMashKind = 2, kPromptDevice = 20,
             kPromptDeviceBucket = 5, kPromptDeviceKind = 1 };
enum : uint32_t { kPromptGrabFlags = PROMPT_ANY_STATE | PROMPT_EXCLUSIVE };
constexpr float kReachBeyond = 8944.27f;  // the square root of 80000000
// The aim step is in degrees a frame, kDegree turns degrees into radians, and the acceleration is
// added to a base's speed on each frame.
constexpr float kAimStep = 2.5f, kDegree = 0.017453292f, kBaseAcceleration = 6.475f;
constexpr char kSceneOpening[] = "event/evd/r332s00.evd", kSceneB[] = "event/evd/r332s20.evd",
               kSceneEnd1[] = "event/evd/r332s10.evd", kSceneEnd0[] = "event/evd/r332s30.evd",
               kMovie1[] = "movie/r332s40.sfd", kMovie0[] = "movie/r332s41.sfd";

const SceLiftRecord kLift{1, kObjLift, {-45093.0f, 15811.0f, 47400.0f, 1.0f}, {-45120.0f, 15800.0f, 47200.0f, 1.0f},
                          {0.0f, 1.54f, 0.0f, 0.0f}, 7, 5, 7, {-44950.0f, 1745.0f, 47280.0f, 1.0f},
                          {0.0f, 1.49f, 0.0f, 0.0f}, kRoomLift};

// One record holds all that differs between the two devices, so the code takes just an index. The
// base stands at restY while the device can be used, and at lowY after a throw.
struct Device {
  Vec4 spot;
  float yaw;
  float aimLow, aimSpan;  // degrees: the aim runs from aimLow up through aimSpan
  int hitEffect;
  int base;               // the base's set object
  float restY, lowY;
};
// Device 0 aims from -15 to 35 degrees, with its middle at 10. Device 1 aims from 165 to 215, with
// its middle at 190, which crosses the 180 degree seam; R332AimTurn wraps its angles for that
// reason. Both bases travel 270 units between their two heights.
constexpr Device kDevice[kDevices] = {{{-51330.0f, 19311.3f, 51790.0f, 1.0f}, 0.0f, -15.0f, 50.0f, 19, 33, 21180.0f, 20910.0f},
                                      {{-36800.0f, 17811.0f, 88220.0f, 1.0f}, 3.14f, 165.0f, 50.0f, 18, 32, 19670.0f, 19400.0f}};

struct Panel {
  int halves[2];
  int walls[2];
  int warnEffect;
};
// The wall numbers index kWallAt, kWallMesh and the work block's wall array; half h of a panel
// moves wall h of the same record.
constexpr Panel kPanel[kPanels] = {{{15, 16}, {0, 1}, kFxWarn0}, {{17, 18}, {2, 3}, kFxWarn1}};
// The open angles of the two halves about z, in radians: about -83 and 97 degrees, half a turn
// apart.
constexpr float kOpenZ[2] = {-1.44862f, 1.69297f};
constexpr Vec4 kWallAt[kWalls] = {{-49272.0f, 17311.0f, 59394.0f, 1.0f}, {-38880.0f, 15811.0f, 59394.0f, 1.0f},
                                  {-49272.0f, 17311.0f, 83192.0f, 1.0f}, {-38880.0f, 15811.0f, 83192.0f, 1.0f}};
// The mesh entry inside the wall block for each wall, in the order of kWallAt. The numbers are not
// in sequence, so the two tables have to be reordered together.
constexpr int kWallMesh[kWalls] = {2, 4, 3, 1};
constexpr Vec4 kStandAt[kStands] = {{-32800.0f, 15811.0f, 63600.0f, 1.0f}, {-32900.0f, 15811.0f, 73500.0f, 1.0f},
                                    {-55000.0f, 17311.0f, 72000.0f, 1.0f}};

// The hang by the side the player stands on when the panel opens.
struct HangPlace {
  // The three places are used in turn by R332HangRoutine: hang for the grab, climb for the mashing
  // loop, end for whichever motion follows, the climb up or the fall.
  Vec4 hang, climb, end;
  float yaw;
};
// Indexed by the value PlayerSide returns. The first two rows belong to panel 1, the last two to
// panel 0; the even rows face a positive yaw and the odd rows a negative one.
constexpr HangPlace kHang[4] = {
    {{-42094.2f, 15861.0f, 81852.7f, 1.0f}, {-39097.2f, 15861.0f, 81905.4f, 1.0f}, {-39098.9f, 15861.0f, 81898.6f, 1.0f}, 1.5708f},
    {{-45909.1f, 17360.9f, 82094.8f, 1.0f}, {-49058.3f, 17360.9f, 82042.0f, 1.0f}, {-48904.4f, 17360.9f, 82048.9f, 1.0f}, -1.5708f},
    {{-42094.0f, 15861.0f, 58030.1f, 1.0f}, {-39097.2f, 15861.0f, 58083.3f, 1.0f}, {-39098.9f, 15861.0f, 58076.5f, 1.0f}, 1.5708f},
    {{-45909.1f, 17360.9f, 58270.8f, 1.0f}, {-49058.3f, 17360.9f, 58271.2f, 1.0f}, {-48904.4f, 17360.9f, 58224.8f, 1.0f}, -1.5708f}};
enum : uint32_t { kSideNone = 4 };

// next_close names the swing the panel's task makes next: 1 closes, 0 opens. The timer counts the
// frames of the warning and can be set back by a late step onto the panel.
struct R332PanelState {
  uint32_t next_close;
  int32_t timer;
};
struct R332Work {
  RoomUnitRef device[kDevices];
  RoomUnitRef link[kDevices][kLinks];
  RoomUnitRef stand[kStands];
  RoomUnitRef hook[kDevices];
  ActorHandle actor_a, actor_b;
  // The next four fields carry the hang and the fall from frame to frame. PanelTask writes side
  // just before it hands the player to R332HangRoutine, which reads it on each call.
  float fall_speed;
  int32_t mash_count;
  int32_t hang_timer;
  uint32_t side;
  EventTaskSlot* panel_task[kPanels];
  R332PanelState panel[kPanels];
  HitObject* wall[kWalls];
  CamBlock view;
  MotionData motions[kBlocks];  // each block bound on its first play
};
R332Work* g_work = nullptr;

EnemyBase* Player() { return static_cast<EnemyBase*>(g_PlayerUnit); }
// The unit is looked up from its stored reference on each call, and callers must allow for null.
// Tasks that wait call this again afterwards instead of trusting an old pointer.
ModelObject* DeviceUnit(int d) { return RoomUnit<ModelObject>(g_work->device[d]); }
ModelObject* Hook(int d) { return RoomUnit<ModelObject>(g_work->hook[d]); }

// The block number is also the index into the motion table, so it must lie below kBlocks.
bool Play(ModelObject* unit, int block, uint32_t blend, uint32_t flags) {
  return RoomMotionPlay(unit, &g_work->motions[block], block, blend, flags);
}

// A null unit is ignored, so callers such as FinishTask can pass the player without a test of
// their own.
void Collision(ModelObject* unit, bool on) {
  if (!unit) return;
  if (on) unit->body.flags |= HIT_BODY_ON;
  else unit->body.flags &= static_cast<uint16_t>(~HIT_BODY_ON);
}

// The player given back after a scripted stretch.
void GiveBack() {
  EnemyBase* p = Player();
  if (!p) return;
  // Firing a device puts a timer in this record, so it is cleared before the player leaves his
  // scripted state.
  EmHitClear(&p->hitRecord);
  SceUnitEventEnd(p, 0);
  Collision(p, true);
}

void PlacePlayer(const Vec4& at, float yaw) {
  if (ModelObject* p = g_PlayerUnit) {
    const Vec4 turn{0.0f, yaw, 0.0f, 0.0f};
    ModelSetPos(p, &at);
    ModelSetRot(p, &turn);
  }
}

// The full distance in three dimensions; w plays no part. R332DeviceHits sets it against a reach
// measured on the ground plane alone.
float Distance(const Vec4& a, const Vec4& b) {
  const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

void SceneEffect(ModelObject* owner, int number, uint32_t group) { RoomEffect(owner, 1, number, kEffectId, group); }

// The stage countdown restarted at a number of frames and running.
void CountdownRestart(int frames) {
  RoomTrace("St3CountdownStart %d", frames);
  St3CountdownStart(frames);
  St3CountdownResume();
}

// ---- The floor panels --------------------------------------------------------------------------------

Vec4 PanelMiddle(int p) {
  const ModelObject* a = SetObjGet(kPanel[p].halves[0]);
  const ModelObject* b = SetObjGet(kPanel[p].halves[1]);
  // With one half missing the other half's place stands in for the middle, and with both missing
  // the origin does, so the swing's sound still has a position.
  if (!a || !b) return a ? a->position : b ? b->position : Vec4{0.0f, 0.0f, 0.0f, 1.0f};
  return Vec4{(a->position.x + b->position.x) * 0.5f, (a->position.y + b->position.y) * 0.5f,
              (a->position.z + b->position.z) * 0.5f, 1.0f};
}

// Both halves at `open` of their open angles (0 flat, 1 open) plus a shake in radians, the walls following.
void PanelPose(int p, float open, const float shake[2] = nullptr) {
  for (int h = 0; h < 2; ++h) {
    ModelObject* o = RoomSetObjMoved(kPanel[p].halves[h]);
    if (!o) continue;
    // Only the z angle is driven; x and y stay as the object has them. At open 0.5 without a
    // shake, half 0 turns to -0.724 and half 1 to 0.846.
    const Vec4 turn{o->rotation.x, o->rotation.y, kOpenZ[h] * open + (shake ? shake[h] : 0.0f), 0.0f};
    ModelSetRot(o, &turn);
    // The wall takes the half's rotation but keeps its own place from the table. A wall that could
    // not be made is null and is passed over.
    if (HitObject* wall = g_work->wall[kPanel[p].walls[h]]) HitObjSetMatrix(wall, &kWallAt[kPanel[p].walls[h]], &turn);
  }
}

void PanelEffect(int p, int number) {
  // The panel's old effect group is ended first, so one panel effect shows at a time. The number
  // is offset by the panel: flat is 5 or 6, open is 7 or 8.
  RoomEffectsEnd(kGroupPanel + p);
  SceneEffect(nullptr, number + p, kGroupPanel + p);
}

// Puts a panel into an end state at once, 1 flat or 0 open, with its area and effect to match. It
// does not wait, so R332Init and R332Frame can call it outside a task. A running PanelTask would
// go on to move the panel again, so callers stop the tasks first.
void PanelSet(uint32_t state, int p) {
  R332PanelState& s = g_work->panel[p];
  s.next_close = state;
  s.timer = 0;
  RoomTrace("PanelSet %u %d", state, p);
  if (state) {
    PanelPose(p, 0.0f);
    AreaEnable(kAreaPanel + p, 0);
    PanelEffect(p, kFxFlat);
  } else {
    PanelEffect(p, kFxOpen);
    AreaEnable(kAreaPanel + p, 1);
    PanelPose(p, 1.0f);
  }
}

// The swing, frame by frame in the calling task: closing over 50 frames, or opening over 10 and shaking 5.
void PanelSwing(uint32_t state, int p) {
  // The same change as PanelSet spread over frames. It waits inside its loops, so it has to be
  // called from a task.
  R332PanelState& s = g_work->panel[p];
  s.next_close = state;
  s.timer = 0;
  const Vec4 middle = PanelMiddle(p);
  RoomTrace("PanelSwing %u %d", state, p);
  if (state) {
    RoomSound(kSoundClose, &middle);
    // The loop runs from 1.0 down to 0.02, and the call after it sets exactly 0, so no rounding is
    // left in the flat pose.
    for (int i = 0; i < kCloseFrames; ++i, EvtWait(1)) PanelPose(p, 1.0f - 0.02f * static_cast<float>(i));
    PanelPose(p, 0.0f);
    // The area goes off once the panel is fully flat, while an opening panel turns it on before
    // the first frame of movement. The area is therefore on whenever the panel is not flat.
    AreaEnable(kAreaPanel + p, 0);
    PanelEffect(p, kFxFlat);
    return;
  }
  PanelEffect(p, kFxOpen);
  RoomSound(kSoundOpen, &middle);
  AreaEnable(kAreaPanel + p, 1);
  for (int i = 0; i < kOpenFrames; ++i, EvtWait(1)) PanelPose(p, 0.1f * static_cast<float>(i));
  PanelPose(p, 1.0f);
  for (int i = 0; i < kShakeFrames; ++i, EvtWait(1)) {
    const float shake[2] = {MathRandSF() * kDegree * 2.0f, MathRandSF() * kDegree * 2.0f};
    PanelPose(p, 1.0f, shake);
  }
}

// Where the player stands as a panel opens: 0 and 1 on panel 1, 2 and 3 on panel 0 by the side he faces.
uint32_t PlayerSide() {
  // Without a player the yaw counts as 0, which picks the odd side. Panel 1 is tested first and
  // wins if both flags are up. A player on panel 0 with yaw 0.766 gets side 2.
  const float yaw = g_PlayerUnit ? g_PlayerUnit->rotation.y : 0.0f;
  if (FlagArrayTest(kGlobalOnPanel + 1)) return yaw > 0.0f ? 0 : 1;
  if (FlagArrayTest(kGlobalOnPanel)) return yaw > 0.0f ? 2 : 3;
  return kSideNone;
}

bool GrabPressed() {
  // One button has to be newly pressed while the other is down, in either order. Holding both from
  // before does not count, so the player cannot keep the pair down and wait for the prompt.
  const uint64_t trg = g_PadWork.TRG, on = g_PadWork.ON;
  return ((trg & kGrabA) && (on & kGrabB)) || ((on & kGrabA) && (trg & kGrabB));
}

void PanelTask(uint32_t argument) {
  // Each run of this task makes one swing and then starts its successor for the opposite one. An
  // opening run counts 180 frames of warning, offers the grab and opens the panel under the
  // player; a closing run waits and closes it. The panel's state lives in the work block and so
  // passes from one run to the next.
  R332Work& w = *g_work;
  const int p = static_cast<int>(argument);
  R332PanelState& s = w.panel[p];
  const uint32_t on = kGlobalOnPanel + argument, seen = kGlobalWarnSeen + argument;
  if (s.next_close) {
    // next_close is set here, so the panel is standing open; it stays so for 120 frames before it
    // swings shut.
    EvtWait(kClosedFrames);
  } else {
    // The loop header has no increment because the timer must stand still while the warning is
    // paused, and may also be set back.
    for (s.timer = 0; s.timer < kWarnFrames;) {
      // SceneBTask and the actor B event raise this flag. It holds the warning count; a swing or
      // the wait before closing runs on regardless.
      if (FlagArrayTest(kGlobalWarnPause)) {
        EvtWait(1);
        continue;
      }
      // Half way through the warning, at frame 90, the flat effect gives way to the warning
      // effect. The test is for equality, and a late step sets the timer back no further than 150,
      // so the effect is not started twice in one warning.
      if (s.timer == kWarnEffect) {
        RoomEffectsEnd(kGroupPanel + argument);
        SceneEffect(nullptr, kPanel[p].warnEffect, kGroupPanel + argument);
      }
      const bool standing = FlagArrayTest(on) != 0;
      // Above 119 means from frame 120 on, which leaves 60 frames to grab when the player is
      // already standing there.
      if (standing && s.timer > kPromptFrom) {
        w.side = PlayerSide();
        if (w.side != kSideNone) {
          ActionPromptAdd(g_ActionPrompts, kPromptGrab, kPromptGrab, nullptr, nullptr, kPromptGrabFlags, kPromptGrabKind,
                          PROMPT_EVENT, 0);
          if (GrabPressed()) {
            RoomTrace("PlSetExtRoutine hang %u", w.side);
            PlSetExtRoutine(nullptr, R332HangRoutine);
            // Raised here as well as in the routine's first step, because the test after this loop
            // runs before the routine has had a turn. Without it the player would be sent into the
            // fall at once. The break ends the warning early and the panel opens straight away.
            RoomGlobalOn(kGlobalHanging);
            break;
          }
        }
        // Stepped on late: the prompt stays at least 30 frames.
        if (s.timer >= kPromptLatest && !FlagArrayTest(seen)) s.timer = kPromptLatest;
      }
      // Keeps this frame's answer for the next pass, so the late rule acts on the frame the player
      // steps on. Stepping on at 170 sets the timer back to 150 and leaves 30 frames; staying on
      // does not set it back again, but stepping off and on does.
      if (standing) FlagArraySet(seen);
      else FlagArrayClear(seen);
      EvtWait(1);
      ++s.timer;
    }
    // The warning has run out with the player still on the panel and no grab made, so he falls as
    // it opens.
    if (!FlagArrayTest(kGlobalHanging) && FlagArrayTest(on)) {
      RoomTrace("PlSetExtRoutine fall");
      PlSetExtRoutine(nullptr, R332FallRoutine);
    }
  }
  PanelSwing(s.next_close, p);
  while (FlagArrayTest(kGlobalHanging)) EvtWait(1);
  // Reached once no hang is going on. A failed hang leaves kGlobalHanging up, so the panel's task
  // stays in the wait above and the panel does not close.
  s.timer = 0;
  s.next_close = s.next_close ? 0 : 1;
  // The new slot is stored before this task ends, so PanelTasksStop can find the run that is now
  // current.
  w.panel_task[p] = RoomStart(PanelTask, argument);
  EvtTaskEnd();
}

void PanelTasksStop() {
  // A slot is killed only if it still runs PanelTask, so a different task found there is left
  // alone. The kill can come in the middle of a swing and leave the halves at any angle, so each
  // caller then sets both panels with PanelSet.
  R332Work& w = *g_work;
  for (int p = 0; p < kPanels; ++p) {
    if (RoomTaskRuns(w.panel_task[p], PanelTask)) EvtTaskKill(w.panel_task[p]);
    w.panel_task[p] = nullptr;
  }
}

// ---- The player's hang and fall ------------------------------------------------------------------------

bool MotionAt(const ModelObject* unit, float frame) {
  // Motion time is a float, so it is matched with a margin of 0.3 on either side: frame 24 answers
  // from 23.7 to 24.3. At one motion frame per update this gives at most one match, which keeps a
  // sound from playing twice.
  const float t = unit->motion.currentTime;
  return t >= frame - 0.3f && t <= frame + 0.3f;
}

void PlayerLock() {
  RoomTrace("PadLock");
  PadLock(GAME_PAD_LOCK_LOW, GAME_PAD_LOCK_HIGH);
}

// The mash prompt, and the presses of the action button counted, from motion frame 40 of the hang on.
void MashCount(const EnemyBase* p, bool fromStart) {
  // Presses before frame 40 of the first hang motion are ignored, and the prompt is not shown
  // until then. The climbing loop passes fromStart and counts from its first frame.
  if (!fromStart && p->motion.currentTime < 40.0f) return;
  ActionPromptAdd(g_ActionPrompts, kPromptMash, kPromptGrab, nullptr, nullptr, PROMPT_ANY_STATE, kPromptMashKind,
                  PROMPT_CALL, 0);
  // TRG holds new presses, so keeping the button down counts once.
  if (g_PadWork.TRG & ROOM_PAD_ACTION) ++g_work->mash_count;
}

// Brings an angle into -180 to 180: 190 becomes -170, and -360 becomes 0.
float WrapDegrees(float a) {
  while (a > 180.0f) a -= 360.0f;
  while (a < -180.0f) a += 360.0f;
  return a;
}

}  // namespace

// Runs the player once a frame from the grab until he is up or lost. It needs routine[2] to be 0
// on its first call. Step 0 locks him and starts the hang, 1 plays it, 2 is the mashing loop, 3
// the climb up and 10 the fall after too few presses. PanelTask waits on kGlobalHanging, which
// this routine takes down when the climb is done.
void R332HangRoutine(EnemyBase* p) {
  R332Work& w = *g_work;
  uint8_t& step = p->routine[2];
  // A side out of range, kSideNone included, falls back to row 0, so the table is never read past
  // its end.
  const HangPlace& place = kHang[w.side < kSideNone ? w.side : 0];
  // Written back to 120 on every call, so the timer cannot run out while this routine has the
  // player.
  p->hitRecord.timer = kHitTimer;
  const uint16_t status = MotUpdate(p);
  // A unit without motion data counts as ended, so a motion that failed to start cannot leave
  // steps 1 and 3 waiting for good.
  const bool ended = !p->motion.data || (status & MOT_STATUS_AT_END);
  switch (step) {
    case 0:
      HudShow(0);
      PlayerLock();
      Collision(p, false);
      RoomGlobalOn(kGlobalHanging);
      PlacePlayer(place.hang, place.yaw);
      p->flags &= ~UNIT_ROOM_LIT;
      Play(p, kBlockHang, 10, kPlayEventRoot);
      w.mash_count = w.hang_timer = 0;
      step = 1;
      return;
    case 1:
      MashCount(p, false);
      if (MotionAt(p, 10.0f)) RoomSoundOf(ROOM_SOUND_PLAYER, 16, &p->position, p);
      if (MotionAt(p, 24.0f)) RoomSoundOf(ROOM_SOUND_PLAYER, 52, &p->position, p);
      if (MotionAt(p, 30.0f)) RoomSoundOf(ROOM_SOUND_PLAYER, 79, &p->position, p);
      if (!ended) return;
      PlacePlayer(place.climb, place.yaw);
      Play(p, kBlockClimb, 10, kPlayEventLoopRoot);
      step = 2;
      return;
    case 2:
      MashCount(p, true);
      // The loop lasts 90 frames whatever the player does; the result is judged once at the end
      // and early success does not shorten it.
      if (++w.hang_timer < 90) return;
      PlacePlayer(place.end, place.yaw);
      RoomTrace("MashCount %d", w.mash_count);
      // Eleven presses are the least that succeed. Those made in step 1 after frame 40 are part of
      // the count, since it is not reset between the steps.
      if (w.mash_count > 10) {
        Play(p, kBlockClimbUp, 3, kPlayEventRoot);
        EvtBgmStart(47, 1);
        step = 3;
        return;
      }
      RoomTrace("GameOverStart %d %d", static_cast<int>(kGameOverHang), static_cast<int>(GAME_OVER_KIND_PLAYER));
      SceGamePortGet().GameOverStart(kGameOverHang, GAME_OVER_KIND_PLAYER);
      Collision(p, false);
      RoomSoundOf(ROOM_SOUND_PLAYER, 74, &p->position, p);
      Play(p, kBlockFall, 3, kPlayEventRoot);
      step = 10;
      return;
    case 3:
      if (!ended) return;
      p->flags |= UNIT_ROOM_LIT;
      // Releases the panel's task, which has been waiting since its swing and can now go on to the
      // closing run.
      RoomGlobalOff(kGlobalHanging);
      Collision(p, true);
      GameFlagClear(0);
      SceEventLock(0);
      SceEventUnlock(0);
      RoomTrace("PlClearExtRoutine");
      PlClearExtRoutine();
      return;
    case 10:
      if (ended) p->flags &= ~UNIT_DATA_BOUND;
      return;
    default: return;
  }
}

// Drops the player through the open panel: step 0 starts the motion, 1 waits for its frame 23, 2
// starts the fade, 3 counts it out and calls the game over, and 4 has nothing more to do. The
// movement and camera below the steps run on every call, the first and the last included.
void R332FallRoutine(EnemyBase* p) {
  R332Work& w = *g_work;
  uint8_t& step = p->routine[2];
  p->hitRecord.timer = kHitTimer;
  if (step == 0) {
    Play(p, kBlockFall, 3, kPlayEventRoot);
    // R332Frame tests this flag before it looks for the end of the fight, so an ending cannot
    // start once the player has fallen.
    RoomGlobalOn(kGlobalFell);
    PlayerLock();
    Collision(p, false);
    p->flags &= ~UNIT_ROOM_LIT;
    PlPlayVoice(kFallVoice);
    w.fall_speed = 100.0f;
    p->routine[3] = 0;
    step = 1;
  } else {
    MotUpdate(p);
    if (step == 1 && MotionAt(p, 23.0f)) step = 2;
    else if (step == 2) {
      FadeToBlack(2, 40);
      step = 3;
    } else if (step == 3 && ++p->routine[3] >= 40) {
      p->flags &= ~UNIT_DATA_BOUND;
      StatFlagSet(kStatusFell);
      RoomTrace("GameOverStart 0 %d", static_cast<int>(GAME_OVER_KIND_PLAYER));
      SceGamePortGet().GameOverStart(0, GAME_OVER_KIND_PLAYER);
      step = 4;
    }
  }
  // The speed starts at 100 and grows before each move, so the first call drops him 110 units, the
  // second 120, and ten calls 1550 in all.
  w.fall_speed += 10.0f;
  const Vec4 at{p->position.x, p->position.y - w.fall_speed, p->position.z, 1.0f};
  ModelSetPos(p, &at);
  // The eye keeps a fixed height and stays above the player, 2000 units along z, while the target
  // follows him down.
  const Vec4 eye{at.x, 30000.0f, at.z + 2000.0f, 1.0f};
  SceCamSetEyeTarget(&eye, &p->position, 50);
}

// Returns the turn for one frame in degrees, with yaw also in degrees. For device 1 the middle is
// 190, so a yaw of -170 gives -360, which wraps to 0: the device is exactly in the middle. Without
// the wrap it would seem far outside its range and one direction would be blocked.
float R332AimTurn(int d, float yaw, uint64_t on) {
  const Device& def = kDevice[d];
  const float half = def.aimSpan * 0.5f, fromMiddle = WrapDegrees(yaw - (def.aimLow + half));
  float turn = 0.0f;
  // The limit is tested before the step, so the view can pass it by less than one step. On device
  // 0, 23 degrees from the middle still allows a turn to 25.5, after which left is refused. Both
  // buttons together cancel out.
  if ((on & kPadTurnLeft) && fromMiddle < half) turn += kAimStep;
  if ((on & kPadTurnRight) && fromMiddle > -half) turn -= kAimStep;
  return turn;
}

// The arm's length on the ground plus the fixed margin has to exceed the distance to the target.
// With an arm of 5000 the target must be nearer than 13944.27. A target with no hit points left is
// a miss.
bool R332DeviceHits(const Vec4& root, const Vec4& end, const Vec4& target, int hp) {
  const float reach = std::hypot(end.x - root.x, end.z - root.z);
  return Distance(root, target) < reach + kReachBeyond && hp >= 1;
}

namespace {

// ---- The devices ---------------------------------------------------------------------------------------

void BaseMove(int direction, uint32_t d) {
  // Runs as a task of its own, beside the player's motion. The speed grows by 6.475 a frame, so
  // the 270 units take nine frames. The base is looked up again on each pass, and the loop ends if
  // it is gone.
  const Device& def = kDevice[d];
  ModelObject* base = RoomSetObjMoved(def.base);
  if (base) RoomSound(kSoundBase, &base->position);
  const float to = direction ? def.restY : def.lowY;
  for (float speed = 0.0f; (base = RoomSetObjMoved(def.base)); EvtWait(1)) {
    speed += kBaseAcceleration;
    // The clamp returns the goal itself once it is reached, which makes the exact comparison below
    // reliable.
    const float y = direction ? std::fmin(base->position.y + speed, to) : std::fmax(base->position.y - speed, to);
    const Vec4 at{base->position.x, y, base->position.z, 1.0f};
    ModelSetPos(base, &at);
    if (y == to) break;
  }
  // A raised base makes the device usable again; a lowered one leaves its area off, as DeviceTask
  // set it.
  if (direction) AreaEnable(kAreaDevice + static_cast<int>(d), 1);
  EvtTaskEnd();
}
// A task takes one argument, so the direction is fixed by these two wrappers and the device number
// is passed through.
void BaseLower(uint32_t d) { BaseMove(0, d); }
void BaseRaise(uint32_t d) { BaseMove(1, d); }

void BaseAt(int d, float y) {
  if (ModelObject* base = RoomSetObjMoved(kDevice[d].base)) {
    const Vec4 at{base->position.x, y, base->position.z, 1.0f};
    ModelSetPos(base, &at);
  }
}

// The manned device's view turned by the buttons: the target swung about the eye.
void AimView(int d) {
  CamBlock& v = g_work->view;
  const float dx = v.target.x - v.eye.x, dz = v.target.z - v.eye.z;
  // Zero degrees looks along +z. The yaw is taken afresh from eye and target each frame, so no
  // separate aim angle has to be kept in step with the view.
  const float yaw = std::atan2(dx, dz) / kDegree;
  const float turn = R332AimTurn(d, yaw, g_PadWork.ON);
  if (turn != 0.0f) {
    Mtx44 m{};
    MtxMakeRotAxis(&m, 'y', turn * kDegree);
    const Vec4 along{dx, v.target.y - v.eye.y, dz, 0.0f};
    Vec4 turned{};
    MtxApplyVector(&m, &along, &turned);
    // Turning the eye-to-target vector about y keeps its length and height, so only the heading
    // changes.
    v.target = Vec4{v.eye.x + turned.x, v.eye.y + turned.y, v.eye.z + turned.z, 1.0f};
  }
  v.target.w = 1.0f;
  v.roll = 0.0f;
  // The matrix is worked out from the new target before the view is handed over, and this is done
  // each frame even when no button is held.
  CamCalcViewMatrixRoll(&v);
  CamSetOverride(&v);
}

// The pointer is kept across the waits. Here it is used for the player; loops that wait on a
// device or an actor look the unit up again on each pass.
void WaitMotion(const ModelObject* unit) {
  while (unit && !RoomMotionEnded(unit)) EvtWait(1);
}

// Takes the player through one use of a device: mount, aim, fire, throw. The base lowers beside
// the fire motion, and whether the throw hits is settled once, before the head moves. A hit keeps
// the player scripted until the throw is over, while a miss frees him after the dismount. Unless
// the head struck, the base rises again and re-enables the area.
void DeviceTask(uint32_t d) {
  R332Work& w = *g_work;
  const Device& def = kDevice[d];
  const int area = kAreaDevice + static_cast<int>(d);
  ModelObject* device = DeviceUnit(static_cast<int>(d));
  EnemyBase* player = Player();
  // Both model parts are needed later to measure the arm, so the task gives up before it has
  // touched the player or the area.
  if (!device || !player || !ActorIsLive(&w.actor_b) || !RoomModelPart(device, 0) ||
      !RoomModelPart(device, kDevicePartEnd))
    return EvtTaskEnd();
  AreaEnable(area, 0);
  SceUnitEventBegin(player);
  PlacePlayer(def.spot, def.yaw);
  for (int phase = 0;; EvtWait(1)) {
    // Checked on every frame up to the shot, so the player can back out while still mounting, and
    // the task also lets go if his event state is ended from elsewhere. Once he has fired there is
    // no way back.
    if (!(ScePlayerPortGet().PlGetStatus() & PL_STATUS_EVENT) || (g_PadWork.TRG & PADW_CANCEL)) {
      GiveBack();
      AreaEnable(area, 1);
      return EvtTaskEnd();
    }
    if (phase == 0) {
      Collision(player, false);
      Play(player, kBlockMount, 3, kPlayEvent);
      phase = 1;
    } else if (phase == 1) {
      if (!RoomMotionEnded(player)) continue;
      Play(player, kBlockAim, 5, kPlayEventLoop);
      // Aiming starts from a copy of the present camera, so the view does not jump when control
      // passes to AimView.
      w.view = g_SystemWork->camera;
      phase = 2;
    } else {
      ActionPromptAdd(g_ActionPrompts, kPromptDevice, kPromptDeviceBucket, nullptr, nullptr, PROMPT_ANY_STATE,
                      kPromptDeviceKind, PROMPT_CALL, 0);
      AimView(static_cast<int>(d));
      if (g_PadWork.TRG & ROOM_PAD_ACTION) {
        EmHitSetTimer(&player->hitRecord, 0, kFireHitTimer);
        Play(player, kBlockFire, 5, kPlayEvent);
        RoomStart(BaseLower, d);
        break;
      }
    }
  }
  WaitMotion(player);
  Play(player, kBlockDismount, 5, kPlayEvent);
  // Many frames have passed since the first lookup, so the device is fetched again and the player
  // is freed if it has gone.
  if (!(device = DeviceUnit(static_cast<int>(d)))) {
    GiveBack();
    return EvtTaskEnd();
  }
  // The arm is measured before the throw motion starts, so it is the idle pose that decides the
  // hit.
  const Vec4 root = RoomPartPoint(device, 0), end = RoomPartPoint(device, kDevicePartEnd);
  const ModelObject* b = ActorGet(&w.actor_b);
  const bool hit = b && R332DeviceHits(root, end, b->position, ActorGetHp(&w.actor_b));
  RoomTrace("DeviceThrow %u %s", d, hit ? "hit" : "miss");
  if (hit) {
    RoomTrace("ActorOp %d %u", ACTOR_OP_PLACE_AT_ENTRY, d);
    ActorCallOp(&w.actor_b, ACTOR_OP_PLACE_AT_ENTRY, nullptr, static_cast<int>(d));
    // A hit plays with its motion's own camera, so the player's is removed first. The miss flags
    // carry MOT_PLAY_NO_CAMERA instead, and the player gets control back during the throw.
    CamMotionCamRemove(player->motion.camera, player);
    Play(device, kBlockDeviceThrow + static_cast<int>(d), 3, kPlayThrowHit);
    WaitMotion(player);
    RoomTrace("PlSetMotionByHealth");
    if (PlayerBase* p = PlPlayer()) PlSetMotionByHealth(p, PL_MT_IDLE, PL_MT_HURT_IDLE, 12, 0, 0);
  } else {
    Play(device, kBlockDeviceThrow + static_cast<int>(d), 3, kPlayThrowMiss);
    WaitMotion(player);
    GiveBack();
  }
  RoomSound(kSoundThrow, &player->position, player);
  const uint32_t headHit = kGlobalHeadHit + d, used = kFlagDeviceUsed + d;
  for (; (device = DeviceUnit(static_cast<int>(d))) && !RoomMotionEnded(device); EvtWait(1)) {
    const ModelObject* hook = Hook(static_cast<int>(d));
    b = ActorGet(&w.actor_b);
    // After a throw judged a hit, this finds the moment of contact: the first frame the hook comes
    // within 8944.27 units of actor B. The head-hit flag then keeps the block below from running
    // again during the same throw.
    if (!hit || FlagArrayTest(headHit) || !hook || !b || Distance(hook->position, b->position) >= kReachBeyond) continue;
    RoomTrace("ActorOp %d", ACTOR_OP_RECOIL);
    ActorCallOp(&w.actor_b, ACTOR_OP_RECOIL, &hook->position);
    RoomGlobalOn(headHit);
    RoomFlagOn(used);
    for (const RoomUnitRef& ref : w.link[d])
      if (ModelObject* link = RoomUnit<ModelObject>(ref)) link->flags &= ~UNIT_DATA_BOUND;
    // DeviceMake makes the same change for a device already used, so the room looks the same when
    // it is built again; keep the two in step.
    ModelDataSetFlag8(device, 1, 0);
    SceneEffect(device, kFxHead, kGroupRoom);
    SceneEffect(device, def.hitEffect, kGroupRoom);
    RoomSound(kSoundHeadHit, &player->position, player);
  }
  if (hit) {
    if (device) CamMotionCamRemove(device->motion.camera, device);
    GiveBack();
  }
  // The used flag is raised at contact, so a miss, or a hit whose head never came close enough,
  // brings the base back up for another try.
  if (!RoomFlagIs(used)) RoomStart(BaseRaise, d);
  RoomGlobalOff(headHit);
  EvtTaskEnd();
}

// A device with its second model, its hook and (unused) its five links; nothing of it without its blocks.
void DeviceMake(int d) {
  R332Work& w = *g_work;
  const Vec4 zero{0.0f, 0.0f, 0.0f, 1.0f}, still{};
  ModelObject* device = RoomSetObjFromBlocks(kBlockDeviceModel, kBlockDeviceTexture, zero, still,
                                             "XFile\\Obj\\obm\\obm7300.pmd");
  if (!device) return;
  RoomUnitSet(&w.device[d], device);
  uint32_t ml = 0, tl = 0;
  uint8_t* model = RoomDataBlock(kBlockDeviceModel2, &ml);
  uint8_t* texture = RoomDataBlock(kBlockDeviceTexture, &tl);
  // Both blocks must be present before the node is made. Failure is reported, but the device goes
  // on with its first model.
  if (ModelData* node = model && texture ? ModelDataCreate(g_DataPool, model, ml, texture, tl) : nullptr) {
    ModelPmdAttach("XFile\\Obj\\obm\\obm7301.pmd", device, node, MODEL_PMD_CLASS_ROOM);
    ModelAddData(device, node);
  } else {
    RoomFault("second device model block %d", kBlockDeviceModel2);
  }
  device->flags |= UNIT_FIXED_BOUND;
  Play(device, kBlockDeviceIdle + d, 0, kPlayIdle);
  // The motion's camera record from work memory; none when the memory is refused.
  if (auto* camera = static_cast<MotCameraRecord*>(MemAlloc(sizeof(MotCameraRecord), nullptr, 0, 1, MEM_AREA_CURRENT, 16))) {
    *camera = MotCameraRecord{};
    device->motion.camera = camera;
  } else {
    RoomFault("device %d camera record", d);
  }
  // The hook rides on the device's end part. DeviceTask follows its position to find the contact,
  // and without it no contact is registered.
  if (EnemyBase* hook = St3CommonProp(zero, still, ST3_PROP_REPORTS_HITS)) {
    EmAnimPropAttach(hook, device, kDevicePartEnd, 0);
    RoomUnitSet(&w.hook[d], hook);
  }
  // A device used on an earlier visit is left with its base down and gets no links, so the
  // function ends here.
  if (RoomFlagIs(kFlagDeviceUsed + static_cast<uint32_t>(d))) {
    ModelDataSetFlag8(device, 1, 0);
    BaseAt(d, kDevice[d].lowY);
    return;
  }
  for (int k = 0; k < kLinks; ++k) {
    ModelObject* link = RoomSetObjFromBlocks(kBlockLinkModel, kBlockLinkTexture, zero, still, "XFile\\Obj\\obm\\obm8700.pmd");
    if (!link) continue;
    link->flags |= UNIT_FIXED_BOUND;
    Play(link, kBlockLinkMotion + k, 0, MOT_PLAY_LOOP);
    ModelSetPartFrame(link, device, kDevicePartEnd, &zero, &still);
    RoomUnitSet(&w.link[d][k], link);
  }
  BaseAt(d, kDevice[d].restY);
}

// ---- The fight -----------------------------------------------------------------------------------------

void Bind() {
  R332Work& w = *g_work;
  ActorBindEnemy(&w.actor_a, kEntryA, -1, 1, 1, 1);
  ActorBindEnemy(&w.actor_b, kEntryB, -1, 1, 1, 1);
}

void ActorOp(const ActorHandle* actor, int op) {
  RoomTrace("ActorOp %d", op);
  ActorCallOp(actor, op);
}

void PauseActors(int on) {
  ActorSetPauseRun(&g_work->actor_a, static_cast<uint8_t>(on));
  ActorSetPauseRun(&g_work->actor_b, static_cast<uint8_t>(on));
}

// Ends the calling task.
void FightStart() {
  // Sets both actors going, starts the panels and gives the player back, in the task that played
  // the opening. It ends that task, so nothing after a call to it would run.
  R332Work& w = *g_work;
  PauseActors(0);
  ActorOp(&w.actor_b, ACTOR_OP_RESTART);
  PlSetLinkedActor(ActorGetEnemy(&w.actor_b), 4);
  ActorOp(&w.actor_a, ACTOR_OP_RESTART);
  for (int p = 0; p < kPanels; ++p) {
    // R332Init left next_close at 1 with the panels flat. The reset to 0 makes the first run a
    // warning and an opening; otherwise the fight would start by closing closed panels.
    w.panel[p] = R332PanelState{};
    w.panel_task[p] = RoomStart(PanelTask, static_cast<uint32_t>(p));
  }
  if (EnemyBase* p = Player()) {
    RoomPauseRun(p, 0);
    // Replaces the place OpeningTask gave him after the scene, so this is where the fight begins.
    PlacePlayer(Vec4{-32900.0f, 15811.0f, 47140.0f, 1.0f}, 0.766f);
    SceUnitEventEnd(p, 0);
  }
  // Loaded ahead for SceneBTask. If the fight ends before that scene was started, FinishTask
  // unloads it.
  EvtLoad(kSceneB, 0, nullptr, nullptr, 0, 0);
  ROOM_CALL(SndAmbienceStart, 0, 0);
  SceneEffect(g_PlayerUnit, 9, kGroupFightA);
  SceneEffect(nullptr, 10, kGroupFightA);
  SceneEffect(nullptr, 11, kGroupFightB);
  SceneEffect(nullptr, 12, kGroupFightB);
  ROOM_CALL(SceMessageEx, kMessageFight, kMessageCamera, kMessageSound, 0);
  HudShow(1);
  for (int set : {kLayoutTimer, kLayoutBoss}) SceMessagePortGet().LayoutSetHidden(set, 1);
  RoomTrace("FightStart");
  EvtTaskEnd();
}

void OpeningTask(uint32_t) {
  if (RoomFlagIs(kFlagOpening)) return EvtTaskEnd();
  RoomFlagOn(kFlagOpening);
  SysFlagSet(ROOM_SYS_FLAG_SCENE);
  EvtWait(1);
  RoomPlayScene(kSceneOpening, 0);
  EvtPlacePlayer(-38832.0f, 15811.3f, 48203.7f, 0.274f);
  ROOM_CALL(GameRankFloor);
  Bind();
  // Without actor B there is no fight to start; the room stays as the scene left it.
  if (!ActorIsLive(&g_work->actor_b)) return EvtTaskEnd();
  EvtSetSkip(0, nullptr, 0, -1, 1);
  FightStart();
}

void ClearedTask(uint32_t) {
  R332Work& w = *g_work;
  EvtWait(1);
  Bind();
  ActorRelease(&w.actor_a);
  ActorRelease(&w.actor_b);
  RoomTrace("ActorRelease 2");
  CamClearCurrent();
  EvtTaskEnd();
}

void SceneBTask(uint32_t) {
  // The panels' warning is held for the length of the scene, so no panel runs out its count while
  // the player cannot move.
  RoomGlobalOn(kGlobalWarnPause);
  RoomTrace("EvtPlay %s", kSceneB);
  EvtPlay(kSceneB, EmSetEntryGetType(kEntryB), kSceneBFlags);
  RoomGlobalOff(kGlobalWarnPause);
  AreaEnable(kAreaSceneB, 1);
  EvtTaskEnd();
}

// Ends the event both when it runs out and when it is skipped, so whatever ActorBEventTask paused,
// locked or held must be undone here.
void ActorBEventEnd(uint32_t) {
  R332Work& w = *g_work;
  RoomPauseRun(ActorGet(&w.actor_b), 0);
  ActorOp(&w.actor_b, ACTOR_OP_STAGGER_AFTER_CUT);
  RoomPauseRun(ActorGet(&w.actor_a), 0);
  RoomGlobalOff(kGlobalWarnPause);
  CamReturnToArea(0);
  SceEventUnlock(0);
  EvtTaskEnd();
}

void ActorBEventTask(uint32_t) {
  R332Work& w = *g_work;
  SceEventLock(1);
  RoomGlobalOn(kGlobalWarnPause);
  ROOM_CALL(EffKillAll);
  ModelObject* b = ActorGet(&w.actor_b);
  if (b) CamMotionCamRemove(b->motion.camera, b);
  RoomPauseRun(b, 1);
  ActorOp(&w.actor_b, ACTOR_OP_STAGGER);
  RoomPauseRun(ActorGet(&w.actor_a), 1);
  CamClearCurrent();
  EvtSetSkip(1, ActorBEventEnd, 0, -1, 1);
  while ((b = ActorGet(&w.actor_b)) && !RoomMotionEnded(b)) EvtWait(1);
  // The skip is disarmed before the end is called by hand, so the end cannot run a second time
  // through a skip.
  EvtSetSkip(0, nullptr, 0, -1, 1);
  ActorBEventEnd(0);
}

void AfterTask(uint32_t) {
  if (RoomFlagIs(kFlagAfter)) return EvtTaskEnd();
  RoomFlagOn(kFlagAfter);
  RoomEffectsEnd(kGroupAfter);
  // The tasks are stopped before the panels are set flat, since a running one would open them
  // again.
  PanelTasksStop();
  for (int p = 0; p < kPanels; ++p) PanelSet(1, p);
  // FinishTask clears kGlobalEnding and leaves kGlobalSecondEnding up for v 0, so that path plays
  // s30 and the other s10.
  if (!FlagArrayTest(kGlobalEnding)) RoomPlayScene(FlagArrayTest(kGlobalSecondEnding) ? kSceneEnd0 : kSceneEnd1, 0);
  // The same figure SceneEnding sets at the scene's end, so the count starts from 4733 even when
  // no scene was played.
  CountdownRestart(kCountdownEnd);
  RoomProgressOn(kProgressCleared);
  AreaEnable(kAreaLift, 1);
  AreaEnable(kAreaBlocked, 0);
  RoomDoorUnlockOn(kLockLift);
  RoomAreasEnable({kAreaDevice, kAreaDevice + 1}, 0);
  EvtWait(1);
  RoomTrace("AreaTrigger %d", static_cast<int>(kAreaItem));
  AreaTrigger(kAreaItem);
  RoomProgressOn(kProgressItem);
  while (!AreaIsItemTaken(kAreaItem)) EvtWait(1);
  ROOM_CALL(SceMessageEx, kMessageItem, kMessageCamera, kMessageSound, 0);
  ROOM_CALL(BgmSetRoomSoundSet, kRoom, 1);
  ROOM_CALL(BgmRoomPlay, 1, 0, 1);
  ROOM_CALL(SndAmbienceStart, 1, 0);
  ROOM_CALL(BgmSetRoomSoundSet, kRoomLift, 2);
  // Saved after the progress flags are raised and the sound sets of both rooms chosen, and not
  // before the item has been taken.
  RoomSnapshotSave();
  SceneEffect(nullptr, kFxRoom, kGroupRoom);
  EvtTaskEnd();
}

// Ends the calling task.
void AfterMovie(uint32_t v) {
  R332Work& w = *g_work;
  SysFlagSet(ROOM_SYS_FLAG_SCENE);
  SceEffectPortGet().FadeSet(2, FADE_OPAQUE_BLACK, FADE_TRANSPARENT_BLACK, 10, FADE_MODE_END_OFF);
  RoomPauseRun(ActorGet(&w.actor_b), 0);
  ActorOp(&w.actor_b, ACTOR_OP_DIE_AT_STEP4);
  RoomPauseRun(ActorGet(&w.actor_a), 0);
  if (EnemyBase* p = Player()) {
    RoomPauseRun(p, 0);
    // Puts back the flag FinishTask took off for the movie.
    p->flags |= UNIT_DATA_BOUND;
    SceUnitEventEnd(p, 0);
    PlacePlayer(Vec4{-53000.0f, 17500.0f, 82500.0f, 1.0f}, 3.14f);
    Collision(p, true);
  }
  if (v == 0) {
    PlayerBase* pl = PlPlayer();
    if (HeldWeapon* weapon = pl ? pl->weaponHolder.mainWeapon : nullptr) {
      for (int permission = 0; permission < 3; ++permission) WepSetShowFlag(weapon, permission, 0);
      WepHoldInHand(weapon, 0);
      // The weapon object is a room object as well.
      if (auto* object = dynamic_cast<ModelObject*>(weapon)) {
        // Read after PlacePlayer, so the weapon goes to the player's new place, 200 units above
        // it.
        const Vec4 above{pl->position.x, pl->position.y + 200.0f, pl->position.z, 1.0f};
        ModelSetPos(object, &above);
      }
      weapon->SetPauseRun(0);
    }
  }
  RoomEffectsEnd(kGroupMovie);
  // The rest runs as its own task, because this one ends below.
  RoomStart(AfterTask);
  SysFlagClear(ROOM_SYS_FLAG_SCENE);
  SceEventUnlock(0);
  StatFlagClear(kStatusFinish);
  EvtTaskEnd();
}

// Ends the fight for either cause: v is 1 when actor A has no hit points left and 0 when global
// flag 4 was raised. It stops sound, effects and panels, freezes player and actors, and plays the
// movie; AfterMovie undoes the freeze and starts AfterTask.
void FinishTask(uint32_t v) {
  R332Work& w = *g_work;
  RoomEffectsEnd(kGroupFightA);
  SceEffectPortGet().EffKill(kEffectId, kGroupFightB, nullptr);
  ROOM_CALL(BgmRoomStop, 3);
  ROOM_CALL(SndAmbienceStop, 0, 3);
  ROOM_CALL(BgmStopEvent, 0);
  if (!RoomFlagIs(kFlagSceneB)) EvtUnload(kSceneB);
  EvtLoad(kSceneEnd1, 0, nullptr, nullptr, 0, 0);
  StatFlagSet(kStatusFinish);
  SceEventLock(0);
  SysFlagSet(ROOM_SYS_FLAG_SCENE);
  RoomProgressOn(kProgressCleared);
  PanelTasksStop();
  for (int p = 0; p < kPanels; ++p) PanelSet(1, p);
  EnemyBase* player = Player();
  Collision(player, false);
  if (player) {
    SceUnitEventBegin(player);
    RoomPauseRun(player, 1);
    CamMotionCamRemove(player->motion.camera, player);
  }
  // Each actor's motion camera is removed before the current camera is cleared, and a handle
  // without a unit is passed over.
  for (ActorHandle* a : {&w.actor_b, &w.actor_a})
    if (ModelObject* u = ActorGet(a)) {
      CamMotionCamRemove(u->motion.camera, u);
      RoomPauseRun(u, 1);
    }
  CamClearCurrent();
  ActorOp(&w.actor_b, v ? ACTOR_OP_DIE_AT_STEP2 : ACTOR_OP_DIE);
  RoomGlobalOn(kGlobalEnding);
  if (player) {
    RoomPauseRun(player, 1);
    player->flags &= ~UNIT_DATA_BOUND;
  }
  SysFlagClear(ROOM_SYS_FLAG_SCENE);
  // Remembers the cause for AfterTask, which is started without an argument.
  if (v == 0) RoomGlobalOn(kGlobalSecondEnding);
  const char* movie = v ? kMovie1 : kMovie0;
  RoomTrace("MovieStart %s", movie);
  MovieStart(movie, 0);
  EvtWait(1);
  SceEffectPortGet().FadeSet(2, FADE_OPAQUE_BLACK, FADE_OPAQUE_BLACK, 0, 0);
  RoomGlobalOff(kGlobalEnding);
  AfterMovie(v);
}

// ---- Scene callbacks -------------------------------------------------------------------------------------

void SceneOpening(EventInstance* e, uint32_t) {
  if (e->phase == EVT_PHASE_FRAME && e->cut == 0 && e->frame == 0) FadeFromBlack(2, 40);
  if (e->phase == EVT_PHASE_SKIPPED) {
    ROOM_CALL(BgmSetRoomSoundSet, kRoom, 0);
    ROOM_CALL(BgmRoomPlay, 1, 0, 1);
    RoomGlobalOn(kGlobalOpeningSkipped);
  }
}

void SceneEnding(EventInstance* e, uint32_t) {
  if (e->phase == EVT_PHASE_FRAME && e->cut == kCutCountdown && e->frame == kFrameCountdown) {
    CountdownRestart(kCountdownCut);
  }
  if (e->phase == EVT_PHASE_END) CountdownRestart(kCountdownEnd);
  if (e->phase == EVT_PHASE_SKIPPED) RoomGlobalOn(kGlobalEnding);
}

void SceneNothing(EventInstance*, uint32_t) {}

void WallsMake() {
  R332Work& w = *g_work;
  uint32_t length = 0;
  const uint8_t* block = RoomDataBlock(kBlockWalls, &length);
  const Vec4 still{};
  for (int k = 0; k < kWalls; ++k) {
    // A wall that cannot be made is reported and left null, and the others are still tried.
    w.wall[k] = block ? ROOM_CALL(HitObjCreate, &HitSysEat, block, length, &kWallAt[k], &still,
                                  static_cast<uint32_t>(kWallMesh[k]))
                      : nullptr;
    if (!w.wall[k]) RoomFault("st3/r332.dat: wall block %d entry %d", kBlockWalls, kWallMesh[k]);
  }
}

void StandsMake() {
  uint32_t ml = 0, tl = 0;
  uint8_t* model = RoomDataBlock(kBlockStandModel, &ml);
  uint8_t* texture = RoomDataBlock(kBlockStandTexture, &tl);
  // The stands need both model and texture, so nothing is made without them.
  if (!model || !texture) return RoomFault("st3/r332.dat: stand blocks %d and %d", kBlockStandModel, kBlockStandTexture);
  uint32_t sl = 0;
  const uint8_t* sweep = RoomDataBlock(kBlockStandSweep, &sl);
  const Vec4 still{};
  for (int k = 0; k < kStands; ++k) {
    ObjEnemyHazard* stand = ROOM_CALL(ObjCreateSimpleModel, PlacementData{model, ml, texture, tl}, &kStandAt[k], &still);
    if (!stand) continue;
    ModelPmdAttach("XFile\\Obj\\obm\\obm7600.pmd", stand, nullptr, MODEL_PMD_CLASS_ROOM);
    ObjHazardSetSweepMotion(stand, ObjBlock{sweep, sl});
    RoomUnitSet(&g_work->stand[k], stand);
  }
}

}  // namespace

void R332Init() {
  if (!RoomWorkTake(&g_work)) return RoomFault("no work block");
  StatFlagSet(kStatusFight);
  AreaSetCallback(kAreaLift, ROOM_TASK_LEVEL, 0, SceLiftRide, SceLiftRecordIndex(&kLift), ROOM_TASK_PLAIN);
  AreaSetPromptStyle(kAreaLift, 1);
  for (const char* name : {"evt_r332s00_func", "evt_r332s97_func"}) EvtRegisterFunc(name, SceneOpening);
  for (const char* name : {"evt_r332s10_func", "evt_r332s98_func"}) EvtRegisterFunc(name, SceneEnding);
  for (const char* name : {"evt_r332s20_func", "evt_r332s99_func"}) EvtRegisterFunc(name, SceneNothing);
  // Read once and used for all the choices below, so the two set-ups cannot mix.
  const bool cleared = GameProgressFlagTest(kProgressCleared) != 0;
  if (!cleared) {
    RoomStart(OpeningTask, 0, ROOM_TASK_SYSTEM_PAUSE);
    AreaEnable(kAreaLift, 0);
    AreaEnable(kAreaBlocked, 1);
    RoomDoorUnlockOff(kLockLift);
    ROOM_CALL(ReadModuleGet, EmSetEntryGetType(kEntryB), nullptr, 0);
    RoomSetObjShow(kObjHidden, false);
  } else {
    RoomStart(ClearedTask, 0, ROOM_TASK_INHERIT);
    ROOM_CALL(St3CountdownResume);
    AreaEnable(kAreaLift, 1);
    AreaEnable(kAreaBlocked, 0);
    RoomDoorUnlockOn(kLockLift);
    RoomSetObjShow(kObjCleared, true);
    ROOM_CALL(BgmSetRoomSoundSet, kRoom, 1);
    ROOM_CALL(BgmRoomPlay, 1, 0, 1);
    SceneEffect(nullptr, kFxRoom, kGroupRoom);
  }
  if (!RoomFlagIs(kFlagSceneB)) AreaEnable(kAreaSceneB, 0);
  // The walls have to exist before PanelSet, which turns them to the flat pose along with the
  // halves.
  WallsMake();
  for (int p = 0; p < kPanels; ++p) PanelSet(1, p);
  PlBlock hooks[12] = {};
  hooks[0].block = RoomDataBlock(kBlockHookMotion, &hooks[0].length);
  hooks[1].block = RoomDataBlock(kBlockHookKeys, &hooks[1].length);
  PlSetEventHooks(hooks);
  for (int d = 0; d < kDevices; ++d) DeviceMake(d);
  // In a cleared room the devices are still built but cannot be used, as their areas get no
  // callback.
  if (!cleared)
    for (int d = 0; d < kDevices; ++d)
      AreaSetCallback(kAreaDevice + d, ROOM_TASK_LEVEL, 0, DeviceTask, static_cast<uint32_t>(d), ROOM_TASK_PLAIN);
  StandsMake();
}

// Watches the fight and starts at most one scene or ending a frame. Each room flag is raised
// before its task starts, so the next frame does not start the same task again.
void R332Frame() {
  if (!g_work) return;
  R332Work& w = *g_work;
  if (RoomFlagIs(kFlagOpening) && !FlagArrayTest(kGlobalFell) && !RoomFlagIs(kFlagAfter) &&
      !RoomFlagIs(kFlagFinish0) && !RoomFlagIs(kFlagFinish1)) {
    if (ActorIsLive(&w.actor_a)) {
      // Tested before the hit points, so if both causes hold on one frame the ending for v 0 is
      // taken.
      if (FlagArrayTest(kGlobalRaised)) {
        RoomFlagOn(kFlagFinish0);
        RoomStart(FinishTask, 0);
        return;
      }
      if (ActorGetHp(&w.actor_a) <= 0) {
        RoomFlagOn(kFlagFinish1);
        RoomStart(FinishTask, 1);
        return;
      }
      if (!RoomFlagIs(kFlagSceneB) && (ActorCallOp(&w.actor_a, ACTOR_OP_RIDER_BELOW_HALF) || SceSkipKeyHeld(1))) {
        RoomFlagOn(kFlagSceneB);
        RoomStart(SceneBTask);
        return;
      }
    }
    if (ActorIsLive(&w.actor_b) && !RoomFlagIs(kFlagActorBEvent) && ActorCallOp(&w.actor_b, ACTOR_OP_WAS_EYE_HIT) == 1) {
      RoomFlagOn(kFlagActorBEvent);
      RoomStart(ActorBEventTask);
      return;
    }
    // With this shop flag up, both panels are set open and their tasks stopped, so they no longer
    // swing. The global flag makes this happen once per room load.
    if (!GameProgressFlagTest(kProgressCleared) && ShopFlagTest(kShopPanelsOpen) && !FlagArrayTest(kGlobalPanelsOpened)) {
      RoomGlobalOn(kGlobalPanelsOpened);
      PanelTasksStop();
      PanelSet(0, 0);
      PanelSet(0, 1);
    }
  }
  St3CountdownCheck();
}
