// Room 0x20d. With the scenario kind 1 a puzzle room: three shutters (set objects 24, 41, 42) raised by
// mashing their cranks, the first also by lever 15; item 15 on the switch panel raises set object 23;
// ten traversal points through narrow places; throwable props picked up and thrown at the nearest
// enemy. With any other kind the shutters and set object 23 start raised. Always a cabinet, three
// drawers and music while enemies are about.
#include <cmath>
#include <cstring>

#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/hit/em_hit.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/enemy/scenario/sce_characters.h"
#include "prog/enemy/seam/em_blocks.h"
#include "prog/enemy/actor/actor_sequence.h"
#include "prog/menu/item/item_inventory.h"
#include "prog/object/etc/etc_slots.h"
#include "prog/object/etc/named_pack.h"
#include "prog/object/model/obj_flying_model.h"
#include "prog/object/seam/obj_effect_port.h"
#include "prog/object/seam/obj_game_port.h"
#include "prog/objem/em57/em57.h"
#include "prog/objem/lever/em_lever.h"
#include "prog/player/base/player_base.h"
#include "prog/player/damage/pl_damage.h"
#include "prog/player/iface/pl_iface.h"
#include "prog/room/frame/room_script.h"
#include "prog/room/st2/st2_rooms.h"
#include "prog/room/st2/st2_script.h"
#include "prog/runtime/input/pad.h"
#include "prog/runtime/memory/shorthand.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/effect/fade/fade.h"
#include "prog/runtime/card/shop_stock.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/area/area_handlers.h"
#include "prog/scenario/area/area_items.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/seam/sce_message_port.h"
#include "prog/scenario/seam/sce_player_port.h"
#include "prog/scenario/seam/sce_sound_port.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/sound/music/bgm.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/chain/chain.h"
#include "prog/world/collision/hit_body.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/hud/hud.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/model/model_pmd.h"
#include "prog/world/motion/motion.h"
#include "prog/world/motion/motion_data.h"
#include "prog/world/mover/mover.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/objects/unit_refs.h"
#include "prog/world/prompt/action_prompt.h"

