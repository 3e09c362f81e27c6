/*
 * Runs the scripted encounters of the carried prop: a chase along the room's EMI points, a trap
 * that falls and a trap the player must dodge. The work is split between prop functions, called by
 * the prop's state dispatch with their step in routine[2], and routines installed on the player or
 * partner, which find the prop again through linkedUnit. The two sides share the prop's fields; a
 * prompt callback sets dodged, which closes the prompt. The chase and the dodge trap lock the pad
 * as they begin, and GiveBack returns control when the player comes through. Views are composed in
 * g_camera and put over the game's camera by Install.
 */
#include "prog/objem/carried/em_carried_sequence.h"

#include <algorithm>
#include <cmath>

#include "prog/enemy/family/path/emi_block.h"
#include "prog/enemy/hit/em_hit.h"
#include "prog/enemy/lib/em_damage.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/enemy/seam/em_player_port.h"
#include "prog/object/common/obj_calls.h"
#include "prog/objem/carried/em_carried_prop.h"
#include "prog/objem/frame/objem_frame.h"
#include "prog/player/base/pl_motion.h"
#include "prog/player/base/player_base.h"
#include "prog/runtime/input/pad.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/reader/read.h"
#include "prog/runtime/memory/work.h"
#include "prog/runtime/seam/rt_sound_port.h"
#include "prog/runtime/states/snapshot.h"
#include "prog/scenario/data/read.h"
#include "prog/scenario/data/tag_block.h"
#include "prog/scenario/route/route.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/hud/hud.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/motion/motion.h"
#include "prog/world/motion/motion_data.h"
#include "prog/world/objects/unit_refs.h"
#include "prog/world/prompt/action_prompt.h"
#include "prog/world/view/camera_view.h"

