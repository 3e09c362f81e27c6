/*
 * Picks the camera area that applies to the player and turns its setting into a camera mode, a
 * mover or follow presets. SelectArea tries priority areas, then the current area, then the other
 * areas of the calm or alert set, and hands a new choice to ApplySetting. The CAM_AREAS_REAPPLY
 * bit forces a fresh application and is cleared once it has been served. The setters at file level
 * change state and flag bytes in the room data itself, so their effect shows at the next
 * selection.
 */
#include "prog/world/camera/cam_areas.h"

#include <cmath>

#include "prog/runtime/memory/work.h"
#include "prog/world/camera/cam_controller.h"
#include "prog/world/camera/cam_movers.h"
#include "prog/world/camera/cam_player.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/seam/world_effect_port.h"
#include "prog/world/seam/world_enemy_port.h"
#include "prog/world/seam/world_player_port.h"

namespace {

constexpr float kFacingLimit = 2.3561945f;  // 3 pi / 4
// Added to the player's y before the window test, so an area with bottom 0 and height 300 takes y
// from -100 to just below 200.
constexpr float kHeightLift = 100.0f;

enum : uint8_t {
  CAM_MASK_NORMAL = 0x01,
  CAM_MASK_CARRIED = 0x02,
  CAM_MASK_KIND1_SPECIAL = 0x04,
  CAM_MASK_KIND2 = 0x08,
  CAM_MASK_KIND5 = 0x10,
  CAM_MASK_KIND3 = 0x20,
  CAM_MASK_KIND4 = 0x40,
};
constexpr uint32_t kPartnerCarried = 0x20000000u;

// Into [-pi, pi) by whole turns.
float WrapHalfOpen(float a) {
  // An infinite angle would keep the loops below running for good, since taking a turn from it
  // changes nothing.
  if (!std::isfinite(a)) return 0.0f;
  // Far from zero a float step can be larger than a turn, so the loops might not advance; fmod
  // first brings the angle within one turn.
  if (std::fabs(a) > 64.0f * kMathTwoPi) a = std::fmod(a, kMathTwoPi);
  while (a >= kMathPi) a -= kMathTwoPi;
  while (a < -kMathPi) a += kMathTwoPi;
  return a;
}

// The y of a x d in the x-z plane.
float CrossY(float ax, float az, float dx, float dz) { return az * dx - ax * dz; }

// The cheap state, set and mask checks come before the geometry. An entry without a setting does
// not qualify, as there would be nothing to apply.
bool Eligible(const CamData* d, uint32_t entry, uint8_t set, uint8_t mask, const Vec4& pos, float yaw) {
  if (!CamEntrySetting(d, entry)) return false;
  const uint32_t at = CamEntryArea(d, entry);
  const CamAreaBits bits = CamAreaBitsRead(d, at);
  if (!(bits.state & CAM_AREA_ENABLED) || !(bits.flags & set) || !(bits.modeMask & mask)) return false;
  return CamAreaTest(d, CamAreaRead(d, at), &pos, yaw);
}

uint8_t SettingIdOf(const CamData* d, uint32_t entry) {
  return CamSettingRead(d, CamEntrySetting(d, entry)).id;
}

// Disables every area of the entries with the one-shot flag.
void DisableOneShots(CamData* d) {
  // The whole state byte becomes 0, so these areas fail Eligible until something such as
  // CamAreaSetState enables them again.
  for (uint32_t i = 0; i < d->entryCount; ++i) {
    const uint32_t at = CamEntryArea(d, CamEntryAt(d, i));
    if (CamAreaRead(d, at).flags & CAM_AREA_ONE_SHOT) CamAreaWriteState(d, at, 0);
  }
}

// The area record of the first entry whose area has this group and id, 0 when none.
uint32_t FindArea(const CamData* d, uint8_t group, uint8_t id) {
  // 0 doubles as "not found", which lets the three setters do nothing when no data is loaded, the
  // version is below 2 or the pair is unknown.
  if (!d || d->version < 2) return 0;
  for (uint32_t i = 0; i < d->entryCount; ++i) {
    const uint32_t at = CamEntryArea(d, CamEntryAt(d, i));
    const CamArea a = CamAreaRead(d, at);
    if (a.group == group && a.id == id) return at;
  }
  return 0;
}

// Runs on each selection without usable data, so the follow camera is reset just on leaving an
// area or on a re-apply request; otherwise it would restart every frame.
void NoData(CamController& c, uint8_t oldGroup) {
  c.group = c.areaId = c.settingId = CAM_NONE;
  c.mode = CAM_MODE_FOLLOW;
  if (oldGroup != CAM_NONE || (c.areaControl & CAM_AREAS_REAPPLY)) {
    c.follow.Reset();
    c.areaControl &= ~CAM_AREAS_REAPPLY;
  }
  c.entry = 0;
}

}  // namespace

