/*
 * Steps a unit that watches the player, with Move driving everything. Move refreshes the route
 * goal, then runs Init until the model data is accepted and SubState from then on, and ends with
 * matrices, pushing and floor collision. The routine bytes carry the state: [0] picks Init or
 * SubState, [1] idle or turning, [2] whether the motion has started.
 */
#include "prog/player/ride/lookout.h"

#include <new>

#include "prog/enemy/pool/enemy_pool.h"
#include "prog/runtime/draw/model_volume.h"
#include "prog/runtime/reader/dvdreq.h"
#include "prog/scenario/modules/read_module.h"
#include "prog/scenario/route/route.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/model/model_data.h"
#include "prog/world/motion/motion.h"
#include "prog/world/objects/unit_refs.h"

static_assert(sizeof(Pl03Lookout) <= ENEMY_UNIT_SIZE);

namespace {

constexpr float kTurn = 3.14159265f / 32.0f;
// Squared, to compare with playerDist2 without a root. The gap stops flicker: at distance 1500 the
// unit keeps whichever state it has.
constexpr float kFar2 = 4000000.0f, kNear2 = 1000000.0f;  // 2000 and 1000
enum : uint32_t { kSlotBody = 3, kSlotTextures = 4, kSlotMotion = 6 };

void Routine(Pl03Lookout* u, uint8_t main, uint8_t sub) {
  // Clearing routine[2] makes the next SubState start the motion again.
  u->routine[0] = main, u->routine[1] = sub, u->routine[2] = u->routine[3] = 0;
}

void SubState(Pl03Lookout* u) {
  const uint8_t sub = u->routine[1];
  if (sub > LOOKOUT_FACE) return;
  if (u->routine[2] == 0) {
    UnitPackPlay(&u->pack, u, nullptr, kSlotMotion, 0, 10, MOT_PLAY_ROOT_MOTION | MOT_PLAY_LOOP, 0);
    u->routine[2] = 1;
  }
  if (u->routine[2] != 1) return;
  if (sub == LOOKOUT_FACE)
    u->rotation.y = MathWrapAngle(u->rotation.y + MathYawStepTo(&u->position, &u->goal, u->rotation.y, kTurn));
  MotUpdate(u);
  if (sub == LOOKOUT_IDLE && u->playerDist2 > kFar2) Routine(u, EM_ROUTINE_NORMAL, LOOKOUT_FACE);
  else if (sub == LOOKOUT_FACE && u->playerDist2 < kNear2) Routine(u, EM_ROUTINE_NORMAL, LOOKOUT_IDLE);
}

void Init(Pl03Lookout* u) {
  const EmBlock body = UnitPackSlot(&u->pack, kSlotBody), textures = UnitPackSlot(&u->pack, kSlotTextures);
  // Returning here leaves routine[0] at EM_ROUTINE_INIT, so the next Move tries again.
  if (!body || !textures || !ModelSetData(u, body.data, body.length, textures.data, textures.length)) return;
  u->hp = 1000;
  const Vec4 centre{0.0f, 0.0f, 0.0f, 0.0f}, size{1000.0f, 1000.0f, 0.0f, 0.0f};
  ModelVolumeSet(&u->volume, 0, 1, &centre, &size, 2);
  HitBodyInit(&u->body, 0.0f, 0.0f, 0.0f, 300.0f, 250.0f, 250, 2000.0f, 1, 0x2000, 10);
  HitShapeInit(u, 0.0f, 0.0f, 0.0f, 150.0f, 300.0f, 1, HIT_SHAPE_ACTIVE);
  Routine(u, EM_ROUTINE_NORMAL, LOOKOUT_IDLE);
  UnitPackPlay(&u->pack, u, nullptr, kSlotMotion, 0, 0, MOT_PLAY_ROOT_MOTION, 0);
  MotUpdate(u);
  // playerDist2 still holds Move's 1.0e8, above kFar2, so this call already switches from idle to
  // turning.
  SubState(u);
}

int Prolog(int, ModuleRecord*) {
  EnemyCreateHook = Pl03LookoutCreate;
  return 1;
}
int NoEntry(int, ModuleRecord*) { return 1; }

}  // namespace

Pl03Lookout::Pl03Lookout() { UnitPackInit(&pack, this, 8); }

void Pl03Lookout::Move() {
  // Without a player or hp the goal keeps its last value.
  if (hp > 0 && g_PlayerUnit) {
    RouteAgent agent{position, body.flags, id, &route};
    RouteNextPoint(agent, &g_PlayerUnit->position, &goal, 0, nullptr);
  }
  if (routine[0] == EM_ROUTINE_INIT) playerDist2 = 1.0e8f;
  if (routine[0] == EM_ROUTINE_INIT)
    Init(this);
  else if (routine[0] == EM_ROUTINE_NORMAL)
    SubState(this);
  ModelLinkPartMatrices(this);
  UnitPushApart(this);
  HitBodyStep(&body);
  HitBodyCheckBg(&HitSysSat, this, 0);
}

int Pl03LookoutCreate(void* slot) {
  if (!slot) return 0;
  // Built in the caller's storage; the static_assert above keeps the class within a pool slot.
  new (slot) Pl03Lookout();
  return 1;
}

MODULE_REGISTER("rel/pl03.rel", Prolog, NoEntry, NoEntry);

void LookoutModuleRegister(bool replace) {
  const auto reg = replace ? ModuleRegister : ModuleRegisterIfNone;
  reg("rel/pl03.rel", ModuleEntries{Prolog, NoEntry, NoEntry});
}