namespace {

constexpr float kPi = 3.1415927f;
// The pad lock of the sequences (every button but the ones the routines read).
constexpr uint32_t kPadLockLow = 0xEFCF1000u, kPadLockHigh = 0x540u;
constexpr uint64_t kButtonMash = PROMPT_BUTTON_A;
// The last value is a whole room word and is compared with Room(); the others are low bytes,
// compared with RoomIndex().
enum : uint16_t { kStage1 = 1, kRoomR104 = 4, kRoomR106 = 6, kRoomR10a = 10, kRoomR119 = 0x19, kRoomR11e = 0x11E };
enum : int { kSoundRolling = 5, kSoundRolled = 6, kSoundBounce = 7, kSoundTrapFall = 8, kSoundTrapDodge = 4 };
enum : int { kBankProp = 1, kBankGround = 204, kBankPlayer = 3 };
// The run prompt shows the mash button; the dodge prompt wants both face buttons (variant A) or both
// shoulder buttons (variant B), and no other button.
enum : int { kCaptionRun = 24, kCaptionDodge = 37, kPromptBucket = 5, kRunPromptKind = 2 };
enum : int { kDodgeBothFaceButtons = 4, kDodgeBothShoulders = 3 };
enum : uint32_t { kRunPromptFlags = PROMPT_ANY_STATE, kDodgePromptFlags = PROMPT_ANY_STATE | PROMPT_EXCLUSIVE };
enum : uint32_t { kVibrationCatch = 11 };
enum : int { kVoiceKilled = 13 };
// Distances here are compared squared, so each reach is multiplied by itself at its use.
constexpr float kStartReach = 3000.0f, kPointReach = 500.0f, kMarkReach = 3000.0f, kDodgeReach = 3000.0f;
// Half the step of the prop's free flight: at the 500 cap a frame turns it by about 0.314.
constexpr float kRollStep = 0.002f * 0.31415927f;
constexpr float kFloorUp = 600.0f, kFloorDown = 100000.0f;
enum : uint8_t { kEnemyCue = 28, kIdTrapEnemy = 0x2B, kTrapEnemyGuard = 0x8 };

// The player routines' work words in the player's work record.
enum : uint32_t {
  // The counter serves twice in the chase routine: 85 passes of approach, then 20 passes of camera
  // after the dodge. The mash, target and side words hold nothing useful until step 2 fills them.
  kWordCounter = 0,
  kWordMash = 1,
  kWordLevel = 2,
  kWordFrames = 3,
  kWordTarget = 4,
  kWordSide = 5,
  kWordReached = 6,
  kWordVariant = 7,
  // Kept in an integer word, so it must go through PlWordFloat and PlWordSetFloat.
  kWordBlend = 8,  // a float
};

uint16_t Room() { return g_SystemWork->game.currentRoom; }
uint16_t RoomIndex() { return Room() & 0xFF; }
// The high byte is the stage and the low byte the room: 0x0119 is stage 1, room 0x19.
bool InStage1Room(uint16_t index) { return (Room() >> 8) == kStage1 && RoomIndex() == index; }

EnemyBase* Player() { return g_PlayerUnit ? static_cast<EnemyBase*>(g_PlayerUnit) : nullptr; }
EnemyBase* Partner() { return g_PartnerUnit ? static_cast<EnemyBase*>(g_PartnerUnit) : nullptr; }
// Null once the prop is gone or the link leads to something else, so the routines test it before
// use.
EmCarriedProp* Linked(EnemyBase* unit) { return EmCarriedPropOf(unit->linkedUnit.Get()); }
// Health is passed in because the player's and the partner's are kept in the game work, not read
// from the unit here.
bool Open(const EnemyBase* u, int hp) { return hp > 0 && !EmHitIsActive(&u->hitRecord); }

Vec4 FirstPart(ModelObject* u) { return u->parts ? ObjemMatrixPoint(u->parts->world) : u->position; }
// A unit without parts, or without joint n, answers with its position, so callers always get a
// usable point.
Vec4 PartPoint(ModelObject* u, int n) {
  ModelPart* p = u->parts ? ModelGetJoint(u, n) : nullptr;
  return p ? ObjemMatrixPoint(p->world) : u->position;
}
// The squared distance on the ground plane; height does not count.
float Flat2(const Vec4& a, const Vec4& b) { return MathDistSqXZ(&a, &b); }

// The first EMI point of the kind from index `from` on (its index), or -1.
int FindPoint(uint8_t kind, int from, EmiPoint* out) {
  // The search writes each point it tries into out, so after -1 its contents belong to some other
  // kind. Callers must go by the index.
  const uint32_t n = EmiPointCount();
  for (uint32_t i = static_cast<uint32_t>(std::max(from, 0)); i < n; ++i)
    if (EmiPointGet(i, out) && out->kind == kind) return static_cast<int>(i);
  return -1;
}
int FindLastPoint(uint8_t kind, EmiPoint* out) {
  int last = -1;
  EmiPoint p{};
  // Restarting at i + 1 moves the search past each hit, and out is written for real hits alone, so
  // it stays untouched when there is none.
  for (int i = FindPoint(kind, 0, &p); i >= 0; i = FindPoint(kind, i + 1, &p)) last = i, *out = p;
  return last;
}

// ---- The class's camera ----------------------------------------------------------------------------

CamBlock g_camera;

// Starts from a copy of the game's camera so that fields not set here keep sensible values. The
// distance and view matrix depend on eye, target and up, so they come last. The block is static
// because its address is handed to the override.
void Install(const Vec4& eye, const Vec4& target, float fov) {
  CamBlock& c = g_camera;
  c = g_SystemWork->camera;
  c.eye = Vec4{eye.x, eye.y, eye.z, 1.0f};
  c.target = Vec4{target.x, target.y, target.z, 1.0f};
  c.up = Vec4{0.0f, -1.0f, 0.0f, 0.0f};
  c.fov = fov;
  c.distance = MathDistance(&c.eye, &c.target);
  CamCalcViewMatrix(&c);
  CamSetOverride(&c);
}
Vec4 Jitter(const Vec4& v, const Vec4& r) { return Vec4{v.x + r.x, v.y + r.y, v.z + r.z, 1.0f}; }
Vec4 Shake() { return Vec4{MathRandSF() * 10.0f, MathRandSF() * 10.0f, MathRandSF() * 10.0f, 0.0f}; }
Vec4 Apply(const ModelObject* u, float x, float y, float z) {
  const Vec4 l{x, y, z, 1.0f};
  Vec4 out{};
  MtxApplyPoint(&u->world, &l, &out);
  return out;
}
// t = 0 gives a, t = 1 gives b.
Vec4 Blend(const Vec4& a, const Vec4& b, float t) {
  return Vec4{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, 1.0f};
}

// A fixed eye for the room, with the first position as the default, that keeps looking at the
// prop's first part. Only the low byte of the room word is compared.
void RoomCamera(EmCarriedProp* p) {
  Vec4 eye{83070.0f, 11064.0f, -29906.0f, 1.0f};
  if (RoomIndex() == 0) eye = Vec4{-6801.0f, -1833.0f, -9193.0f, 1.0f};
  if (RoomIndex() == kRoomR106) eye = Vec4{15434.0f, 4482.0f, -7368.0f, 1.0f};
  if (RoomIndex() == kRoomR10a) eye = Vec4{-51287.0f, 15308.0f, 65768.0f, 1.0f};
  Install(eye, FirstPart(p), 50.0f);
}
void ChaseStartCamera() {
  if (RoomIndex() == kRoomR106) return Install({32002, -6025, 4672, 1}, {27490, -3769, 2875, 1}, 27.0f);
  if (RoomIndex() == kRoomR10a) return Install({-34645, 4086, 67755, 1}, {-39140, 6867, 69202, 1}, 27.0f);
  Install({53244, 3116, -28110, 1}, {58819, 4385, -28363, 1}, 27.0f);
}
void ChaseCamera(EnemyBase* player, float t) {
  const CamBlock& game = g_SystemWork->camera;
  // One random offset serves eye and target alike, so the picture trembles without the view
  // direction swinging.
  const Vec4 r = Shake();
  const Vec4 target = Jitter(Blend(game.target, Apply(player, 250.0f, 1500.0f, 0.0f), t), r);
  Vec4 eye = Jitter(Blend(game.eye, Apply(player, 500.0f, 200.0f, 3000.0f), t), r);
  Vec4 hit{}, normal{};
  // The line runs from the target outward, so the hit is a surface that stands between the player
  // and the eye. The eye is then put 250 in front of it, on the player's side.
  if (HitCheckLine(&HitSysEat, &target, &eye, &hit, &normal, 0, HIT_QUERY_SAT_8000)) {
    Vec4 back{target.x - hit.x, target.y - hit.y, target.z - hit.z, 0.0f};
    VecNormalizeOrZero(&back, &back);
    eye = Vec4{hit.x + back.x * 250.0f, hit.y + back.y * 250.0f, hit.z + back.z * 250.0f, 1.0f};
  }
  Install(eye, target, 27.0f);
}
void DodgeCamera(EnemyBase* player, int side) {
  // The side mirrors the x offsets of eye and target, matching the mirrored dodge motion.
  const float y = RoomIndex() == kRoomR106 ? 690.0f : 490.0f;
  const Vec4 r = Shake();
  Install(Jitter(Apply(player, side ? 30.0f : -30.0f, y, -1424.0f), r),
          Jitter(Apply(player, side ? -397.0f : 397.0f, 1301.0f, 1408.0f), r), 50.0f);
}
void SideCamera(EmCarriedProp* p, EnemyBase* player) {
  const CamBlock& game = g_SystemWork->camera;
  // The sign of the player's bearing from the prop picks the side the eye moves to, 10000 out on
  // the prop's x axis. The view goes a tenth of the way from the game's camera toward it.
  const float turn = MathYawDelta(&p->position, &player->position, p->rotation.y);
  Vec4 goal = Apply(p, turn < 0.0f ? -10000.0f : 10000.0f, 5000.0f, 0.0f);
  Install(Blend(game.eye, goal, 0.1f), Blend(game.target, FirstPart(player), 0.1f), 50.0f);
}
void TrapFixedCamera() { Install({-5217.81f, -12316.48f, -16037.2f, 1}, {-5256.36f, -10495.61f, -15051.18f, 1}, 50.0f); }

// ---- The chase -------------------------------------------------------------------------------------

// One line, once a prop, naming the room's data file when its EMI points lack what the chase needs.
void ReportCourse(EmCarriedProp* p, const char* fault) {
  if (p->reported) return;
  // Needed because Rest asks for the trigger on each pass and would otherwise print the line every
  // time.
  p->reported = 1;
  char file[32];
  ReadRoomFileName(g_SystemWork->game.currentRoom, file, sizeof file);
  ReadErrorPrint("carried prop", file, fault);
}

// Uses the first start point and the full distance, height included. A dead player, or one with a
// hit still active, does not start the chase.
bool PlayerAtStart() {
  const EnemyBase* player = Player();
  EmiPoint start{};
  if (!player || !Open(player, g_SystemWork->game.playerHp) || FindPoint(CARRIED_EMI_START, 0, &start) < 0) return false;
  return MathDistSq(&player->position, &start.position) <= kStartReach * kStartReach;
}

// Toward the current course point; past it (within 500) the next one; true at the course's end.
bool Steer(EmCarriedProp* p) {
  EmiPoint point{};
  // A missing point counts as the end of the course, so the prop is removed rather than left
  // rolling without a goal.
  if (p->point < 0 || !EmiPointGet(static_cast<uint32_t>(p->point), &point)) return true;
  if (Flat2(p->position, point.position) <= kPointReach * kPointReach) {
    // The search refills point with the next course point, which the direction below then uses in
    // the same pass.
    p->point = FindPoint(CARRIED_EMI_COURSE, p->point + 1, &point);
    if (p->point < 0) return true;
  }
  Vec4 d{point.position.x - p->position.x, 0.0f, point.position.z - p->position.z, 0.0f};
  VecNormalizeOrZero(&d, &d);
  // The speed-up flag brings the smaller gain: 3 a frame before the first heavy landing, about 1.3
  // after it.
  const float add = !p->speedUp ? 3.0f : g_SystemWork->game.rank >= 4 ? 1.3f : 1.27f;
  // The horizontal speed is kept and re-aimed, so a turn costs none of it. From rest the clamp
  // gives 50 at once; at 3 a frame, 500 is reached 150 frames later. The y velocity is left to
  // EmCarriedPropChase.
  const float speed = std::clamp(std::sqrt(p->velocity.x * p->velocity.x + p->velocity.z * p->velocity.z) + add, 50.0f, 500.0f);
  p->velocity.x = d.x * speed, p->velocity.z = d.z * speed;
  return false;
}

void CatchPlayer(EmCarriedProp* p) {
  EnemyBase* player = Player();
  if (!player || !Open(player, g_SystemWork->game.playerHp)) return;
  // Measured on the ground plane, so height gives no escape: with a radius of 2520 a player 2000
  // away is caught.
  if (Flat2(player->position, p->position) > p->radius * p->radius) return;
  ObjVibrate(kVibrationCatch);
  ObjShake(0, 5, 22.0f, 2);
  g_SystemWork->game.playerHp = 0;
  PlTakeHit(PL_REACT_BLAST, 0, 0);
}

// Reaches 1.5 times the radius, 3780 for a radius of 2520, to a point 1000 above each enemy's
// position. Those already without health are skipped, so their dying routine is not restarted.
void CrushEnemies(EmCarriedProp* p) {
  const Vec4 centre = FirstPart(p);
  const float reach = 1.5f * p->radius;
  for (BaseObject* b = g_EnemyPool.LiveHead(); b; b = b->next) {
    auto* u = static_cast<EnemyBase*>(b);
    if (u == p || !EmIsCommonFamily(u->id) || u->hp <= 0) continue;
    const Vec4 raised{u->position.x, u->position.y + 1000.0f, u->position.z, 1.0f};
    if (MathDistSq(&raised, &centre) > reach * reach) continue;
    u->hp = 0;
    u->routine[0] = EM_ROUTINE_DYING, u->routine[1] = 4, u->routine[2] = 0, u->routine[3] = 0;
  }
}

void CueEnemies(EmCarriedProp* p, int start) {
  int n = 0;
  for (BaseObject* b = g_EnemyPool.LiveHead(); b; b = b->next) {
    auto* u = static_cast<EnemyBase*>(b);
    if (!EmIsCommonFamily(u->id) || u->behaviourKind != kEnemyCue) continue;
    // The index runs on for each cued enemy, even when its motion is null, so the fourth takes
    // motion 0 again. The trigger and drawn flags are raised with or without a motion.
    if (const MotionData* m = p->chase.enemy[n++ % 3]) MotSet(u, &u->motion, m, nullptr, 3, 1, start);
    u->placeFlags |= CARRIED_TRIGGER;
    u->flags |= OBJEM_FLAG_DRAWN;
  }
}

// Comes after the floor correction in the chase, so the roll follows the corrected path and the
// matrix takes the final position.
void Roll(EmCarriedProp* p) {
  const Vec4 d{p->position.x - p->prevPosition.x, p->position.y - p->prevPosition.y, p->position.z - p->prevPosition.z, 0.0f};
  ObjemRollAlong(&p->world, d, std::fmin(std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z), 500.0f) * kRollStep);
  MtxSetTrans(&p->world, &p->position);
  ModelLinkPartMatrices(p);
  EmCarriedPropMarkPoints(p);
}