namespace {

// Saved room flags. Area25Pass sets the three shutter flags, SwitchDone sets kFlagSwitch and
// Item15Wait sets kFlagItem15; the setup functions read them to rebuild the room in the state it
// was left in. The third shutter's flag is 8, not next to the other two, so code must go through
// kCrankFlag rather than add an index.
enum : uint32_t { kFlagShutter0 = 0, kFlagShutter1 = 1, kFlagSwitch = 2, kFlagItem15 = 3, kFlagShutter2 = 8 };
enum : uint32_t { kGlobalCranking = 1, kLock10 = 10, kLock63 = 63, kLock83 = 83, kProgress38 = 38, kShop17 = 17 };
enum : int { kObjGate = 23, kLever = 15, kItemSwitch = 15, kItemAreaSwitch = 133, kTypeProp11 = 11, kTypeProp16 = 16 };
enum : int { kBlockPackage = 10, kBlockThrow = 57, kBlockCrankModel = 37, kBlockCrankTexture = 38, kBlockCrankMotion = 39 };
// Key tables fill a run of kSpeeds blocks from each start: 40 to 47 for the crank and 49 to 56 for
// the player. Blocks 48 and 57 hold other motions, so raising kSpeeds would make the table loop
// read those as key tables.
enum : int { kBlockCrankKeys = 40, kBlockPlayerCrank = 48, kBlockPlayerKeys = 49, kBlockSwitchModel = 31 };
enum : int { kBlockSwitchTexture = 32, kBlockSwitchMotion = 33, kBlockPlayerSwitch = 34 };
enum : uint8_t { kVolumeHidden = 0x20, kVolumeSolid = 0x10 };
constexpr uint32_t kPadCancel = 0x40000000u;
constexpr int kLayoutsHidden[] = {33, 50};  // hidden with the HUD when area 16 hands over to player kind 0
enum : uint32_t { kStyleAnswer = 0x200 };  // the question's answer cursor shown
constexpr int kSpeeds = 8, kShutters = 3, kPoints = 10;
constexpr float kDegree = 0.017453292f, kPi = 3.1415927f;
// All three are shares of a shutter's full travel per frame. The lever raise of 0.02 takes about
// 50 frames from closed to open, while the fall step is also what the fall speeds up by each
// frame.
constexpr float kCrankStep = 0.0005f, kLeverFallStep = 0.005f, kLeverRaise = 0.02f;
// Reaches ending in 2 are squared so that distances can be compared without a square root:
// 400000000 is 20000 units, and kPromptReach2 below is 1000 units.
constexpr float kGateTop = 4000.0f, kThrowReach2 = 400000000.0f, kThrowAhead = 10000.0f;
constexpr float kPromptBelow = 1800.0f, kPromptAbove = 200.0f, kPromptReach2 = 1000000.0f;

// One shutter's set object, the size of its collision outline along x and z, and its whole
// displacement when fully open. The third row travels along z, so that shutter slides sideways
// instead of rising.
struct ShutterRow {
  int object;
  float width, depth;
  Vec4 travel;
};
constexpr ShutterRow kShutterRows[kShutters] = {{24, 3000.0f, 300.0f, {0.0f, 2000.0f, 0.0f, 0.0f}},
                                                {41, 300.0f, 3000.0f, {0.0f, 2000.0f, 0.0f, 0.0f}},
                                                {42, 300.0f, 2100.0f, {0.0f, 0.0f, 2000.0f, 0.0f}}};
// A place, a facing in radians and the two remaining values St2Traverse takes. Rows come in pairs
// with opposite yaws, one for each side of a narrow place. Their order must match kPassAreas in
// R20dInit.
struct PointRow {
  Vec4 at;
  float yaw, radius;
  int camera;
};
constexpr PointRow kPoints_[kPoints] = {
    {{-4491.0f, 0.0f, 8557.0f, 1.0f}, -1.5707964f, 1500.0f, 63}, {{-6274.0f, 0.0f, 8557.0f, 1.0f}, 1.5707964f, 1500.0f, 56},
    {{-3539.0f, 0.0f, 27204.0f, 1.0f}, -1.5707964f, 1500.0f, -1}, {{-5201.0f, 0.0f, 27447.0f, 1.0f}, 1.5707964f, 1500.0f, -1},
    {{-6273.0f, 0.0f, 13093.0f, 1.0f}, 1.5707964f, 1500.0f, 62}, {{-4436.0f, 0.0f, 13093.0f, 1.0f}, -1.5707964f, 1500.0f, 61},
    {{-10338.0f, 0.0f, 13459.0f, 1.0f}, 0.0f, 1500.0f, -1},      {{-10290.0f, 0.0f, 15281.0f, 1.0f}, kPi, 1500.0f, -1},
    {{-10165.0f, 0.0f, 10512.0f, 1.0f}, 0.0f, 1500.0f, -1},      {{-10242.0f, 0.0f, 12142.0f, 1.0f}, kPi, 1500.0f, -1}};

// basePos is the closed position read once at setup, and fraction is how far along travel the
// shutter stands, from 0 to 1. Crank and LeverTask both start from fraction, which is how one
// carries on from where the other left shutter 0.
struct Shutter {
  RoomUnitRef unit;
  HitObject* hit;
  Vec4 basePos;
  Vec4 travel;
  float fraction;
};
// A throwable prop: its unit, what it is thrown at, 0 ready / 1 in use / 2 thrown, its throw's step.
struct Prop {
  RoomUnitRef unit;
  RoomUnitRef target;
  uint8_t state, step, active;
};

// The room's whole state, reached by its tasks through g_work. Nothing here sets propCount or the
// motions' bases before their first use, so both count on the block arriving zeroed. The props
// array is a separate block made by PropsSetup.
struct R20dWork {
  Prop* props;
  int32_t propCount;
  Shutter shutters[kShutters];
  RoomUnitRef cranks[kShutters];
  RoomUnitRef switchObj;
  int32_t switchSide;
  MotionData crankMotion, playerCrank, throwMotion, switchMotion, playerSwitch;
  St2TraversalMotions passage;
  MotFrameTable crankKeys[kSpeeds], playerKeys[kSpeeds];
  uint8_t crankKeysBound[kSpeeds], playerKeysBound[kSpeeds];
  uint32_t crankSounds[6];
};
R20dWork* g_work = nullptr;

// Selects the puzzle setup; R20dInit and SwitchSetup must agree on it, since one prepares the
// shutters and the other the gate.
bool PuzzleKind() { return g_SystemWork->game.playerKind == 1; }
PlayerBase* Player() { return g_PlayerUnit ? PlPlayer() : nullptr; }

// A motion of a room block on a unit (nothing when either is missing).
void Motion(ModelObject* unit, MotionData* m, int block, uint32_t blend, uint32_t flags,
            const MotFrameTable* table = nullptr, int start = 0) {
  // The block is bound on first use; a motion that already has a base skips this. Binding comes
  // before the unit check, so callers can test base afterwards to learn whether there is a motion
  // to wait for.
  if (!m->base && !RoomMotionBind(m, block)) return;
  if (unit) ModelMotSet(unit, m, blend, start, flags, table);
}

// ---- The shutters --------------------------------------------------------------------------------------

void ShutterSet(int n, float f) {
  // The position is worked out from basePos each time and not added to the current one, so
  // repeated calls do not drift: at 0.25 shutter 0 stands 500 above its base. The fraction is not
  // clamped here, so callers must keep it within 0 to 1. It is stored even when the unit is
  // missing, which keeps the crank and lever logic running.
  Shutter& s = g_work->shutters[n];
  s.fraction = f;
  ModelObject* unit = RoomUnit<ModelObject>(s.unit);
  if (!unit) return;
  const Vec4 at{s.basePos.x + s.travel.x * f, s.basePos.y + s.travel.y * f, s.basePos.z + s.travel.z * f, 1.0f};
  ModelSetPos(unit, &at);
  // The collision body has to follow the model, or the opening would stay blocked at the closed
  // position.
  if (s.hit) {
    const Vec4 still{};
    HitObjSetMatrix(s.hit, &unit->position, &still);
  }
}

// Records the shutters as open once area 25 is reached. Neither Crank nor LeverTask sets these
// flags, so a shutter opened without reaching area 25 starts closed at the next setup. All three
// are set together, whichever were actually raised.
void Area25Pass(uint32_t) {
  for (uint32_t f : {kFlagShutter0, kFlagShutter1, kFlagShutter2}) RoomFlagOn(f);
  EvtTaskEnd();
}

// Must run before any ShutterSet, which needs basePos and travel. A missing set object is reported
// and skipped, leaving the other shutters working.
void ShuttersSetup() {
  for (int n = 0; n < kShutters; ++n) {
    const ShutterRow& row = kShutterRows[n];
    Shutter& s = g_work->shutters[n];
    s.fraction = 0.0f;
    s.travel = row.travel;
    ModelObject* unit = RoomSetObjMoved(row.object);
    if (!unit) {
      RoomFault("no set object %d", row.object);
      continue;
    }
    RoomUnitSet(&s.unit, unit);
    s.basePos = unit->position;
    // Half the size plus a margin of 100 on each side: shutter 0 is 3000 by 300, giving 1600 and
    // 250. The outline starts 1100 below the unit's position.
    const float hx = row.width / 2.0f + 100.0f, hz = row.depth / 2.0f + 100.0f, y = -1100.0f;
    const Vec4 corners[4] = {{-hx, y, -hz, 1.0f}, {hx, y, -hz, 1.0f}, {hx, y, hz, 1.0f}, {-hx, y, hz, 1.0f}};
    const Vec4 still{};
    s.hit = ROOM_CALL(HitObjCreateProc, &HitSysSat, &unit->position, &still, corners, 4100.0f, 0x800040u, 0);
  }
  RoomAreaSet(25, Area25Pass);
}

// ---- The cranks ------------------------------------------------------------------------------------------

constexpr Vec4 kCrankAt[kShutters] = {{-3147.0f, 1000.0f, 9699.0f, 1.0f},
                                      {-1630.0f, 1000.0f, 18360.0f, 1.0f},
                                      {-1630.0f, 1000.0f, 24914.0f, 1.0f}};
// Indexed like kShutterRows and kCrankFlag, so the three tables must keep one order. Area 0, the
// first crank's, is also switched on and off by LeverTask.
constexpr int kCrankArea[kShutters] = {0, 1, 14}, kCrankCamera[kShutters] = {2, 3, 14};
constexpr uint32_t kCrankFlag[kShutters] = {kFlagShutter0, kFlagShutter1, kFlagShutter2};

// The crank's step of the shutter's fraction at a speed level.
float CrankStep(int level) { return static_cast<float>(level + 1) * kCrankStep; }

// Both motions at a speed level's key table, at the same share of the new table as of the old.
void CrankSpeed(ModelObject* crank, int from, int to) {
  // Both tables must be bound, or the player and crank would run at different speeds. On an early
  // return the old motions carry on, while Crank still takes the new level for the shutter's own
  // step.
  if (!g_work->playerKeysBound[to] || !g_work->crankKeysBound[to]) return;
  const MotFrameTable& oldTable = g_work->playerKeys[from];
  const MotFrameTable& newTable = g_work->playerKeys[to];
  const int frame = RoomMotionFrame(g_PlayerUnit) > 0 ? RoomMotionFrame(g_PlayerUnit) : 0;
  // An unbound or empty old table counts as 1, which avoids a division by zero.
  const int oldCount = g_work->playerKeysBound[from] && oldTable.count ? oldTable.count : 1;
  // Frame 30 of 60 moving to a table of 40 gives 30 * 40 / 60 + 1 = 21. Frame 59 gives 40, which
  // is past the end and wraps to 0. The player's frame decides for both units, which keeps hands
  // and crank in step.
  int next = frame * newTable.count / oldCount + 1;
  if (next >= newTable.count) next = 0;
  RoomTrace("CrankSpeed %d", to);
  if (g_PlayerUnit && g_work->playerCrank.base) ModelMotSet(g_PlayerUnit, &g_work->playerCrank, 3, next, 5, &newTable);
  if (crank && g_work->crankMotion.base) ModelMotSet(crank, &g_work->crankMotion, 3, next, 5, &g_work->crankKeys[to]);
}

// Task for one crank. It runs until the shutter is fully open, cancel is pressed or the player
// loses the event status. The crank's area is off meanwhile so that a second task cannot start on
// it.
void Crank(uint32_t n) {
  RoomGlobalOn(kGlobalCranking);
  AreaEnable(kCrankArea[n], 0);
  RoomCamera(kCrankCamera[n]);
  Shutter& s = g_work->shutters[n];
  // Starts from the shutter's present height, so a crank left at 0.4 carries on from 0.4. From
  // here b is the task's own running value and fraction is not read again.
  float b = s.fraction;
  ModelObject* player = g_PlayerUnit;
  ModelObject* crank = RoomUnit<ModelObject>(g_work->cranks[n]);
  if (player) SceUnitEventBegin(player);
  Motion(player, &g_work->playerCrank, kBlockPlayerCrank, 3, 5, g_work->playerKeysBound[0] ? &g_work->playerKeys[0] : nullptr);
  Motion(crank, &g_work->crankMotion, kBlockCrankMotion, 3, 5, g_work->crankKeysBound[0] ? &g_work->crankKeys[0] : nullptr);
  St2PlayerBeside(crank, 427.81f, -563.42f);
  if (player) player->flags |= UNIT_CHAIN_RESEAT;
  St2Rhythm mash;
  int soundAt = 0;
  const ModelObject* unit = RoomUnit<ModelObject>(s.unit);
  // A copy taken before the shutter moves: its sounds are placed where it stood when cranking
  // began, or at the origin when there is no unit.
  const Vec4 place = unit ? unit->position : Vec4{0.0f, 0.0f, 0.0f, 1.0f};
  bool full = false;
  while ((ScePlayerPortGet().PlGetStatus() & PL_STATUS_EVENT) && !(g_PadWork.TRG & kPadCancel)) {
    St2RhythmCount(&mash, kSt2MashLaw);
    // The level indexes the key tables, so it must stay within 0 to 7. Presses are added near the
    // end of the loop, so a press counts towards the level from the next frame.
    const int level = St2RhythmLevel(mash, kSt2MashLaw);
    if (level != mash.level) {
      CrankSpeed(crank, mash.level, level);
      mash.level = level;
    }
    // One beat at each of the frames 0, 50 and 100 starts two sounds. Their handles go round a
    // ring of six, so the last three beats are remembered and the fourth overwrites the first.
    if (player && (MotCheckFrame(&player->motion, 0) || MotCheckFrame(&player->motion, 50) ||
                   MotCheckFrame(&player->motion, 100))) {
      g_work->crankSounds[soundAt++ % 6] = RoomSound(53);
      g_work->crankSounds[soundAt++ % 6] = RoomSound(2, &place);
    }
    // Level 0 adds 0.0005 a frame, about 2000 frames for the full travel; level 7 adds 0.004,
    // about 250. The shutter keeps moving at level 0 even without presses.
    b += CrankStep(mash.level);
    if (b >= 1.0f) {
      ShutterSet(static_cast<int>(n), 1.0f);
      full = true;
      break;
    }
    ShutterSet(static_cast<int>(n), b);
    if (g_PadWork.TRG & ROOM_PAD_ACTION) St2RhythmPress(&mash, kSt2MashLaw);
    RoomTrace("Crank %u power %d level %d", n, mash.power, mash.level);
    ActionPromptAdd(g_ActionPrompts, 42, 5, nullptr, nullptr, 2, 2, 0, 0);
    EvtWait(1);
  }
  FadeSet(1, 0xff000000u, 0, 5, 0.0f, FADE_MODE_END_OFF);
  if (player) SceUnitEventEnd(player, 0);
  // The crank motion is held where it is, since the task that drove it is ending.
  if (crank) crank->motion.playFlags |= MOT_PLAY_FROZEN;
  if (full) {
    // Only a completed shutter cuts off the turning sounds and plays the closing one. Its area
    // stays disabled, as there is nothing left to crank; a cancelled attempt enables the area
    // again below.
    for (uint32_t& h : g_work->crankSounds) RoomSoundStop(&h);
    RoomSound(3, &place);
  } else {
    AreaEnable(kCrankArea[n], 1);
  }
  RoomGlobalOff(kGlobalCranking);
  CamReturnToArea(0);
  EvtTaskEnd();
}

// Needs ShuttersSetup to have run, because an already opened shutter is put at fraction 1 here.
// Such a crank is still shown but gets no callback.
void CranksSetup() {
  uint32_t ml = 0, tl = 0;
  uint8_t* model = RoomDataBlock(kBlockCrankModel, &ml);
  uint8_t* texture = RoomDataBlock(kBlockCrankTexture, &tl);
  const Vec4 turn{0.0f, 90.0f * kDegree, 0.0f, 0.0f};
  for (int n = 0; n < kShutters; ++n) {
    ModelObject* crank = model && texture ? ROOM_CALL(SetObjCreate, model, ml, texture, tl, &kCrankAt[n], &turn, nullptr, 1) : nullptr;
    if (crank) {
      RoomUnitSet(&g_work->cranks[n], crank);
      ModelPmdAttach("XFile\\Obj\\obm\\obm3200.pmd", crank, nullptr, MODEL_PMD_CLASS_ROOM);
    }
    // A crank not made leaves its area off: the crank step never runs without it.
    if (RoomFlagIs(kCrankFlag[n]))
      ShutterSet(n, 1.0f);
    else if (crank)
      AreaSetCallback(kCrankArea[n], ROOM_TASK_LEVEL, 0, Crank, static_cast<uint32_t>(n), ROOM_TASK_PLAIN);
    else
      AreaEnable(kCrankArea[n], 0);
  }
  if (!model || !texture) RoomFault("crank blocks %d and %d", kBlockCrankModel, kBlockCrankTexture);
  for (int k = 0; k < kSpeeds; ++k) {
    uint32_t length = 0;
    const uint8_t* keys = RoomDataBlock(kBlockCrankKeys + k, &length);
    // A table that is missing or does not bind leaves its flag at 0. Crank then starts without a
    // table, or CrankSpeed keeps the previous one, so the puzzle can still be worked.
    g_work->crankKeysBound[k] = keys && MotFrameTableBind(&g_work->crankKeys[k], keys, length, "r20d") == 1;
    keys = RoomDataBlock(kBlockPlayerKeys + k, &length);
    g_work->playerKeysBound[k] = keys && MotFrameTableBind(&g_work->playerKeys[k], keys, length, "r20d") == 1;
  }
}

// ---- The lever of shutter 0 ------------------------------------------------------------------------

void LeverTask(uint32_t startOn) {
  // Links lever 15 to shutter 0 for as long as the lever exists. While marked is set the task
  // waits for the lever to go off and then drops the shutter; otherwise it waits for the lever to
  // go on and raises it. startOn comes from the shutter's saved flag.
  EnemyBase* found = nullptr;
  if (!EtcGetLever(kLever, &found)) return EvtTaskEnd();
  // The unit is kept as a reference and looked up again on each pass of the main loop, so the task
  // ends once the lever is gone.
  RoomUnitRef ref;
  RoomUnitSet(&ref, found);
  if (startOn)
    EmLeverSetOn(found);
  else
    EmLeverSetOff(found);
  bool marked = startOn != 0;
  for (;;) {
    EnemyBase* lever = RoomUnit<EnemyBase>(ref);
    if (!lever) return EvtTaskEnd();
    float f = g_work->shutters[0].fraction;
    if (marked) {
      if (!EmLeverIsOn(lever)) {
        RoomSound(38);
        // The shutter is coming down, so its crank becomes usable again.
        AreaEnable(0, 1);
        marked = false;
        float step = kLeverFallStep;
        bool stopped = false;
        // The drop speeds up: from 1.0 the heights are 1.0, 0.995, 0.985, 0.97 and so on, reaching
        // 0.05 on the twentieth write before f turns negative. Turning the lever on again stops
        // the drop at the current height, and the snap to 0 is then skipped.
        while (f >= 0.0f) {
          if (EmLeverIsOn(lever)) {
            stopped = true;
            break;
          }
          EvtWait(1);
          ShutterSet(0, f);
          f -= step;
          step += kLeverFallStep;
        }
        if (!stopped) {
          RoomSound(39);
          ShutterSet(0, 0.0f);
        }
      }
    } else {
      bool next = false;
      if (f != 0.0f) {
        ROOM_CALL(EmLeverResetChain, lever);
        marked = true;
        // While any crank is in use and the shutter is off its base, the lever does not start a
        // raise, so the two do not both lift it.
        next = FlagArrayTest(kGlobalCranking) != 0;
      }
      if (!next && EmLeverIsOn(lever)) {
        RoomSound(36);
        // The lever must stay on for the whole raise. If it goes off early, the loop ends with the
        // shutter part way up.
        while (EmLeverIsOn(lever) && f < 1.0f) {
          f += kLeverRaise;
          ShutterSet(0, f < 1.0f ? f : 1.0f);
          EvtWait(1);
        }
        if (f >= 1.0f) {
          RoomSound(37);
          // A fully raised shutter needs no crank. The drop above turns the area on again.
          AreaEnable(0, 0);
          ShutterSet(0, 1.0f);
        }
        // Set after a partial raise too, so that the next pass sees the lever off and lets the
        // shutter fall.
        marked = true;
      }
    }
    EvtWait(1);
  }
}

// ---- The traversal points ----------------------------------------------------------------------------

void Passage(uint32_t n) {
  // The remainder keeps the index inside the table whatever number the area passes. All points
  // share one set of motions, whose blocks R20dInit fills in.
  const PointRow& row = kPoints_[n % kPoints];
  RoomTrace("Passage %u", n);
  St2Traverse(St2Traversal{row.at, row.yaw, row.radius, row.camera}, &g_work->passage);
}

// ---- The throwable props -------------------------------------------------------------------------------

// The nearest live family enemy within reach of the player's raised point (its place the aim point);
// else the point 10000 ahead of the player, away from the prop.
EnemyBase* ThrowTarget(const ModelObject* prop, Vec4* aim) {
  // The player unit must exist; PropThrow checks that before calling.
  const ModelObject* player = g_PlayerUnit;
  const Vec4 eye{player->position.x, player->position.y + 1800.0f, player->position.z, 1.0f};
  EnemyBase* best = nullptr;
  float bestD = kThrowReach2;
  for (BaseObject* o = g_EnemyPool.LiveHead(); o; o = o->next) {
    auto* u = static_cast<EnemyBase*>(o);
    // Ids 0x10 to 0x20 are the same range, 16 to 32, that ClearEnemies and BattleMusic use.
    if (u == player || u->id < 0x10 || u->id > 0x20 || u->hp <= 0) continue;
    const float dx = u->position.x - eye.x, dy = u->position.y - eye.y, dz = u->position.z - eye.z;
    const float d = dx * dx + dy * dy + dz * dz;
    if (d < bestD) bestD = d, best = u;
  }
  if (best) {
    *aim = best->position;
    return best;
  }
  // With the prop at x 0 and the player at x 500, the direction is +x and the aim point lies at x
  // 10500. If both stand on the same spot the length is 0, and +z is used instead of dividing by
  // it.
  float dx = player->position.x - prop->position.x, dz = player->position.z - prop->position.z;
  const float len = std::sqrt(dx * dx + dz * dz);
  if (len > 0.0f) dx /= len, dz /= len;
  else dx = 0.0f, dz = 1.0f;
  *aim = Vec4{player->position.x + dx * kThrowAhead, player->position.y, player->position.z + dz * kThrowAhead, 1.0f};
  return nullptr;
}

// The thrown part: "et1000.bin" of block 10's named package (checked), an arc to the aim point.
void ThrowSpawn(ModelObject* prop, const Vec4& aim) {
  // Without the model the throw is reported and nothing flies, but PropThrow still counts the prop
  // as spent.
  uint32_t packageLength = 0, length = 0;
  const uint8_t* package = RoomDataBlock(kBlockPackage, &packageLength);
  uint8_t* model = package ? PackFindEntry(package, packageLength, "et1000.bin", &length) : nullptr;
  if (!model) return RoomFault("block %d: no et1000.bin", kBlockPackage);
  const uint8_t* textures = nullptr;
  uint32_t textureLength = 0;
  ObjEffectPortGet().EffModelGet(15, &textures, &textureLength);
  const Vec4 from = RoomPartPoint(prop, 0);
  const float dx = aim.x - from.x, dz = aim.z - from.z;
  Vec4 velocity{};
  // The last argument grows with the flat distance: 5000 away gives 501. The added 1 keeps it
  // above zero when the target is right at the starting point.
  MathJumpVelocity(&velocity, &from, &aim, std::sqrt(dx * dx + dz * dz) * 0.1f + 1.0f);
  RoomTrace("Throw to %.0f %.0f %.0f", aim.x, aim.y, aim.z);
  ModelObject* part = ROOM_CALL(ObjCreateFlyingModel, model, length, const_cast<uint8_t*>(textures), textureLength,
                                &from, &prop->rotation, &velocity, 20.0f, 50.0f, 210, 5, OBJ_FLYING_SCENERY);
  if (!part) return;
  ObjFlyingModelSetParams(part, 0, 16, OBJ_FLYING_BURST_ATTACHED, 1, 1, 0, 20, 0, 0);
  RoomEffect(part, 1, 0, 0, 0, part);
}

// Task started from the prop's prompt. The steps are: face the prop, take hold of it at motion
// frame 10, turn to the target, release it at frame 33, then wait for the end. If the player or
// prop is missing it ends before state changes, so the prop stays ready.
void PropThrow(void* target, int32_t) {
  Prop* p = static_cast<Prop*>(target);
  PlayerBase* pl = Player();
  ModelObject* player = g_PlayerUnit;
  auto* prop = RoomUnit<EnemyBase>(p->unit);
  if (!player || !prop) return EvtTaskEnd();
  // State 1 stops PropsTask from offering this prop again or releasing it while it is being held.
  p->state = 1, p->step = 0;
  SceUnitEventBegin(player);
  player->body.flags |= HIT_BODY_BACKGROUND;
  if (pl) EmHitSetTimer(&pl->hitRecord, 0, 128);
  Vec4 aim{};
  RoomUnitSet(&p->target, ThrowTarget(prop, &aim));
  Motion(player, &g_work->throwMotion, kBlockThrow, 10, 1);
  prop->flags |= UNIT_MOVER_ATTACHED;
  float turnRate = 0.0f;
  int frames = 0;
  // If the throw motion could not be bound, the loop does not run at all and the prop is spent
  // without a throw.
  while ((ScePlayerPortGet().PlGetStatus() & PL_STATUS_EVENT) && g_work->throwMotion.base && !RoomMotionEnded(player)) {
    // Fetched anew each frame, because PropsTask releases the unit and empties the reference once
    // state is 2.
    prop = RoomUnit<EnemyBase>(p->unit);
    if (!prop) break;
    // The aim follows a moving target. When there is none, or it has gone, the last aim point is
    // kept.
    if (const EnemyBase* t = RoomUnit<EnemyBase>(p->target)) aim = t->position;
    if (p->step == 0) {
      player->rotation.y = MathYawStepTo(&player->position, &prop->position, player->rotation.y, kPi);
      p->step = 1;
    }
    if (p->step == 1 && MotCheckFrame(&player->motion, 10.0f)) {
      ROOM_CALL(Em57Attach, prop, player, 10, 0);
      p->step = 2;
      // The signed angle to the aim, split into fifteenths: a target 90 degrees to one side gives
      // about 0.105 radians a frame.
      turnRate = MathAngleStep(player->rotation.y, std::atan2(aim.x - player->position.x, aim.z - player->position.z), kPi) / 15.0f;
      frames = 0;
    } else if (p->step == 2) {
      player->rotation.y += turnRate;
      if (++frames > 16) p->step = 3;
    } else if (p->step == 3 && MotCheckFrame(&player->motion, 33.0f)) {
      ThrowSpawn(prop, aim);
      RoomSoundOf(ROOM_SOUND_PLAYER, 15);
      RoomSoundOf(ROOM_SOUND_PLAYER, 17);
      p->state = 2, p->step = 4;
    }
    // Comes after this frame's turn and attachment, so the held prop works from the player's new
    // rotation.
    prop->Update();
    EvtWait(1);
  }
  p->state = 2;  // spent however the throw ended
  if (pl) EmHitClear(&pl->hitRecord);
  SceUnitEventEnd(player, 2);
  EvtTaskEnd();
}

// Offered while the player is less than 1000 away on the ground plane and within a height band:
// for a prop at height 1000, from -800 up to but not including 1200. PropsTask calls this every
// frame while the prop is ready.
void PropPrompt(Prop* p) {
  const ModelObject* prop = RoomUnit<ModelObject>(p->unit);
  const ModelObject* player = g_PlayerUnit;
  if (!prop || !player) return;
  const float h = prop->position.y, y = player->position.y;
  if (y < h - kPromptBelow || y >= h + kPromptAbove) return;
  const float dx = player->position.x - prop->position.x, dz = player->position.z - prop->position.z;
  if (dx * dx + dz * dz >= kPromptReach2) return;
  // Both ends of the test line lie 200 above the prop, so it is level whatever the player's
  // height. A wall between them suppresses the prompt.
  const Vec4 from{prop->position.x, h + kPromptAbove, prop->position.z, 1.0f};
  const Vec4 to{player->position.x, h + kPromptAbove, player->position.z, 1.0f};
  Vec4 hitAt{}, normal{};
  if (HitCheckLine(&HitSysEat, &from, &to, &hitAt, &normal, 0, 0)) return;
  ActionPromptAdd(g_ActionPrompts, 23, 5, PropThrow, p, 0, 1, PROMPT_EVENT, 0);
}

// Offers ready props and removes spent ones, every frame for the whole visit. Slots are never
// reused: active goes to 0 when the unit has vanished by itself or been released here.
void PropsTask(uint32_t) {
  for (;;) {
    for (int i = 0; i < g_work->propCount; ++i) {
      Prop& p = g_work->props[i];
      if (!p.active) continue;
      if (!RoomUnitGet(p.unit)) {
        p.active = 0;
        continue;
      }
      if (p.state == 0) PropPrompt(&p);
      if (p.state == 2) {
        // The unit is released before its reference is cleared, since the reference is the only
        // way to reach it.
        g_EnemyPool.Release(RoomUnitGet(p.unit));
        p.unit = RoomUnitRef{};
        p.active = 0;
      }
    }
    EvtWait(1);
  }
}

// Goes over the 64 slots twice, first to size the block and then to fill it. A slot counts once
// whichever of the two types it holds, and the second loop's bound on propCount keeps writes
// inside the block.
void PropsSetup() {
  int count = 0;
  for (int n = 0; n < 64; ++n)
    count += EtcGetUnitOfType(n, kTypeProp11, nullptr) || EtcGetUnitOfType(n, kTypeProp16, nullptr) ? 1 : 0;
  if (count == 0) return;  // nothing to allocate and no prop task
  g_work->props = static_cast<Prop*>(RoomWorkAlloc(sizeof(Prop) * static_cast<uint32_t>(count)));
  if (!g_work->props) return RoomFault("no block for %d props", count);
  for (int n = 0; n < 64 && g_work->propCount < count; ++n) {
    ModelObject* unit = nullptr;
    if (!EtcGetUnitOfType(n, kTypeProp11, &unit) && !EtcGetUnitOfType(n, kTypeProp16, &unit)) continue;
    Prop& p = g_work->props[g_work->propCount++];
    p = Prop{};
    RoomUnitSet(&p.unit, unit);
    p.active = 1;
  }
  RoomStart(PropsTask);
}

// ---- The switch and set object 23 -----------------------------------------------------------------------

void GateRise(uint32_t) {
  // Raises set object 23 as a short scene: events locked, player paused and put in a fixed place,
  // camera changed. The lock and pause must be undone at the end, so an added early exit would
  // have to undo them too.
  SceEventLock(0);
  ModelObject* player = g_PlayerUnit;
  RoomPauseRun(player, 1);
  if (player) {
    const Vec4 at{4161.0f, -1000.0f, 13197.0f, 1.0f}, turn{0.0f, -1.388f, 0.0f, 0.0f};
    ModelSetPos(player, &at);
    ModelSetRot(player, &turn);
  }
  RoomCamera(12);
  RoomSound(8);
  if (RoomSetObjMoved(kObjGate)) {
    // The remaining height is split over 90 frames: from 400 it is 3600 / 90 = 40 a frame.
    const float step = (kGateTop - RoomSetObjY(kObjGate)) / 90.0f;
    for (int i = 0; i < 90; ++i) {
      RoomSetObjSetY(kObjGate, RoomSetObjY(kObjGate) + step);
      EvtWait(1);
    }
  }
  RoomSound(9);
  // Sets the exact final height, removing any rounding left by the 90 additions.
  RoomSetObjSetY(kObjGate, kGateTop);
  RoomAreasEnable({17, 24}, 0);
  CamReturnToArea(0);
  RoomPauseRun(player, 0);
  SceEventUnlock(0);
  EvtTaskEnd();
}

// The flag is stored as the rise begins, not when it ends, so a later setup shows the gate raised
// without playing the scene. Turning area 13 off keeps the switch from being worked twice.
void SwitchDone() {
  RoomStart(GateRise);
  RoomFlagOn(kFlagSwitch);
  RoomDoorUnlockOn(kLock63);
  AreaEnable(13, 0);
}

// Until item 15 is in place this shows a message and, if the item is carried, opens the item
// screen; Item15Wait notices its use there. Once it is in place, the player is asked first, and an
// answer other than 1 changes nothing.
void Area13Switch(uint32_t) {
  if (!RoomFlagIs(kFlagItem15)) {
    SceMessageEx(1, 60, -1, AREA_MESSAGE_KEEP_CAMERA);
    if (ItemCount(kItemSwitch) > 0)
      St2ItemScreen();
    else
      CamReturnToArea(0);
    return EvtTaskEnd();
  }
  RoomMessage(0, kStyleAnswer);
  if (SceWaitAnswer() != 1) return EvtTaskEnd();
  SceEventLock(0);
  ModelObject* player = g_PlayerUnit;
  ModelObject* panel = RoomUnit<ModelObject>(g_work->switchObj);
  RoomPauseRun(player, 1);
  RoomSound(5);
  if (player && panel) {
    // Mirrors the whole pose: side 1 puts the player at x + 287.49 and z - 544.75 from the panel
    // with a yaw of -90 degrees, and side -1 reverses all three. The panel gets the same yaw, so
    // the two motions line up.
    const float side = g_work->switchSide ? -1.0f : 1.0f;
    const Vec4 at{panel->position.x + 287.49f * side, panel->position.y, panel->position.z - 544.75f * side, 1.0f};
    const Vec4 turn{0.0f, -90.0f * kDegree * side, 0.0f, 0.0f};
    ModelSetPos(player, &at);
    ModelSetRot(player, &turn);
    ModelSetRot(panel, &turn);
  }
  Motion(player, &g_work->playerSwitch, kBlockPlayerSwitch, 0, 1);
  Motion(panel, &g_work->switchMotion, kBlockSwitchMotion, 0, 1);
  g_work->switchSide ^= 1;
  RoomCamera(4);
  if (player) player->flags |= UNIT_CHAIN_RESEAT;
  // Gives the scene at least 30 frames, even when the player's motion could not be bound and the
  // wait below ends at once.
  EvtWait(30);
  while (g_work->playerSwitch.base && !RoomMotionEnded(player)) EvtWait(1);
  RoomPauseRun(player, 0);
  CamReturnToArea(0);
  SceEventUnlock(0);
  SwitchDone();
  EvtTaskEnd();
}

// Waits for item 15 to be used, then stores the flag before the camera scene starts. Enabling area
// 133 brings back the item that SwitchSetup prepared and switched off.
void Item15Wait(uint32_t) {
  while (!ItemTakeUsed(kItemSwitch)) EvtWait(1);
  SceEventLock(0);
  RoomFlagOn(kFlagItem15);
  RoomCamera(60);
  EvtWait(20);
  RoomSound(4);
  AreaEnable(kItemAreaSwitch, 1);
  RoomMessage(2, 0);
  SceWaitMessage();
  SceEventUnlock(0);
  EvtTaskEnd();
}

void Area19Trap(uint32_t) {
  RoomTrace("GameOverStart");
  ObjGamePortGet().GameOverStart(0, 0);
  EvtTaskEnd();
}

void GateUp() {
  RoomSetObjMoved(kObjGate);
  RoomSetObjSetY(kObjGate, kGateTop);
}

// Builds the panel for every kind, then picks one of three states: gate already up for the
// non-puzzle kinds, gate up because the switch was worked before, or the puzzle armed with its
// handlers.
void SwitchSetup() {
  uint32_t ml = 0, tl = 0;
  uint8_t* model = RoomDataBlock(kBlockSwitchModel, &ml);
  uint8_t* texture = RoomDataBlock(kBlockSwitchTexture, &tl);
  const Vec4 at{3926.0f, 0.0f, 13987.0f, 1.0f}, still{};
  ModelObject* panel = model && texture ? ROOM_CALL(SetObjCreate, model, ml, texture, tl, &at, &still, nullptr, 1) : nullptr;
  if (panel) {
    RoomUnitSet(&g_work->switchObj, panel);
    ModelPmdAttach("XFile\\Obj\\obm\\obm4800.pmd", panel, nullptr, MODEL_PMD_CLASS_ROOM);
  } else {
    RoomFault("switch blocks %d and %d", kBlockSwitchModel, kBlockSwitchTexture);
  }
  g_work->switchSide = 0;
  AreaEnable(18, 0);
  // Enabled first so that its item unit can be prepared, then disabled again below unless item 15
  // has already been placed.
  AreaEnable(kItemAreaSwitch, 1);
  if (ModelObject* pickup = AreaGetItemUnit(kItemAreaSwitch)) {
    RoomPauseRun(pickup, 1);
    // Changes two bits and keeps the rest: 0x21 becomes 0x11.
    pickup->volume.flags = static_cast<uint8_t>((pickup->volume.flags & ~kVolumeHidden) | kVolumeSolid);
  }
  if (!RoomFlagIs(kFlagItem15)) AreaEnable(kItemAreaSwitch, 0);
  if (!PuzzleKind()) {
    GateUp();
    AreaEnable(17, 0);
  } else if (RoomFlagIs(kFlagSwitch)) {
    GateUp();
    RoomAreasEnable({17, 24}, 0);
  } else {
    RoomAreaSet(13, Area13Switch);
    RoomStart(Item15Wait);
    RoomAreaSet(19, Area19Trap);
    AreaEnable(19, 0);
  }
}

// ---- Area 16, the enemies and the music -------------------------------------------------------------

void Area16Door(uint32_t);
// Area 16's own handler (the room data's), its callback detached while it runs.
void Area16Own() {
  // With the callback still attached, the trigger would start Area16Door again instead of the
  // area's own handler. It is attached again afterwards for the next use.
  AreaClearCallback(16);
  AreaTrigger(16);
  RoomAreaSet(16, Area16Door);
}

void Area16Door(uint32_t) {
  // The first use runs the area's own handler and then sets lock 10. Later uses find the lock set
  // and take the other branch, which changes the player kind and hides the HUD before running that
  // handler.
  if (!RoomDoorUnlockIs(kLock10)) {
    Area16Own();
    RoomDoorUnlockOn(kLock10);
  } else {
    RoomProgressOn(kProgress38);
    ROOM_CALL(PlSetKind, 0);
    HudShow(0);
    for (int set : kLayoutsHidden) SceMessagePortGet().LayoutSetHidden(set, 0);
    ItemResetOwner();
    Area16Own();
  }
  EvtTaskEnd();
}

void ClearEnemies(uint32_t) {
  // Lets one frame pass so that the removal happens after R20dInit has finished its setup.
  EvtWait(1);
  if (ShopFlagTest(kShop17)) ROOM_CALL(SceRemoveEnemies, 16, 32);
  EvtTaskEnd();
}

// Plays once per visit: music starts when there is an enemy to find, stops when the count reaches
// 0, and the task then ends, so enemies appearing later do not start it again.
void BattleMusic(uint32_t) {
  while (!ActorNearestToPlayer(nullptr)) EvtWait(1);
  ROOM_CALL(BgmRoomPlay, 1, 3, 1);
  while (SceCountEnemies(16, 32) > 0) EvtWait(1);
  ROOM_CALL(BgmRoomStop, 3);
  EvtTaskEnd();
}

// ---- The cabinet and the drawers -------------------------------------------------------------------

void CabinetOpen(uint32_t) {
  // Turns the two doors in opposite directions. Thirty steps of 0.074 make 2.22 radians, the angle
  // CabinetOpened sets at once, so both numbers must be changed together.
  ModelPart* a = RoomSetObjPart(33);
  ModelPart* b = RoomSetObjPart(34);
  if (!a || !b) return;
  RoomSound(26);
  for (int i = 0; i < 30; ++i) {
    a->rotation.y -= 0.074f;
    b->rotation.y += 0.074f;
    EvtWait(1);
  }
}
void CabinetOpened(uint32_t) {
  ModelPart* a = RoomSetObjPart(33);
  ModelPart* b = RoomSetObjPart(34);
  if (a && b) a->rotation.y = -2.22f, b->rotation.y = 2.22f;
  EvtTaskEnd();
}

// A drawer's set object, the area of the item inside it and its full displacement when open.
struct Drawer {
  int object, itemArea;
  Vec4 offset;
};
// The order must match kDrawerAreas and kItemAreas in R20dInit, where the same index is passed to
// the handlers.
constexpr Drawer kDrawers[3] = {{35, 128, {300.0f, 0.0f, 0.0f, 0.0f}},
                                {37, 131, {-400.0f, 0.0f, 0.0f, 0.0f}},
                                {40, 134, {0.0f, 0.0f, 300.0f, 0.0f}}};
// Moves by a share of the offset from the current position, unlike ShutterSet, so the shares must
// add up to 1 over a drawer's life. Drawer 0 moves 300 / 30 = 10 a frame when opened, or 300 in
// one go through DrawerOpened.
void DrawerMove(const Drawer& d, float share) {
  ModelObject* o = RoomSetObjMoved(d.object);
  if (!o) return;
  const Vec4 step{d.offset.x * share, d.offset.y * share, d.offset.z * share, 0.0f};
  const Vec4 at{o->position.x + step.x, o->position.y + step.y, o->position.z + step.z, 1.0f};
  ModelSetPos(o, &at);
  // The item moves by the same step so that it stays inside the drawer; without an item unit just
  // the drawer moves.
  if (ModelObject* pickup = AreaGetItemUnit(d.itemArea)) {
    const Vec4 p{pickup->position.x + step.x, pickup->position.y + step.y, pickup->position.z + step.z, 1.0f};
    ModelSetPos(pickup, &p);
  }
}
void DrawerOpen(uint32_t n) {
  if (n >= 3) return EvtTaskEnd();
  RoomSound(27);
  for (int i = 0; i < 30; ++i) {
    DrawerMove(kDrawers[n], 1.0f / 30.0f);
    EvtWait(1);
  }
}
void DrawerOpened(uint32_t n) {
  if (n < 3) DrawerMove(kDrawers[n], 1.0f);
  EvtTaskEnd();
}

}  // namespace

