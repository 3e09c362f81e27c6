// What the common family's tests share: a stand-in that also records the victim routines' calls (the
// releases give the scripted victim its normal routine back) and answers the doors, topplers, held
// objects, units 0x25, areas and body parts (recording what the family asks of them), a sound log, the
// room's marker points built by code, walls and floors of the two collision systems, and common
// enemies set up beside the scripted player.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "enemy/enemy_fixtures.h"
#include "scenario/scene_builders.h"
#include "enemy/ports_bind.h"
#include "prog/enemy/family/dispatch.h"
#include "prog/enemy/family/path/emi_block.h"
#include "prog/enemy/family/presentation/em_sound.h"
#include "prog/enemy/family/sense/em_sense.h"
#include "prog/runtime/draw/frustum.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/data/read.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/helper/helper_pool.h"
#include "prog/world/prompt/action_prompt.h"
#include "prog/world/view/camera_view.h"

namespace family_test {

using enemy_test::Bytes;

struct Call {
  const void* unit;
  int a, b;
};

class FamilyServices : public enemy_test::RecordingServices {
 public:
  // The victim routines' calls.
  void PlClearExtRoutine() override { Back(g_PlayerUnit, "player released"); }
  void PartnerClearExtRoutine() override { Back(g_PartnerUnit, "partner released"); }
  void PartnerSetExtRoutine(EnemyBase* unit, EmRoutine routine) override { HandOver(g_PartnerUnit, unit, routine); }
  void PlShowWeapon(int mode, int) override { calls.push_back(mode == 1 ? "weapons hidden" : "weapons shown"); }
  void PlKillOwnEffects() override { calls.push_back("own effects"); }
  uint32_t PlPlayVoice(int n) override {
    calls.push_back("voice " + std::to_string(n));
    return 0;
  }
  bool PlCanUseWeaponAction() override { return breakOff; }
  void PlSetHands(int r, int l) override { calls.push_back("hands " + std::to_string(r) + " " + std::to_string(l)); }
  void PlHeadVariantSecond(int) override {
    calls.push_back("head variant");
    ++headVariants;
  }
  int WepHitArea(const Vec4*, int kind, float, int) override {
    areaKinds.push_back(kind);
    return 0;
  }
  // The objects the family drives.
  int EmDoorGetState(EnemyBase* door) override { return doorState.count(door) ? doorState[door] : EM_DOOR_FREE; }
  void EmDoorGetFrame(EnemyBase* door, Vec4* position, float* yaw, float* halfWidth) override {
    *position = door->position, *yaw = door->rotation.y, *halfWidth = 500.0f;
  }
  void EmDoorOpenFrom(EnemyBase* door, const Vec4*) override { doorsOpened.push_back(door); }
  void EmDoorStrike(EnemyBase* door, const Vec4*) override { doorsStruck.push_back(door); }
  void EmDoorBreak(EnemyBase* door, const Vec4*) override { doorsBroken.push_back(door); }
  void EmTopplerPushFrom(EnemyBase* prop, const Vec4*) override { pushed.push_back(prop); }
  ModelObject* EmHeldObjectCreate(const EmBlock&, const EmBlock&, const Vec4*, const Vec4*, int, int kind) override {
    created.push_back(kind);
    return heldMaker ? heldMaker() : enemy_test::Plain(0x52, {0, 0, -50000, 1});
  }
  void EmHeldObjectAttach(ModelObject* o, ModelObject*, int joint, int) override { attached.push_back({o, joint, 0}); }
  void EmHeldObjectShow(ModelObject* o, int show) override { shown.push_back({o, show, 0}); }
  void EmHeldObjectLaunchFuseBomb(ModelObject* o, const Vec4* v, int frames) override {
    launched.push_back({o, frames, 0});
    launchVelocity = *v;
  }
  void EmHeldObjectChain(ModelObject* o, ModelObject*, float, float, int) override { chained.push_back(o); }
  void EmHeldObjectSetFlags(ModelObject* o, uint32_t f) override { flagged.push_back({o, static_cast<int>(f), 0}); }
  bool Em25IsFree(EnemyBase* u) override { return mountFree.count(u) && mountFree[u]; }
  bool Em25IsIdle(EnemyBase*) override { return true; }
  void Em25Attach(EnemyBase* u, EnemyBase*, int joint) override { mounted.push_back({u, joint, 0}); }
  void Em25ThrowOff(EnemyBase* u, int flag) override { thrownOff.push_back({u, flag, 0}); }
  ModelObject* ObjCreateBodyPart(const EmBlock& model, const EmBlock& texture, const Vec4*, const Vec4*, const Vec4*,
                                 const float*) override {
    bodyParts.push_back({nullptr, model.entry, texture.entry});
    return nullptr;
  }

