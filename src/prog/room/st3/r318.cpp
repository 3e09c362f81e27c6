// Room 0x318: a corridor guarded by fifteen laser emitters the room makes itself (blocks 29 and 30); a beam
// runs from an emitter's part 2 to its part 4. Five laser stages, started by game flags 67 to 70 and by area
// 9's scene, sweep the corridor: stages 0 and 1 burn on contact, stages 2 to 4 offer a two-button prompt
// whose combination plays a scripted evasion while the beams pass (stage 3 on a timer by rank). Three
// pairs of door leaves slide on game flags 64 to 66 unless the area-8 scene froze them; a lift joins the
// room with room 0x31a; area 14 plays a short scene.
#include <cstdint>

#include "prog/effect/instance/eff_instance.h"
#include "prog/enemy/base/enemy_base.h"
#include "prog/enemy/lib/em_hit_test.h"
#include "prog/enemy/scenario/sce_characters.h"
#include "prog/object/set/set_obj_unit.h"
#include "prog/player/iface/pl_iface.h"
#include "prog/room/frame/room_script.h"
#include "prog/room/st3/st3_rooms.h"
#include "prog/runtime/input/pad.h"
#include "prog/runtime/input/vibration.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/data/read.h"
#include "prog/scenario/event/evt_player.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/scenario/seam/sce_effect_port.h"
#include "prog/scenario/seam/sce_sound_port.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/sound/music/bgm.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/view/cam_shake.h"
#include "prog/world/collision/hit_body.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/model/model_pmd.h"
#include "prog/world/motion/motion.h"
#include "prog/world/motion/motion_data.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/objects/base_object.h"
#include "prog/world/objects/unit_refs.h"
#include "prog/world/prompt/action_prompt.h"

