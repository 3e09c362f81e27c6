/*
 * Runs a breakable panel that units may vault over, and plays the player's vault. Each Move takes
 * hits, updates matrices and boxes, then runs the first-frame setup or the shake. Breaking goes
 * through EmVaultPanelBreakFrom, which adds sound and effect, to EmVaultPanelDestroy, which swaps
 * the model, drops the boxes and marks the record. EmVaultPanelCheck decides whether a unit may
 * cross, and EmVaultPanelAhead applies it to the panels. The vault task locks events, puts the
 * player at a fixed place and steps a timeline that breaks the panel partway. hp, the flag bits
 * and the record word link these paths.
 */
#include "prog/objem/vault/em_vault_panel.h"

#include <cmath>

#include "prog/enemy/seam/em_objem_port.h"
#include "prog/enemy/family/sense/em_crowd.h"
#include "prog/enemy/family/sense/em_frame.h"
#include "prog/enemy/lib/em_hit_effect.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/object/common/obj_calls.h"
#include "prog/object/device/obj_device.h"
#include "prog/object/etc/named_pack.h"
#include "prog/object/etc/room_tint.h"
#include "prog/objem/frame/objem_frame.h"
#include "prog/objem/toppler/em_toppler.h"
#include "prog/player/iface/pl_iface.h"
#include "prog/player/weapon/pl_weapon.h"
#include "prog/runtime/maths/random.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/area/area.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/scenario/event/evt_system.h"
#include "prog/scenario/event/evt_task.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/model/model_data.h"
#include "prog/world/model/model_pmd.h"
#include "prog/world/motion/motion.h"
#include "prog/world/objects/unit_refs.h"