// Gives exactly one bit. A carried partner comes before the player kind, so areas meant for that
// state must have the carried bit in their own mask.
uint8_t CamModeMask() {
  if (WorldPlayerPortGet().PartnerGetStateBits() & kPartnerCarried) return CAM_MASK_CARRIED;
  const SystemWorkGame& g = g_SystemWork->game;
  switch (g.playerKind) {
    case 1:
      // The special bit of kind 1 needs language 0 and a nonzero costume; other languages get the
      // normal bit whatever the costume.
      if (g_OptionWork->language != 0) return CAM_MASK_NORMAL;
      return g.costume != 0 ? CAM_MASK_KIND1_SPECIAL : CAM_MASK_NORMAL;
    case 2: return g.difficultyMode == 5 ? CAM_MASK_NORMAL : CAM_MASK_KIND2;
    case 3: return CAM_MASK_KIND3;
    case 4: return CAM_MASK_KIND4;
    case 5: return CAM_MASK_KIND5;
    default: return CAM_MASK_NORMAL;
  }
}

bool CamAreaTest(const CamData* d, const CamArea& a, const Vec4* p, float yaw) {
  if (a.flags & CAM_AREA_NEVER) return false;
  if (a.flags & CAM_AREA_FACING) {
    // The difference is wrapped again because it can cross the seam: yaw 3.0 against area yaw -3.0
    // gives 6.0, which wraps to about -0.28 and passes.
    const float diff = WrapHalfOpen(WrapHalfOpen(yaw) - a.yaw);
    if (diff > kFacingLimit || diff < -kFacingLimit) return false;
  }
  const float y = p->y + kHeightLift;
  // The top is exclusive, so of two areas stacked edge to edge just one holds a given height.
  if (!(a.bottom <= y && y < a.bottom + a.height)) return false;
  if (a.pointCount <= 0) return false;
  return a.pointCount <= 4 ? CamAreaTestQuad(d, a, p) : CamAreaTestPolygon(d, a, p);
}

// Corners 1 and 3 reach all four edges of a quad. With three points, 3 % 3 gives corner 0, and
// corners 1 and 0 again cover every edge. With one point all offsets between corners are zero, so
// nothing is rejected. Positions on an edge pass, and the points must keep the winding these signs
// expect.
bool CamAreaTestQuad(const CamData* d, const CamArea& a, const Vec4* p) {
  const int32_t n = a.pointCount;
  for (int32_t i : {1, 3}) {
    const int32_t v = i % n;
    const Vec4 V = CamAreaPoint(d, a, v);
    const Vec4 A = CamAreaPoint(d, a, (n + v - 1) % n);
    const Vec4 B = CamAreaPoint(d, a, (v + 1) % n);
    const float dx = p->x - V.x, dz = p->z - V.z;
    if (CrossY(A.x - V.x, A.z - V.z, dx, dz) > 0.0f) return false;
    if (CrossY(B.x - V.x, B.z - V.z, dx, dz) < 0.0f) return false;
  }
  return true;
}

bool CamAreaTestPolygon(const CamData* d, const CamArea& a, const Vec4* p) {
  // The crossing line x - z = c, followed toward growing x. An edge crosses it when its ends lie on
  // different sides, a point on the line counting as the negative side, so a crossing through a corner
  // counts once and an edge along the line never.
  const int32_t n = a.pointCount;
  const float line = p->x - p->z;
  int crossings = 0;
  for (int32_t i = 0; i < n; ++i) {
    const Vec4 s = CamAreaPoint(d, a, i), e = CamAreaPoint(d, a, (i + 1) % n);
    const float s0 = (s.x - s.z) - line, s1 = (e.x - e.z) - line;
    // Beyond this line s0 and s1 lie on different sides, so s0 - s1 below cannot be zero.
    if ((s0 > 0.0f) == (s1 > 0.0f)) continue;
    // s0 / (s0 - s1) is the fraction of the edge before the crossing: s0 = 3 and s1 = -1 give 0.75
    // of the way from s to e.
    const float xs = s.x + s0 / (s0 - s1) * (e.x - s.x);
    if (xs >= p->x) ++crossings;
  }
  return (crossings & 1) != 0;
}