// The run prompt of the chase: it only shows (no callback).
void RunPrompt() {
  ActionPromptAdd(g_ActionPrompts, kCaptionRun, kPromptBucket, nullptr, nullptr, kRunPromptFlags, kRunPromptKind,
                  PROMPT_CALL, 0);
}

// The input is locked only once the course is found: a chase that is skipped leaves the player free.
void ChaseStart(EmCarriedProp* p) {
  EmiPoint first{};
  // Course points are followed in the order of the EMI table, starting with the first.
  p->point = FindPoint(CARRIED_EMI_COURSE, 0, &first);
  if (p->point < 0) {
    ReportCourse(p, "EMI has no course point: the chase is skipped");
    // Rest may rebuild the matrix from position and rotation, so both are read back from it first.
    // Since triggered stays 1, Rest does not start the chase again.
    p->position = ObjemMatrixPoint(p->world);
    MtxToEulerXYZ(&p->world, &p->rotation);
    return ObjemSetState(p, CARRIED_REST);
  }
  PadLock(kPadLockLow, kPadLockHigh);
  const int music = RoomIndex() == kRoomR104 ? 62 : RoomIndex() == kRoomR106 ? 60 : RoomIndex() == kRoomR10a ? 61 : -1;
  if (music >= 0) RtSoundPortGet().BgmPlay(1, music, BGM_FLAGS_SCREEN_MUSIC, 0, 0);
  CueEnemies(p, 0);
  p->body.flags &= static_cast<uint16_t>(~HIT_BODY_PUSH);
  if (EnemyBase* player = Player()) player->rotation.y = p->rotation.y;
  EmPlayerPortGet().PlSetExtRoutine(p, EmCarriedPropChaseRoutine);
  p->velocity = Vec4{};
  p->countdown = CARRIED_CHASE_COUNTDOWN;
  const bool r104 = InStage1Room(kRoomR104);
  // Room 4 of stage 1 begins with the speed-up already on and the floor test active. Elsewhere the
  // prop first falls freely for 25 moves, which at 10 a frame squared takes it 3250 down.
  p->speedUp = r104 ? 1 : 0;
  p->startDelay = r104 ? 0 : 25;
  p->routine[2] = 1;
}