namespace {

// kFlagDone is raised by Finale. It ends the StageWatch loop, and R318Init then no longer installs
// areas 8 and 9 on entry.
enum : uint32_t { kFlagDone = 0, kFlagNoScene14 = 1 };
// Game flags of the room (the third word from 64).
enum : uint32_t { kGlobalIntro = 0, kGlobalDoorsFrozen = 1, kGlobalStageStarted = 2, kGlobalArea9Once = 7,
                  // Four of these are bases to which an index is added, so the numbers after them
                  // are taken too: stage started 2 to 5, stage passed 19 to 23, doors 64 to 66,
                  // stage requests 67 to 70. A new flag must stay out of those runs.
                  kGlobalStageEnd = 12, kGlobalBusy = 13, kGlobalLines = 14, kGlobalTimer = 15,
                  kGlobalStagePassed = 19, kGlobalArea9Twice = 25, kGlobalFirstBeams = 26, kGlobalDoor = 64,
                  kGlobalStageRequest = 67 };
// Game flag 0: the input lock an evasion's end releases.
constexpr uint32_t kGameFlagInputLock = 0x80000000u;
enum : uint32_t { kLockFirst = 120, kLockSecond = 121 };
enum : int { kAreaIntro = 8, kAreaStage4 = 9, kAreaLift = 1, kAreaScene14 = 14 };
enum : int { kBeams = 15, kStages = 5, kDoorPairs = 3, kPartFrom = 2, kPartTo = 4 };
enum : int { kBlockModel = 29, kBlockTexture = 30, kBlockBurnt = 27, kBlockScene14A = 130, kBlockScene14B = 131,
             kBlockStage4Player = 93, kBlockStage4Beams = 78, kBlockStage4Late = 62, kBlockLeadIn = 123,
             kBlockIntroBeams = 132, kFirstBlock = 27, kLastBlock = 134 };
// Effects: the beams' own (id 1: group 2 the lines, 4 the stage-3 glow) and the room's (id 0x2001: group 5
// the corridor, 6 the player's evasion).
enum : uint32_t { kIdBeam = 1, kIdRoom = 0x2001, kIdSpark = 0x801, kGroupLines = 2, kGroupGlow = 4,
                  kGroupCorridor = 5, kGroupEvasion = 6 };
enum : int { kKindLine = 0, kKindGlow = 2, kSparkA = 6, kSparkB = 7, kCorridorFx = 8, kCorridorIntroFx = 9,
             kLineFx = 10 };
enum : int { kSoundBeams = 3, kSoundDoor = 4, kSoundBurn = 5, kSoundStage4 = 6, kSoundFinaleA = 7,
             kSoundFinaleB = 8, kSoundHum = 12 };
// The prompt: caption 37 in bucket 5, any state, both shoulder-and-face pair (kind 3), as an event task.
enum : int { kPromptCaption = 37, kPromptBucket = 5, kPromptKind = 3 };
constexpr uint64_t kComboA = PROMPT_BUTTON_D, kComboB = PROMPT_BUTTON_E;
enum : uint32_t { kMotionPlayer = 0x201, kMotionBeamLoop = 4 };
enum : int { kVibrationTable = 6, kVibrationBurn = 7, kEvasionHitTimer = 120, kStage4HitTimer = 5 };
enum : uint32_t { kLockLow = 0xefcf1000u, kLockHigh = 0x540u };
enum : uint32_t { kUnitHeldBit = 0x1000 };
enum : uint8_t { kDrawScripted = 4 };
enum : int { kMusicScene14 = 235, kMusicScene14B = 236 };
constexpr float kStage3Reach = 1700.0f, kHalfPi = 1.5707964f;
constexpr char kEmitterDrawing[] = "XFile\\Obj\\obm\\obm8600.pmd";

// Beam k of a stage plays block main + k, so a stage takes as many consecutive blocks as it has
// beams. The reaches are distances along x between the player and beam 0.
struct Stage {
  int beams, main;  // beams used, their main motions' first block
  float promptReach, hitReach;  // 0: none
};
// Worked out, the main motions are blocks 94 to 96 for stage 0, 31 to 35 for stage 1, 36 to 40 for
// stage 2, 97 to 104 for stage 3 and 62 to 76 for stage 4.
constexpr Stage kStageTable[kStages] = {
    {3, 94, 0.0f, 0.0f}, {5, 31, 0.0f, 0.0f}, {5, 36, 4000.0f, 100.0f}, {8, 97, 1700.0f, 0.0f},
    {15, 62, 8000.0f, 1000.0f}};

// An evasion's part: the player's motion, its effect, its music and the beams' motions.
struct Evasion {
  // The beams' motions run from beamBlock on, one block a beam: kDodge2 has 41 to 45 for its five
  // beams and 46 for the player.
  int playerBlock, effect, stream, beams, beamBlock;
};
constexpr Evasion kDodge2{46, 11, 195, 5, 41}, kDodge4{77, 13, 198, 15, 47}, kDodge3A{113, 13, 196, 8, 105},
    kDodge3B{122, 15, 197, 8, 114};

const SceLiftRecord kArrive{0,  3, {0.0f, 0.0f, 0.0f, 1.0f}, {27850.0f, 826.0f, 4380.0f, 1.0f},
                            {0.0f, -1.48f, 0.0f, 0.0f}, 2, 2, 1, {3085.0f, 0.0f, -100.0f, 1.0f},
                            {0.0f, 1.35f, 0.0f, 0.0f}, 0x31a};
const SceLiftRecord kLeave{1,  3, {0.0f, 0.0f, 0.0f, 1.0f}, {27850.0f, 826.0f, 4380.0f, 1.0f},
                           {0.0f, -1.48f, 0.0f, 0.0f}, 2, 0, 1, {3085.0f, 0.0f, -100.0f, 1.0f},
                           {0.0f, 1.35f, 0.0f, 0.0f}, 0x31a};

// The two bytes are read together. Opening 0 with at_end 0 is shut, 1 with 0 is sliding open, 1
// with 1 is fully open, and 0 with 1 is sliding shut. The rest z values are those of the shut
// leaves, and every slide is measured from them.
struct R318DoorPair {
  RoomUnitRef leaf_a, leaf_b;
  float rest_z_a, rest_z_b;
  uint8_t opening, at_end;
  HitObject *wall_a, *wall_b, *enemy_wall_a, *enemy_wall_b;
};
// State shared by the room's tasks and the player's routines. The delays count passes, one a
// frame, and are cleared when a stage or an evasion starts; laser_task holds the single running
// Lasers task or null.
struct R318Work {
  R318DoorPair doors[kDoorPairs];
  RoomUnitRef beams[kBeams];
  Vec4 saved_pos, saved_rot;
  int32_t fire_delay, dodge_timer, prompt_delay, bgm_channel;
  uint32_t hum_sound[kBeams];  // each emitter's hum, 0 when silent
  EventTaskSlot* laser_task;
  MotionData motions[kLastBlock - kFirstBlock + 1];  // bound when first played
};
R318Work* g_work = nullptr;

constexpr int kLeaves[kDoorPairs][2] = {{13, 12}, {15, 14}, {16, 17}};
constexpr float kDoorTravel = 1700.0f, kDoorStep = 100.0f;

// The effects of one id in a group ended (the group holds both the beams' and the room's ids).
void EffectsEnd(uint32_t id, uint32_t group) {
  SceEffectPort& fx = SceEffectPortGet();
  fx.EffKillParticles(id, group, nullptr);
  fx.EffKill(id, group, nullptr);
  fx.EffKillObjects(id, group, nullptr);
}

ModelObject* Beam(int k) { return RoomUnit<ModelObject>(g_work->beams[k]); }
EnemyBase* Player() { return static_cast<EnemyBase*>(g_PlayerUnit); }

// Block 27 is slot 0 and block 134 is slot 107; a block outside that range gives null. A set base
// marks a slot as already bound, so later plays of the same block skip the binding.
const MotionData* Motion(int block) {
  if (block < kFirstBlock || block > kLastBlock) return nullptr;
  MotionData* data = &g_work->motions[block - kFirstBlock];
  if (!data->base && !RoomMotionBind(data, block)) return nullptr;
  return data;
}
// A missing unit or a block that can't be bound returns false before ModelMotSet, which leaves the
// unit on the motion it had.
bool Play(ModelObject* unit, int block, uint32_t blend, uint32_t flags, int start = 0) {
  const MotionData* data = unit ? Motion(block) : nullptr;
  if (!data) return false;
  ModelMotSet(unit, data, blend, start, flags, nullptr);
  return true;
}
// Beams 0 to n - 1 on the motions from a block on, shown.
void BeamsPlay(int n, int block, uint32_t flags) {
  // A beam whose unit is gone is skipped without shifting the rest: beam 3 still plays block + 3.
  // A beam is shown even if its motion could not be bound.
  for (int k = 0; k < n; ++k)
    if (ModelObject* b = Beam(k)) {
      Play(b, block + k, 0, flags);
      RoomUnitShow(b, true);
    }
}
void RoomFx(ModelObject* owner, int number, uint32_t group) { RoomEffect(owner, 1, number, kIdRoom, group); }
// The old corridor effect is ended first, so that changing from one to the other never leaves both
// running.
void Corridor(int number) {
  EffectsEnd(kIdRoom, kGroupCorridor);
  RoomFx(nullptr, number, kGroupCorridor);
}

// ---- The beams ---------------------------------------------------------------------------------------------

void BeamEffects(int count, int kind, uint32_t group) {
  for (int k = 0; k < count; ++k) {
    ModelObject* b = Beam(k);
    // BeamHook draws nothing until this flag is up, so starting the line effects also has to raise
    // it.
    if (kind == kKindLine) RoomGlobalOn(kGlobalLines);
    // The handle is kept per emitter because BeamsDrawn has to stop these hums when the glow gives
    // way to the lines.
    if (kind == kKindGlow && b) g_work->hum_sound[k] = RoomSound(kSoundHum, &b->position, b);
    RoomEffect(b, 1, kind, kIdBeam, group);
  }
}
// Turns stage 3's warning into live beams: hums and glow end before the lines start. Dodge3 calls
// it on its tenth frame, and Lasers calls it when the player has run out of time.
void BeamsDrawn(int count) {
  for (uint32_t& hum : g_work->hum_sound) RoomSoundStop(&hum);
  EffectsEnd(kIdBeam, kGroupGlow);
  BeamEffects(count, kKindLine, kGroupLines);
  RoomSound(kSoundBeams);
}

// The beam as three particles of bank 1 number 10 stretched from part 2 to part 4.
void BeamHook(SetObjUnit* o) {
  // The hook is set on each emitter, so this test keeps all of them from drawing between stages,
  // and an emitter without bound data or without either end part is passed over.
  if (!FlagArrayTest(kGlobalLines) || !(o->flags & UNIT_DATA_BOUND)) return;
  if (!RoomModelPart(o, kPartFrom) || !RoomModelPart(o, kPartTo)) return;
  const Vec4 from = RoomPartPoint(o, kPartFrom), to = RoomPartPoint(o, kPartTo);
  for (int element = 0; element < 3; ++element) {
    EffParticle* p = nullptr;
    // An element that yields no particle is skipped, and the others are still tried.
    if (EffParticleFromElement(1, kLineFx, element, &p, 0) != 1 || !p) continue;
    p->pos = from;
    p->drawMtx.at(3, 0) = from.x, p->drawMtx.at(3, 1) = from.y, p->drawMtx.at(3, 2) = from.z;
    // The stretch is a vector relative to the start, not the end point itself: from (0, 100, 0) to
    // (0, 100, 3000) gives (0, 0, 3000). The start goes into both pos and the matrix's translation
    // row.
    p->extra = Vec4{to.x - from.x, to.y - from.y, to.z - from.z, 1.0f};
    p->drawFlags |= 0x40;
  }
}

void Finale(uint32_t);

// Every emitter hidden; sparks at both ends of each beam (but after stage 4); the stage passed.
void LasersOff(int stage) {
  // All fifteen emitters are walked, not just the stage's own, so no beam of an earlier stage can
  // stay visible.
  for (int k = 0; k < kBeams; ++k) {
    ModelObject* b = Beam(k);
    if (!b) continue;
    RoomUnitShow(b, false);
    if (stage == 4 || !RoomModelPart(b, kPartFrom)) continue;
    for (int end : {kPartFrom, kPartTo}) {
      ModelPart* part = RoomModelPart(b, end);
      if (!part) continue;
      const Vec4 at = RoomPartPoint(b, end);
      Vec4 turn{};
      MtxToEulerXYZ(&part->world, &turn);
      RoomTrace("EffSpawn 1 %d", end == kPartFrom ? kSparkA : kSparkB);
      SceEffectPortGet().EffSpawn(nullptr, -1, &at, &turn, 1, end == kPartFrom ? kSparkA : kSparkB, kIdSpark, 0,
                                  nullptr, nullptr);
    }
  }
  // Stage 2 raises flag 21 here, and StageWatch will not start stage 3 before it is up.
  RoomGlobalOn(kGlobalStagePassed + static_cast<uint32_t>(stage));
  EffectsEnd(kIdBeam, kGroupLines);
  RoomGlobalOff(kGlobalLines);
  // A Lasers task still looping leaves on its next pass when it sees this flag.
  RoomGlobalOn(kGlobalStageEnd);
  if (stage == 4) RoomStart(Finale);
}

// ---- The player burnt and the evasions -------------------------------------------------------------------

float MotionTime(const ModelObject* unit) { return unit->motion.currentTime; }

// Runs as the player's external routine, once a frame. routine[2] is its step and must be 0 on
// entry, or the motion, the sounds and the zeroing of the health are passed over.
void PlayerBurnt(EnemyBase* p) {
  uint8_t& step = p->routine[2];
  if (step == 0) {
    step = 1;
    Play(p, kBlockBurnt, 3, kMotionPlayer);
    RoomEffect(p, 1, 3, kIdBeam, 0);
    RoomSound(kSoundBurn, &p->position, p);
    g_SystemWork->game.playerHp = 0;
    RoomTrace("PlayerHp 0");
    PlPlayVoice(10);
  }
  const float t = MotionTime(p);
  // The motion's time is a float, so frames 20 and 23 are met by a window of 0.3 on either side
  // instead of by equality: 20.1 plays the foot sound, 20.5 does not.
  if (t >= 19.7f && t <= 20.3f) RoomSoundOf(ROOM_SOUND_FOOT, 5, &p->position, p);
  if (t >= 22.7f && t <= 23.3f) PlPlayVoice(13);
  MotUpdate(p);
}

// The busy flag makes Lasers skip its tests on later passes; without it a beam still touching the
// player would restart the burn every frame.
void Burn() {
  RoomGlobalOn(kGlobalBusy);
  if (const uint8_t* table = CoreDataSlot(kVibrationTable)) PadVibratePattern(table, kVibrationBurn, 1);
  CamShakeStart(0, 0, 5, 22.0f, 2);
  RoomTrace("PlSetExtRoutine burnt");
  PlSetExtRoutine(nullptr, PlayerBurnt);
}

// One button must be newly pressed while the other is down, in either order. Pressing B five
// frames after A counts as long as A is still held, but keeping both held from before does not.
bool Combination() {
  const uint64_t trg = g_PadWork.TRG, on = g_PadWork.ON;
  return ((trg & kComboA) && (on & kComboB)) || ((on & kComboA) && (trg & kComboB));
}
void Prompt() {
  RoomTrace("ActionPromptAdd %d", kPromptCaption);
  ActionPromptAdd(g_ActionPrompts, kPromptCaption, kPromptBucket, nullptr, nullptr, PROMPT_ANY_STATE, kPromptKind,
                  PROMPT_EVENT, 0);
}

void EvasionStart(EnemyBase* p, const Evasion& e, bool save) {
  R318Work& w = *g_work;
  // The first part of an evasion keeps the player's place and then moves the model to the origin
  // with no turn, so the scripted motion plays from there. The second part of stage 3 passes
  // false: the player is already at the origin, and saving again would overwrite the kept place.
  if (save) {
    w.saved_pos = p->position, w.saved_rot = p->rotation;
    const Vec4 zero{0.0f, 0.0f, 0.0f, 1.0f}, still{};
    ModelSetPos(p, &zero);
    ModelSetRot(p, &still);
  }
  // Collision stays off for the whole evasion; EvasionEnd switches it on again and releases the
  // input lock taken below.
  p->body.flags &= static_cast<uint16_t>(~HIT_BODY_ON);
  PadLock(kLockLow, kLockHigh);
  Play(p, e.playerBlock, 0, kMotionPlayer);
  RoomFx(p, e.effect, kGroupEvasion);
  w.bgm_channel = EvtBgmStart(e.stream, 1);
  BeamsPlay(e.beams, e.beamBlock, 0);
}
// Undoes EvasionStart and closes the stage. LasersOff marks the stage as passed, which for stage 4
// also starts Finale.
void EvasionEnd(EnemyBase* p, int stage) {
  RoomGlobalOn(kGlobalStageEnd);
  LasersOff(stage);
  p->body.flags |= HIT_BODY_ON;
  g_SystemWork->room.gameFlags &= ~kGameFlagInputLock;
  EffectsEnd(kIdRoom, kGroupEvasion);
  RoomTrace("PlClearExtRoutine");
  PlClearExtRoutine();
}
void Dodge(EnemyBase* p, const Evasion& e, int stage) {
  // Set again on every frame, so the timer can't run down while the evasion plays.
  p->hitRecord.timer = kEvasionHitTimer;
  if (p->routine[2] == 0) {
    p->routine[2] = 1;
    EvasionStart(p, e, true);
  }
  // A nonzero result means the motion is over. On the first frame the motion is started above and
  // already advanced here.
  if (MotUpdate(p)) EvasionEnd(p, stage);
}
void Dodge2(EnemyBase* p) { Dodge(p, kDodge2, 2); }
void Dodge4(EnemyBase* p) { Dodge(p, kDodge4, 4); }

// Stage 3's evasion in two parts: the beams light 10 frames in; 32 frames in the prompt comes again, and
// its combination (before the first motion ends and within 63 frames) leads to the second part.
void Dodge3(EnemyBase* p) {
  R318Work& w = *g_work;
  // Step 0 starts the first part, 1 plays it and waits for the combination, 2 plays the second
  // part to its end.
  uint8_t& step = p->routine[2];
  p->hitRecord.timer = kEvasionHitTimer;
  if (step == 0) {
    step = 1;
    w.fire_delay = w.prompt_delay = 0;
    EvasionStart(p, kDodge3A, true);
  }
  if (step == 2) {
    if (MotUpdate(p)) EvasionEnd(p, 3);
    return;
  }
  if (++w.fire_delay == 10) BeamsDrawn(kStageTable[3].beams);
  ++w.prompt_delay;
  // The count is raised before this test, so the prompt first shows on pass 33. On pass 63 the
  // combination is still looked at before the failure test below, so a press on that last pass
  // succeeds.
  if (w.prompt_delay > 32) {
    Prompt();
    if (Combination()) {
      step = 2;
      w.prompt_delay = 0;
      EvasionStart(p, kDodge3B, false);
      return;
    }
  }
  if (MotUpdate(p) || w.prompt_delay >= 63) {
    RoomGlobalOn(kGlobalBusy);
    // PlayerBurnt uses the same step byte, so it has to be back at 0 before Burn hands the player
    // over, or the burn would skip its opening step.
    step = 0;
    Burn();
  }
}

// ---- The laser stages --------------------------------------------------------------------------------------

int Stage3Timer() {
  const int rank = g_SystemWork->game.rank;
  return rank <= 3 ? 90 : rank <= 6 ? 80 : rank <= 9 ? 70 : 60;
}
// Widens the prompt's reach at low ranks. Stage 2's 4000 becomes 6400 at rank 3 and stays 4000
// from rank 10 on; the hit reach is not scaled.
float PromptScale() {
  const int rank = g_SystemWork->game.rank;
  return rank <= 3 ? 1.6f : rank <= 6 ? 1.4f : rank <= 9 ? 1.2f : 1.0f;
}

// Task for one stage: it sets up the beams, then tests the player once a frame until the stage-end
// flag rises. Burns and evasions run as player routines beside it and report back only through the
// flags.
void Lasers(uint32_t stage) {
  R318Work& w = *g_work;
  const Stage& s = kStageTable[stage];
  // LasersOff leaves the stage-end flag up from the stage before, so without this clearing the
  // loop below would stop on its first pass.
  for (uint32_t f : {kGlobalStageEnd, kGlobalBusy, kGlobalTimer}) RoomGlobalOff(f);
  w.fire_delay = w.dodge_timer = 0;
  // Stages 0 and 4 are left out because the area 8 and area 9 scenes have already started their
  // lines. Stage 3 gets only the glow here; its lines come later from BeamsDrawn.
  if (stage >= 1 && stage <= 3) {
    if (stage != 3) RoomSound(kSoundBeams);
    EffectsEnd(kIdBeam, kGroupGlow);
    if (stage == 3) BeamEffects(s.beams, kKindGlow, kGroupGlow);
    else BeamEffects(s.beams, kKindLine, kGroupLines);
  }
  if (stage == 1) {
    // The lead-in loops: it is over at beam 0's first turn (or once beam 0 has no motion).
    BeamsPlay(5, kBlockLeadIn, kMotionBeamLoop);
    while (Beam(0) && !RoomMotionEnded(Beam(0)) && !RoomMotionWrapped(Beam(0))) EvtWait(1);
  }
  // Stages 0 and 1 loop their sweep until another stage replaces them, while the later stages play
  // theirs once.
  BeamsPlay(s.beams, s.main, stage <= 1 ? uint32_t{kMotionBeamLoop} : 0u);
  // The wait sits in the loop's step, so every continue below still gives up the frame.
  for (;; EvtWait(1)) {
    // Tested before the busy flag, because an evasion raises the stage end while busy is still up;
    // the other order would keep the task waiting for good.
    if (FlagArrayTest(kGlobalStageEnd)) break;
    if (FlagArrayTest(kGlobalBusy)) continue;
    EnemyBase* player = static_cast<EnemyBase*>(g_PlayerUnit);
    if (!player) continue;
    if (stage <= 1) {
      for (int k = 0; k < s.beams; ++k) {
        ModelObject* b = Beam(k);
        if (!b || !RoomModelPart(b, kPartFrom) || !RoomModelPart(b, kPartTo)) continue;
        const Vec4 from = RoomPartPoint(b, kPartFrom), to = RoomPartPoint(b, kPartTo);
        Vec4 point{}, normal{};
        // Each beam is tested as a segment between its two parts, and the first one that touches
        // the player is enough.
        if (!PlHitTestShot(&from, &to, &point, &normal, nullptr)) continue;
        RoomGlobalOn(kGlobalBusy);
        Burn();
        break;
      }
      continue;
    }
    // Beam 0 stands for the whole group and only x counts. With the beam at 5000, a player at 3500
    // or at 6500 is 1500 away.
    const float px = RoomPartPoint(Beam(0), kPartFrom).x, dx = px > player->position.x ? px - player->position.x
                                                                                          : player->position.x - px;
    if (stage == 3) {
      if (dx <= kStage3Reach) {
        // The timer is set only on the first pass within reach, so stepping back and forth can't
        // refill it.
        if (!FlagArrayTest(kGlobalTimer)) {
          RoomGlobalOn(kGlobalTimer);
          w.dodge_timer = Stage3Timer();
        }
        Prompt();
        if (Combination()) {
          RoomGlobalOn(kGlobalBusy);
          RoomTrace("PlSetExtRoutine dodge 3");
          PlSetExtRoutine(nullptr, Dodge3);
          continue;
        }
      }
      // Once the timer runs, moving back out of reach burns as surely as letting it expire. The
      // countdown starts on the pass that sets it, so 90 runs out on the 90th pass.
      if (FlagArrayTest(kGlobalTimer) && (--w.dodge_timer <= 0 || dx > kStage3Reach)) {
        BeamsDrawn(s.beams);
        RoomGlobalOn(kGlobalBusy);
        Burn();
      }
      continue;
    }
    if (dx <= s.promptReach * PromptScale()) {
      Prompt();
      if (Combination()) {
        RoomGlobalOn(kGlobalBusy);
        RoomTrace("PlSetExtRoutine dodge %u", stage);
        PlSetExtRoutine(nullptr, stage == 2 ? Dodge2 : Dodge4);
        continue;
      }
    }
    // In stage 2 the side counts as well: with the beam at 5000, a player at 5150 is outside the
    // reach of 100 but already past the beam, and burns.
    if (dx <= s.hitReach || (stage == 2 && player->position.x > px)) {
      RoomGlobalOn(kGlobalBusy);
      Burn();
      continue;
    }
    // Stage 2 may also end with no evasion, when beam 0's motion finishes before it reaches the
    // player. It counts as passed all the same, so stage 3 can follow.
    if (stage == 2 && RoomMotionEnded(Beam(0))) {
      RoomGlobalOn(kGlobalStageEnd);
      LasersOff(2);
    }
  }
  // Cleared before the task ends, so LasersStart doesn't find a finished task in the slot.
  w.laser_task = nullptr;
  EvtTaskEnd();
}

// Keeps to one laser task at a time: a stage still running is killed before the new one starts, as
// two loops would share the same flags and timers.
void LasersStart(uint32_t stage) {
  R318Work& w = *g_work;
  if (RoomTaskRuns(w.laser_task, Lasers)) EvtTaskKill(w.laser_task);
  RoomTrace("LaserStage %u", stage);
  w.laser_task = RoomStart(Lasers, stage);
}

// Started by IntroEnd. Each request starts its stage once, as the started flag stays up even if
// the request does.
void StageWatch(uint32_t) {
  for (; !RoomFlagIs(kFlagDone); EvtWait(1)) {
    for (uint32_t stage = 0; stage < 4; ++stage) {
      if (!FlagArrayTest(kGlobalStageRequest + stage) || FlagArrayTest(kGlobalStageStarted + stage)) continue;
      // The request is not lost while stage 2 is unfinished; it is looked at again every frame
      // until flag 21 is up.
      if (stage == 3 && !FlagArrayTest(kGlobalStagePassed + 2)) continue;
      RoomGlobalOn(kGlobalStageStarted + stage);
      // Stages 0 and 1 have no end of their own, so the next stage closes them: starting stage 1
      // calls LasersOff(0). It has to come before LasersStart, because it hides the emitters and
      // ends the lines that the new stage sets up.
      if (stage == 1 || stage == 2) LasersOff(static_cast<int>(stage) - 1);
      LasersStart(stage);
    }
  }
  EvtTaskEnd();
}

// ---- The doors -----------------------------------------------------------------------------------------------

void LeafZ(ModelObject* leaf, float z) {
  const Vec4 at{leaf->position.x, leaf->position.y, z, 1.0f};
  ModelSetPos(leaf, &at);
}
// A refused wall (the collision pool full) is skipped.
void WallAt(HitObject* wall, const ModelObject* leaf) {
  if (wall) HitObjSetMatrix(wall, &leaf->position, &leaf->rotation);
}
// Each leaf carries two walls, one in each collision system, and all four must follow every move
// or the opening and its collision would part.
void WallsPlace(R318DoorPair& d, ModelObject* a, ModelObject* b) {
  WallAt(d.wall_a, a), WallAt(d.enemy_wall_a, a);
  WallAt(d.wall_b, b), WallAt(d.enemy_wall_b, b);
}
// Puts a pair in the shut state at once, without sliding or sound. The state bytes are cleared
// even when a leaf is gone.
void DoorReset(int n) {
  R318DoorPair& d = g_work->doors[n];
  d.opening = d.at_end = 0;
  ModelObject *a = RoomUnit<ModelObject>(d.leaf_a), *b = RoomUnit<ModelObject>(d.leaf_b);
  if (!a || !b) return;
  LeafZ(a, d.rest_z_a);
  LeafZ(b, d.rest_z_b);
  WallsPlace(d, a, b);
}

void DoorStep(R318DoorPair& d, ModelObject* a, ModelObject* b, bool open) {
  // A changed request sets at_end to the value that lets the matching slide below run. It works in
  // mid-slide too: a pair told to shut after five steps goes back from 500 in five steps.
  if (open != static_cast<bool>(d.opening)) {
    d.opening = open, d.at_end = !open;
    RoomSound(kSoundDoor, &a->position, a);
  }
  if (open && !d.at_end) {
    LeafZ(a, a->position.z + kDoorStep), LeafZ(b, b->position.z - kDoorStep);
    // Only leaf a is measured, since b mirrors it step for step. Opening takes 1700 / 100 = 17
    // steps, and both leaves are then set to exact end values so no error builds up.
    if (a->position.z >= d.rest_z_a + kDoorTravel) {
      LeafZ(a, d.rest_z_a + kDoorTravel), LeafZ(b, d.rest_z_b - kDoorTravel);
      d.at_end = 1;
    }
  } else if (!open && d.at_end) {
    LeafZ(a, a->position.z - kDoorStep), LeafZ(b, b->position.z + kDoorStep);
    if (a->position.z <= d.rest_z_a) {
      LeafZ(a, d.rest_z_a), LeafZ(b, d.rest_z_b);
      d.at_end = 0;
    }
  }
}

// One task per pair, for as long as both leaves exist. The references are resolved again on each
// active pass, so a leaf that goes away ends the task.
void DoorPair(uint32_t n) {
  R318DoorPair& d = g_work->doors[n];
  ModelObject *a = RoomSetObjMoved(kLeaves[n][0]), *b = RoomSetObjMoved(kLeaves[n][1]);
  if (!a || !b) {
    RoomFault("no door leaves %d and %d", kLeaves[n][0], kLeaves[n][1]);
    return EvtTaskEnd();
  }
  RoomUnitSet(&d.leaf_a, a);
  RoomUnitSet(&d.leaf_b, b);
  // Read before anything moves the leaves, as both the slides and DoorReset rely on these being
  // the shut positions.
  d.rest_z_a = a->position.z, d.rest_z_b = b->position.z;
  const Vec4 wallA[4] = {{-100.0f, 0.0f, 0.0f, 1.0f}, {100.0f, 0.0f, 0.0f, 1.0f}, {100.0f, 0.0f, 1500.0f, 1.0f},
                         {-100.0f, 0.0f, 1500.0f, 1.0f}};
  const Vec4 wallB[4] = {{-100.0f, 0.0f, -1500.0f, 1.0f}, {100.0f, 0.0f, -1500.0f, 1.0f}, {100.0f, 0.0f, 0.0f, 1.0f},
                         {-100.0f, 0.0f, 0.0f, 1.0f}};
  // The walls are 200 wide and 1500 long, a's running toward positive z and b's toward negative z.
  // All four are made at leaf a's place; DoorReset below moves b's walls to their own leaf.
  d.wall_a = HitObjCreateProc(&HitSysSat, &a->position, &a->rotation, wallA, 3000.0f, 64, 0);
  d.wall_b = HitObjCreateProc(&HitSysSat, &a->position, &a->rotation, wallB, 3000.0f, 64, 0);
  d.enemy_wall_a = HitObjCreateProc(&HitSysEat, &a->position, &a->rotation, wallA, 3000.0f, 64, 0);
  d.enemy_wall_b = HitObjCreateProc(&HitSysEat, &a->position, &a->rotation, wallB, 3000.0f, 64, 0);
  if (!d.wall_a || !d.wall_b || !d.enemy_wall_a || !d.enemy_wall_b) RoomFault("door pair %u: a wall refused", n);
  DoorReset(static_cast<int>(n));
  for (;; EvtWait(1)) {
    // While frozen the task touches nothing, which lets AreaIntro slide the first pair itself.
    if (FlagArrayTest(kGlobalDoorsFrozen)) continue;
    a = RoomUnit<ModelObject>(d.leaf_a), b = RoomUnit<ModelObject>(d.leaf_b);
    if (!a || !b) break;
    DoorStep(d, a, b, FlagArrayTest(kGlobalDoor + n) != 0);
    WallsPlace(d, a, b);
  }
  EvtTaskEnd();
}

// ---- The scenes ----------------------------------------------------------------------------------------------

void PlayerFree(EnemyBase* p) {
  if (!p) return;
  RoomPauseRun(p, 0);
  SceUnitEventEnd(p, 0);
}
void PlayerScripted(EnemyBase* p) {
  if (!p) return;
  SceUnitEventBegin(p);
  RoomPauseRun(p, 1);
}
void PlayerAt(EnemyBase* p, const Vec4& at, float yaw) {
  if (!p) return;
  const Vec4 turn{0.0f, yaw, 0.0f, 0.0f};
  ModelSetPos(p, &at);
  ModelSetRot(p, &turn);
}
// Also switches the player's collision off, so a scene that calls this must switch it on at its
// end, as Area9End and Scene14End do.
void PlayerSaveZero(EnemyBase* p) {
  R318Work& w = *g_work;
  w.saved_pos = p->position, w.saved_rot = p->rotation;
  const Vec4 zero{0.0f, 0.0f, 0.0f, 1.0f}, still{};
  ModelSetPos(p, &zero);
  ModelSetRot(p, &still);
  p->body.flags &= static_cast<uint16_t>(~HIT_BODY_ON);
}

// Reached both by skipping the scene and by playing it through, so it sets the full end state
// itself instead of counting on how far AreaIntro came.
void IntroEnd(uint32_t) {
  RoomStart(StageWatch);
  DoorReset(0);
  EffectsEnd(kIdRoom, kGroupLines);
  // The flag tells whether the scene had already lit the beams. After an early skip they are lit
  // here; otherwise a second set of lines would be added.
  if (!FlagArrayTest(kGlobalFirstBeams)) {
    RoomGlobalOn(kGlobalFirstBeams);
    BeamEffects(3, kKindLine, kGroupLines);
    RoomSound(kSoundBeams);
  }
  Corridor(kCorridorIntroFx);
  RoomAreasEnable({10, 11}, 1);
  PlayerFree(Player());
  SceEventUnlock(0);
  EvtTaskEnd();
}

void AreaIntro(uint32_t) {
  if (FlagArrayTest(kGlobalIntro)) return EvtTaskEnd();
  RoomGlobalOn(kGlobalIntro);
  RoomGlobalOn(kGlobalDoorsFrozen);
  RoomDoorUnlockOff(kLockFirst);
  AreaEnable(kAreaIntro, 0);
  // Cleared before the skip is armed, because IntroEnd reads it to decide whether the beams still
  // have to be lit.
  RoomGlobalOff(kGlobalFirstBeams);
  SceEventLock(0);
  RoomSkipArm(IntroEnd, -1);
  EnemyBase* p = Player();
  PlayerScripted(p);
  PlayerAt(p, Vec4{-17700.0f, -1.0f, 4428.0f, 1.0f}, 1.57f);
  RoomCamera(3);
  R318DoorPair& d = g_work->doors[0];
  // Slides the first pair shut if it stands open. A pair already at rest drops out at once, and
  // DoorReset then sets the exact places and the walls.
  for (ModelObject* a; (a = RoomUnit<ModelObject>(d.leaf_a)) && a->position.z > d.rest_z_a; EvtWait(1)) {
    ModelObject* b = RoomUnit<ModelObject>(d.leaf_b);
    LeafZ(a, a->position.z - kDoorStep);
    if (b) LeafZ(b, b->position.z + kDoorStep);
  }
  DoorReset(0);
  Corridor(kCorridorIntroFx);
  BeamsPlay(3, kBlockIntroBeams, 0);
  RoomGlobalOn(kGlobalFirstBeams);
  BeamEffects(3, kKindLine, kGroupLines);
  RoomSound(kSoundBeams);
  while (Beam(0) && !RoomMotionEnded(Beam(0))) EvtWait(1);
  // Disarmed before the direct call, so a late skip can't run IntroEnd a second time.
  RoomSkipDisarm();
  IntroEnd(0);
}

void Area9End(uint32_t) {
  R318Work& w = *g_work;
  if (EnemyBase* p = Player()) {
    p->body.flags |= HIT_BODY_ON;
    PlayerFree(p);
    // Puts the player back from the origin to the place PlayerSaveZero kept; the heading left at
    // the end is the fixed quarter turn below, not the saved one.
    ModelSetPos(p, &w.saved_pos);
    ModelSetRot(p, &w.saved_rot);
    const Vec4 turn{0.0f, -kHalfPi, 0.0f, 0.0f};
    ModelSetRot(p, &turn);
  }
  EffectsEnd(kIdRoom, kGroupEvasion);
  LasersStart(4);
  EvtTaskEnd();
}

// Area 9 answers by the number of visits: the first plays the scene and leads to stage 4, the
// second restarts the beams near the end of their sweep, and later ones only make the sound.
void AreaStage4(uint32_t) {
  EnemyBase* p = Player();
  RoomSound(kSoundStage4, p ? &p->position : nullptr);
  if (FlagArrayTest(kGlobalArea9Once)) {
    if (FlagArrayTest(kGlobalArea9Twice)) return EvtTaskEnd();
    RoomGlobalOn(kGlobalArea9Twice);
    for (int k = 0; k < kBeams; ++k) {
      const MotionData* m = Motion(kBlockStage4Late + k);
      // The start lies 20 before the motion's frameWord: 120 starts at 100, while 20 or less
      // starts at 0 so the start can't go negative.
      if (m && Beam(k)) Play(Beam(k), kBlockStage4Late + k, 0, 0, m->frameWord > 20 ? m->frameWord - 20 : 0);
    }
    return EvtTaskEnd();
  }
  RoomGlobalOn(kGlobalArea9Once);
  SceMessageEx(2, 4, -1, 4);
  CamReturnToArea(0);
  if (p) {
    PlayerSaveZero(p);
    PlayerScripted(p);
    Play(p, kBlockStage4Player, 0, kMotionPlayer);
    RoomFx(p, 12, kGroupEvasion);
    MotUpdate(p);
  }
  BeamsPlay(kBeams, kBlockStage4Beams, 0);
  EffectsEnd(kIdBeam, kGroupGlow);
  BeamEffects(kBeams, kKindLine, kGroupLines);
  RoomSound(kSoundBeams);
  // The player is fetched again each frame, so the scene ends instead of using a dead pointer if
  // the unit goes away.
  while ((p = Player()) && !RoomMotionEnded(p)) {
    p->hitRecord.timer = kStage4HitTimer;
    EvtWait(1);
  }
  RoomSkipDisarm();
  Area9End(0);
}

void Finale(uint32_t) {
  if (RoomFlagIs(kFlagDone)) return EvtTaskEnd();
  // Raised before the first wait, so a second start of this task ends at the test above, and
  // StageWatch stops while the closing scene is still playing.
  RoomFlagOn(kFlagDone);
  SceEventLock(0);
  RoomCamera(4);
  EvtWait(30);
  Corridor(kCorridorFx);
  EnemyBase* p = Player();
  RoomSound(kSoundFinaleA, p ? &p->position : nullptr);
  RoomSound(kSoundFinaleB);
  RoomMessage(1, 0x20);
  RoomDoorUnlockOn(kLockFirst);
  RoomDoorUnlockOn(kLockSecond);
  RoomCameraWait();
  // Gives the door pairs back to their own tasks, which have stood still since the intro froze
  // them.
  RoomGlobalOff(kGlobalDoorsFrozen);
  RoomAreasEnable({15, kAreaStage4, 10, 11}, 0);
  SceEventUnlock(0);
  EvtTaskEnd();
}

// Shared by a skip and by the normal end. It stops whichever music bgm_channel holds at that
// moment, the first piece or the second, and undoes the collision and weapon changes AreaScene14
// made.
void Scene14End(uint32_t) {
  EnemyBase* p = Player();
  if (p) {
    PlayerAt(p, Vec4{19760.0f, 448.0f, 4375.0f, 1.0f}, -1.57f);
    ModelUpdateBindPose(p, 0);
    PlayerFree(p);
    p->body.flags |= HIT_BODY_ON;
    PlShowWeapon(0, 0);
  }
  ROOM_CALL(BgmControl, g_work->bgm_channel, BGM_CONTROL_STOP, 0, 0);
  SceEventUnlock(0);
  EvtTaskEnd();
}

void AreaScene14(uint32_t) {
  R318Work& w = *g_work;
  SceEventLock(0);
  w.bgm_channel = ROOM_CALL(BgmPlay, 1, kMusicScene14, BGM_RESUME, 0, 0);
  RoomSkipArm(Scene14End, -1);
  EnemyBase* p = Player();
  if (p) {
    PlayerSaveZero(p);
    PlayerScripted(p);
    PlShowWeapon(1, 1);
    Play(p, kBlockScene14A, 0, kMotionPlayer);
  }
  while ((p = Player()) && !RoomMotionEnded(p)) EvtWait(1);
  SceMessageCam(3, -1, -1);
  // The new channel replaces the first in the work block, so from here Scene14End stops the second
  // piece.
  w.bgm_channel = EvtBgmStart(kMusicScene14B, 1);
  if ((p = Player())) Play(p, kBlockScene14B, 0, kMotionPlayer);
  while ((p = Player()) && !RoomMotionEnded(p)) EvtWait(1);
  RoomSkipDisarm();
  Scene14End(0);
}

// Makes all the emitters at the origin and hidden; BeamsPlay shows those a stage needs and its
// motions place them. A failure stops the loop, but emitters already made stay in use.
void Emitters() {
  R318Work& w = *g_work;
  uint32_t ml = 0, tl = 0;
  uint8_t* model = RoomDataBlock(kBlockModel, &ml);
  uint8_t* texture = RoomDataBlock(kBlockTexture, &tl);
  if (!model || !texture) return RoomFault("emitter blocks %d and %d", kBlockModel, kBlockTexture);
  const Vec4 zero{0.0f, 0.0f, 0.0f, 1.0f}, still{};
  for (int k = 0; k < kBeams; ++k) {
    ModelObject* o = SetObjCreate(model, ml, texture, tl, &zero, &still, nullptr, 1);
    if (!o) return RoomFault("emitter %d", k);
    RoomUnitSet(&w.beams[k], o);
    RoomPauseRun(o, 1);  // the beams sweep on under the scenes' lock
    ModelPmdAttach(kEmitterDrawing, o, nullptr, MODEL_PMD_CLASS_ROOM);
    SetObjSetHook(o, BeamHook);
    RoomUnitShow(o, false);
    o->flags |= kUnitHeldBit;
    o->volume.flags = kDrawScripted;
  }
}

}  // namespace