namespace {

constexpr float kPi = 3.1415927f;
// Idle effects start under this group, which EmVaultPanelDestroy uses to end them together.
constexpr uint32_t kEffectId = 2049, kEffectGroup = 49;
enum : uint16_t { ROOM_NO_IDLE_EFFECT = 0x11F, ROOM_ALT_EFFECT_ID = 0x311 };

// Sizes are full extents, halved when the boxes are made. damageMode 0 breaks at one ordinary hit,
// 1 loses 500 hp and 2 loses 250. A null model means the panel is hidden when destroyed instead of
// getting a broken model.
struct KindRow {
  uint8_t vaultable, damageMode, idleEffect, breakEffect;
  const char* model;
  const char* texture;
  float width, height, depth;
  uint8_t offsetFlag, shapeFlag, wideFlag, tint, drawKind;
  const char* drawing;
};
// Indexed by variant, and the code tests variants 0, 1 and 8 by number, so the order must hold.
constexpr KindRow kKinds[VAULT_KINDS] = {
    {1, 1, 0, 0, "et0001.bin", "et0000.tpl", 1300, 1400, 1, 0, 1, 1, 6, 1, "XFile\\EtcModel\\Et0001.pmd"},
    {1, 0, 0, 0, "et0701.bin", "et0700.tpl", 1300, 1400, 1, 0, 1, 1, 6, 0, "XFile\\EtcModel\\Et0701.pmd"},
    {0, 1, 0, 0, "et1d01.bin", "et1d00.tpl", 2200, 3800, 1, 0, 1, 1, 6, 1, "XFile\\EtcModel\\Et1d01.pmd"},
    {0, 0, 1, 0, nullptr, nullptr, 800, 1010, 1, 1, 1, 1, 6, 8, nullptr},
    {1, 2, 1, 0, "et2901.bin", "et2900.tpl", 2800, 1400, 1, 1, 1, 1, 6, 1, "XFile\\EtcModel\\Et2901.pmd"},
    {0, 1, 0, 0, "et2c01.bin", "et2c00.tpl", 1000, 650, 1, 0, 1, 1, 6, 1, "XFile\\EtcModel\\Et2c01.pmd"},
    {0, 0, 1, 0, "et3501.bin", "et3500.tpl", 2400, 1500, 1, 1, 1, 0, 6, 1, "XFile\\EtcModel\\Et3501.pmd"},
    {0, 0, 1, 0, "et3601.bin", "et3600.tpl", 1400, 1500, 1, 1, 1, 0, 6, 1, "XFile\\EtcModel\\Et3601.pmd"},
    {0, 0, 0, 0, "et4401.bin", "et4401.tpl", 2600, 200, 1, 1, 1, 0, 6, 0, "XFile\\EtcModel\\Et4401.pmd"},
    {0, 0, 1, 0, nullptr, nullptr, 1500, 700, 1, 1, 1, 0, 6, 1, nullptr},
    {1, 2, 1, 0, "et4a01.bin", "et4a00.tpl", 2800, 1400, 1, 1, 1, 1, 6, 1, "XFile\\EtcModel\\Et4a01.pmd"},
    {0, 1, 1, 0, "et5001.bin", "et5000.tpl", 1100, 1100, 1, 1, 1, 0, 6, 1, "XFile\\EtcModel\\Et5001.pmd"},
    {0, 1, 1, 0, "et5101.bin", "et5101.tpl", 800, 900, 1, 1, 1, 0, 6, 1, "XFile\\EtcModel\\Et5101.pmd"},
    {0, 0, 1, 0, "et5201.bin", "et5201.tpl", 1000, 1400, 1000, 1, 0, 0, 6, 1, "XFile\\EtcModel\\Et5201.pmd"},
    {0, 0, 1, 0, "et5301.bin", "et5301.tpl", 400, 2000, 400, 1, 0, 0, 6, 1, "XFile\\EtcModel\\Et5301.pmd"},
    {0, 0, 1, 1, nullptr, nullptr, 570, 480, 1, 1, 1, 0, 6, 1, nullptr},
    {0, 1, 0, 0, "et5501.bin", "et5501.tpl", 3600, 2000, 1, 1, 1, 0, 7, 1, "XFile\\EtcModel\\Et5501.pmd"},
};
// Outlasts the latest timeline step, frame 57, so a vault without a motion still plays them all.
constexpr int kVaultFramesWithoutMotion = 60;
constexpr const char* kVaultMotions[3] = {"pl00537.fcv", "pl00538.fcv", "pl00536.fcv"};
// The second character's scenario, once its progress byte passed 3, vaults on the room's motions.
constexpr uint8_t kAuxPlayerKind = 2, kAuxProgressAbove = 3;
// The player's side of the character ids, and the escorted partner's.
constexpr uint8_t kLastPlayerSide = 15, kEscortedPartner = 3;

const KindRow& Row(const EmVaultPanel* p) { return kKinds[p->variant < VAULT_KINDS ? p->variant : 0]; }

EmVaultPanel* PanelOf(const EnemyBase* u) {
  return u && UnitIsLive(u) ? dynamic_cast<EmVaultPanel*>(const_cast<EnemyBase*>(u)) : nullptr;
}

// Bits count from the top of each word: bit 33 has word index 1 and mask 0x40000000. The modulus
// wraps a bit that is too large back into the array.
uint32_t& FlagWord(EmVaultPanel* p, uint32_t bit) { return p->flagWords[(bit / 32) % (VAULT_FLAG_BITS / 32)]; }
uint32_t FlagMask(uint32_t bit) { return 0x80000000u >> (bit % 32); }
bool Flag(const EmVaultPanel* p, uint32_t bit) { return (FlagWord(const_cast<EmVaultPanel*>(p), bit) & FlagMask(bit)) != 0; }
void SetFlag(EmVaultPanel* p, uint32_t bit, bool on) {
  if (on)
    FlagWord(p, bit) |= FlagMask(bit);
  else
    FlagWord(p, bit) &= ~FlagMask(bit);
}

// Box 0 goes into HitSysSat and box 1 into HitSysEat. The hold flag set here is what makes
// FrameStep keep the box on the panel; BoxOff clears it.
void BoxSet(EmVaultPanel* p, int i, float hw, float h, float hd, const Vec4& offset, uint32_t attribute) {
  VaultBox& b = p->boxes[i];
  b.halfWidth = hw, b.height = h, b.halfDepth = hd, b.offset = offset, b.attribute = attribute;
  p->holdFlags |= i == 0 ? VAULT_HOLD_MAIN : VAULT_HOLD_SECOND;
  const Vec4 quad[4] = {{offset.x - hw, offset.y, offset.z - hd, 1.0f},
                        {offset.x + hw, offset.y, offset.z - hd, 1.0f},
                        {offset.x + hw, offset.y, offset.z + hd, 1.0f},
                        {offset.x - hw, offset.y, offset.z + hd, 1.0f}};
  b.object = ObjemBoxPlace(b.object, i == 0 ? &HitSysSat : &HitSysEat, p->position, p->rotation, quad, h, attribute);
}

void BoxOff(EmVaultPanel* p, int i) {
  ObjemBoxOff(p->boxes[i].object);
  p->holdFlags &= ~(i == 0 ? VAULT_HOLD_MAIN : VAULT_HOLD_SECOND);
}

// The unit's matrix is worked out before its parts', and the parts are then linked. Boxes take
// position and rotation last, so they follow a shaken panel too.
void FrameStep(EmVaultPanel* p) {
  p->CalcMatrix();
  if (p->holdFlags & VAULT_HOLD_MOTION)
    MotUpdate(p);
  else
    ModelCalcPartMatrices(p);
  ModelLinkPartMatrices(p);
  for (int i = 0; i < 2; ++i)
    if (p->holdFlags & (i == 0 ? VAULT_HOLD_MAIN : VAULT_HOLD_SECOND))
      if (p->boxes[i].object) HitObjSetMatrix(p->boxes[i].object, &p->position, &p->rotation);
}

// Looks for the floor 2000 ahead and 2000 behind. With the panel at y 5000 and a height of 1400, a
// floor below 600 on either side counts as a drop.
bool CheckDrop(EmVaultPanel* p) {
  for (float z : {2000.0f, -2000.0f}) {
    const Vec4 at = EmYawFramePoint(p->position, p->rotation.y, 0.0f, 0.0f, z);
    const float floor = HitGetFloorY(&HitSysSat, &at, nullptr, 0.0f, 320000.0f, 0);
    if (p->position.y - Row(p).height - 3000.0f > floor) return true;
  }
  return false;
}

// Both areas share one quad and differ in yaw, 0 and -pi, one for each side. The extents, x within
// 500, z within 1000 and y from -2000 to 1000, are repeated in EmVaultPanelCheck and must stay
// equal.
void Areas(EmVaultPanel* p) {
  const Vec4 quad[4] = {{500.0f, -2000.0f, -1000.0f, 1.0f},
                        {500.0f, -2000.0f, 1000.0f, 1.0f},
                        {-500.0f, -2000.0f, 1000.0f, 1.0f},
                        {-500.0f, -2000.0f, -1000.0f, 1.0f}};
  for (int i = 0; i < 2; ++i)
    p->areas[i] = AreaAddStatusOnUnit(p, quad, 3000.0f, 3, 0, 0, 5, i == 0 ? 0.0f : -kPi, 1.3962635f, 0, 1, nullptr);
}

// The hit intake: shots, blasts and alerts.
void TakeHit(EmVaultPanel* p) {
  // The alert counts only while the panel is whole. The pending hit is fetched regardless, so it
  // does not wait behind an alert.
  const bool alert = p->hp > 0 && ObjemBlastAlert(p->position);
  uint8_t kind = 0;
  const bool pending = ObjemTakePending(p, &kind);
  if (!pending && !alert) return;
  if (pending) {
    switch (kind) {
      // These kinds end the intake at once, even when an alert came in the same frame.
      case 14: case 20: case 22: case 23: case 42: return;
      case 11: case 12: case 17: p->hitRecord.timer = 0; break;
      default: break;
    }
  }
  if (Flag(p, VAULT_FLAG_DISABLED)) return;
  int breakFlag = 0;
  if (alert) {
    p->hp = 0;
  } else {
    switch (WepGetGripType(kind)) {
      case 0: {
        // Only this grip type follows the damage mode; types 1 and 2 break the panel outright, and
        // others change nothing.
        const uint8_t mode = Row(p).damageMode;
        p->hp = mode == 0 ? 0 : static_cast<int16_t>(p->hp - (mode == 1 ? 500 : 250));
        break;
      }
      case 1: p->hp = 0, breakFlag = 1; break;
      case 2: p->hp = 0; break;
      default: return;
    }
  }
  if (p->hp <= 0) return EmVaultPanelBreakFrom(p, &p->hitRecord.position, breakFlag, 0);
  if (kind != 1) ObjSound(OBJEM_ROOM_SOUND, 46, &p->position, 0);
  // At the point the hit struck the panel's shape; a bullet's is the plain hit effect.
  if (p->effectBank != OBJEM_BANK_NONE)
    EmSpawnHitEffect(p, p->effectBank, 5, 0, kind == 1 ? 0 : kEffectId, kind == 1 ? 0 : kEffectGroup);
}

// Saves the rotation that Shake works from and returns to. The idle effects use effectBank, so
// EmVaultPanelSetEffectBank has to run before the first Move to affect them.
void FirstFrame(EmVaultPanel* p) {
  p->savedRotation = p->rotation;
  p->routine[0] = EM_ROUTINE_NORMAL;
  const uint16_t* word = ObjemRecordWord(p->record);
  // A destroyed panel still enters the normal state but starts no idle effects.
  if (word && (*word & OBJEM_RECORD_DESTROYED)) return;
  const uint16_t room = g_SystemWork->game.currentRoom;
  if (Row(p).idleEffect)
    ObjEffect(p, -1, nullptr, nullptr, p->effectBank, 8, room == ROOM_ALT_EFFECT_ID ? 2561 : kEffectId, kEffectGroup, p);
  if (p->variant == 0 && room != ROOM_NO_IDLE_EFFECT)
    ObjEffect(p, -1, nullptr, nullptr, p->effectBank, 9, kEffectId, kEffectGroup, p);
}

// A count of 10 gives nine jittered frames, and the tenth restores the saved rotation. Offsets
// start from the saved yaw, so they do not add up.
void Shake(EmVaultPanel* p) {
  if (p->shake <= 0) return;
  if (--p->shake > 0) {
    // The signed cast makes the remainder run from -2 to 2, so the yaw swings up to two degrees
    // either way: 0xFF becomes -1.
    const int r = static_cast<int8_t>(MathRand() & 0xFF) % 3;
    p->rotation.y = p->savedRotation.y + r * (kPi / 180.0f);
  } else {
    p->rotation = p->savedRotation;
  }
}

}  // namespace