// ---- The traps -------------------------------------------------------------------------------------

bool StepMotion(ModelObject* u) {
  // Without a motion the step counts as ended, so a sequence lacking one moves on instead of
  // waiting forever.
  if (!u->motion.data) return true;
  return PlMotionEnded(MotUpdate(u));
}

void ReachPlayer(EmCarriedProp* p, float reach) {
  EnemyBase* player = Player();
  // Without a kill motion the player cannot be caught. Once the kill routine has run, health is 0
  // and Open fails, so later passes of the trap do not install it again.
  if (!player || !p->playerKillMotion || !Open(player, g_SystemWork->game.playerHp)) return;
  const Vec4 first = FirstPart(p);
  if (MathDistSq(&player->position, &first) > reach * reach) return;
  EmPlayerPortGet().PlSetExtRoutine(p, EmCarriedPropPlayerKillRoutine);
}
// The same test as for the player, with the partner's own motion and health, and left out for one
// costume choice.
void ReachPartner(EmCarriedProp* p, float reach) {
  EnemyBase* partner = Partner();
  enum : uint8_t { kCostumeNoPartnerKill = 2 };
  if (!partner || !p->partnerKillMotion || g_SystemWork->game.costumeChoice == kCostumeNoPartnerKill) return;
  if (!Open(partner, g_SystemWork->game.partnerHp)) return;
  const Vec4 first = FirstPart(p);
  if (MathDistSq(&partner->position, &first) > reach * reach) return;
  EmPlayerPortGet().PartnerSetExtRoutine(p, EmCarriedPropPartnerKillRoutine);
}
// The first live enemy 0x2B in reach of its third part is struck down (unless it guards itself) and the
// prop breaks on it; true then.
bool ReachEnemy(EmCarriedProp* p) {
  const Vec4 first = FirstPart(p);
  // With the trap's radius of 2000 this reaches 4000.
  const float reach = p->radius + 2000.0f;
  for (BaseObject* b = g_EnemyPool.LiveHead(); b; b = b->next) {
    auto* u = static_cast<EnemyBase*>(b);
    if (u->id != kIdTrapEnemy || u->hp <= 0) continue;
    const Vec4 third = PartPoint(u, 2);
    if (MathDistSq(&third, &first) > reach * reach) continue;
    // The guard spares the enemy alone; the prop breaks on it either way.
    if (!(u->placeFlags & kTrapEnemyGuard))
      u->routine[0] = EM_ROUTINE_DAMAGE, u->routine[1] = 4, u->routine[2] = 0, u->routine[3] = 0;
    p->body.flags &= static_cast<uint16_t>(~HIT_BODY_PUSH);
    p->holdFlags |= CARRIED_HIDDEN;
    p->hp = 0;
    ObjEffectsKill(0, p->effectGroup, p);
    ObjEffect(nullptr, -1, &first, &p->rotation, kBankProp, 1);
    ObjSound(OBJEM_ROOM_SOUND, kSoundBounce, &p->position, 0);
    ObjemSetState(p, CARRIED_REMOVAL);
    // The state is already removal here, so the caller must leave without touching the step.
    return true;
  }
  return false;
}

void PlayPlayer(EnemyBase* player, const MotionData* motion, const MotFrameTable* table, uint32_t blend, uint32_t flags,
                int start = 0) {
  // A null motion leaves the player in whatever he is playing. Mind the order: this helper takes
  // flags before start, PlPlayPair the reverse.
  if (motion) PlPlayPair(player, PlPair{motion, table}, blend, start, flags);
}

// The chase, trap and dodge routines end here. The kill routine does not, so a killed player stays
// in it.
void GiveBack(EnemyBase*) {
  g_SystemWork->room.gameFlags &= ~GAME_FLAG_INPUT_LOCKED;
  EmPlayerPortGet().PlClearExtRoutine();
}

struct FrameSound {
  // A window around a whole motion frame, such as 20.7 to 21.3 for frame 21, tolerates fractional
  // positions. At one frame a pass it matches once.
  float from, to;
  int category, index;
};
void FrameSounds(EnemyBase* player, std::initializer_list<FrameSound> sounds) {
  const float f = player->motion.position;
  for (const FrameSound& s : sounds)
    if (f >= s.from && f <= s.to) ObjSound(s.category, s.index, &player->position, 0);
}

}  // namespace

// ---- The mash --------------------------------------------------------------------------------------

int EmCarriedPropDecayInterval(int rank) {
  if (rank <= 1) return 12;
  if (rank <= 3) return 10;
  if (rank <= 6) return 8;
  if (rank <= 9) return 7;
  return 5;
}

// Advances the mash by one frame and tells whether the speed level changed, up or down. A press
// adds the frames since the last press or decay, so pressing every frame and pressing every fourth
// frame both gain about one a frame. Pauses longer than the interval are what cost counter.
bool EmCarriedPropMashStep(CarriedMash* m, int rank, bool pressed) {
  const int interval = EmCarriedPropDecayInterval(rank);
  // The count restarts with the decay's frame, so that the decay comes every `interval` frames.
  if (++m->frames > interval) {
    m->frames = 1;
    m->counter = std::max(0, m->counter - int{CARRIED_MASH_DECAY});
  }
  // Taken before the press is counted, so a press shows in the level one step later. The level
  // indexes runTables, so CARRIED_SPEED_LEVELS must not exceed its 8 entries.
  const int level = std::min(m->counter / CARRIED_MASH_PER_LEVEL, int{CARRIED_SPEED_LEVELS} - 1);
  const bool changed = level != m->level;
  m->level = level;
  if (pressed) {
    m->counter = std::min(m->counter + m->frames, int{CARRIED_MASH_CAP});
    // A press also restarts the decay: with an interval of 8 the next loss comes on the ninth step
    // without a press.
    m->frames = 0;
  }
  return changed;
}

