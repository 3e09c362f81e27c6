// What the family tests share: the services' stand-in that also records the victim routines' calls
// (the releases give the scripted victim its normal routine back), and a common enemy set up and
// ready beside the scripted player.
#pragma once

#include <string>
#include <vector>

#include "enemy/enemy_fixtures.h"
#include "prog/enemy/family/dispatch.h"
#include "prog/world/helper/helper_pool.h"

namespace family_test {

using enemy_test::Bytes;

class FamilyServices : public enemy_test::RecordingServices {
 public:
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
  void PlHeadVariantSecond(int) override { calls.push_back("head variant"); }
  ModelObject* ObjCreateBodyPart(const EmBlock& m, const EmBlock&, const Vec4*, const Vec4*, const Vec4*, float, float,
                                 int, int) override {
    bodyParts.push_back(m.entry);
    return nullptr;
  }
  int WepHitArea(const Vec4*, int kind, float, int) override {
    areaKinds.push_back(kind);
    return 0;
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
  std::vector<uint16_t> bodyParts;
  std::vector<int> areaKinds;
  bool breakOff = false;
};

class FamilyTest : public enemy_test::EnemyTest {
 protected:
  void SetUp() override {
    EnemyTest::SetUp();
    g_HelperPool.Init(HELPER_POOL_DEFAULT);
    EmServiceStandInSet(&family);
  }
  void TearDown() override {
    EnemyTest::TearDown();
    g_HelperPool.Forget();
  }
  // A common enemy set up at the place (its first Move run), facing +z.
  EmCommon* Enemy(uint8_t variant = 0, const Vec4& at = {0, 0, 0, 1}) {
    EmCommon* u = SetUpCommon(0x10, variant, 0, 0, at);
    if (u) {
      u->rotation = Vec4{0, 0, 0, 0};
      u->CalcMatrix();
    }
    return u;
  }
  enemy_test::ScriptedPlayer* PlayerAt(const Vec4& at, float yaw = 0.0f) {
    enemy_test::ScriptedPlayer* p = NewPlayer();
    p->position = p->prevPosition = at;
    p->rotation = Vec4{0, yaw, 0, 0};
    p->CalcMatrix();
    return p;
  }
  FamilyServices family;
};

}  // namespace family_test