EnemyBase* EmVaultPanelCreate(const PlacementData& data, const Vec4* position, const Vec4* rotation, int kind,
                              int instance, const uint8_t* package, uint32_t packageLength) {
  auto* p = static_cast<EmVaultPanel*>(ObjemTake(OBJEM_VAULT_PANEL, false, data, position, rotation));
  if (!p) return nullptr;
  p->record = static_cast<uint8_t>(instance);
  // Only the pointer is kept, and EmVaultPanelDestroy reads the broken model through it, so the
  // package must outlive the panel.
  p->package = package, p->packageLength = packageLength;
  p->variant = static_cast<uint8_t>(kind >= 0 && kind < VAULT_KINDS ? kind : 0);
  const KindRow& row = Row(p);
  // Other kinds start closed to both sides, though EmVaultPanelAllow can still clear these flags.
  if (!row.vaultable) SetFlag(p, VAULT_FLAG_NO_PLAYER, true), SetFlag(p, VAULT_FLAG_NO_ENEMY, true);
  EtcApplyTint(p, row.tint);
  const Vec4 centre{0.0f, 0.0f, 0.0f, 1.0f}, size{2000.0f, 2000.0f, 2000.0f, 1.0f};
  ModelVolumeSet(&p->volume, 0, 0, &centre, &size, 16);
  // The margin widens each side by 200 and adds 400 to the height. Variant 0 gets half-width 650 +
  // 200 = 850 and height 1800 from -200; variant 4, with offsetFlag, starts at -700 - 200 = -900
  // and so is centred.
  const float f = row.wideFlag ? 200.0f : 0.0f;
  const float hw = row.width / 2.0f + f, h = row.height + 2.0f * f, hd = row.depth / 2.0f;
  const Vec4 offset{0.0f, row.offsetFlag ? -row.height / 2.0f - f : -f, 0.0f, 1.0f};
  if (row.shapeFlag) {
    if (row.vaultable) BoxSet(p, 0, hw, h, hd, offset, 0x40);
    BoxSet(p, 1, hw, h, hd, offset, 0x400000);
    HitShapeInitEx(p, 0.0f, 0.0f, 0.0f, hw, h, (row.depth + 50.0f) / 2.0f, 0, 33);
  } else {
    if (row.vaultable) BoxSet(p, 0, hw, h, hd, offset, 0x40);
    BoxSet(p, 1, hw * 0.7f, h, hd * 0.7f, offset, 0);
    HitShapeInit(p, 0.0f, 0.0f, 0.0f, hw, h, 0, 33);
  }
  p->hp = p->hpMax = OBJEM_HP_FULL;
  EmFlagSet(p, OBJEM_STATE_HITTABLE), EmFlagSet(p, OBJEM_STATE_OBJECT);
  p->flags &= ~OBJEM_FLAG_CLEARED;
  HitBodySetMode(&p->body, 3);
  p->body.flags &= static_cast<uint16_t>(~HIT_BODY_ON);
  p->hitRecord = EmHitRecord{};
  p->drawClass = row.drawKind;
  p->SetPauseRun(1);
  // A motion that is not found stays unbound, and the vault then runs on a frame count.
  for (int i = 0; i < 3; ++i) {
    uint32_t length = 0;
    const uint8_t* block = package ? PackFindEntry(package, packageLength, kVaultMotions[i], &length) : nullptr;
    if (block) MotionDataBind(&p->vaultMotions[i], block, length, kVaultMotions[i]);
  }
  if (row.vaultable) {
    p->dropFlag = CheckDrop(p) ? 1 : 0;
    Areas(p);
  }
  p->routine[0] = EM_ROUTINE_INIT;
  return p;
}

