// Room 0x208's machinery: the lift that rises once both bridges are down, its crank (area 2) where the
// player turns the wheel in a button rhythm or sends the partner, the wheel's swing, and the winch
// phase: the partner boosted to the upper level turns the two winches that raise platforms 87 and 88
// while a wave feeder and timed spawns attack.
#include <cmath>

#include "prog/enemy/actor/actor_enemy.h"
#include "prog/enemy/actor/actor_sequence.h"
#include "prog/enemy/scenario/sce_characters.h"
#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/hit/em_hit.h"
#include "prog/player/iface/pl_iface.h"
#include "prog/room/frame/room_script.h"
#include "prog/room/st2/r208_work.h"
#include "prog/room/st2/st2_script.h"
#include "prog/runtime/input/pad.h"
#include "prog/runtime/memory/vecmath.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/area/area_handlers.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/seam/sce_player_port.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/sound/music/bgm.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/collision/hit_body.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/motion/mot_work.h"
#include "prog/world/motion/motion.h"
#include "prog/world/motion/motion_data.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/objects/unit_refs.h"
#include "prog/world/prompt/action_prompt.h"

namespace r208 {

// Declared early because PartnerCrank starts them as tasks, while their bodies stand after
// PlatformRise near the end.
void PlatformRiseA(uint32_t);
void PlatformRiseB(uint32_t);

namespace {

// Numbers of blocks in the room's data. The key tables follow their motion: 28 to 35 belong to 27,
// 39 to 46 to 38, and 51 to 50.
enum : int { kBlockCollision = 1, kBlockPlayerCrank = 27, kBlockCrank = 38, kBlockBoostPlayer = 48 };
enum : int { kBlockBoostPartner = 49, kBlockPartnerCrank = 50, kBlockLook = 63, kBlockTurn = 64, kSpeeds = 8 };
enum : uint32_t { kPartnerFollowing = 0x1, kPartnerOwn = 0x1000000u, kStatusCranking = 0x20000 };
// The crank button sits above bit 31, so the constant must be widened to 64 bits before the shift;
// a 32-bit value cannot be shifted by 32.
constexpr uint64_t kPadCancel = 0x40000000u, kPadCrank = uint64_t{0x100} << 32;
// kWheelOpen is 120 degrees in radians, kQuarter 90 degrees, and kTurnStep a thirty-second of a
// half turn.
constexpr float kNoFacing = 193.0f, kQuarter = 1.5707964f, kWheelOpen = 2.0943952f, kTurnStep = 0.09817477f;
// The crank's rhythm: r202's pump law.
constexpr St2RhythmLaw kCrankLaw = kSt2MashLaw;
constexpr Vec4 kWavePoint{0.0f, 7000.0f, -54093.0f, 1.0f}, kPartnerWheel{447.0f, 4000.0f, -29225.0f, 1.0f};
// The winches mirror each other in x: A on the positive side, B on the negative. PartnerBoost
// picks the side by the sign of the player's x in the same way.
constexpr Vec4 kWinchA{15838.0f, 10007.0f, -51919.0f, 1.0f}, kWinchB{-15838.0f, 10007.0f, -51919.0f, 1.0f};
constexpr Vec4 kTurnTarget{15468.0f, 10000.0f, -52881.0f, 1.0f};
// Spawn entries in feeder order. WaveFeeder's skip rule goes by the index here, so moving an entry
// also changes which difficulty drops it.
constexpr int kWaveTable[16] = {66, 65, 66, 64, 66, 65, 66, 64, 64, 64, 64, 64, 66, 64, 66, 64};

EnemyBase* Partner() { return static_cast<EnemyBase*>(g_PartnerUnit); }
uint32_t PartnerState() { return ScePlayerPortGet().PartnerGetStateBits(); }
// Squared distance, so callers compare it with a squared radius such as 500 * 500; w takes no
// part.
float Dist2(const Vec4& a, const Vec4& b) {
  const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
  return dx * dx + dy * dy + dz * dz;
}

// A motion of the room data with its key table (blocks m and t); false when either is absent.
bool Motion(MotionData* m, MotFrameTable* t, int block, int table) {
  // Passing no table binds the motion alone. PlayerCrank does this because it binds its eight
  // speed tables itself.
  if (!St2MotionBind(m, block)) return false;
  if (!t) return true;
  uint32_t length = 0;
  const uint8_t* bytes = RoomDataBlock(table, &length);
  if (!bytes || MotFrameTableBind(t, bytes, length, "r208") != 1) {
    // The table is emptied but the motion stays bound, so a caller that ignores the result still
    // plays the motion, only without keys: Play hands over a table only if it has entries.
    St2BlockFault(table);
    *t = MotFrameTable{};
    return false;
  }
  return true;
}
void Play(ModelObject* unit, const MotionData& m, const MotFrameTable* t, uint32_t blend, int start, uint32_t flags) {
  if (unit && m.base) ModelMotSet(unit, &m, blend, start, flags, t && t->entries ? t : nullptr);
}

// ---- The lift -----------------------------------------------------------------------------------------

void LiftEnd(uint32_t) {
  // Exact final heights, 984 apart as during the rise. They are set outright because this also
  // serves as the skip handler and can run with the lift at any height.
  RoomSetObjSetY(kObjLift, 4984.0f);
  RoomSetObjSetY(kObjLiftBase, 4000.0f);
  RoomSoundStop(&g_work->liftRiseSe);
  CamReturnToArea(0);
  SceEventUnlock(0);
  LastStand();
  EvtTaskEnd();
}

// ---- The wheel ----------------------------------------------------------------------------------------

void WheelDone(uint32_t) {
  // Started when either crank has brought the wheel to 1.0 radian; from there the wheel swings
  // open by itself.
  RoomFlagOn(kFlagSpawner);
  SceEventLock(1);
  RoomCamera(6);
  RoomSound(1);
  if (ModelObject* lift = SetObjGet(kObjLift)) {
    lift->motion.playFlags |= MOT_PLAY_FROZEN;
    RoomPauseRun(lift, 1);
  }
  // Ends the loop in PartnerToWheel and keeps both crank tasks from enabling area 2 again. It is
  // set before the first explicit wait below, so those tasks find it on when they next run.
  RoomFlagOn(kFlagWheel);
  RoomGlobalOn(kGlobalMusic);
  WheelHitPlace();
  ModelObject* player = g_PlayerUnit;
  // The player is moved out of the way for the scene and put back here once the camera is done.
  const Vec4 back = player ? player->position : Vec4{};
  const Vec4 aside{0.0f, -4000.0f, -500.0f, 1.0f};
  if (player) ModelSetPos(player, &aside);
  // Decided once and kept, so the five units paused here are released at the end even if the rank
  // changes during the scene.
  const bool high = g_SystemWork->game.rank >= 7;
  if (high) {
    ReleaseFinished();
    EvtWait(3);
    Guards();
    for (int s = 22; s <= 26; ++s) ActorSetPauseRun(&g_work->handles[s], 1);
  }
  ModelObject* wheel = RoomSetObjMoved(kObjWheel);
  // The swing speeds up by 0.0009 a frame from 0.021. From 1.0 radian it passes kWheelOpen after
  // about 31 frames at a step near 0.049, so the 0.065 cap only matters for a longer swing.
  float step = 0.021f;
  while (wheel && wheel->rotation.x < kWheelOpen) {
    EvtWait(1);
    step = step + 0.0009f > 0.065f ? 0.065f : step + 0.0009f;
    wheel->rotation.x += step;
    // Looked up again after each wait, so the loop ends if the object has gone meanwhile.
    wheel = SetObjGet(kObjWheel);
  }
  RoomEffect(nullptr, 1, 5, 1, 0);
  // The last step overshoots, so the angle is set back to the exact end before the hit is placed
  // for it.
  if (wheel) wheel->rotation.x = kWheelOpen;
  WheelHitPlace();
  AreaEnable(3, 0);
  RoomCameraWait();
  if (ModelObject* p = g_PlayerUnit) ModelSetPos(p, &back);
  CamReturnToArea(0);
  SceEventUnlock(0);
  if (high)
    for (int s = 22; s <= 26; ++s) ActorSetPauseRun(&g_work->handles[s], 0);
  EvtTaskEnd();
}

// One motion for the player and one for the crank, each with a key table per speed level. Changing
// speed swaps the table and keeps the motion.
struct CrankMotions {
  MotionData player, crank;
  MotFrameTable playerKeys[kSpeeds], crankKeys[kSpeeds];
};

// Goes over to another speed without starting the turn afresh: the current frame is rescaled from
// the old table's count to the new one's. Player and crank get the same start frame, which keeps
// the hands on the crank.
void Restart(const CrankMotions& m, ModelObject* crank, int from, int to) {
  ModelObject* player = g_PlayerUnit;
  // A negative frame counts as 0.
  const int frame = RoomMotionFrame(player) > 0 ? RoomMotionFrame(player) : 0;
  const int next = St2RetimeFrame(frame, m.playerKeys[from].count, m.playerKeys[to].count);
  RoomTrace("CrankSpeed %d", to);
  Play(player, m.player, &m.playerKeys[to], 3, next, 5);
  Play(crank, m.crank, &m.crankKeys[to], 3, next, 5);
}

void PlayerCrank(uint32_t) {
  // Stays on for as long as this task runs, so every way out has to switch it off.
  RoomGlobalOn(kGlobalPlayerCranks);
  g_work->crankObj = RoomSetObjMoved(kObjLift);
  ModelObject* player = g_PlayerUnit;
  ModelObject* crank = g_work->crankObj;
  if (!crank || !player) {
    RoomGlobalOff(kGlobalPlayerCranks);
    return EvtTaskEnd();  // no lift: the crank ends
  }
  SceUnitEventBegin(player);
  SceUnitEventBegin(crank);
  PlShowWeapon(1, 0);
  CrankMotions m;
  Motion(&m.player, nullptr, kBlockPlayerCrank, 0);
  Motion(&m.crank, nullptr, kBlockCrank, 0);
  for (int k = 0; k < kSpeeds; ++k) {
    uint32_t length = 0;
    // A missing block is passed over without ending the crank; only that speed lacks its keys.
    if (const uint8_t* b = RoomDataBlock(28 + k, &length)) MotFrameTableBind(&m.playerKeys[k], b, length, "r208");
    if (const uint8_t* b = RoomDataBlock(39 + k, &length)) MotFrameTableBind(&m.crankKeys[k], b, length, "r208");
  }
  Play(player, m.player, &m.playerKeys[0], 3, 0, 5);
  Play(crank, m.crank, &m.crankKeys[0], 3, 0, 5);
  RoomCamera(9);
  const Vec4 at{500.0f, player->position.y, -29300.0f, 1.0f};
  // The player faces a quarter turn from the crank's own yaw, as PartnerCrank does for the
  // partner.
  const Vec4 turn{0.0f, crank->rotation.y - kQuarter, 0.0f, 0.0f};
  ModelSetPos(player, &at);
  ModelSetRot(player, &turn);
  St2Rhythm rhythm;
  for (;;) {
    if (MotCheckFrame(&player->motion, 0) || MotCheckFrame(&player->motion, 50) || MotCheckFrame(&player->motion, 100))
      RoomSound(53, &player->position);
    // Leaving early loses nothing: the angle stays on the wheel object, and area 2 is enabled
    // again below, so the next try goes on from there.
    if (!(ScePlayerPortGet().PlGetStatus() & kStatusCranking) || (g_PadWork.TRG & kPadCancel)) break;
    St2RhythmCount(&rhythm, kCrankLaw);
    if (g_PadWork.TRG & kPadCrank) St2RhythmPress(&rhythm, kCrankLaw);
    const int level = St2RhythmLevel(rhythm, kCrankLaw);
    // Restart only on a change of level. rhythm.level holds the level whose tables are playing,
    // which Restart needs as the old side of the rescaling.
    if (level != rhythm.level) {
      Restart(m, crank, rhythm.level, level);
      rhythm.level = level;
    }
    ModelObject* wheel = RoomSetObjMoved(kObjWheel);
    if (!wheel) break;  // no wheel: the crank ends, nothing turned
    ++g_work->crankSeCount;
    // Tested before turning, so the step that passes 1.0 is still drawn for a frame before
    // WheelDone takes over.
    if (wheel->rotation.x >= 1.0f) {
      RoomStart(WheelDone);
      // Gives WheelDone a turn to set kFlagWheel; without it the test after the loop would enable
      // area 2 again for a finished wheel.
      EvtWait(1);
      break;
    }
    // From angle 0, level 0 needs about 1470 frames to reach 1.0 and level 7 about 184. The
    // partner's fixed 0.0014 a call is close to level 1.
    wheel->rotation.x += static_cast<float>(level + 1) * 0.00068f;
    WheelHitPlace();
    ActionPromptAdd(g_ActionPrompts, 42, 5, nullptr, nullptr, 2, 2, 0, 0);
    EvtWait(1);
  }
  crank->motion.playFlags |= MOT_PLAY_FROZEN;
  PlShowWeapon(0, 0);
  SceUnitEventEnd(player, 0);
  SceUnitEventEnd(crank, 0);
  if (!RoomFlagIs(kFlagWheel)) AreaEnable(2, 1);
  CamReturnToArea(0);
  RoomGlobalOff(kGlobalPlayerCranks);
  EvtTaskEnd();
}

// ---- The partner at the cranks ------------------------------------------------------------------------

void PartnerCrank(EnemyBase* p) {
  // Runs as the partner's own routine and does one step per call with no waits. routine[2] is its
  // state: 0 sets up, 1 turns. Clearing the routine bytes and giving command 1 is how each
  // finished or failed crank lets go.
  g_work->crankObj = nullptr;
  if (!p) return;
  HitBodySetMode(&p->body, 3);
  // The wheel comes first, then winch A, and B is what remains. B has no flag of its own, so
  // kGlobalPartnerCranks must be off by the time the winches are worked.
  const int object = FlagArrayTest(kGlobalPartnerCranks) ? kObjLift : FlagArrayTest(kGlobalWinchA) ? kObjWinchA : kObjWinchB;
  ModelObject* crank = RoomSetObjMoved(object);
  g_work->crankObj = crank;
  if (!crank) {
    for (uint8_t& b : p->routine) b = 0;  // no crank object: the crank ends
    PartnerCommand(1, 0);
    return;
  }
  if (p->routine[2] == 0) {
    // Static because only the first call binds them, while later calls go on with the motions they
    // started.
    static MotionData partnerMotion, crankMotion;
    static MotFrameTable partnerKeys, crankKeys;
    Motion(&partnerMotion, &partnerKeys, kBlockPartnerCrank, kBlockPartnerCrank + 1);
    Motion(&crankMotion, &crankKeys, kBlockCrank, kBlockCrank + 1);
    Play(p, partnerMotion, &partnerKeys, 3, 0, 5);
    Play(crank, crankMotion, &crankKeys, 3, 0, 5);
    RoomPauseRun(crank, 0);
    // The standing place is given in the crank's own space and turned into world space; the height
    // is then taken from the partner, so only x and z move.
    const Vec4 local{427.81f, 0.0f, 563.42f, 1.0f};
    Vec4 at{};
    MtxApplyPoint(&crank->world, &local, &at);
    at.y = p->position.y, at.w = 1.0f;
    const Vec4 turn{0.0f, crank->rotation.y - kQuarter, 0.0f, 0.0f};
    ModelSetPos(p, &at);
    ModelSetRot(p, &turn);
    p->routine[2] = 1;
  } else if (p->routine[2] > 1) {
    return;
  }
  if (MotCheckFrame(&p->motion, 0) || MotCheckFrame(&p->motion, 50) || MotCheckFrame(&p->motion, 100))
    RoomSound(53, &p->position);
  // The second winch takes longer. The count must exceed the limit, so the first winch ends on
  // call 1051 and the second on call 1351.
  const int limit = FlagArrayTest(kGlobalWinchADone) || FlagArrayTest(kGlobalWinchBDone) ? 1350 : 1050;
  const auto done = [&] {
    for (uint8_t& b : p->routine) b = 0;
    PartnerCommand(1, 0);
  };
  if (FlagArrayTest(kGlobalPartnerCranks)) {
    ++g_work->crankSeCount;
    ModelObject* wheel = RoomSetObjMoved(kObjWheel);
    if (wheel && wheel->rotation.x < 1.0f) {
      wheel->rotation.x += 0.0014f;
    } else {
      if (wheel) RoomStart(WheelDone);  // no wheel: the crank ends, nothing turned
      RoomGlobalOff(kGlobalPartnerCranks);
      done();
    }
    return;
  }
  const bool a = FlagArrayTest(kGlobalWinchA) != 0;
  // Counts live in g_work, so a partner who is interrupted resumes where he stopped. WinchPhase
  // reads the same counts for its milestones.
  int32_t& count = a ? g_work->crankCountA : g_work->crankCountB;
  if (++count <= limit) return;
  RoomTrace("Winch %c done at %d", a ? 'A' : 'B', count);
  RoomGlobalOn(a ? kGlobalWinchADone : kGlobalWinchBDone);
  RoomStart(a ? PlatformRiseA : PlatformRiseB);
  // Points to the other winch. WinchPhase reads this flag each frame and sends the partner there
  // next.
  if (a)
    RoomGlobalOff(kGlobalWinchA);
  else
    RoomGlobalOn(kGlobalWinchA);
  done();
  // True only for the winch finished last; the partner then goes to the platform on that side.
  if (FlagArrayTest(a ? kGlobalWinchBDone : kGlobalWinchADone)) {
    RoomFlagOn(kFlagWinchesDone);
    PartnerGoTo(a ? 10603.0f : -10603.0f, 10000.0f, -60554.0f, kNoFacing, 0);
    RoomGlobalOn(kGlobalPartnerLook);
  }
}

void PartnerToWheel(uint32_t) {
  if (g_PartnerUnit) {
    RoomGlobalOn(kGlobalPartnerCranks);
    bool cranked = false;
    // Each frame he is either close enough to take the crank, busy with his own routine and left
    // alone, or sent walking. Once he has cranked and is then found doing neither, the task gives
    // up instead of calling him back.
    while (!RoomFlagIs(kFlagWheel)) {
      const ModelObject* p = g_PartnerUnit;
      if (!p) break;
      const uint32_t state = PartnerState();
      if (Dist2(p->position, kPartnerWheel) < 500.0f * 500.0f && (state & kPartnerFollowing)) {
        PartnerSetOwnRoutine(PartnerCrank, nullptr);
        cranked = true;
      } else if (!(state & kPartnerOwn)) {
        if (cranked) {
          PartnerCommand(1, 0);
          break;
        }
        PartnerGoTo(kPartnerWheel.x, kPartnerWheel.y, kPartnerWheel.z, kNoFacing, 0);
      }
      EvtWait(1);
    }
    RoomGlobalOff(kGlobalPartnerCranks);
  }
  if (!RoomFlagIs(kFlagWheel)) AreaEnable(2, 1);
  EvtTaskEnd();
}

// ---- The winches --------------------------------------------------------------------------------------

void WaveFeeder(uint32_t) {
  // The wait is the loop's step, so each continue also costs one frame. The index moves on only
  // when the limit allows it and fewer than two wave units are active.
  for (int i = 0; !RoomFlagIs(kFlagPlatformB); EvtWait(1)) {
    if (i >= g_work->waveLimit || i >= kWaveHandles) continue;
    int active = 0;
    for (const ActorHandle& h : g_work->waveHandles) active += ActorIsActive(&h);
    if (active >= 2) continue;
    const int mode = g_SystemWork->game.difficultyMode, rank = g_SystemWork->game.rank;
    const bool odd = i >= 3 && i <= 13 && (i % 2) == 1;
    // Modes above 3 drop 3, 5, 7, 9, 11 and 13; ranks below 7 drop 3 and 7; ranks below 4 drop 5
    // as well. A dropped index still uses up one of waveLimit.
    const bool skip = (mode > 3 && odd) || (rank < 7 && (i == 3 || i == 7)) || (rank < 4 && (i == 3 || i == 5 || i == 7));
    if (skip) {
      RoomTrace("Feeder skips %d", i);
    } else if (EnemyBase* unit = SpawnEntry(kWaveTable[i])) {
      ActorBindUnit(&g_work->waveHandles[i], unit, 0);
      // The first unit heads for a fixed point, later ones for where the player stands at the
      // moment of spawning.
      const Vec4 to = i == 0 || !g_PlayerUnit ? kWavePoint : g_PlayerUnit->position;
      ActorCallOp16(&g_work->waveHandles[i], &to, 12);
    }
    // Also reached when the spawn gave no unit, so a failed entry is passed over and not tried
    // again.
    ++i;
  }
  EvtTaskEnd();
}

void PartnerBoost() {
  EnemyBase* partner = Partner();
  ModelObject* player = g_PlayerUnit;
  // Without both units there is no scene, and kGlobalWinchA keeps its former value; WinchPhase
  // carries on either way.
  if (!partner || !player) return;
  ROOM_CALL(BgmPlay, 1, 49, 0x80000003u, 0, 0);
  SceEventLock(0);
  ScePlayerPortGet().PartnerCommand(5, 0);
  RoomPauseRun(player, 1);
  RoomPauseRun(partner, 1);
  // The player's side decides where the partner lands, and through kGlobalWinchA which winch he
  // works first.
  const bool a = player->position.x > 0.0f;
  const Vec4 target{a ? 10148.0f : -10148.0f, 10000.0f, -61054.0f, 1.0f};
  if (a)
    RoomGlobalOn(kGlobalWinchA);
  else
    RoomGlobalOff(kGlobalWinchA);
  const float angle = a ? kQuarter : -kQuarter;
  const float c = std::cos(-angle), s = std::sin(-angle);
  const float pivotX = a ? 8842.0f : -8842.0f;
  // An offset of -532.5 in z, turned about the pivot. On side A the sine is -1 and the cosine
  // about 0, giving x = 8842 + 532.5 = 9374.5; side B gives -9374.5.
  const Vec4 playerAt{pivotX + s * -532.5f, 7000.0f, -60554.0f + c * -532.5f, 1.0f};
  const Vec4 playerTurn{0.0f, angle, 0.0f, 0.0f};
  ModelSetPos(player, &playerAt);
  ModelSetRot(player, &playerTurn);
  // Relative to the player, so the player must be placed and turned first.
  const Vec4 local{100.49f, 0.0f, -474.38f, 1.0f};
  Vec4 partnerAt{};
  MtxApplyPoint(&player->world, &local, &partnerAt);
  partnerAt.w = 1.0f;
  ModelSetPos(partner, &partnerAt);
  ModelSetRot(partner, &playerTurn);
  MotionData playerMotion, partnerMotion;
  if (St2MotionBind(&playerMotion, kBlockBoostPlayer)) Play(player, playerMotion, nullptr, 10, 0, 1);
  if (St2MotionBind(&partnerMotion, kBlockBoostPartner)) Play(partner, partnerMotion, nullptr, 10, 0, 1);
  partner->flags |= 0x200000u;  // held at its place by the enemy code
  // The low 14 bits hold the length. The scene stops 70 frames short of it: a length of 370 waits
  // 300 frames.
  const int frames = (partnerMotion.frameWord & 0x3FFF) - 70;
  const bool voiced = PartnerCostume() == 2;
  for (int f = 0; f < frames; ++f) {
    if (voiced) {
      for (int at : {21, 162, 191, 224})
        if (f == at) RoomSoundOf(8, 75);
      for (int at : {42, 62, 242, 259, 274})
        if (f == at) RoomSoundOf(8, 67);
    }
    EvtWait(1);
  }
  RoomSound(5);
  RoomMessage(1, 160);
  ReleaseFinished();
  EvtWait(25);
  CamReturnToArea(0);
  RoomPauseRun(player, 0);
  // Many frames have passed since the partner was fetched, so he is moved only if he is still the
  // same unit.
  if (g_PartnerUnit == partner) {
    RoomPauseRun(partner, 0);
    ModelSetPos(partner, &target);
    ModelSetRot(partner, &player->rotation);
  }
  ScePlayerPortGet().PartnerCommand(1, 0);
  SceEventUnlock(0);
  PartnerSetLookDelay(240);
}

// The winch milestones of one count: once each.
struct Milestones {
  uint8_t fired[5];
};

// Over a whole winch this raises waveLimit by 6 at rank 7 or more and by 4 below. The test is for
// reached or passed, so a count that jumps ahead still fires each milestone.
void MilestoneStep(int count, Milestones* m, uint32_t firstRequest, uint32_t secondRequest) {
  const bool high = g_SystemWork->game.rank >= 7;
  const int at[5] = {1, 300, 600, 750, 1020};
  for (int k = 0; k < 5; ++k) {
    if (m->fired[k] || count < at[k]) continue;
    // Marked before the rank test, so the milestone at 750 is settled once, even when it adds
    // nothing.
    m->fired[k] = 1;
    if (k == 0) RoomGlobalOn(firstRequest);
    if (k == 2) RoomGlobalOn(secondRequest);
    if (k == 3 && !high) continue;
    g_work->waveLimit += (k == 0 && high) ? 2 : 1;
  }
}

void ServeRequest() {
  // After a request is served, the next 60 calls only count down, so extra spawns stay apart.
  // While too many enemies are present, the requests simply stay on.
  if (g_work->extraTimer > 0) {
    --g_work->extraTimer;
    return;
  }
  if (CountEnemies(true) >= g_work->extraLimit) return;
  struct Request {
    uint32_t flag;
    int entry;
    // The global that must be on at spawn time for the unit to be sent at the partner; ~0u means
    // it is not sent. Winch A's first request looks at B being done, so it is sent only when A is
    // the second winch.
    uint32_t sendWhen;
  };
  const Request requests[4] = {{kGlobalRequest11, 25, kGlobalWinchBDone}, {kGlobalRequest12, 176, ~0u},
                               {kGlobalRequest13, 11, kGlobalWinchADone}, {kGlobalRequest14, 26, ~0u}};
  for (const Request& r : requests) {
    if (!FlagArrayTest(r.flag)) continue;
    EnemyBase* unit = SpawnEntry(r.entry);
    if (unit && r.sendWhen != ~0u && FlagArrayTest(r.sendWhen) && g_PartnerUnit) {
      ActorHandle h;
      if (ActorBindUnit(&h, unit, 0)) ActorCallOp16(&h, &g_PartnerUnit->position, 12);
    }
    // Cleared whether or not a unit came, and one request at most is served per call, in table
    // order.
    RoomGlobalOff(r.flag);
    g_work->extraTimer = 60;
    return;
  }
}

void AdoptEntry(int n) {
  // With 12 or more enemies counted, nothing is taken over.
  if (CountEnemies() > 11) return;
  if (EnemyBase* unit = ActorFindEnemy(n, kSelector, 1, 1, 1)) KeepExtra(unit);
}

}  // namespace

void LiftScene(uint32_t) {
  SceEventLock(1);
  RoomCamera(8);
  RoomSetObjsShow({kObjLift, kObjLiftBase}, true);
  RoomSetObjMoved(kObjLift);
  RoomSetObjMoved(kObjLiftBase);
  AreaEnable(13, 1);
  // Done before the skip is armed, since a skip goes to LiftEnd, which does not set up the crank
  // area.
  RoomAreaSet(2, Area2Crank);
  RoomSkipArm(LiftEnd, -1);
  ModelObject* lift = SetObjGet(kObjLift);
  g_work->liftRiseSe = RoomSound(0, lift ? &lift->position : nullptr, lift);
  // About 60 steps from 2751 to 4000. The summed float steps need not land on the end, so LiftEnd
  // sets it.
  for (float h = 2751.0f; h < 4000.0f; h += 20.816668f) {
    RoomSetObjSetY(kObjLiftBase, h);
    RoomSetObjSetY(kObjLift, h + 984.0f);
    EvtWait(1);
  }
  EvtWait(15);
  RoomCameraWait();
  RoomSkipDisarm();
  LiftEnd(0);
}

void Area2Crank(uint32_t) {
  // Off at once, so the crank cannot be started twice. Whoever takes over enables it again: the
  // crank tasks if the wheel is unfinished, or this one when neither answer is chosen.
  AreaEnable(2, 0);
  if (AreaCanLeaveRoom()) {
    RoomMessage(0, 0);
    const int answer = SceWaitAnswer();
    if (answer == 1)
      RoomStart(PlayerCrank, 0, ROOM_TASK_GAME_PAUSE);
    else if (answer == 2)
      RoomStart(PartnerToWheel);
    else
      AreaEnable(2, 1);
  } else {
    RoomStart(PlayerCrank, 0, ROOM_TASK_GAME_PAUSE);
  }
  EvtTaskEnd();
}

void WinchPhase(uint32_t) {
  RoomAreasEnable({14, 22}, 0);
  // Runs inside this task, waits included, so the feeder and the winch work start only after the
  // scene.
  PartnerBoost();
  RoomFlagOn(kFlagWinchPhase);
  RoomStart(WaveFeeder);
  for (int n : {22, 25, 23, 24}) AdoptEntry(n);
  g_work->extraLimit = 4;
  g_work->waveLimit += 1;
  Milestones a{}, b{};
  for (;;) {
    // Chosen again each frame, because PartnerCrank flips the flag when a winch is done.
    const Vec4& winch = FlagArrayTest(kGlobalWinchA) ? kWinchA : kWinchB;
    if (const ModelObject* p = g_PartnerUnit) {
      const bool following = (PartnerState() & kPartnerFollowing) != 0;
      if (following && Dist2(p->position, winch) < 500.0f * 500.0f)
        PartnerSetOwnRoutine(PartnerCrank, nullptr);
      else if (following)
        PartnerGoTo(winch.x, winch.y, winch.z, kNoFacing, 0);
    }
    // Ends this task only; the feeder goes on until platform B starts to rise.
    if (FlagArrayTest(kGlobalWinchADone) && FlagArrayTest(kGlobalWinchBDone)) {
      RoomAreasEnable({29, 30}, 0);
      break;
    }
    MilestoneStep(g_work->crankCountA, &a, kGlobalRequest11, kGlobalRequest12);
    MilestoneStep(g_work->crankCountB, &b, kGlobalRequest13, kGlobalRequest14);
    ServeRequest();
    EvtWait(1);
  }
  EvtTaskEnd();
}

void PlatformCollision(bool a) {
  uint32_t length = 0;
  const uint8_t* mesh = RoomDataBlock(kBlockCollision, &length);
  if (!mesh) return St2BlockFault(kBlockCollision);
  // The same mesh goes into both hit systems, with numbers 1 and 5 for A, 2 and 4 for B. If the
  // first is refused, the second is not tried.
  if (!HitObjCreate(&HitSysSat, mesh, length, nullptr, nullptr, a ? 1 : 2) ||
      !HitObjCreate(&HitSysEat, mesh, length, nullptr, nullptr, a ? 5 : 4))
    RoomFault("st2/r208.dat: block %d: the platform's meshes refused", kBlockCollision);
}

namespace {

struct Platform {
  bool a;
  uint32_t flag;
  int object, effect;
  // Points into g_work because PlatformEnd builds its own Platform and, on a skip, runs apart from
  // PlatformRise; both must reach the same sound.
  uint32_t* se;
};
Platform PlatformOf(bool a) {
  return a ? Platform{true, kFlagPlatformA, kObjPlatformA, 3, &g_work->platformSeA}
           : Platform{false, kFlagPlatformB, kObjPlatformB, 4, &g_work->platformSeB};
}

// Shared by the normal end and the skip. The collision is added only here, once the platform is at
// its final height.
void PlatformEnd(bool a) {
  const Platform p = PlatformOf(a);
  RoomSetObjSetY(p.object, 5400.0f);
  RoomSoundStop(p.se);
  CamReturnToArea(0);
  SceEventUnlock(0);
  PlatformCollision(a);
  RoomEffectsEnd(2);
  EvtTaskEnd();
}
// A skip handler gets no side as an argument, so each side has its own.
void PlatformEndA(uint32_t) { PlatformEnd(true); }
void PlatformEndB(uint32_t) { PlatformEnd(false); }

}  // namespace

void PlatformRise(bool a) {
  const Platform p = PlatformOf(a);
  RoomFlagOn(p.flag);
  SceEventLock(1);
  RoomCamera(14);
  RoomEffect(nullptr, 1, p.effect, 1, 2);
  RoomSkipArm(a ? PlatformEndA : PlatformEndB, -1);
  if (!a) RoomSetObjSetY(p.object, 2900.0f);
  int frame = 0;
  // About 60 steps of 41.67. The sound starts on the 32nd, at a height near 4192.
  for (float y = 2900.0f; y < 5400.0f; y += 41.666668f) {
    RoomSetObjSetY(p.object, y);
    if (++frame == 32) *p.se = RoomSound(3, SetObjGet(p.object) ? &SetObjGet(p.object)->position : nullptr);
    EvtWait(1);
  }
  RoomCameraWait();
  EvtWait(30);
  RoomSkipDisarm();
  PlatformEnd(a);
}

void PlatformRiseA(uint32_t) { PlatformRise(true); }
void PlatformRiseB(uint32_t) { PlatformRise(false); }

// ---- The partner's look and turn ----------------------------------------------------------------------

namespace {
// Same scheme as PartnerCrank: routine[2] at 0 sets up, and later calls turn until the motion
// ends. The body flags taken off at the start come back at the end, so both must name the same
// bits.
void TurnStep(EnemyBase* p, const MotionData& m, const Vec4& toward, uint32_t blend, bool look) {
  if (p->routine[2] == 0) {
    if (look) EmHitSetTimer(&p->hitRecord, 0, 128);
    p->body.flags &= ~(HIT_BODY_BACKGROUND | HIT_BODY_PUSH);
    Play(p, m, nullptr, blend, 0, 1);
    g_work->partnerCbCount = 0;
    p->routine[2] = 1;
  }
  p->rotation.y = MathYawStepTo(&p->position, &toward, p->rotation.y, kTurnStep);
  // Counted from the setup call, so the voice comes once, on the 15th call.
  if (look && ++g_work->partnerCbCount == 15) RoomSoundOf(8, 1);
  if (!RoomMotionEnded(p)) return;
  for (uint8_t& b : p->routine) b = 0;
  if (look) EmHitClear(&p->hitRecord);
  p->body.flags |= HIT_BODY_BACKGROUND | HIT_BODY_PUSH;
  if (!look) p->ScriptHoldTest(nullptr, nullptr);  // the partner's slot-11 operation
  PartnerCommand(1, 0);
}
}  // namespace

void PartnerLook(EnemyBase* p) {
  static MotionData look;
  // Must come before TurnStep, which moves routine[2] on to 1 and plays the motion in the same
  // call.
  if (p->routine[2] == 0) St2MotionBind(&look, kBlockLook);
  // The target is read anew each call, so he keeps turning after a moving player; PartnerTurn uses
  // a fixed point instead.
  TurnStep(p, look, g_PlayerUnit ? g_PlayerUnit->position : p->position, 25, true);
}

void PartnerTurn(EnemyBase* p) {
  static MotionData turn;
  if (p->routine[2] == 0) St2MotionBind(&turn, kBlockTurn);
  TurnStep(p, turn, kTurnTarget, 0, false);
}

}  // namespace r208
