// The object enemies' per-frame cost in a floored room: the character pool's pass over 20 doors
// swinging open and shut, 10 standing topplers and 30 held objects tumbling to the floor (thrown again
// when they come to rest), beside the same pass over the 10 topplers alone; and the same scene with 10
// boards tumbling (let go again when they land), 20 held objects flying as arcing missiles (launched
// again at rest) and 10 darts that stick into the floor and blow up (fired again when gone).
#include <benchmark/benchmark.h>

#include <vector>

#include "prog/enemy/pool/enemy_pool.h"
#include "prog/object/pool/obj_pool.h"
#include "prog/objem/door/em_door.h"
#include "prog/objem/em5f/em5f.h"
#include "prog/objem/em60/em60.h"
#include "prog/objem/frame/objem_frame.h"
#include "prog/objem/held/em_held_missile.h"
#include "prog/objem/held/em_held_object.h"
#include "prog/objem/toppler/em_toppler.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/room/roomdata.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/model/model_data.h"
#include "tests/world/work_heap.h"
#include "tests/world/world_fixtures.h"

namespace {

// The counts add up to 100. Room sizes the enemy pool from their sum, and the benchmarks report
// items from the counts they use, so a new kind of enemy has to be added in both places.
constexpr int kDoors = 20, kTopplers = 10, kHeld = 30, kBoards = 10, kMissiles = 20, kDarts = 10;

// Room fills these buffers on its first run and leaves them alone afterwards. The creators receive
// raw pointers and sizes into them, so resizing one later could leave a unit pointing at freed
// memory.
std::vector<uint8_t> g_floor, g_model, g_pack, g_board;
// Pointers into g_EnemyPool, which owns the units. Darts have no list because they vanish when
// they blow up; the last benchmark counts them by walking the pool.
std::vector<EnemyBase*> g_held, g_boards, g_missiles;

// Builds a flat square of two triangles, 40,000 on a side, with both in the first list of a single
// leaf. The leaf starts at -20,001 and is 40,002 wide, so the floor's edges lie one unit inside
// it.
std::vector<uint8_t> Floor() {
  constexpr float R = 20000.0f;
  worldtest::MeshShape s;
  s.vertices = {{-R, 0, -R, 1}, {-R, 0, R, 1}, {R, 0, R, 1}, {R, 0, -R, 1}};
  s.triangles = {{{0, 1, 2}}, {{0, 2, 3}}};
  s.leaves = {{-R - 1, -R - 1, 2 * R + 2, 2 * R + 2, {{0, 1}, {}, {}}}};
  return worldtest::HitMesh(s);
}

PlacementData Data() {
  return PlacementData{g_model.data(), uint32_t(g_model.size()), g_pack.data(), uint32_t(g_pack.size())};
}

// Resets the scene. The benchmark library may call a benchmark function several times with
// different iteration counts, so pools, hit systems and lists start afresh on each call, while the
// heap and the model data are built once.
void Room() {
  static bool ready = [] {
    worldtest::WorkHeapOnce(64u << 20);
    g_floor = Floor();
    g_model = worldtest::ModelBin({{255, 0, 0, 0}, {0, 0, 100, 0}, {1, 0, 100, 0}});
    // Eleven joints: the first carries 255 as in g_model, and the other ten all carry 0, where
    // g_model's third joint carries 1.
    std::vector<worldtest::Joint> board(11, worldtest::Joint{0, 0, 100, 0});
    board[0] = worldtest::Joint{255, 0, 0, 0};
    g_board = worldtest::ModelBin(board);
    g_pack = worldtest::TexturePack();
    return true;
  }();
  (void)ready;
  ModelPoolsSelect(0);
  g_PartPools[0].Init(2000);
  g_DataPools[0].Init(400);
  // Room for the fullest scene, 100 units, plus 8 spare slots: 108. The smaller scenes use the
  // same pool size, so the passes differ by their live units.
  g_EnemyPool.InitRoom(kDoors + kTopplers + kHeld + kBoards + kMissiles + kDarts + 8);
  ObjPoolInit(16);
  RoomDataInit();
  g_SystemWork->game.currentRoom = 0x103;
  g_SystemWork->motionScale = 1.0f;
  for (int system = 0; system < 2; ++system) HitSystemInit(system, 256, g_floor.data(), uint32_t(g_floor.size()));
  // The pool has just been set up again, so pointers kept from an earlier run no longer name live
  // units. Without this, SceneFrame would read them.
  g_held.clear(), g_boards.clear(), g_missiles.clear();
}

void Topplers() {
  for (int i = 0; i < kTopplers; ++i) {
    // A row from x = -15,000 to 12,000. The last argument runs from 20 to 29, clear of the doors'
    // 0 to 19.
    const Vec4 at{-15000.0f + 3000.0f * i, 0, 12000, 1}, turn{};
    EmTopplerCreate(Data(), &at, &turn, i % 2, 20 + i);
  }
}

void Doors() {
  for (int i = 0; i < kDoors; ++i) {
    const Vec4 at{-15000.0f + 1500.0f * i, 0, 0, 1}, turn{};
    EmDoorCreate(Data(), &at, &turn, i % 2 ? 1 : 0, i);
  }
}

// Serves for the first throw and for later ones, so a resting object is reused and the population
// stays at 30 without new allocations.
void Throw(EnemyBase* h) {
  const Vec4 velocity{(MathRandF() - 0.5f) * 60.0f, 60.0f, (MathRandF() - 0.5f) * 60.0f, 0};
  h->position = Vec4{(MathRandF() - 0.5f) * 10000.0f, 800.0f, -8000.0f + (MathRandF() - 0.5f) * 4000.0f, 1};
  // Update comes between the new position and the throw, so that the throw does not start from
  // state worked out at the old resting place.
  h->Update();
  EmHeldObjectThrow(h, static_cast<int>(MathRand() & 3), &velocity, HELD_GRAVITY);
}

void HeldObjects() {
  const EmBlock model{g_model.data(), uint32_t(g_model.size())}, pack{g_pack.data(), uint32_t(g_pack.size())};
  const Vec4 at{0, 800, -8000, 1}, turn{};
  for (int i = 0; i < kHeld; ++i) {
    EnemyBase* h = static_cast<EnemyBase*>(EmHeldObjectCreate(model, pack, &at, &turn, 0, 34));
    Throw(h);
    g_held.push_back(h);
  }
}

Vec4 Scatter(float spread, float up) {
  return Vec4{(MathRandF() - 0.5f) * spread, up, (MathRandF() - 0.5f) * spread, 0};
}
// The z argument picks a strip for the kind: missiles around -4000, darts around 4000, boards
// around 8000. Throw does the same by hand around -8000, and the doors stand at 0. The w of 1
// marks a point, where Scatter's 0 marks a direction.
Vec4 Spot(float z, float height) {
  return Vec4{(MathRandF() - 0.5f) * 10000.0f, height, z + (MathRandF() - 0.5f) * 4000.0f, 1};
}

// A board let go from 1500 up.
void LetGo(EnemyBase* b) {
  const Vec4 at = Spot(8000.0f, 1500.0f), velocity = Scatter(40.0f, 30.0f);
  // A board is placed through its world matrix, unlike Throw and Launch, which set the position
  // and call Update.
  MtxSetTrans(&b->world, &at);
  Em60Launch(b, &velocity, EM60_GRAVITY);
}
void Boards() {
  const EmBlock model{g_board.data(), uint32_t(g_board.size())}, pack{g_pack.data(), uint32_t(g_pack.size())};
  const Vec4 at{0, 1500, 8000, 1}, turn{};
  for (int i = 0; i < kBoards; ++i) {
    EnemyBase* b = Em60Create(model, pack, &at, &turn);
    LetGo(b);
    g_boards.push_back(b);
  }
}

// The missiles are the same held objects as in HeldObjects, but they start higher and go through
// the arc launch instead of the throw.
void Launch(EnemyBase* h) {
  const Vec4 velocity = Scatter(80.0f, 90.0f);
  h->position = Spot(-4000.0f, 1000.0f);
  h->Update();
  EmHeldObjectLaunchArc(h, &velocity, nullptr, HELD_GRAVITY);
}
void Missiles() {
  const EmBlock model{g_model.data(), uint32_t(g_model.size())}, pack{g_pack.data(), uint32_t(g_pack.size())};
  const Vec4 at{0, 1000, -4000, 1}, turn{};
  for (int i = 0; i < kMissiles; ++i) {
    EnemyBase* h = static_cast<EnemyBase*>(EmHeldObjectCreate(model, pack, &at, &turn, 0, 34));
    Launch(h);
    g_missiles.push_back(h);
  }
}

// The dart starts 2000 up with a vertical velocity of -150, so it heads straight for the floor.
// The created unit is not kept, since darts are found again by id.
void Fire() {
  const Vec4 at = Spot(4000.0f, 2000.0f), velocity = Scatter(200.0f, -150.0f);
  Em5fCreate(g_model.data(), uint32_t(g_model.size()), g_pack.data(), uint32_t(g_pack.size()), &at, &velocity,
                    EM5F_DART);
}
void Darts() {
  for (int i = 0; i < kDarts; ++i) Fire();
}

// A frame of the doors, topplers and tumbles: the pool's pass, every tenth frame the idle doors swung
// the other way, the resting held objects thrown again.
void SceneFrame(int* frame) {
  g_EnemyPool.MoveAll();
  ++g_SystemWork->game.frameCounter;
  // The increment happens before the test, so the first swing comes on frame 10 and not on the
  // first frame.
  if (++*frame % 10 == 0)
    for (BaseObject* u = g_EnemyPool.LiveHead(); u; u = u->next) {
      auto* e = static_cast<EnemyBase*>(u);
      // A door still in use is passed over and looked at again ten frames later, so a swing is not
      // interrupted.
      if (e->id == OBJEM_DOOR && !(static_cast<EmDoor*>(e)->doorBits & DOOR_IN_USE)) {
        // The opener's side alternates: frame 10 gives 10 / 10 % 2 = 1 and z = -1000, frame 20
        // gives 0 and z = 1000.
        const Vec4 from{e->position.x - 650.0f, 0, (*frame / 10) % 2 ? -1000.0f : 1000.0f, 1};
        EmDoorOpenFrom(e, &from, 0, 1, 0);
      }
    }
  // Checked after the pass, so an object that came to rest in this frame is already flying again
  // in the next one.
  for (EnemyBase* h : g_held)
    if (h->routine[1] == HELD_RESTING) Throw(h);
}

// The baseline. Items are counted per enemy, so its rate can be set beside those of the mixed
// scenes.
void BM_ObjectEnemyPassTopplersOnly(benchmark::State& state) {
  Room();
  Topplers();
  for (auto _ : state) g_EnemyPool.MoveAll();
  state.SetItemsProcessed(state.iterations() * kTopplers);
}
BENCHMARK(BM_ObjectEnemyPassTopplersOnly);

void BM_ObjectEnemyPassDoorsTopplersAndTumbles(benchmark::State& state) {
  Room();
  Topplers();
  Doors();
  HeldObjects();
  int frame = 0;
  for (auto _ : state) {
    SceneFrame(&frame);
  }
  state.SetItemsProcessed(state.iterations() * (kDoors + kTopplers + kHeld));
}
BENCHMARK(BM_ObjectEnemyPassDoorsTopplersAndTumbles);

void BM_ObjectEnemyPassWithBoardsMissilesAndDarts(benchmark::State& state) {
  Room();
  Topplers();
  Doors();
  HeldObjects();
  Boards();
  Missiles();
  Darts();
  int frame = 0;
  for (auto _ : state) {
    SceneFrame(&frame);
    for (EnemyBase* b : g_boards)
      if (b->routine[1] == EM60_LANDED) LetGo(b);
    for (EnemyBase* h : g_missiles)
      if (h->routine[1] == HELD_RESTING) Launch(h);
    // Counts the darts still in the pool and fires the shortfall: with 7 left, the loop below runs
    // three times. It counts attempts, so it ends even if a creation fails.
    int darts = 0;
    for (BaseObject* u = g_EnemyPool.LiveHead(); u; u = u->next)
      darts += static_cast<EnemyBase*>(u)->id == OBJEM_PROJECTILE;
    for (; darts < kDarts; ++darts) Fire();
  }
  state.SetItemsProcessed(state.iterations() * (kDoors + kTopplers + kHeld + kBoards + kMissiles + kDarts));
}
BENCHMARK(BM_ObjectEnemyPassWithBoardsMissilesAndDarts);

}  // namespace