// The shake comes after FrameStep, so a new yaw reaches the matrices and boxes on the next frame.
void EmVaultPanel::Move() {
  TakeHit(this);
  FrameStep(this);
  if (routine[0] == EM_ROUTINE_INIT) FirstFrame(this);
  else if (routine[0] == EM_ROUTINE_NORMAL) Shake(this);
  else if (routine[0] == EM_ROUTINE_SHARED) MotUpdate(this);
}

void EmVaultPanelSetEffectBank(EnemyBase* panel, int bank) {
  if (EmVaultPanel* p = PanelOf(panel)) p->effectBank = static_cast<uint8_t>(bank);
}

uint16_t EmVaultPanelGetRecord(EnemyBase* panel) {
  const EmVaultPanel* p = PanelOf(panel);
  const uint16_t* word = p ? ObjemRecordWord(p->record) : nullptr;
  return word ? *word : 0;
}

void EmVaultPanelMarkRecord(EnemyBase* panel, uint16_t bits) {
  if (EmVaultPanel* p = PanelOf(panel)) ObjemRecordMark(p->record, bits);
}

// 0 is the negative z side, 1 the positive, and 2 means within 1 of the panel's plane or not a
// live panel. The result indexes the motions, places and timelines.
int EmVaultPanelSide(const EnemyBase* panel, const Vec4* point) {
  const EmVaultPanel* p = PanelOf(panel);
  if (!p) return 2;
  const Vec4 local = EmToYawFrame(p->position, p->rotation.y, *point);
  if (std::fabs(local.z) < 1.0f) return 2;
  return local.z < 0.0f ? 0 : 1;
}

