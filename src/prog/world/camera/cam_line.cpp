/*
 * Finds the point that stops the camera's line by collecting candidate hits on characters, room
 * objects and walls and keeping the one nearest to the start. A second stage looks at where that
 * leaves the end of the line, and tests one kind of partner as a capsule only if the end lies
 * close to its body. The output is written only when something was hit, so on false the caller's
 * eye can stay as it is.
 */
#include "prog/world/camera/cam_line.h"

#include "prog/runtime/memory/sys_flag.h"
#include "prog/world/camera/cam_view.h"
#include "prog/world/collision/hit_body.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/collision/seg_hits.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/objects/unit_refs.h"

namespace {

constexpr uint32_t kCameraWalls = 0x8000;  // the wall mask the camera is stopped by
constexpr uint8_t kBodyTestedPartner = 3;  // the partner kind whose body stops the camera
constexpr float kPartnerDrop = 1000.0f;
constexpr float kPartnerLift = 200.0f;

struct Nearest {
  const Vec4* from;
  bool any = false;
  float best = 0.0f;
  Vec4 point{}, normal{};

  void Take(const Vec4& p, const Vec4& n) {
    const float d = MathDistSq(from, &p);
    // Squared distances are enough for ordering; at equal distance the earlier candidate stays.
    if (any && d >= best) return;
    any = true, best = d, point = p, normal = n;
  }
};

}  // namespace

bool CamLineCheck(Vec4* hit, Vec4* normal, const Vec4* a, const Vec4* b, uint32_t unitFlags) {
  Nearest n{a};
  const Vec4 none{0.0f, 0.0f, 0.0f, 0.0f};
  Vec4 p;
  if (UnitsLineHitNearest(&p, nullptr, a, b, unitFlags)) n.Take(p, none);
  if (ObjsLineHitNearest(&p, nullptr, a, b, unitFlags)) n.Take(p, none);
  Vec4 wall;
  if (HitCheckLine(&HitSysSat, a, b, &p, &wall, 0, kCameraWalls)) n.Take(p, wall);

  // The partner carried on the back is a tall body the camera must not pass through.
  if (const ModelObject* partner = g_PartnerUnit; partner && partner->id == kBodyTestedPartner) {
    Vec4 centre;
    HitBodyGetCentre(&partner->body, partner, &centre);
    // The bottom drops by 1000 and the height grows by the same amount, so the top stays put:
    // centre 900 and height 1800 give a body from -100 to 2700.
    centre.y -= kPartnerDrop;
    const float height = partner->body.height + kPartnerDrop;
    const Vec4 e = n.any ? n.point : *b;
    const float dx = e.x - centre.x, dz = e.z - centre.z;
    if (e.y >= centre.y && e.y <= centre.y + height &&
        MathSqrt(dx * dx + dz * dz) <= 1.1f * partner->body.radius) {
      const bool small = StatFlagTest(CAM_STAT_PARTNER_LOW);
      const float radius = partner->body.radius * (small ? 0.75f : 1.33f);
      const Vec4 top{centre.x, centre.y + height, centre.z, 1.0f};
      Vec4 q;
      if (EmSegHitsCapsule(a, b, &top, &centre, &q, radius)) {
        if (!small) q.y += kPartnerLift;
        n.any = true, n.point = q, n.normal = none;
      }
    }
  }
  if (!n.any) return false;
  *hit = Vec4{n.point.x, n.point.y, n.point.z, 1.0f};
  if (normal) *normal = n.normal;
  return true;
}
