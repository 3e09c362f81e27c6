// The room-object kinds in a walled test room (a floor at y 0 and four walls 3000 from the middle, in
// both collision systems): the object pass over 200 cartridge casings bouncing and settling and 50
// thrown projectiles flying into the walls (those that end are thrown again), beside the same pass over
// the empty room; the frame draw's registration of those 250; and eight rigid boxes touching.
#include <benchmark/benchmark.h>

#include <vector>

#include "prog/object/common/obj_kinds.h"
#include "prog/object/debris/obj_casing.h"
#include "prog/object/debris/obj_debris.h"
#include "prog/object/effect/obj_effect.h"
#include "prog/object/pool/obj_pool.h"
#include "prog/runtime/draw/draw_register.h"
#include "prog/runtime/draw/frame_draw.h"
#include "prog/runtime/maths/random.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/draw/model_draw.h"
#include "prog/world/model/model_data.h"
#include "prog/world/view/cam_shake.h"
#include "prog/world/view/camera_view.h"
#include "tests/world/work_heap.h"
#include "tests/world/world_fixtures.h"

namespace {

constexpr uint32_t kCasings = 200, kProjectiles = 50, kBoxes = 8;

// Filled on the first call of Room() and not resized afterwards, so the data pointers handed to
// the hit systems and the create calls keep pointing at the same storage for the whole run.
std::vector<uint8_t> g_mesh, g_model, g_pack;

std::vector<uint8_t> WalledRoom() {
  constexpr float R = 3000.0f, H = 4000.0f;
  worldtest::MeshShape s;
  s.vertices = {{-R, 0, -R, 1}, {-R, 0, R, 1}, {R, 0, R, 1},  {R, 0, -R, 1},  // floor
                {-R, H, -R, 1}, {-R, H, R, 1}, {R, H, R, 1},  {R, H, -R, 1}};
  // The floor facing up, each wall facing the middle.
  s.triangles = {{{0, 1, 2}}, {{0, 2, 3}}, {{3, 2, 6}}, {{3, 6, 7}}, {{1, 0, 4}}, {{1, 4, 5}},
                 {{2, 1, 5}}, {{2, 5, 6}}, {{0, 3, 7}}, {{0, 7, 4}}};
  // One leaf holds the whole room: with R at 3000 it starts at -3001 and spans 6002, one unit past
  // each wall. Its index lists follow the triangle order above, the floor's 0 and 1 in the first
  // and the walls' 2 to 9 in the third, so reordering the triangles means renumbering here.
  s.leaves = {{-R - 1, -R - 1, 2 * R + 2, 2 * R + 2, {{0, 1}, {}, {2, 3, 4, 5, 6, 7, 8, 9}}}};
  return worldtest::HitMesh(s);
}

void Room() {
  // The static's initialiser runs this block once per process; the pools and hit systems below it
  // are set up again on each call, so a benchmark does not inherit the last one's objects.
  static bool ready = [] {
    worldtest::WorkHeapOnce(48u << 20);
    g_mesh = WalledRoom();
    g_model = worldtest::ModelBin({{255, 0, 0, 0}, {0, 0, 20, 0}});
    g_pack = worldtest::TexturePack();
    CamShakeReset();
    CamResetBlock();
    FrustumInit();
    const Vec4 eye{0, 3000, -8000, 1}, target{0, 0, 0, 1};
    CamBlockSet(&g_SystemWork->camera, &eye, &target, 0.0f, 60.0f);
    CamUpdate();
    DrawRegisterInit();
    return true;
  }();
  (void)ready;
  ModelPoolsSelect(0);
  g_PartPools[0].Init(4000);
  g_DataPools[0].Init(600);
  // 200 casings and 50 projectiles plus 40 spare make 290 slots.
  ObjPoolInit(kCasings + kProjectiles + 40);
  for (int system = 0; system < 2; ++system) HitSystemInit(system, 4, g_mesh.data(), uint32_t(g_mesh.size()));
}

// Centres the draw on zero: a draw of 0.75 with range 5000 gives 1250. With draws from 0 to 1,
// casings start within 2500 of the middle, inside the walls at 3000.
float Spread(float range) { return (MathRandF() - 0.5f) * range; }

void Casing() {
  const Vec4 at{Spread(5000), 500 + Spread(400), Spread(5000), 1}, turn{0, 0, 0, 0};
  const Vec4 velocity{Spread(80), 30 + Spread(40), Spread(80), 0};
  ObjCasing* c = ObjCreateCasing(g_model.data(), uint32_t(g_model.size()), g_pack.data(), uint32_t(g_pack.size()), &at,
                                 &turn, &velocity, 10.0f, 50.0f, 1 << 30, 0x3, 2);
  ObjCasingSetParams(c, 0, 0, 0, 0, 0, 0, 19, 0, 0);
  if (c) c->variant = OBJ_CASING_PLAYER;
}

void Projectile() {
  const Vec4 at{Spread(4000), 800, Spread(4000), 1}, turn{0, 0, 0, 0};
  ObjDebris* d = ObjCreateDebris(nullptr, g_model.data(), uint32_t(g_model.size()), g_pack.data(), uint32_t(g_pack.size()),
                                 &at, &turn, 0, nullptr);
  const Vec4 velocity{Spread(300), 40, Spread(300), 0};
  ObjDebrisSetMotion(d, &velocity, 2.0f, 100.0f, -1);
}

uint32_t Count(uint8_t kind) {
  uint32_t n = 0;
  for (BaseObject* u = g_ObjPool.LiveHead(); u; u = u->next) n += static_cast<RoomObject*>(u)->id == kind;
  return n;
}

// Room() must come first, since it sets up the object pool that the objects are created in.
void Fill() {
  Room();
  for (uint32_t i = 0; i < kCasings; ++i) Casing();
  for (uint32_t i = 0; i < kProjectiles; ++i) Projectile();
}

// Uses the same pool size and collision mesh as the filled pass, so the difference between the two
// is the objects' cost.
void BM_ObjectPassEmptyRoom(benchmark::State& state) {
  Room();
  for (auto _ : state) ObjUpdateAll(&g_ObjPool);
}
BENCHMARK(BM_ObjectPassEmptyRoom);

void BM_ObjectPass200CasingsAnd50Projectiles(benchmark::State& state) {
  Fill();
  for (auto _ : state) {
    ObjUpdateAll(&g_ObjPool);
    // Tops the projectiles back up to 50 to keep the load steady: with 47 left, three are thrown.
    // The count is taken once, so the loop ends even if a creation fails. This work is inside the
    // timed loop.
    for (uint32_t n = Count(OBJ_KIND_PROJECTILE); n < kProjectiles; ++n) Projectile();
  }
  state.SetItemsProcessed(state.iterations() * (kCasings + kProjectiles));
}
BENCHMARK(BM_ObjectPass200CasingsAnd50Projectiles);

void BM_DrawRegistration250(benchmark::State& state) {
  Fill();
  // Untimed passes that move the objects on from their starting places; the timed loop then
  // registers them without moving them.
  for (int i = 0; i < 30; ++i) ObjUpdateAll(&g_ObjPool);
  for (auto _ : state) {
    DrawRegisterReset();
    ObjPoolDrawVisit(
        [](const DrawCandidate& u, void*) {
          if (FrameDrawWanted(DRAW_POOL_ROOM_OBJECTS, u)) ModelDrawRegister(u.model);
        },
        nullptr);
  }
  state.SetItemsProcessed(state.iterations() * (kCasings + kProjectiles));
}
BENCHMARK(BM_DrawRegistration250);

void BM_EightRigidBoxesTouching(benchmark::State& state) {
  Room();
  for (uint32_t i = 0; i < kBoxes; ++i) {
    auto* b = static_cast<ObjRigidBox*>(g_ObjPool.CreateFromEnd(OBJ_KIND_RIGID_BOX));
    ModelSetData(b, g_model.data(), uint32_t(g_model.size()), g_pack.data(), uint32_t(g_pack.size()));
    // Two rows of four: x is -570, -190, 190 or 570, and y is 200 or 580 through the integer
    // division. Edges of 400 at a spacing of 380 make neighbours overlap by 20, and the lower
    // row's faces meet the floor at y 0.
    b->centre = b->prevCentre = Vec4{(static_cast<float>(i % 4) - 1.5f) * 380.0f, 200.0f + 380.0f * (i / 4), 0, 1};
    MtxUnit(&b->orientation);
    for (float& s : b->size) s = 400.0f;
    b->mass = 400.0f * 400.0f * 400.0f * 1e-6f;
    // A solid cube's moment about each axis, m(a² + a²) / 12: the mass is 64, which gives about
    // 1,706,667.
    for (float& m : b->inertia) m = b->mass * 2 * 400.0f * 400.0f / 12.0f;
    for (float& s : b->drawScale) s = 4.0f;
  }
  for (auto _ : state) ObjUpdateAll(&g_ObjPool);
  state.SetItemsProcessed(state.iterations() * kBoxes);
}
BENCHMARK(BM_EightRigidBoxesTouching);

}  // namespace
