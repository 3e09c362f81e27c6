// Fuzz target for the object enemies' props: [group u8] then the group's bytes.
//
// Group 0, the carried and flying ones: [class u8][kind u8][launch u8][velocity s16 x3][gravity u8]
// [firepower u8][120 frame bytes][model size u16][model bytes][texture bytes]. The class (board, dart,
// carried prop, held object) is made from the model and texture bytes (a refusal ends the input), held
// by a carrier, and let go in the way the launch byte names with the velocity; each frame byte with
// its high bit set posts a hit of its low six bits on one of the unit's shapes, a frame byte of 0x40
// kills the carrier, and the pool runs. After every frame the unit's sub-state lies in its table and
// its position is finite.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "enemy/ports_bind.h"
#include "fuzz/object_fuzz.h"
#include "prog/enemy/hit/em_hit.h"
#include "prog/objem/carried/em_carried_prop.h"
#include "prog/objem/carried/em_carried_sequence.h"
#include "prog/objem/em5f/em5f.h"
#include "prog/objem/em60/em60.h"
#include "prog/objem/held/em_held_missile.h"
#include "prog/objem/held/em_held_object.h"
#include "prog/runtime/memory/work.h"
#include "prog/world/helper/helper_pool.h"
#include "world/world_fixtures.h"