// Replaces the whole byte, so the caller must pass each state bit it wants kept. Of several areas
// with the same group and id, the first in entry order changes.
void CamAreaSetState(uint8_t group, uint8_t id, uint8_t state) {
  CamData* d = g_CamController.data;
  if (const uint32_t at = FindArea(d, group, id)) CamAreaWriteState(d, at, state);
}

// Reads the flags back first so that the bits not named stay as they were.
void CamAreaSetFlags(uint8_t group, uint8_t id, uint8_t bits) {
  CamData* d = g_CamController.data;
  if (const uint32_t at = FindArea(d, group, id)) CamAreaWriteFlags(d, at, CamAreaRead(d, at).flags | bits);
}

void CamAreaClearFlags(uint8_t group, uint8_t id, uint8_t bits) {
  CamData* d = g_CamController.data;
  if (const uint32_t at = FindArea(d, group, id))
    CamAreaWriteFlags(d, at, static_cast<uint8_t>(CamAreaRead(d, at).flags & ~bits));
}

// Leaves mode alone when the current choice still stands, so a mode set elsewhere, such as the low
// camera, survives a selection that finds nothing new.
void CamController::SelectArea() {
  const uint8_t oldGroup = group;
  if (!data || data->version < 2) return NoData(*this, oldGroup);
  // The follow-only case returns before any area is looked at; the reset runs once, when a
  // re-apply is pending.
  if (areaControl & CAM_AREAS_FOLLOW_ONLY) {
    if (areaControl & CAM_AREAS_REAPPLY) {
      mode = CAM_MODE_FOLLOW;
      follow.Reset();
      areaControl &= ~CAM_AREAS_REAPPLY;
    }
    return;
  }
  const uint8_t mask = CamModeMask();
  const Vec4 pos = CamPlayerPosition();
  const float yaw = CamPlayerYaw();
  // Compares setting ids, not entries: moving between two areas with the same setting id applies
  // nothing, and group, areaId and entry stay those of the earlier area.
  auto applyIfNew = [&](uint32_t e) {
    if ((areaControl & CAM_AREAS_REAPPLY) || SettingIdOf(data, e) != settingId) ApplySetting(e);
  };

  // Entry order decides between overlapping priority areas. A hit returns before the calm hold
  // counts down and before the set is chosen, so both stand still while a priority area holds the
  // player.
  for (uint32_t i = 0; i < data->entryCount; ++i) {
    const uint32_t e = CamEntryAt(data, i);
    if (Eligible(data, e, CAM_AREA_PRIORITY, mask, pos, yaw)) return applyIfNew(e);
  }

  // A running hold keeps the calm set even with enemies alert. A hold of 1 reaches 0 here and lets
  // the alert check through in the same frame; the force bit overrides the hold.
  if (calmHold > 0) --calmHold;
  uint8_t set = (calmHold == 0 && WorldEnemyPortGet().EmPoolAnyStateBit0()) ? CAM_SET_ALERT : CAM_SET_CALM;
  if (areaControl & CAM_AREAS_FORCE_ALERT) set = CAM_SET_ALERT;
  // A change of set must skip the hold on the current area below and apply even an equal setting
  // id, and the re-apply bit does both.
  if (set != areaSet) areaControl |= CAM_AREAS_REAPPLY;
  areaSet = set;
  const uint8_t setBit = set == CAM_SET_ALERT ? CAM_AREA_ALERT : CAM_AREA_CALM;

  // Where areas overlap, staying with the current one keeps the camera from jumping to an earlier
  // entry.
  if (group != CAM_NONE && entry && !(areaControl & CAM_AREAS_REAPPLY) && Eligible(data, entry, setBit, mask, pos, yaw))
    return;
  for (uint32_t i = 0; i < data->entryCount; ++i) {
    const uint32_t e = CamEntryAt(data, i);
    if (Eligible(data, e, setBit, mask, pos, yaw)) return applyIfNew(e);
  }

  // No area holds the player. A pending re-apply restarts the follow camera outright; otherwise
  // the change happens once, on the frame the old group is dropped.
  group = areaId = settingId = CAM_NONE;
  entry = 0;
  if (areaControl & CAM_AREAS_REAPPLY) {
    areaControl &= ~CAM_AREAS_REAPPLY;
    follow.UseDefaultPresets();
    follow.Reset();
    mode = CAM_MODE_FOLLOW;
    step = 0;
    WorldEffectPortGet().LightSetEnv(0, -1);
  } else if (oldGroup != CAM_NONE) {
    mode = CAM_MODE_FOLLOW;
    // The glide is for a camera that was already following; one coming from another mode goes
    // straight to the default presets.
    if (previousMode == CAM_MODE_FOLLOW) {
      if (follow.aimPreset && follow.walkPreset) CamFollowLoadPresets(follow.aimPreset, follow.walkPreset);
      follow.StartTransition(10);
    }
    follow.UseDefaultPresets();
    WorldEffectPortGet().LightSetEnv(0, -1);
  }
}