  // The victim's routine back to its normal one.
  void Back(ModelObject* victim, const char* what) {
    calls.push_back(what);
    if (!victim) return;
    victim->routine[0] = victim->routine[1] = victim->routine[2] = victim->routine[3] = 0;
    auto* v = static_cast<EnemyBase*>(victim);
    v->dataBlock = v->ownDataBlock;
    EmHitClear(&v->hitRecord);
  }
  bool Has(const std::string& call) const {
    for (const std::string& c : calls)
      if (c == call) return true;
    return false;
  }

  std::vector<std::string> calls;
  std::vector<int> areaKinds;
  bool breakOff = false;
  std::map<const EnemyBase*, int> doorState;
  std::vector<const EnemyBase*> doorsOpened, doorsStruck, doorsBroken, pushed;
  std::function<ModelObject*()> heldMaker;
  std::vector<int> created;
  std::vector<Call> attached, shown, launched, flagged, mounted, thrownOff, bodyParts;
  std::vector<ModelObject*> chained;
  Vec4 launchVelocity{};
  std::map<const EnemyBase*, bool> mountFree;
  int headVariants = 0;
};

struct SoundLog {
  static std::vector<EmSoundCall>& Calls() {
    static std::vector<EmSoundCall> calls;
    return calls;
  }
  static void Record(const EmSoundCall& c) { Calls().push_back(c); }
  // How many requests of the (category, number).
  static int Count(int category, int number) {
    int n = 0;
    for (const EmSoundCall& c : Calls()) n += c.category == category && c.number == number;
    return n;
  }
};

// A marker point of the "EMI" block.
struct Marker {
  Vec4 position;
  float yaw;
  uint8_t kind, subKind, paramA, paramB;
};
inline Bytes EmiBlock(const std::vector<Marker>& points, uint32_t count = 0xFFFFFFFF) {
  Bytes b(EMI_HEADER_SIZE + EMI_POINT_SIZE * points.size(), 0);
  const uint32_t n = count == 0xFFFFFFFF ? static_cast<uint32_t>(points.size()) : count;
  std::memcpy(b.data(), &n, 4);
  for (size_t i = 0; i < points.size(); ++i) {
    uint8_t* p = b.data() + EMI_HEADER_SIZE + EMI_POINT_SIZE * i;
    const Marker& m = points[i];
    const float f[5] = {m.position.x, m.position.y, m.position.z, 1.0f, m.yaw};
    std::memcpy(p, f, sizeof f);
    p[20] = m.kind, p[21] = m.subKind, p[22] = m.paramA, p[23] = m.paramB;
  }
  return b;
}

class FamilyTest : public enemy_test::EnemyTest {
 protected:
  void SetUp() override {
    EnemyTest::SetUp();
    g_HelperPool.Init(HELPER_POOL_DEFAULT);
    EmPortsBindAll(&family);
    SoundLog::Calls().clear();
    EmSoundObserve(SoundLog::Record);
    ActionPromptReset(g_ActionPrompts);
    SupportPoolInit(32);
    HitSystemInit(0, 16, nullptr, 0);
    HitSystemInit(1, 16, nullptr, 0);
    g_OptionWork->language2 = 0;
  }
  void TearDown() override {
    EmSoundObserve(nullptr);
    Markers(nullptr, 0);
    AreaBuild(nullptr, 0, nullptr, 0);
    EnemyTest::TearDown();
    g_HelperPool.Forget();
  }

  // The room's marker points (null: none), as the room load hands them over.
  void* Markers(Bytes* block, uint32_t length) {
    void* kept = EmiBlockTake(block ? block->data() : nullptr, length);
    g_SystemWork->room.roomBlocks[ROOM_BLOCK_ENEMY_POINTS] = kept;
    return kept;
  }
  void* Markers(Bytes& block) { return Markers(&block, static_cast<uint32_t>(block.size())); }