// Sets the room up by player kind. The work block comes first because everything else uses g_work,
// and ShuttersSetup must come before the cranks and the lever, which read its fractions and base
// positions. The switch, cabinet, drawers and music are common to all kinds.
void R20dInit() {
  if (!RoomWorkTake(&g_work)) return RoomFault("no work block");
  g_work->passage.blocks = {28, 29, 30, 61};
  if (PuzzleKind()) {
    PropsSetup();
    ShuttersSetup();
    CranksSetup();
    RoomStart(ClearEnemies);
    RoomStart(LeverTask, RoomFlagIs(kFlagShutter0) ? 1 : 0);
    // Entry k is the area that starts row k of kPoints_: area 6 uses row 0 and area 2 uses row 4.
    constexpr int kPassAreas[kPoints] = {6, 7, 8, 9, 2, 3, 4, 5, 28, 29};
    for (int k = 0; k < kPoints; ++k)
      AreaSetCallback(kPassAreas[k], ROOM_TASK_LEVEL, 0, Passage, static_cast<uint32_t>(k), ROOM_TASK_PLAIN);
    RoomAreaSet(16, Area16Door);
  } else {
    // Done before ShuttersSetup so that the lift becomes part of shutter 0's base position. At
    // fraction 1 it then stands 2100 + 2000 = 4100 above where it was placed.
    if (RoomSetObjMoved(24)) RoomSetObjSetY(24, RoomSetObjY(24) + 2100.0f);
    ShuttersSetup();
    for (int n = 0; n < kShutters; ++n) ShutterSet(n, 1.0f);
  }
  SwitchSetup();
  SceAreaOneShot(20, 129, 4, 6, CabinetOpen, CabinetOpened, 0, 0);
  constexpr int kDrawerAreas[3] = {21, 22, 23}, kItemAreas[3] = {128, 131, 134}, kCameras[3] = {5, 7, 8};
  for (int k = 0; k < 3; ++k)
    SceAreaOneShot(kDrawerAreas[k], kItemAreas[k], static_cast<uint32_t>(5 + k), kCameras[k], DrawerOpen, DrawerOpened,
                   static_cast<uint32_t>(k), 0);
  RoomStart(BattleMusic);
  AreaSetPromptStyle(27, 1);
  RoomDoorUnlockOn(kLock83);
}

// Nothing is needed here: the room's frame-by-frame work runs in the tasks and area handlers set
// up by R20dInit.
void R20dFrame() {}