namespace {

constexpr int kFrames = 120;
constexpr size_t kFlyingHead = 11 + kFrames + 2;
enum : uint8_t { kBoard, kDart, kCarried, kHeld, kClasses };

// The player's external routines are not run: the placeholder player is no player class.
struct FuzzPorts : EmPortsBind {
  void PlSetExtRoutine(EnemyBase*, EmRoutine) override {}
  void PartnerSetExtRoutine(EnemyBase*, EmRoutine) override {}
};
FuzzPorts* g_ports = nullptr;

int16_t S16(const uint8_t* p) {
  int16_t v = 0;
  std::memcpy(&v, p, 2);
  return v;
}

// The highest sub-state of the class.
int LastState(uint8_t cls) {
  switch (cls) {
    case kBoard: return EM60_TUMBLING;
    case kDart: return EM5F_BLAST_NOW;
    case kCarried: return CARRIED_DODGE_TRAP;
    default: return HELD_DYNAMITE;
  }
}

void Check(EnemyBase* u, uint8_t cls) {
  if (!UnitIsLive(u)) return;
  if (u->routine[1] > LastState(cls)) std::abort();
  if (!std::isfinite(u->position.x) || !std::isfinite(u->position.y) || !std::isfinite(u->position.z)) std::abort();
}

void LetGo(EnemyBase* u, uint8_t cls, uint8_t launch, const Vec4* v, float gravity) {
  const Vec4* velocity = launch & 0x80 ? nullptr : v;
  switch (cls) {
    case kBoard: return Em60Launch(u, velocity, gravity);
    case kCarried:
      switch (launch % 5) {
        case 0: return EmCarriedPropDrop(u, nullptr);
        case 1: return EmCarriedPropThrow(u, velocity, nullptr);
        case 2: return EmCarriedPropThrowBurst(u, velocity, nullptr);
        case 3: return EmCarriedPropStartTrap(u, nullptr, nullptr, nullptr, nullptr);
        default: return EmCarriedPropStartDodgeTrap(u, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
      }
    case kHeld: {
      const int fuse = launch >> 3;
      switch (launch % 8) {
        case 0: return EmHeldObjectLaunchArc(u, velocity, nullptr, gravity);
        case 1: return EmHeldObjectLaunchStraight(u, velocity, nullptr);
        case 2: return EmHeldObjectLaunchSticky(u, velocity, nullptr);
        case 3: return EmHeldObjectLaunchRocket(u, nullptr, velocity, nullptr);
        case 4: return EmHeldObjectLaunchFuseBomb(u, velocity, fuse);
        case 5: return EmHeldObjectLaunchBlade(u, velocity, nullptr);
        case 6: return EmHeldObjectLaunchFlash(u, velocity, fuse);
        default: return EmHeldObjectLaunchDynamite(u, velocity, fuse, nullptr, nullptr, nullptr, nullptr);
      }
    }
    default: return;
  }
}

// The unit's n-th shape (its own first, then a board's pieces).
HitShape* Shape(EnemyBase* u, uint8_t cls, uint8_t n) {
  if (cls == kBoard && n % 10) return &static_cast<Em60*>(u)->pieces[n % 10 - 1];
  return &u->hitShape;
}

void Flying(const uint8_t* data, size_t size) {
  if (size < kFlyingHead) return;
  const uint8_t cls = data[0] % kClasses, kind = data[1], launch = data[2];
  const Vec4 velocity{float(S16(data + 3)), float(S16(data + 5)), float(S16(data + 7)), 0.0f};
  const float gravity = float(data[9]);
  g_SystemWork->game.firepowerLevel = data[10] % 5;
  const uint8_t* frames = data + 11;
  const uint16_t modelSize = static_cast<uint16_t>(data[11 + kFrames] | data[12 + kFrames] << 8);
  if (modelSize > size - kFlyingHead) return;
  std::vector<uint8_t> model(data + kFlyingHead, data + kFlyingHead + modelSize);
  std::vector<uint8_t> texture(data + kFlyingHead + modelSize, data + size);
  const EmBlock m{model.data(), uint32_t(model.size())}, t{texture.data(), uint32_t(texture.size())};

  auto* carrier = static_cast<EnemyBase*>(g_EnemyPool.Create(EM_ID_PLACEHOLDER));
  if (!carrier) return;
  carrier->id = 0x10;
  carrier->hp = 100;
  carrier->position = Vec4{0, 0, 3000, 1};
  carrier->Update();
  const Vec4 at{0, 1000, 2000, 1}, still{};
  EnemyBase* u = nullptr;
  switch (cls) {
    case kBoard:
      if ((u = Em60Create(m, t, &at, &still))) Em60Attach(u, carrier, kind % 4, kind & 0x10);
      break;
    case kDart: u = Em5fCreate(m.data, m.length, t.data, t.length, &at, launch & 0x80 ? nullptr : &velocity, kind % 4); break;
    case kCarried:
      if ((u = EmCarriedPropCreate(m, t, &at, &still, kind % 4, 0))) EmCarriedPropAttach(u, carrier, kind % 4, kind & 0x10);
      break;
    default:
      if ((u = static_cast<EnemyBase*>(EmHeldObjectCreate(m, t, &at, &still, 0, kind))))
        EmHeldObjectAttach(u, carrier, kind % 4, kind & 0x10);
      break;
  }
  if (!u) return;
  Check(u, cls);
  for (int f = 0; f < kFrames && UnitIsLive(u); ++f) {
    if (f == 10) LetGo(u, cls, launch, &velocity, gravity);
    const uint8_t b = frames[f];
    if (b == 0x40) carrier->hp = 0;
    if (b & 0x80) EmHitSet(&u->hitRecord, EM_HIT_PENDING, 0, b & 0x3F, &u->position, 0, Shape(u, cls, b));
    EnemyPoolMoveAll();
    ++g_SystemWork->game.frameCounter;
    Check(u, cls);
  }
}

std::vector<uint8_t> FlyingInput(uint8_t cls, uint8_t kind, uint8_t launch, int joints, std::vector<uint8_t> frames) {
  std::vector<uint8_t> in{0, cls, kind, launch, 0, 0, 200, 0, 0x5E, 1, 20, 4};
  frames.resize(kFrames, 0);
  in.insert(in.end(), frames.begin(), frames.end());
  std::vector<worldtest::Joint> js(joints, worldtest::Joint{0, 0, 100, 0});
  js[0] = worldtest::Joint{255, 0, 0, 0};
  const std::vector<uint8_t> model = worldtest::ModelBin(js), texture = worldtest::TexturePack();
  in.push_back(uint8_t(model.size())), in.push_back(uint8_t(model.size() >> 8));
  in.insert(in.end(), model.begin(), model.end());
  in.insert(in.end(), texture.begin(), texture.end());
  return in;
}

void WriteSeeds(const char* folder) {
  // A board shot at and let go, a dart of each kind, a prop of each way, a held object of each launcher.
  worldfuzz::WriteSeed(folder, "board", FlyingInput(kBoard, 0, 0, 11, {0x82, 0, 0x82, 0, 0x82, 0, 0x83, 0, 0x87}));
  worldfuzz::WriteSeed(folder, "board-carrier-dies", FlyingInput(kBoard, 1, 0x80, 11, {0, 0, 0, 0x40}));
  for (uint8_t k = 0; k < 4; ++k) {
    char name[16];
    std::snprintf(name, sizeof name, "dart%u", k);
    worldfuzz::WriteSeed(folder, name, FlyingInput(kDart, k, 0, 2, {}));
  }
  for (uint8_t l = 0; l < 5; ++l) {
    char name[16];
    std::snprintf(name, sizeof name, "carried%u", l);
    worldfuzz::WriteSeed(folder, name, FlyingInput(kCarried, l, l, 2, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x82}));
  }
  for (uint8_t l = 0; l < 8; ++l) {
    char name[16];
    std::snprintf(name, sizeof name, "held%u", l);
    worldfuzz::WriteSeed(folder, name, FlyingInput(kHeld, 34, uint8_t(l | 0x20), 2, {}));
  }
  std::vector<uint8_t> cut = FlyingInput(kBoard, 0, 0, 11, {});
  cut.resize(kFlyingHead + 1 + 20);
  worldfuzz::WriteSeed(folder, "short-model", cut);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  worldfuzz::SeedsAndExit(WriteSeeds);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  objectfuzz::Room(0x106);
  g_HelperPool.Init(HELPER_POOL_DEFAULT);
  if (!g_ports) g_ports = new FuzzPorts;
  EmPortsBindAll(g_ports);
  if (data[0] == 0) Flying(data + 1, size - 1);
  EmPortsBindAll(nullptr);
  return 0;
}