// ---- The commands ----------------------------------------------------------------------------------

void EmCarriedPropSetChaseMotions(EnemyBase* prop, const CarriedChaseMotions* motions) {
  // Copies the pointers, not the motions, which must stay loaded while the chase uses them.
  if (EmCarriedProp* p = EmCarriedPropOf(prop); p && motions) p->chase = *motions;
}

void EmCarriedPropStartTrap(EnemyBase* prop, const MotionData* idle, const MotionData* trap,
                            const MotionData* playerKill, const MotionData* partnerKill) {
  EmCarriedProp* p = EmCarriedPropOf(prop);
  if (!p) return;
  // Null motions are accepted: the trap steps on without idle or trap motion, and a null kill
  // motion spares that target.
  p->idleMotion = idle, p->trapMotion = trap, p->playerKillMotion = playerKill, p->partnerKillMotion = partnerKill;
  ObjemSetState(p, CARRIED_FALL_TRAP);
}

void EmCarriedPropStartDodgeTrap(EnemyBase* prop, const MotionData* trap, const MotionData* playerKill,
                                 const MotionData* playerDodge, const MotionData* playerStart,
                                 const MotionData* enemy1, const MotionData* enemy2, const MotionData* enemy3) {
  EmCarriedProp* p = EmCarriedPropOf(prop);
  if (!p) return;
  p->trapMotion = trap, p->playerKillMotion = playerKill, p->playerDodgeMotion = playerDodge;
  p->playerStartMotion = playerStart;
  // Stored in the chase's enemy slots because CueEnemies reads them there for both sequences;
  // chase motions set before are replaced.
  p->chase.enemy[0] = enemy1, p->chase.enemy[1] = enemy2, p->chase.enemy[2] = enemy3;
  ObjemSetState(p, CARRIED_DODGE_TRAP);
}

// ---- What the prop's move runs ---------------------------------------------------------------------

void EmCarriedPropChaseTrigger(EmCarriedProp* p) {
  if (p->triggered) return;
  EmiPoint start{};
  if (FindPoint(CARRIED_EMI_START, 0, &start) < 0) return ReportCourse(p, "EMI has no start point: the chase is skipped");
  if (!PlayerAtStart()) return;
  p->triggered = 1;
  p->placeFlags |= CARRIED_TRIGGER;
  ObjemSetState(p, CARRIED_CHASE);
}

void EmCarriedPropChase(EmCarriedProp* p) {
  if (p->routine[2] == 0) return ChaseStart(p);
  if (p->countdown > 0) {
    // The prop waits in place through the countdown, and the rolling sound begins on its last
    // pass. The handle is kept to stop the sound at the course's end.
    if (--p->countdown == 0) p->rollingHandle = ObjSound(OBJEM_ROOM_SOUND, kSoundRolling, &p->position, 0);
    return;
  }
  // Runs first because it sets this frame's horizontal velocity; at the course's end the prop goes
  // without another move.
  if (Steer(p)) {
    ObjSoundStop(&p->rollingHandle);
    ObjSound(OBJEM_ROOM_SOUND, kSoundRolled, &p->position, 0);
    ObjEffect(nullptr, -1, &p->position, &p->rotation, kBankProp, 31);
    p->flags &= ~OBJEM_FLAG_DRAWN;
    return ObjemSetState(p, CARRIED_REMOVAL);
  }
  // The chase has its own gravity of 10 and does not read the prop's gravity field.
  p->velocity.y -= 10.0f;
  p->prevPosition = p->position;
  p->position = Vec4{p->position.x + p->velocity.x, p->position.y + p->velocity.y, p->position.z + p->velocity.z, 1.0f};
  // No floor is looked for while this delay runs, so the prop can fall through geometry above the
  // course.
  if (p->startDelay > 0) {
    --p->startDelay;
  } else {
    const float floor = HitGetFloorY(&HitSysEat, &p->position, nullptr, kFloorUp, kFloorDown, 0);
    if (floor + p->radius > p->position.y) {
      // The prop's centre is held one radius above the floor.
      p->position.y = floor + p->radius;
      p->velocity.y *= -0.5f;
      // Half the fall speed comes back, so a fall has to be faster than 100 to count as a heavy
      // landing: 250 returns as 125 and does, 100 returns as exactly 50 and does not.
      if (p->velocity.y > 50.0f) {
        const Vec4 at{p->position.x, floor, p->position.z, 1.0f};
        ObjEffect(nullptr, -1, &at, &p->rotation, kBankGround, 0);
        ObjSound(OBJEM_ROOM_SOUND, kSoundBounce, &p->position, 0);
        // The first heavy landing drops the horizontal speed to zero, so Steer starts again at 50
        // and from then on gains by the smaller step.
        if (!p->speedUp) p->speedUp = 1, p->velocity.x = p->velocity.z = 0.0f;
      }
    }
  }
  CatchPlayer(p);
  CrushEnemies(p);
  Roll(p);
}