bool EmVaultPanelGetSize(const EnemyBase* panel, Vec4* size) {
  const EmVaultPanel* p = PanelOf(panel);
  if (!p) return false;
  const KindRow& r = Row(p);
  *size = Vec4{r.width, r.height, r.depth, 0.0f};
  return true;
}

// which 1 is the player's side, 2 the enemies' and 0 both. Any allow other than 1 forbids.
void EmVaultPanelAllow(EnemyBase* panel, int allow, int which) {
  EmVaultPanel* p = PanelOf(panel);
  if (!p) return;
  if (which == 0 || which == 1) SetFlag(p, VAULT_FLAG_NO_PLAYER, allow != 1);
  if (which == 0 || which == 2) SetFlag(p, VAULT_FLAG_NO_ENEMY, allow != 1);
}

// Unlike in EmVaultPanelAllow, which 0 does not mean both here: it gives 0.
int EmVaultPanelAllowed(const EnemyBase* panel, int which) {
  const EmVaultPanel* p = PanelOf(panel);
  if (!p) return 0;
  if (which == 1) return !Flag(p, VAULT_FLAG_NO_PLAYER);
  if (which == 2) return !Flag(p, VAULT_FLAG_NO_ENEMY);
  return 0;
}

// A disabled panel ignores hits and is skipped for enemies in EmVaultPanelAhead. Destroying or
// clearing it enables it again, so enemies can pass the gap.
void EmVaultPanelEnable(EnemyBase* panel, int on) {
  if (EmVaultPanel* p = PanelOf(panel)) SetFlag(p, VAULT_FLAG_DISABLED, on != 1);
}
bool EmVaultPanelIsEnabled(const EnemyBase* panel) {
  const EmVaultPanel* p = PanelOf(panel);
  return p && !Flag(p, VAULT_FLAG_DISABLED);
}
void EmVaultPanelSetFlag(EnemyBase* panel, uint32_t bit, int on) {
  if (EmVaultPanel* p = PanelOf(panel)) SetFlag(p, bit, on != 0);
}
bool EmVaultPanelTestFlag(const EnemyBase* panel, uint32_t bit) {
  const EmVaultPanel* p = PanelOf(panel);
  return p && Flag(p, bit);
}