  // The room's trigger areas (kept while the test runs: the areas are read in place).
  void Areas(const std::vector<scene_test::AreaDef>& defs) {
    areas_ = scene_test::AreaBlock(false, defs);
    AreaBuild(areas_.data(), static_cast<uint32_t>(areas_.size()), nullptr, 0);
  }

  // A wall from a to b on the system, 3000 high, with the attributes.
  static void Wall(HitSystem* system, const Vec4& a, const Vec4& b, uint32_t attributes) {
    const Vec4 c4[4] = {{a.x, a.y, a.z, 1}, {b.x, b.y, b.z, 1}, {b.x, b.y, b.z + 1, 1}, {a.x, a.y, a.z + 1, 1}};
    const Vec4 zero{0, 0, 0, 1}, still{0, 0, 0, 0};
    ASSERT_NE(HitObjCreateProc(system, &zero, &still, c4, 3000, attributes, HIT_PROC_WALLS), nullptr);
  }
  // A floor panel at the height over x from -5000 to 5000 and z from z0 to z1.
  static void Floor(float y, float z0, float z1) {
    const float a = std::fmin(z0, z1), b = std::fmax(z0, z1);
    const Vec4 c4[4] = {{-5000, y, a, 1}, {5000, y, a, 1}, {5000, y, b, 1}, {-5000, y, b, 1}};
    const Vec4 zero{0, 0, 0, 1}, still{0, 0, 0, 0};
    ASSERT_NE(HitObjCreateProc(&HitSysSat, &zero, &still, c4, 0, 0, HIT_PROC_PANEL), nullptr);
  }

  // One full perception update as the pool would run it for this member (the player distance first).
  static void Track(EmCommon* u) {
    if (const ModelObject* player = g_PlayerUnit) {
      const float dx = player->position.x - u->position.x, dz = player->position.z - u->position.z;
      u->playerDist2 = dx * dx + dz * dz;
    }
    u->aiFlags |= EM_AI_LINK_TRACKING;  // the full update whoever plans this frame
    EmCommonUpdateTarget(u);
    u->aiFlags &= ~EM_AI_LINK_TRACKING;
  }

  // The camera at eye looking at target, projecting (the on-screen tests below rank 4).
  static void Camera(const Vec4& eye, const Vec4& target) {
    g_ViewNear = 100.0f, g_ViewFar = 1000000.0f;
    CamBlockSet(&g_SystemWork->camera, &eye, &target, 0.0f, 50.0f);
    CamUpdate();
  }

  // A common enemy set up at the place (its first Move run), facing +z.
  EmCommon* Enemy(uint8_t variant = 0, const Vec4& at = {0, 0, 0, 1}) { return Member(at, 0.0f, variant); }
  // The scripted player placed at the point facing along yaw (no script: he stays as the test leaves him).
  enemy_test::ScriptedPlayer* PlayerAt(const Vec4& at, float yaw = 0.0f) {
    enemy_test::ScriptedPlayer* p = NewPlayer();
    p->position = p->prevPosition = at;
    p->rotation = Vec4{0, yaw, 0, 0};
    p->CalcMatrix();
    return p;
  }
  // A set-up member facing along yaw.
  EmCommon* Member(const Vec4& at, float yaw = 0.0f, uint8_t variant = 0, uint32_t placeFlags = 0, uint8_t id = 0x10) {
    EmCommon* u = SetUpCommon(id, variant, 0, placeFlags, at);
    if (!u) return nullptr;
    u->rotation.y = yaw;
    u->CalcMatrix();
    return u;
  }
  // The scripted player standing at the place with the yaw (the script keeps him there).
  enemy_test::ScriptedPlayer* StandingPlayer(const Vec4& at, float yaw) {
    enemy_test::ScriptedPlayer* p = NewPlayer();
    p->script = [at, yaw](int) {
      enemy_test::ScriptedPlayer::Pose pose;
      pose.position = at, pose.yaw = yaw;
      pose.routine[0] = 0;
      return pose;
    };
    p->Step();
    return p;
  }

  FamilyServices family;
  Bytes areas_;
};

}  // namespace family_test