// Steps: 0 sets up the idle motion, 1 waits for the trigger bit, 2 starts the fall, 3 is the fall
// with its deadly window, and 4 is the prop lying still. Steps 0 and 2 run on into the next one in
// the same pass.
void EmCarriedPropFallTrap(EmCarriedProp* p) {
  switch (p->routine[2]) {
    case 0:
      // The body does not push while the prop hangs and falls; step 3 turns it on again when the
      // window closes.
      p->body.flags &= static_cast<uint16_t>(~HIT_BODY_PUSH);
      if (p->idleMotion) MotSet(p, &p->motion, p->idleMotion, nullptr, 0, 1, 0);
      p->routine[2] = 1;
      [[fallthrough]];
    case 1:
      StepMotion(p);
      if (p->placeFlags & CARRIED_TRIGGER) p->routine[2] = 2;
      return;
    case 2:
      if (p->trapMotion) MotSet(p, &p->motion, p->trapMotion, nullptr, 0, 1, 0);
      ObjEffect(p, -1, nullptr, nullptr, kBankProp, 4, 0, p->effectGroup, p);
      ObjSound(OBJEM_ROOM_SOUND, kSoundTrapFall, &p->position, 0);
      p->countdown = CARRIED_REACH_FRAMES;
      p->routine[2] = 3;
      [[fallthrough]];
    case 3:
      if (p->countdown > 0) {
        --p->countdown;
        const float reach = p->radius + 1000.0f;
        ReachPlayer(p, reach);
        ReachPartner(p, reach);
        // The prop has broken on an enemy and is in removal, so neither the landing sound nor the
        // step change may follow.
        if (ReachEnemy(p)) return;
        if (p->countdown == 0) {
          ObjSound(OBJEM_ROOM_SOUND, kSoundBounce, &p->position, 0);
          p->body.flags |= HIT_BODY_PUSH;
        }
      }
      if (StepMotion(p)) p->routine[2] = 4;
      return;
    default:
      ModelLinkPartMatrices(p);
      return;
  }
}

// Steps: 0 and 1 play the trap motion until the trigger, 2 places the player, 3 waits 25 passes, 4
// draws the prompt variant, and the last runs the dodge window until the motion ends.
void EmCarriedPropDodgeTrap(EmCarriedProp* p) {
  EnemyBase* player = Player();
  switch (p->routine[2]) {
    case 0:
      p->body.flags &= static_cast<uint16_t>(~HIT_BODY_PUSH);
      if (p->trapMotion) MotSet(p, &p->motion, p->trapMotion, nullptr, 0, 1, 0);
      p->routine[2] = 1;
      [[fallthrough]];
    case 1:
      StepMotion(p);
      // The player must be alive as well, or the pad would be locked for a sequence he cannot
      // play.
      if ((p->placeFlags & CARRIED_TRIGGER) && g_SystemWork->game.playerHp > 0) {
        PadLock(kPadLockLow, kPadLockHigh);
        p->routine[2] = 2;
      }
      return;
    case 2:
      // Matches the 25 passes EmCarriedPropTrapRoutine counts before it changes to the fixed view.
      p->countdown = 25;
      // The enemies join their motions at 50, where the chase starts them at 0.
      CueEnemies(p, 50);
      if (player) {
        const Vec4 at{-4924.0f, -11950.0f, -14770.0f, 1.0f};
        ModelSetPos(player, &at);
        // Position and yaw are forced because the following fixed view and the start motion do not
        // adapt to where he stood.
        player->rotation.y = -0.1f;
        EmHitSetTimer(&player->hitRecord, 0, 2);
      }
      EmPlayerPortGet().PlSetExtRoutine(p, EmCarriedPropTrapRoutine);
      p->routine[2] = 3;
      return;
    case 3:
      StepMotion(p);
      if (--p->countdown <= 0) p->routine[2] = 4;
      return;
    case 4:
      ObjEffect(nullptr, -1, nullptr, nullptr, kBankProp, 5);
      ObjSound(OBJEM_ROOM_SOUND, kSoundTrapDodge, &p->position, 0);
      p->countdown = CARRIED_DODGE_FRAMES;
      p->promptVariant = static_cast<uint8_t>(MathRand() & 1u);
      p->dodged = 0;
      p->routine[2] = 5;
      return;
    default:
      // The motion's end removes the prop whatever became of the dodge; without a trap motion that
      // is on the first pass here.
      if (StepMotion(p)) {
        ObjSound(OBJEM_ROOM_SOUND, kSoundRolling, &p->position, 0);
        p->flags &= ~OBJEM_FLAG_DRAWN;
        return ObjemSetState(p, CARRIED_REMOVAL);
      }
      // After a dodge or a kill the prop merely plays its motion out.
      if (p->countdown <= 0 || p->dodged) return;
      if (--p->countdown == 0) {
        if (player && g_SystemWork->game.playerHp > 0) {
          p->dodged = 1;
          EmPlayerPortGet().PlSetExtRoutine(p, EmCarriedPropPlayerKillRoutine);
          // Set after the routine is installed; EmCarriedPropPlayerKillRoutine reads it on each
          // pass to choose the view.
          player->routine[3] = 1;  // the fixed kill view
        }
        return;
      }
      // Added again on each pass of the window, so it is gone as soon as the window closes.
      // Variant 1 means the face buttons here, while the chase uses 0 for them.
      ActionPromptAdd(g_ActionPrompts, kCaptionDodge, kPromptBucket, EmCarriedPropDodgeCallback, p, kDodgePromptFlags,
                      p->promptVariant == 1 ? kDodgeBothFaceButtons : kDodgeBothShoulders, PROMPT_CALL, 0);
      return;
  }
}

// Called from the flights and the chase after the prop has moved. In room 0x19 of stage 1 a marker
// with subKind 0 to 2 sets a flag, and a second one 3 higher if its paramA is 0: subKind 1 gives
// flags 1 and 4.
void EmCarriedPropMarkPoints(EmCarriedProp* p) {
  const uint32_t n = EmiPointCount();
  const bool r119 = InStage1Room(kRoomR119);
  for (uint32_t i = 0; i < n; ++i) {
    EmiPoint point{};
    if (!EmiPointGet(i, &point) || point.kind != CARRIED_EMI_MARKER || point.paramA == CARRIED_MARKER_PASSED) continue;
    if (Flat2(point.position, p->position) > kMarkReach * kMarkReach) continue;
    const uint8_t param = point.subKind;
    if (r119 && param <= 2) {
      FlagArraySet(param);
      if (point.paramA == 0) FlagArraySet(param + 3u);
    }
    // The value given here is the one the paramA test above skips, and it is written after paramA
    // has been read for the flags.
    EmiPointSetState(i, CARRIED_MARKER_PASSED);
  }
}