bool EmVaultPanelCheck(EnemyBase* unit, const Vec4* from, const Vec4* to, EnemyBase* panel, uint16_t* record,
                       Vec4* direction, Vec4* panelPosition) {
  EmVaultPanel* p = PanelOf(panel);
  // The three outputs may be null, and they are written only once every test has passed.
  if (!unit || !p || !from || !to) return false;
  // The vault zone: the status areas' quad in the panel's space.
  const Vec4 zone = EmToYawFrame(p->position, p->rotation.y, *to);
  if (std::fabs(zone.x) > 500.0f || std::fabs(zone.z) > 1000.0f || zone.y < -2000.0f || zone.y > 1000.0f) return false;
  if (unit->id > 15 ? Flag(p, VAULT_FLAG_NO_ENEMY) : Flag(p, VAULT_FLAG_NO_PLAYER)) return false;
  // Unit 0 can cross variant 1 only after it is broken.
  if (unit->id == 0 && p->variant == 1 && p->hp > 0) return false;
  // The player and his companions (not the escorted partner) vault only clear of a shown device.
  if (unit->id <= kLastPlayerSide && unit->id != kEscortedPartner && !ObjDeviceNearTop(&p->position)) return false;
  // In front: within a right angle of the panel's yaw. The direction points back to the unit's side.
  const bool fromFront = EmToYawFrame(p->position, p->rotation.y, *from).z > 0.0f;
  const bool toFront = zone.z > 0.0f;
  // The move must cross the panel's plane: from z 300 to z -200 passes with direction +z, while
  // 300 to 100 fails.
  if (fromFront == toFront) return false;
  const float dir = fromFront ? 1.0f : -1.0f;
  // Rotating about a zero origin gives a pure direction, and w is cleared to match.
  if (direction) *direction = EmYawFramePoint(Vec4{}, p->rotation.y, 0.0f, 0.0f, dir), direction->w = 0.0f;
  if (panelPosition) *panelPosition = p->position;
  if (record) *record = EmVaultPanelGetRecord(p);
  return true;
}

// Takes the first panel that passes, not the nearest, since returning true ends the walk. A null
// unit finds nothing, because EmVaultPanelCheck rejects it.
EnemyBase* EmVaultPanelAhead(const EnemyBase* unit, const Vec4* from, const Vec4* to, EmVaultPanelInfo* out) {
  EnemyBase* found = nullptr;
  EmForEachUnitOfId(OBJEM_VAULT_PANEL, [&](EnemyBase* u) {
    uint16_t record = 0;
    Vec4 direction{}, at{};
    // Enemies pass only an enabled panel; the player and his companions are not asked.
    if (unit && unit->id > kLastPlayerSide && !EmVaultPanelIsEnabled(u)) return false;
    if (!EmVaultPanelCheck(const_cast<EnemyBase*>(unit), from, to, u, &record, &direction, &at)) return false;
    found = u;
    if (out) {
      Vec4 size{};
      EmVaultPanelGetSize(u, &size);
      out->point = at, out->normal = direction, out->width = size.x;
      out->sideKind = EmVaultPanelSide(u, from), out->record = record;
    }
    return true;
  });
  return found;
}

bool EmVaultPanelBroken(const EnemyBase* panel) {
  const EmVaultPanel* p = PanelOf(panel);
  return p && p->hp <= 0;
}

// Breaks with sound and effect unless the panel is flagged unbreakable. A null from counts as side
// 2.
void EmVaultPanelBreakFrom(EnemyBase* panel, const Vec4* from, int breakFlag, int second) {
  EmVaultPanel* p = PanelOf(panel);
  if (!p || Flag(p, VAULT_FLAG_UNBREAKABLE)) return;
  ObjSound(OBJEM_ROOM_SOUND, p->variant == 1 ? 57 : p->variant == 8 ? 56 : 59, &p->position, 0);
  const int side = from ? EmVaultPanelSide(p, from) : 2;
  const int index = breakFlag ? 1 : 0;
  int number;
  // Effect 3 needs both second and side 2. Otherwise side 1 gives 1 with breakFlag and 7 without,
  // while sides 0 and 2 give 0 or 6.
  if (second && side == 2)
    number = 3;
  else
    number = (side & 1) ? (index ? 1 : 7) : (index ? 0 : 6);
  // Started under group 0, so the kill of kEffectGroup at the end of EmVaultPanelDestroy does not
  // take it.
  ObjEffect(nullptr, -1, &p->position, &p->rotation, p->effectBank, number, kEffectId, 0, p);
  EmVaultPanelDestroy(p);
}