void R318Init() {
  // The work block comes first because the tasks, the area scenes and Emitters below all read
  // g_work.
  if (!RoomWorkTake(&g_work)) return RoomFault("no work block");
  R318Work& w = *g_work;
  // Areas 10 and 11 stay off until IntroEnd enables them.
  RoomAreasEnable({10, 11, 15}, 0);
  if (!RoomFlagIs(kFlagDone)) {
    RoomAreaSet(kAreaIntro, AreaIntro);
    RoomAreaSet(kAreaStage4, AreaStage4);
  }
  for (uint32_t n = 0; n < kDoorPairs; ++n) RoomStart(DoorPair, n);
  AreaSetCallback(kAreaLift, ROOM_TASK_LEVEL, 0, SceLiftRide, SceLiftRecordIndex(&kLeave), ROOM_TASK_PLAIN);
  AreaSetPromptStyle(kAreaLift, 1);
  // The arrival ride plays only when the player comes from room 0x31a; any other way in starts
  // without it.
  if (g_SystemWork->game.previousRoom == kArrive.nextRoom) RoomStart(SceLiftRide, SceLiftRecordIndex(&kArrive));
  if (!RoomFlagIs(kFlagNoScene14)) RoomAreaSet(kAreaScene14, AreaScene14);
  RoomFx(nullptr, kCorridorFx, kGroupCorridor);
  Emitters();
  w.laser_task = nullptr;
  w.bgm_channel = -1;
}

// Nothing is polled here: the room runs on its event tasks, area callbacks, player routines and
// the emitters' hook.
void R318Frame() {}