void EmCarriedPropUpdateColliders(EmCarriedProp* p) {
  if (p->variant != CARRIED_KIND_TRAP || Room() != kRoomR11e) return;
  // Both are switched off first, so a hidden prop leaves no collision behind; a drawn one turns
  // them on again below.
  for (HitObject* c : p->colliders) ObjemBoxOff(c);
  if (!(p->flags & OBJEM_FLAG_DRAWN)) return;
  const Vec4 first = FirstPart(p);
  const Vec4 at{first.x, first.y - 2800.0f, first.z, 1.0f}, still{};
  HitSystem* systems[2] = {&HitSysSat, &HitSysEat};
  for (int i = 0; i < 2; ++i) {
    HitObject*& c = p->colliders[i];
    // Made when first needed and again if the object has died. The reference writes the new
    // pointer back into the prop. With no room data or no block the slot stays null and is tried
    // again next frame.
    if (!c || !UnitIsLive(c)) {
      auto* file = static_cast<uint8_t*>(g_SystemWork->roomData);
      uint32_t length = 0;
      const uint8_t* block = file ? TagBlockAt(file, TagBlockFileSize(file), 1, &length) : nullptr;
      c = block ? HitObjCreate(systems[i], block, length, &at, &still, 0) : nullptr;
      if (!c) continue;
    }
    c->state |= HIT_OBJ_ENABLED;
    // The objects follow the prop at 2800 below its first part, with no rotation.
    HitObjSetMatrix(c, &at, &still);
  }
}

// ---- The player's routines -------------------------------------------------------------------------

void EmCarriedPropChaseRoutine(EnemyBase* unit) {
  auto* player = dynamic_cast<PlayerBase*>(unit);
  EmCarriedProp* p = Linked(unit);
  // A lost prop ends the routine at once, since the steps below read its motions.
  if (!player || !p) return EmPlayerPortGet().PlClearExtRoutine();
  int32_t* w = player->stateWork;
  const CarriedChaseMotions& m = p->chase;
  switch (player->routine[2]) {
    case 0: {
      w[kWordCounter] = 85;
      HudShow(0);
      EmPlayerPortGet().PlShowWeapon(1, 0);
      // The start place and yaw are fixed per room, as in ChaseStartCamera, with the first set as
      // the default.
      Vec4 at{57947.0f, 3273.0f, -27900.0f, 1.0f};
      float yaw = 1.67f;
      if (RoomIndex() == kRoomR106) at = Vec4{28428.0f, -5465.0f, 2765.0f, 1.0f}, yaw = -1.99f;
      if (RoomIndex() == kRoomR10a) at = Vec4{-38340.0f, 5111.0f, 68313.0f, 1.0f}, yaw = -1.86f;
      ModelSetPos(player, &at);
      player->rotation.y = yaw;
      player->routine[2] = 1;
      return;
    }
    case 1:
      EmHitSetTimer(&player->hitRecord, 0, 30);
      // During the count the approach is set again on each pass and not stepped, while the player
      // turns to face the prop. Stepping it starts after the count, with the start camera.
      if (w[kWordCounter] > 0) {
        --w[kWordCounter];
        RoomCamera(p);
        PlayPlayer(player, m.approach, m.approachTable, 0, 1);
        player->rotation.y = MathWrapAngle(player->rotation.y + MathYawStepTo(&player->position, &p->position,
                                                                              player->rotation.y, kPi));
        return;
      }
      ChaseStartCamera();
      RunPrompt();
      if (StepMotion(player)) player->routine[2] = 2;
      return;
    case 2:
      PlayPlayer(player, m.run, m.runTables[0], 10, 5);
      w[kWordMash] = w[kWordLevel] = w[kWordFrames] = 0;
      {
        EmiPoint last{};
        // He runs toward the last course point, while the prop visits the points one by one. With
        // no point the index is -1 and he is not steered.
        w[kWordTarget] = FindLastPoint(CARRIED_EMI_COURSE, &last);
      }
      w[kWordSide] = w[kWordReached] = 0;
      // The camera's share of the chase view starts at 0.1 and grows by 0.05 a pass, so the full
      // view is reached after 18 passes.
      PlWordSetFloat(player, kWordBlend, 0.1f);
      w[kWordVariant] = static_cast<int32_t>(MathRand() & 1u);
      p->dodged = 0;
      player->routine[2] = 3;
      return;
    case 3: {
      const float blend = PlWordFloat(player, kWordBlend);
      ChaseCamera(player, blend);
      PlWordSetFloat(player, kWordBlend, std::fmin(blend + 0.05f, 1.0f));
      CarriedMash mash{w[kWordMash], w[kWordLevel], w[kWordFrames]};
      // The step must stand before the motion test: the mash then advances each frame even when
      // there is no run motion.
      if (EmCarriedPropMashStep(&mash, g_SystemWork->game.rank, (g_PadWork.TRG & kButtonMash) != 0) && m.run) {
        const MotFrameTable* table = m.runTables[mash.level];
        const float count = player->motion.frameCount > 0.0f ? player->motion.frameCount : 1.0f;
        const int first = table ? table->count : 0;
        // Carries the phase of the run into the new table: position 10 of 40 is a quarter, in a
        // table of 30 that is 7.5, cut to 7, plus 1 gives 8. At the end it wraps to 0, and a
        // missing table gives 0 too.
        int start = static_cast<int>(player->motion.position / count * static_cast<float>(first)) + 1;
        if (start >= first) start = 0;
        // The remaining blend is passed on, so changing level in the middle of a blend does not
        // cut it short.
        PlayPlayer(player, m.run, table, player->motion.blendLeft, 5, start);
      }
      w[kWordMash] = mash.counter, w[kWordLevel] = mash.level, w[kWordFrames] = mash.frames;
      EmiPoint target{};
      if (w[kWordTarget] >= 0 && EmiPointGet(static_cast<uint32_t>(w[kWordTarget]), &target)) {
        RouteAgent agent{player->position, player->body.flags, player->id, &player->route};
        // Starts as the target, so he heads straight there if the route supplies no point.
        Vec4 next = target.position;
        RouteNextPoint(agent, &target.position, &next, 0, nullptr);
        player->rotation.y = MathWrapAngle(player->rotation.y + MathYawStepTo(&player->position, &next,
                                                                              player->rotation.y, 0.0245437f));
      }
      MotUpdate(player);
      EmiPoint dodge{};
      // Latched: once he has come within 3000 of the dodge point, the dodge prompt replaces the
      // run prompt even if he moves away, and the side is read once.
      if (!w[kWordReached] && FindPoint(CARRIED_EMI_DODGE, 0, &dodge) >= 0 &&
          MathDistSq(&dodge.position, &player->position) <= kDodgeReach * kDodgeReach)
        w[kWordReached] = 1, w[kWordSide] = dodge.subKind;
      if (w[kWordReached] && !p->dodged)
        ActionPromptAdd(g_ActionPrompts, kCaptionDodge, kPromptBucket, EmCarriedPropChaseDodgeCallback, player,
                        kDodgePromptFlags, w[kWordVariant] == 0 ? kDodgeBothFaceButtons : kDodgeBothShoulders,
                        PROMPT_CALL, 0);
      else
        RunPrompt();
      return;
    }
    case 4:
      // One motion serves both sides; a nonzero side plays it mirrored.
      PlayPlayer(player, m.dodge, nullptr, 3, w[kWordSide] ? MOT_PLAY_MIRRORED | MOT_PLAY_ROOT_MOTION : MOT_PLAY_ROOT_MOTION);
      w[kWordCounter] = 20;
      {
        const Vec4 foot = PartPoint(player, 4);
        ObjSound(1, 72, &foot, 0);
        ObjSound(1, 17, &foot, 0);
      }
      player->routine[2] = 5;
      return;
    default: {
      // Renewed on each pass, so the timer still has most of its 120 left when he gets control
      // back.
      EmHitSetTimer(&player->hitRecord, 0, 120);
      if (w[kWordCounter] > 0) {
        --w[kWordCounter];
        ChaseCamera(player, 1.0f);
      } else {
        DodgeCamera(player, w[kWordSide]);
      }
      const float f = player->motion.position;
      if (f >= 11.7f && f <= 12.3f) {
        ObjEffect(nullptr, -1, &player->position, &player->rotation, kBankPlayer, 19);
        ObjSound(5, 5, &player->position, 0);
      }
      if (!StepMotion(player)) return;
      // The HUD and the weapon display changed in step 0 are put back before control returns.
      HudShow(1);
      EmPlayerPortGet().PlShowWeapon(0, 0);
      GameSnapshotSave(g_GameSnapshot, SNAPSHOT_KIND_ROOM);
      GiveBack(player);
      return;
    }
  }
}