// Called by SelectArea and CamSetById; a missing entry or setting returns before anything changes.
// The old group, areaId and entry are needed by the link lookup and the closing of one-shots, so
// they are overwritten after those steps.
void CamController::ApplySetting(uint32_t e) {
  if (!data || !e) return;
  const uint32_t settingAt = CamEntrySetting(data, e);
  if (!settingAt) return;
  const CamArea area = CamAreaRead(data, CamEntryArea(data, e));
  const CamSetting s = CamSettingRead(data, settingAt);
  if (group != CAM_NONE) {
    CamLink link;
    if (CamFindLink(data, group, areaId, area.group, area.id, &link) && link.kind == CAM_LINK_BLEND) {
      blendFrames = link.frames;
      blended = view;
    }
  } else if (previousMode != CAM_MODE_UNIT_MOTION) {
    blendFrames = 0;
  }
  // CamInitRoom asks for this once per room start: one-shot areas are switched off unless the
  // first area applied is one of them.
  if (areaControl & CAM_AREAS_CLEAR_ONE_SHOT) {
    if (!(area.flags & CAM_AREA_ONE_SHOT)) DisableOneShots(data);
    areaControl &= ~CAM_AREAS_CLEAR_ONE_SHOT;
  }
  if (entry && entry != e) {  // left for another area (a re-apply of the same one leaves it open)
    const uint32_t oldAt = CamEntryArea(data, entry);
    const CamArea old = CamAreaRead(data, oldAt);
    // A one-time area closes itself alone, while leaving a one-shot area closes the whole one-shot
    // group. With both flags the first case wins.
    if (old.flags & CAM_AREA_ONE_TIME)
      CamAreaWriteState(data, oldAt, 0);
    else if (old.flags & CAM_AREA_ONE_SHOT)
      DisableOneShots(data);
  }
  group = area.group;
  areaId = area.id;
  settingId = s.id;
  entry = e;
  if (group != CAM_NONE && ((areaControl & CAM_AREAS_REAPPLY) || !(area.flags & CAM_AREA_KEEP_LIGHT)))
    WorldEffectPortGet().LightSetEnv(group, -1);
  frameFlags |= CAM_FRAME_APPLIED;

  static const uint8_t kModes[6] = {CAM_MODE_FIXED, CAM_MODE_TRACK, CAM_MODE_RAIL, CAM_MODE_RAIL_LOOK,
                                    CAM_MODE_RAIL_FREE, CAM_MODE_ORBIT};
  // The type indexes kModes directly, so the table must have a mode for each type up to
  // CAM_TYPE_ORBIT, in type order.
  if (s.type <= CAM_TYPE_ORBIT) {
    mode = kModes[s.type];
    step = 0;
  } else if (s.type == CAM_TYPE_MOTION || s.type == CAM_TYPE_MOTION_HELD) {
    CamMoverDestroy();  // before the build buffer is rewritten under it
    const MotionData* motion = CamMotionBuildSetting(data, s);
    CamMoverBuild<CamMotionMover>(motion, uint8_t{0}, uint16_t{0}, 0.0f);
    mode = s.type == CAM_TYPE_MOTION ? CAM_MODE_SCRIPT : CAM_MODE_MOTION_HELD;
  } else if (s.type == CAM_TYPE_FOLLOW) {
    if (follow.aimPreset && follow.walkPreset) CamFollowLoadPresets(follow.aimPreset, follow.walkPreset);
    follow.LoadSettingPresets(data, s);
    follow.UseSettingPresets(data, s, area.modeMask);
    // From follow to follow the camera glides to the new presets; a re-apply or another earlier
    // mode resets it instead.
    if (previousMode == CAM_MODE_FOLLOW && !(areaControl & CAM_AREAS_REAPPLY)) {
      follow.StartTransition(10);
    } else {
      follow.Reset();
      step = 0;
    }
    mode = CAM_MODE_FOLLOW;
  }
  // Cleared last, because the light and follow steps above still read it.
  areaControl &= ~CAM_AREAS_REAPPLY;
}