void EmVaultPanelBreakFrom(EnemyBase* panel, const Vec4* from) { EmVaultPanelBreakFrom(panel, from, 0, 0); }

// Does not test the unbreakable flag and makes no break sound, so callers wanting either go
// through EmVaultPanelBreakFrom.
void EmVaultPanelDestroy(EnemyBase* panel) {
  EmVaultPanel* p = PanelOf(panel);
  if (!p) return;
  const KindRow& row = Row(p);
  if (!row.model) {
    p->flags &= ~OBJEM_FLAG_DRAWN;
  } else if (p->package) {
    PlacementData broken;
    broken.model = PackFindEntry(p->package, p->packageLength, row.model, &broken.modelLength);
    broken.texture = PackFindEntry(p->package, p->packageLength, row.texture, &broken.textureLength);
    // The broken model's drawing model hangs on its node, as the intact one's did.
    if (broken.model && ModelSetData(p, broken.model, broken.modelLength, broken.texture, broken.textureLength))
      ModelPmdAttach(row.drawing, nullptr, p->dataList, MODEL_PMD_CLASS_ROOM);
  }
  if (row.breakEffect) ObjEffect(p, -1, nullptr, nullptr, p->effectBank, 9, 1, 0, p);
  p->body.flags &= static_cast<uint16_t>(~HIT_BODY_ON);
  BoxOff(p, 0), BoxOff(p, 1);
  p->hp = 0;
  SetFlag(p, VAULT_FLAG_DISABLED, false);
  ObjemRecordMark(p->record, OBJEM_RECORD_DESTROYED);
  ObjEffectsKill(0, kEffectGroup, p);
}

// Takes 50 hp, or 25 while a toppler stands against the panel. The floor of 1 means banging alone
// does not break it: 40 hp goes to -10, then 1.
void EmVaultPanelBang(EnemyBase* panel) {
  EmVaultPanel* p = PanelOf(panel);
  if (!p) return;
  ObjSound(OBJEM_ROOM_SOUND, p->variant == 1 ? 56 : 58, &p->position, 0);
  p->shake = 10;
  p->hp = static_cast<int16_t>(p->hp - (EmVaultPanelFreeOfToppler(p) ? 50 : 25));
  if (p->hp <= 0) p->hp = 1;
}

// Opens the panel as if broken but keeps its model and effects and leaves the record unmarked, so
// the record will not report it destroyed.
void EmVaultPanelClear(EnemyBase* panel) {
  EmVaultPanel* p = PanelOf(panel);
  if (!p) return;
  p->body.flags &= static_cast<uint16_t>(~HIT_BODY_ON);
  BoxOff(p, 0), BoxOff(p, 1);
  p->hp = 0;
  SetFlag(p, VAULT_FLAG_DISABLED, false);
}

// Topplers over 4000 away are skipped before their footprints are worked out, and fallen ones do
// not count. A unit that is not a panel counts as free.
bool EmVaultPanelFreeOfToppler(const EnemyBase* panel) {
  const EmVaultPanel* p = PanelOf(panel);
  if (!p) return true;
  return !EmForEachUnitOfId(OBJEM_TOPPLER, [&](EnemyBase* t) {
    if (t->hp <= 0) return false;
    const float dx = t->position.x - p->position.x, dz = t->position.z - p->position.z;
    if (dx * dx + dz * dz > 4000.0f * 4000.0f) return false;
    Vec4 points[8];
    EmTopplerFootprint(t, points);
    for (const Vec4& w : points) {
      const Vec4 l = EmToYawFrame(p->position, p->rotation.y, w);
      // Only the eight points are tested, and a base level with the panel's origin fails because y
      // must be below 0.
      if (std::fabs(l.x) < 800.0f && std::fabs(l.z) < 600.0f && l.y > -2000.0f && l.y < 0.0f) return true;
    }
    return false;
  });
}

// ---- The player's vault ---------------------------------------------------------------------------

namespace {

// The frames of the vault timeline by side: the effect on the player at 0 (its number), the break,
// the voices (3, 4, 5: sounds 41, 52, 67), the landing sounds of category 5 (5, 18, 19).
struct VaultTimeline {
  // Frames count from 0, so a roomEffect of -1 never matches.
  int startEffect, breakFrame, step5, step18, step19, roomEffect;
};
constexpr VaultTimeline kTimelines[3] = {{8, 15, 35, 41, 44, 25}, {2, 16, 45, 51, 55, -1}, {4, 13, 40, 55, 57, -1}};
constexpr Vec4 kVaultPlaces[3] = {{90.0f, -1000.0f, -1610.0f, 1.0f}, {-210.0f, -1000.0f, 1990.0f, 1.0f},
                                  {0.0f, -1000.0f, -980.0f, 1.0f}};

}  // namespace