// The target is the player here, not the prop. He goes to the dodge step even if the prop is gone.
void EmCarriedPropChaseDodgeCallback(void* target, int32_t) {
  auto* player = static_cast<EnemyBase*>(target);
  if (!player) return;
  if (EmCarriedProp* p = Linked(player)) p->dodged = 1;
  player->routine[2] = 4;
}

void EmCarriedPropTrapRoutine(EnemyBase* player) {
  EmCarriedProp* p = Linked(player);
  EmHitSetTimer(&player->hitRecord, 0, 2);
  if (player->routine[2] == 0) player->routine[3] = 0, player->routine[2] = 1;
  // routine[3] counts the passes. Through the first 25 the start motion is set but not stepped and
  // the view follows the prop; then it plays under the fixed camera until it ends.
  if (player->routine[3] < 25) {
    ++player->routine[3];
    if (p) {
      PlayPlayer(player, p->playerStartMotion, nullptr, 3, 1);
      RoomCamera(p);
    }
    return;
  }
  TrapFixedCamera();
  if (StepMotion(player)) GiveBack(player);
}

void EmCarriedPropDodgeCallback(void* target, int32_t) {
  EmCarriedProp* p = EmCarriedPropOf(static_cast<EnemyBase*>(target));
  EnemyBase* player = Player();
  if (!p || !player) return;
  // This stops the countdown in EmCarriedPropDodgeTrap, which would otherwise install the kill
  // routine over the dodge.
  p->dodged = 1;
  EmHitSetTimer(&player->hitRecord, 0, 2);
  EmPlayerPortGet().PlSetExtRoutine(p, EmCarriedPropDodgeRoutine);
}

// The first pass sets motion, effect and sounds and returns before stepping, so the motion starts
// moving on the second. The sounds of frames 21 and 34 follow from the step's position.
void EmCarriedPropDodgeRoutine(EnemyBase* player) {
  EmCarriedProp* p = Linked(player);
  if (player->routine[2] == 0) {
    if (p) PlayPlayer(player, p->playerDodgeMotion, nullptr, 3, 1);
    ObjEffect(player, -1, nullptr, nullptr, kBankPlayer, 20);
    const Vec4 foot = PartPoint(player, 4);
    ObjSound(1, 67, &foot, 0);
    ObjSound(1, 68, &foot, 0);
    EmHitSetTimer(&player->hitRecord, 0, 30);
    player->routine[2] = 1;
    return;
  }
  FrameSounds(player, {{20.7f, 21.3f, 5, 2}, {33.7f, 34.3f, 5, 3}});
  if (StepMotion(player)) GiveBack(player);
}

void EmCarriedPropPlayerKillRoutine(EnemyBase* player) {
  EmCarriedProp* p = Linked(player);
  if (player->routine[2] == 0) {
    if (p) PlayPlayer(player, p->playerKillMotion, nullptr, 3, 1);
    // Cleared on the first pass, ahead of the motion's end, which also makes Open refuse him to
    // other tests.
    g_SystemWork->game.playerHp = 0;
    EmPlayerPortGet().PlPlayVoice(kVoiceKilled);
    player->routine[2] = 1;
  }
  // Nonzero when the dodge window ran out; a catch by the falling trap leaves it alone and gets
  // the side view.
  if (player->routine[3])
    TrapFixedCamera();
  else if (p)
    SideCamera(p, player);
  StepMotion(player);
}

// The partner's version sets no camera and plays no voice, and like the player's it does not hand
// control back. A missing prop or motion still costs the partner's health.
void EmCarriedPropPartnerKillRoutine(EnemyBase* partner) {
  EmCarriedProp* p = Linked(partner);
  if (partner->routine[2] == 0) {
    if (p && p->partnerKillMotion) MotSet(partner, &partner->motion, p->partnerKillMotion, nullptr, 3, 1, 0);
    g_SystemWork->game.partnerHp = 0;
    partner->routine[2] = 1;
  }
  StepMotion(partner);
}
