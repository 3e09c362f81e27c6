#include "prog/enemy/common/gun/em_mounted_gun.h"

#include <algorithm>
#include <cmath>

#include "prog/enemy/base/unit_ref.h"
#include "prog/runtime/memory/vecmath.h"
#include "prog/scenario/setobj/set_object.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/objects/model_object.h"

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kRaisePerInput = 1e-5f;    // radians a frame per unit of vertical input
constexpr float kTurnPerInput = 1e-5f;     // radians a frame per unit of lateral input
constexpr float kPitchLimit = 0.35f;       // the cradle's raise and drop
constexpr float kLineBelow = 2000.0f;      // the line of fire under the barrel frame's origin
constexpr float kReach = 30000.0f;
constexpr float kHalfWidth = 500.0f;
constexpr float kBelowFeet = 300.0f, kAboveFeet = 1500.0f;  // a character's height the line crosses
constexpr float kSpin = 0.5f;              // the barrels' turn a frame while started
enum : int { kFireEvery = 3 };

class SetObjectGun final : public MountedGun {
 public:
  bool Assemble(int kind) {
    for (int i = 0; i < EM_MOUNTED_GUN_PIECES; ++i) {
      ModelObject* o = SetObjGet(EM_MOUNTED_GUN_FIRST_SLOT + EM_MOUNTED_GUN_PIECES * kind + i);
      if (!o) return false;
      pieces_[i].Set(o);
    }
    ModelObject* swivel = pieces_[EM_GUN_SWIVEL].Get();
    pivot_ = swivel->position;
    yaw_ = swivel->rotation.y;
    pitch_ = 0.0f;
    started_ = false;
    shotClock_ = 0;
    Show();
    return true;
  }

  void Pivot(Vec4* out) override { *out = pivot_; }
  // Both frames stand at the pivot facing away from the line of fire (the operator stands on their +z
  // side); the barrel frame is also raised by the cradle's pitch.
  void Matrix(Mtx44* out, int mountFrame) override {
    const Vec4 angles{mountFrame ? 0.0f : pitch_, MathWrapAngle(yaw_ + kPi), 0.0f, 0.0f};
    MtxEulerXYZ(out, &angles);
    out->at(3, 0) = pivot_.x, out->at(3, 1) = pivot_.y, out->at(3, 2) = pivot_.z;
  }
  float Yaw() override { return yaw_; }
  float SweepBase() override { return yaw_; }
  // Lateral input: the player's side offset in the barrel frame, turned away a little at a time.
  void AimLateral(float input) override { Turn(-input * kTurnPerInput); }
  // Vertical input: the player's height over the line; the cradle rises toward him.
  void AimVertical(float input) override {
    pitch_ = std::clamp(pitch_ + input * kRaisePerInput, -kPitchLimit, kPitchLimit);
    Show();
  }
  void Turn(float yawStep) override {
    yaw_ = MathWrapAngle(yaw_ + yawStep);
    Show();
  }
  void Sweep(float angle) override {
    yaw_ = MathWrapAngle(angle);
    Show();
  }
  void Hold() override { started_ = false; }
  void Start() override {
    started_ = true;
    shotClock_ = 0;
  }
  // A point (a character's feet) the line crosses: ahead within the reach, within the half width, and
  // the line between just under the feet and the top of a body.
  bool Hits(const Vec4* point) override {
    if (!point) return false;
    Mtx44 m, inverse;
    Matrix(&m, 0);
    MtxInverseRigid(&m, &inverse);
    Vec4 local;
    MtxApplyPoint(&inverse, point, &local);
    const float over = local.y + kLineBelow;  // the point's height over the line
    return local.z < 0.0f && local.z >= -kReach && std::fabs(local.x) <= kHalfWidth && over <= kBelowFeet &&
           over >= -kAboveFeet;
  }
  // Called once a frame by the operator's shot: every third frame from the start.
  bool FiresNow() override {
    if (!started_) return false;
    if (ModelObject* barrels = pieces_[EM_GUN_BARRELS].Get()) {
      barrels->rotation.z = MathWrapAngle(barrels->rotation.z + kSpin);
      barrels->MatrixUpdate();
    }
    return shotClock_++ % kFireEvery == 0;
  }

 private:
  // The swivel turned to the yaw, the cradle and barrels to the yaw and the pitch.
  void Show() {
    if (ModelObject* s = pieces_[EM_GUN_SWIVEL].Get()) {
      s->rotation.y = yaw_;
      s->MatrixUpdate();
    }
    for (int i : {EM_GUN_CRADLE, EM_GUN_BARRELS})
      if (ModelObject* o = pieces_[i].Get()) {
        o->rotation.x = -pitch_, o->rotation.y = yaw_;
        o->MatrixUpdate();
      }
  }

  UnitRef<ModelObject> pieces_[EM_MOUNTED_GUN_PIECES];
  Vec4 pivot_{};
  float yaw_ = 0.0f, pitch_ = 0.0f;
  bool started_ = false;
  int shotClock_ = 0;
};

SetObjectGun g_guns[EM_MOUNTED_GUN_KINDS];

}  // namespace

MountedGun* EmMountedGunAssemble(int kind) {
  if (kind < 0 || kind >= EM_MOUNTED_GUN_KINDS) return nullptr;
  return g_guns[kind].Assemble(kind) ? &g_guns[kind] : nullptr;
}