// One frame of the vault timeline at motion frame i; true when the panel broke on it (nothing else
// happens on that frame).
bool EmVaultPanelVaultFrame(EnemyBase* panel, EnemyBase* player, int side, int i, const Vec4& saved) {
  EmVaultPanel* p = PanelOf(panel);
  if (!p || side < 0 || side > 2) return false;
  const VaultTimeline& t = kTimelines[side];
  if (i == 0) ObjEffect(player, -1, nullptr, nullptr, p->effectBank, t.startEffect, 1, 0, player);
  // A panel already broken skips this, and the sounds go on as usual.
  if (i == t.breakFrame && p->hp > 0) {
    EmVaultPanelBreakFrom(p, &saved, 1, 1);
    return true;
  }
  const int voices[3] = {41, 52, 67};
  if (i >= 3 && i <= 5) ObjSound(1, voices[i - 3], &player->position, 0);
  if (i == t.step5) ObjSound(5, 5, &player->position, 0);
  if (i == t.step18) ObjSound(5, 18, &player->position, 0);
  if (i == t.step19) ObjSound(5, 19, &player->position, 0);
  if (i == t.roomEffect && g_SystemWork->game.currentRoom == ROOM_NO_IDLE_EFFECT)
    ObjEffect(player, -1, nullptr, nullptr, 1, 6, 1, 0, player);
  return false;
}

namespace {

// The early exit comes before the event lock, so it has nothing to undo. After the lock, the
// loop's break is the one way out, and it leads to the unlock.
void VaultTask(uint32_t ticket) {
  EnemyBase* panel = EnemyPoolFromTicket(ticket);
  EmVaultPanel* p = PanelOf(panel);
  auto* player = static_cast<EnemyBase*>(g_PlayerUnit);
  if (!p || !player) return EvtTaskEnd();
  SceEventLock(0);
  ObjemRecordMark(p->record, VAULT_RECORD_VAULTED);
  ObjDeviceAllHidden(0);
  // Kept from before the player is moved, so the break effect is chosen by the side he came from.
  const Vec4 saved = player->position;
  PlSetFaceAnim(2);
  const int side = EmVaultPanelSide(p, &player->position);
  p->vaultSide = static_cast<uint8_t>(side);
  const Vec4 place = EmYawFramePoint(p->position, p->rotation.y, kVaultPlaces[side].x, kVaultPlaces[side].y,
                                     kVaultPlaces[side].z);
  player->position = place;
  // Side 1 lies on the panel's positive z, so he is turned half round.
  player->rotation.y = p->rotation.y + (side == 1 ? kPi : 0.0f);
  const MotionData* motion = EmVaultPanelMotion(p, side);
  if (motion) MotSet(player, &player->motion, motion, nullptr, 0, 0x201, 0);
  for (int i = 0;; ++i) {
    EmVaultPanelVaultFrame(p, player, side, i, saved);
    EvtWait(1);
    // Checked after the wait because the panel may have gone meanwhile, and p is not used after
    // that. MotUpdate advances the player's motion here, once per pass, so i keeps step with it.
    if (!UnitIsLive(p) || (motion ? (MotUpdate(player) & MOT_STATUS_AT_END) != 0 : i >= kVaultFramesWithoutMotion))
      break;
  }
  PlSetFaceAnim(0);
  ObjDeviceAllHidden(1);
  SceEventUnlock(0);
  EvtTaskEnd();
}

}  // namespace

void EmVaultPanelActionTask(uint32_t ticket) { VaultTask(ticket); }

// Prefers the event's own motion when all conditions hold and it binds, else the package's, else
// null. The result points into the panel, and auxMotion serves all sides, so another call can
// rebind it.
const MotionData* EmVaultPanelMotion(EmVaultPanel* p, int side) {
  if (!p || side < 0 || side >= 3) return nullptr;
  if (const EvtAuxBlock aux = EvtAuxData(side);
      aux.data && g_SystemWork->game.playerKind == kAuxPlayerKind && g_OptionWork->scenarioProgress > kAuxProgressAbove &&
      MotionDataBind(&p->auxMotion, aux.data, aux.length, kVaultMotions[side]))
    return &p->auxMotion;
  return p->vaultMotions[side].base ? &p->vaultMotions[side] : nullptr;
}
