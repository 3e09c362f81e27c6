// The door's bars, boards and panels, its damage intake by variant family, the strike and the break.
#include "prog/objem/door/em_door_barricade.h"

#include <cmath>

#include "prog/enemy/family/dispatch.h"
#include "prog/enemy/family/sense/em_frame.h"
#include "prog/enemy/lib/em_hit_effect.h"
#include "prog/object/debris/obj_door_bar.h"
#include "prog/objem/door/em_door.h"
#include "prog/object/common/obj_calls.h"
#include "prog/objem/frame/objem_frame.h"
#include "prog/runtime/maths/random.h"
#include "prog/world/collision/hit_system.h"
#include "prog/world/model/model_pmd.h"

namespace {

// The shake angles are only starting values. DoorBarricadeUpkeep writes the angle to the model and
// then scales it by 0.7 on each call, so this one shows as 0.785, 0.550, 0.385 and so on.
constexpr float kQuarterPi = 0.7853982f;
constexpr float kShakeStruck = -1.5707964f;
// These limits are squares, to be compared with squared distances without a root.
constexpr float kNear2 = 25000000.0f;       // 5000 from the player
constexpr float kPanelBlast2 = 64000000.0f;  // 8000
constexpr float kPanelPlayer2 = 9000000.0f;  // 3000
enum : uint8_t { BANK_BARS = 205, BANK_SPLINTERS = 207 };
constexpr const char* kBarModels[3] = {"XFile\\Obj\\obm\\obm2b00r.pmd", "XFile\\Obj\\obm\\obm2b00l.pmd",
                                       "XFile\\Obj\\obm\\obm5b00.pmd"};
constexpr char kBoardsModel[] = "XFile\\Obj\\obm\\obm4c00.pmd";
// Both tables use the index order of bars, barCount, barShake and barShapes: 0 front, 1 back.
// Changing the order in one means changing it in all.
constexpr uint32_t kBarBits[2] = {DOOR_BAR_FRONT, DOOR_BAR_BACK};
constexpr uint16_t kBarRecord[2] = {DOOR_RECORD_FRONT_BAR, DOOR_RECORD_BACK_BAR};

// Clears only the active bit; the other bits of the shape's kind stay as they were.
void ShapeOff(HitShape& s) { s.kind &= static_cast<uint16_t>(~HIT_SHAPE_ACTIVE); }

// Hides part n of a model (scale 0).
void HidePart(ModelObject* m, int n) {
  // A null model or a missing joint is passed over, so callers need not check that the model was
  // made.
  if (ModelPart* p = m ? ModelGetJoint(m, n) : nullptr) p->scale = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
}

// Picks the damage rules in DoorTakeHit: these variants go to FamilyD, the others to FamilyA.
// Variant 4 has a panel too but follows FamilyA.
bool PanelFamily(const EmDoor* d) { return d->variant == 0 || d->variant == 3 || d->variant >= 8; }
bool Heavy(const EmDoor* d) { return (d->hold & DOOR_HOLD_HEAVY) != 0; }

// Where the pending hit came from: the shot's start, the blast's centre or the hitter's point.
const Vec4& HitFrom(const EmDoor* d) { return d->hitRecord.position; }

// An effect at the point the pending hit struck the door's shape, turned toward the hitter.
void HitEffect(EmDoor* d, uint8_t bank, int number) {
  if (bank != OBJEM_BANK_NONE) EmSpawnHitEffect(d, bank, number, 0, 0, 0);
}

// One hit on bar i (0 front, 1 back), or knocked off now.
void BarHit(EmDoor* d, int i, bool now, bool count = true) {
  ModelObject* bar = d->bars[i].Get();
  if (!bar) return;
  // A counted hit takes one from a heavy bar (15 to 14) but empties a light one at once, whatever
  // its count. Callers that have already subtracted pass count as false so that the hit is not
  // charged twice.
  if (!now && count) d->barCount[i] = Heavy(d) ? d->barCount[i] - 1 : 0;
  if (!now) {
    ObjemRoomSound(d, 82);
    HitEffect(d, BANK_BARS, 0);
    ObjEffect(bar, -1, nullptr, nullptr, BANK_BARS, 1, 0, 0, d);
  }
  if (d->barCount[i] <= 0 || now) {
    ObjemRoomSound(d, 83);
    // The back bar's yaw carries an extra half turn, so the same local push sends either bar away
    // from its own face of the leaf.
    const Vec4 push = EmYawFramePoint(Vec4{}, bar->rotation.y, 0.0f, 0.0f, 20.0f);
    ObjScatter(bar, &push, 4);
    d->doorBits &= ~kBarBits[i];
    EmFlagSet(d, OBJEM_STATE_HITTABLE);
    // Once the reference is cleared, later calls for this bar return at the null test above.
    d->bars[i].Clear();
    ShapeOff(d->barShapes[i]);
  }
  d->barShake[i] = kQuarterPi;
  if (d->barCount[i] <= 0) ObjemRecordMark(d->record, kBarRecord[i]);
}

void BoardOff(EmDoor* d, int i) {
  ModelObject* boards = d->boards.Get();
  // A board that is already off has count 0, so callers may run through all three without
  // repeating the effect, the sound or the record mark.
  if (!boards || d->boardCount[i] < 1) return;
  ShapeOff(d->boardShapes[i]);
  d->boardCount[i] = 0;
  // Part numbers start at 1, so board i is part i + 1 of the boards model.
  const Vec4 at = EmPartPosition(boards, i + 1);
  ObjEffect(nullptr, -1, &at, &boards->rotation, BANK_SPLINTERS, i + 1, 0, 0, d);
  HidePart(boards, i + 1);
  ObjemRoomSound(d, 22);
  // The shift gives 0x8, 0x10 and 0x20 for boards 0, 1 and 2.
  ObjemRecordMark(d->record, static_cast<uint16_t>(DOOR_RECORD_BOARD_1 << i));
}

// The panel n (1 to 8) after the caller lowered the counter.
void PanelRule(EmDoor* d, int n, uint8_t kind) {
  // While the counter is above zero the panel holds, and the hit leaves only an effect chosen by
  // its kind.
  if (d->panelCounter > 0.0f) {
    HitEffect(d, d->effectBank, (kind == 7 || kind == 8 || kind == 33) ? 3 : 2);
    return;
  }
  // All panels of the door share this counter. It restarts at 1 or 2, so the next panel takes one
  // or two ordinary shots, whichever panel they strike.
  d->panelCounter = 1.0f + static_cast<float>(MathRand() & 1u);
  HidePart(d, n);
  ShapeOff(d->panelShapes[n - 1]);
  if (d->variant == 4) {
    // At the panel, facing away from where the hit came from.
    const Vec4 at = EmPartPosition(d, n), from = HitFrom(d);
    const Vec4 away{0.0f, std::atan2(at.x - from.x, at.z - from.z), 0.0f, 0.0f};
    ObjemEffect(d, d->effectBank, 0, &at, &away);
    ObjemRoomSound(d, 59);
    ObjemRecordMark(d->record, DOOR_RECORD_BOARD_1);
    // This mask covers all eight panel bits, but the panel count that destroys a door is made in
    // FamilyD, which variant 4 does not reach.
    d->doorBits |= DOOR_PANEL_MATRICES;
  } else {
    HitEffect(d, d->effectBank, 0);
    ObjemRoomSound(d, 54);
    // Panel 1 gives 0x8000, panel 3 gives 0x2000 and panel 8 gives 0x100.
    d->doorBits |= 0x8000u >> (n - 1);
  }
}

int PanelBits(const EmDoor* d) {
  int n = 0;
  for (uint32_t b = 0x100; b <= 0x8000; b <<= 1) n += (d->doorBits & b) ? 1 : 0;
  return n;
}

enum KindGroup { GROUP_SHOT, GROUP_BLAST, GROUP_HEAVY, GROUP_OTHER };
// A kind not listed falls into GROUP_OTHER, which both families apply to the door as a whole
// without asking which part was struck. A new kind therefore has to be placed here on purpose.
KindGroup GroupOf(uint8_t kind) {
  switch (kind) {
    case 0: case 1: case 2: case 3: case 4: case 11: case 12: case 16: case 17: case 20: case 21: case 27: case 29:
    case 38: case 39: case 43:
      return GROUP_SHOT;
    case 7: case 8: case 33: return GROUP_BLAST;
    case 9: case 10: case 40: return GROUP_HEAVY;
    default: return GROUP_OTHER;
  }
}

// What the hit touched: a bar (0, 1), a board (0 to 2), a panel (1 to 8).
struct Struck {
  // Bars and boards count from 0, so -1 means none; panels count from 1, so 0 means none.
  int bar = -1, board = -1, panel = 0;
};
Struck StruckPart(const EmDoor* d) {
  Struck s;
  // The part is known by the address of its shape inside the door. If no address matches, the
  // defaults stay and the hit is treated as one on the leaf itself.
  const void* src = d->hitRecord.source;
  for (int i = 0; i < 2; ++i)
    if (src == &d->barShapes[i]) s.bar = i;
  for (int i = 0; i < 3; ++i)
    if (src == &d->boardShapes[i]) s.board = i;
  for (int i = 0; i < 8; ++i)
    if (src == &d->panelShapes[i]) s.panel = i + 1;
  return s;
}

// A blast's pre-adjust of a struck bar: near it counts 4 on a heavy bar and fells a light one.
void BarBlast(EmDoor* d, int i, bool near) {
  if (!d->bars[i].Get()) return;
  if (near) {
    if (Heavy(d)) {
      // The four are taken here and BarHit is told not to count: 15 becomes 11, not 10.
      d->barCount[i] -= 4;
      BarHit(d, i, false, false);
      return;
    }
    d->barCount[i] = 0;
  }
  // Without the near rule BarHit does the counting: a heavy bar loses one, and a light one still
  // falls.
  BarHit(d, i, false);
}

// Kinds 9, 10 and 40 on a bar: a light one falls now, a heavy one counts 4.
void BarHeavyHit(EmDoor* d, int i) {
  if (!Heavy(d)) return BarHit(d, i, true);
  // A new heavy bar goes 15, 11, 7, 3, -1 and so falls at the fourth such hit.
  d->barCount[i] -= 4;
  BarHit(d, i, false, false);
}

void FamilyA(EmDoor* d, uint8_t kind, const Struck& s, bool near) {
  const KindGroup g = GroupOf(kind);
  if (g == GROUP_OTHER) {
    // These variants lose both bars whatever the side; the others lose only the bar on the side
    // the hit came from.
    if (d->variant == 2 || d->variant == 3 || d->variant == 7) {
      BarHit(d, 0, true), BarHit(d, 1, true);
    } else {
      BarHit(d, DoorInFront(d, HitFrom(d)) ? 0 : 1, true);
    }
    for (int i = 0; i < 3; ++i) BoardOff(d, i);
    HitEffect(d, d->effectBank, 2);
    return;
  }
  if (s.bar >= 0) {
    if (g == GROUP_SHOT) BarHit(d, s.bar, false);
    else if (g == GROUP_BLAST) BarBlast(d, s.bar, near);
    else BarHeavyHit(d, s.bar);
  } else if (s.board >= 0) {
    // A hit removes the board outright, even with its count still at 2; only strikes wear it down
    // step by step.
    BoardOff(d, s.board);
  } else if (s.panel && d->variant == 4) {
    // Emptying the counter first makes PanelRule knock the panel out on this very hit.
    d->panelCounter = 0.0f;
    PanelRule(d, s.panel, kind);
  } else {
    HitEffect(d, d->effectBank, g == GROUP_BLAST ? 3 : 2);
  }
}

void BreakFrom(EmDoor* d, const Vec4& from);

void FamilyD(EmDoor* d, uint8_t kind, const Struck& s, bool near) {
  // While a script holds the door, a hit leaves an effect and nothing else: bars, boards and
  // panels keep their state.
  if (d->hold & DOOR_HOLD_SCRIPT) return HitEffect(d, d->effectBank, 2);
  const KindGroup g = GroupOf(kind);
  if (g == GROUP_OTHER) return BreakFrom(d, HitFrom(d));
  if (s.bar >= 0) {
    if (g == GROUP_SHOT) BarHit(d, s.bar, false);
    else if (g == GROUP_BLAST) BarBlast(d, s.bar, near);
    else BarHeavyHit(d, s.bar);
  } else if (s.board >= 0) {
    ObjemRoomSound(d, 21);
    if (ModelObject* b = d->boards.Get()) ObjEffect(nullptr, -1, &b->position, &b->rotation, BANK_SPLINTERS, 0, 0, 0, d);
    BoardOff(d, s.board);
  } else if (s.panel) {
    if (g == GROUP_SHOT) {
      d->panelCounter -= 1.0f;
      // With the player within 3000, about one shot in five knocks the panel out whatever the
      // counter says.
      if (d->playerDist2 < kPanelPlayer2 && MathRand() % 5 == 0) d->panelCounter = 0.0f;
    } else if (g == GROUP_BLAST) {
      // Measured on the ground plane from the blast to the hinge, not to the panel; height plays
      // no part. Within 8000 the panel goes at once, beyond it the blast counts as one shot.
      const float dx = d->hitRecord.position.x - d->position.x, dz = d->hitRecord.position.z - d->position.z;
      d->panelCounter = dx * dx + dz * dz < kPanelBlast2 ? 0.0f : d->panelCounter - 1.0f;
    } else {
      d->panelCounter = 0.0f;
    }
    PanelRule(d, s.panel, kind);
  } else {
    HitEffect(d, d->effectBank, g == GROUP_BLAST ? 3 : 2);
  }
  // Tested after a hit on any part. The fourth panel out of eight destroys the whole leaf.
  if (PanelBits(d) > 3) {
    for (HitObject* w : d->walls) ObjemBoxOff(w);
    ObjemEffect(d, d->effectBank, 6);
    ObjemRoomSound(d, 55);
    ObjemSetState(d, DOOR_DESTROYED);
  }
}

void BreakFrom(EmDoor* d, const Vec4& from) {
  // Variant 3 is not shattered here but handed on to fall over, away from the state set below.
  if (d->variant == 2 || d->variant == 3) return EmDoorBreak(d, &from);
  ObjemEffect(d, d->effectBank, DoorInFront(d, from) ? 5 : 4);
  ObjemRoomSound(d, 55);
  ObjemSetState(d, DOOR_DESTROYED);
}

}  // namespace

void DoorDropBarricades(EmDoor* d) {
  // Passing now skips the struck sound and effects and goes straight to the scatter; a side
  // without a bar returns at once.
  BarHit(d, 0, true);
  BarHit(d, 1, true);
  for (int i = 0; i < 3; ++i) BoardOff(d, i);
}

bool DoorBarricaded(const EmDoor* d) {
  return d->barCount[0] > 0 || d->barCount[1] > 0 || d->boardCount[0] > 0 || d->boardCount[1] > 0 ||
         d->boardCount[2] > 0;
}

void DoorTakeHit(EmDoor* d) {
  // A blast alert is looked at before the pending hit and breaks the door outright, whatever part
  // is nearest. A script hold or an hp of zero rules it out.
  if (PanelFamily(d) && d->hp > 0 && !(d->hold & DOOR_HOLD_SCRIPT)) {
    Vec4 at{};
    if (ObjemBlastAlert(d->position, &at)) return EmDoorBreak(d, &at);
  }
  uint8_t kind = 0;
  if (!ObjemTakePending(d, &kind) || ObjemIgnoredKind(kind)) return;
  const Struck s = StruckPart(d);
  d->hitRecord.timer = kind == 16 ? 17 : 1;
  // Kind 16 works only on bars and boards. On the leaf or a panel the timer is put back to 0 and
  // the hit ends here.
  if (kind == 16 && s.bar < 0 && s.board < 0) {
    d->hitRecord.timer = 0;
    return;
  }
  // Tested after the pending hit has been taken, so a destroyed door still uses up its hits.
  if (d->hp <= 0) return;
  // This is the player's distance to the door, not the blast's.
  const bool near = d->playerDist2 < kNear2;
  if (PanelFamily(d))
    FamilyD(d, kind, s, near);
  else
    FamilyA(d, kind, s, near);
}

void DoorBarricadeUpkeep(EmDoor* d) {
  for (int i = 0; i < 2; ++i) {
    ModelObject* bar = d->bars[i].Get();
    if (bar) {
      // Worked out anew from the leaf's present position and yaw, so the bar follows the swing:
      // 1160 along the leaf, 1050 up and 80 out from its own face.
      bar->position = EmYawFramePoint(d->position, d->rotation.y, -1160.0f, 1050.0f, i ? -80.0f : 80.0f);
      bar->rotation = d->rotation;
      if (i) bar->rotation.y += 3.1415927f;
      if (ModelPart* p = ModelGetJoint(bar, 1)) p->rotation.z = d->barShake[i];
    }
    // Scaled after use, so a fresh shake is shown once at its full angle.
    d->barShake[i] *= 0.7f;
  }
  if (ModelObject* boards = d->boards.Get()) {
    boards->position = EmYawFramePoint(d->position, d->rotation.y, -650.0f, 1550.0f, 30.0f);
    boards->rotation = d->rotation;
    for (int n = 1; n <= 3; ++n)
      if (ModelPart* p = ModelGetJoint(boards, n)) p->rotation.z = d->boardShake;
  }
  d->boardShake *= 0.7f;
}

void EmDoorInitParts(EnemyBase* door) {
  EmDoor* d = DoorOf(door);
  if (!d) return;
  d->body.height = 500.0f;
  // The word can be null, so each use tests it first; without one nothing counts as broken
  // earlier.
  const uint16_t* word = ObjemRecordWord(d->record);
  if (d->variant == 4) {
    // Variant 4 keeps its single panel in the bit that board 1 uses on other doors.
    if (word && (*word & DOOR_RECORD_BOARD_1)) {
      HidePart(d, 1);
      d->doorBits |= DOOR_PANEL_MATRICES;
    } else {
      HitShapeAddEx(d, &d->panelShapes[0], 0.0f, -350.0f, 0.0f, 350.0f, 700.0f, 65.0f, 2, 33);
    }
    return;
  }
  if (!PanelFamily(d)) return;
  const uint16_t kind = d->variant == 0 ? 33 : 65;
  for (int n = 1; n <= 8; ++n) {
    // The panels already out are read from doorBits, not from the record word, so those bits must
    // be set before this runs. A panel that is out gets no shape and cannot be struck again.
    if (d->doorBits & (0x8000u >> (n - 1)))
      HidePart(d, n);
    else
      HitShapeAddEx(d, &d->panelShapes[n - 1], 0.0f, -300.0f, 0.0f, 300.0f, 600.0f, 65.0f, static_cast<uint16_t>(n + 1),
                    kind);
  }
}

void EmDoorAddBar(EnemyBase* door, const PlacementData& data, int front, int modelIndex, int heavy) {
  EmDoor* d = DoorOf(door);
  if (!d) return;
  const int i = front ? 0 : 1;
  const uint16_t* word = ObjemRecordWord(d->record);
  // A bar recorded as broken is not fitted again; leaving here keeps the door bits, the flag and
  // the aim point unchanged.
  if (word && (*word & kBarRecord[i])) return;
  d->doorBits |= kBarBits[i];
  // BarHit sets this flag again when a bar comes off.
  EmFlagClear(d, OBJEM_STATE_HITTABLE);
  d->aimOffset[0] = -1160.0f, d->aimOffset[1] = 1050.0f, d->aimOffset[2] = front ? 150.0f : -150.0f;
  const Vec4 at = EmYawFramePoint(d->position, d->rotation.y, -1160.0f, 1050.0f, front ? 80.0f : -80.0f);
  Vec4 rotation = d->rotation;
  if (!front) rotation.y += 3.1415927f;
  ObjDoorBar* bar = ObjCreateDoorBar(data.model, data.modelLength, data.texture, data.textureLength, &at, &rotation);
  // The double remainder keeps any index within the table: 4 gives 1, and -1 gives 2.
  if (bar) ModelPmdAttach(kBarModels[((modelIndex % 3) + 3) % 3], bar, nullptr, MODEL_PMD_CLASS_ROOM);
  d->bars[i].Set(bar);
  const float y = heavy ? 700.0f : 800.0f, r = heavy ? 250.0f : 130.0f, len = heavy ? 450.0f : 350.0f;
  HitShapeAddEx(d, &d->barShapes[i], -1150.0f, y, front ? 80.0f : -80.0f, r, len, 80.0f, 0, 1);
  if (heavy) {
    d->barCount[i] = 15;
    // The flag belongs to the door, not to the bar, so a light bar on the other side is then
    // counted by the heavy rules as well.
    d->hold |= DOOR_HOLD_HEAVY;
  } else {
    // This 3 or 4 matters only to strikes, since one counted hit empties a light bar.
    d->barCount[i] = 3 + static_cast<int>(MathRand() & 1u);
  }
}

void EmDoorAddBoards(EnemyBase* door, const PlacementData& data) {
  EmDoor* d = DoorOf(door);
  if (!d) return;
  const Vec4 at = EmYawFramePoint(d->position, d->rotation.y, -650.0f, 1550.0f, 30.0f);
  ObjDoorBar* boards = ObjCreateDoorBar(data.model, data.modelLength, data.texture, data.textureLength, &at,
                                        &d->rotation);
  if (boards) {
    ModelPmdAttach(kBoardsModel, boards, nullptr, MODEL_PMD_CLASS_ROOM);
    boards->SetPauseRun(1);
  }
  d->boards.Set(boards);
  const uint16_t* word = ObjemRecordWord(d->record);
  const float ys[3] = {1350.0f, 1000.0f, 700.0f}, lens[3] = {350.0f, 350.0f, 300.0f};
  for (int i = 0; i < 3; ++i) {
    // Each board is remembered separately. One that is recorded as gone is hidden and keeps count
    // 0 and no shape.
    if (word && (*word & (DOOR_RECORD_BOARD_1 << i))) {
      HidePart(boards, i + 1);
      continue;
    }
    HitShapeAddEx(d, &d->boardShapes[i], -650.0f, ys[i], 50.0f, 650.0f, lens[i], 100.0f, 0, 1);
    // Two strikes bring a board down: the first leaves 1, the second calls BoardOff.
    d->boardCount[i] = 2;
  }
}

bool EmDoorHasBar(const EnemyBase* door) {
  // The cast only satisfies DoorOf's parameter; the door is not changed.
  const EmDoor* d = DoorOf(const_cast<EnemyBase*>(door));
  return d && (d->bars[0].Get() || d->bars[1].Get());
}

void EmDoorStrike(EnemyBase* door, int mode, const Vec4* position, int silent) {
  EmDoor* d = DoorOf(door);
  if (!d || d->hp <= 0) return;
  // Without a position the hinge point stands in, both here and for choosing the side.
  const Vec4 from = position ? *position : d->position;
  const int side = DoorInFront(d, from) ? 0 : 1;
  ModelObject* bar = d->bars[side].Get();
  if (bar) {
    ObjEffect(bar, -1, nullptr, nullptr, BANK_BARS, 1, 0, 0, d);
    d->barShake[side] = kShakeStruck;
  }
  ModelObject* boards = d->boards.Get();
  if (boards) {
    // Only the first board still up gives the effect.
    for (int i = 0; i < 3; ++i)
      if (d->boardCount[i] > 0) {
        ObjEffect(boards, -1, nullptr, nullptr, BANK_SPLINTERS, 4 + i, 0, 0, d);
        break;
      }
    d->boardShake = kShakeStruck;
    if (mode != EM_DOOR_STRIKE_SHAKE) ObjemRoomSound(d, 21);
  }
  // A mere shake ends here, before any count, strike sound or change of state.
  if (mode == EM_DOOR_STRIKE_SHAKE) return;
  if (bar) {
    // A strike never takes the last count, so it wears a bar down to 1 but does not knock it off.
    // A light bar may lose a second count by chance: 4 becomes 3 or 2.
    if (d->barCount[side] > 1) --d->barCount[side];
    if (!Heavy(d) && (MathRand() & 1u) && d->barCount[side] > 1) --d->barCount[side];
    ObjEffect(bar, -1, nullptr, nullptr, BANK_BARS, 1, 0, 0, d);
    d->barShake[side] = kShakeStruck;
  }
  if (boards) {
    // One board is worn at a time, in index order, so three fresh boards take six strikes.
    for (int i = 0; i < 3; ++i)
      if (d->boardCount[i] > 0) {
        if (d->boardCount[i] == 1) BoardOff(d, i);
        else --d->boardCount[i];
        break;
      }
  }
  if (!silent) {
    int category = 1;
    const int sound = DoorStrikeSound(d, mode == EM_DOOR_STRIKE_KICK);
    if (d->variant == 3) category = OBJEM_ROOM_SOUND;
    ObjemRoomSound(d, sound, category);
    if (d->bars[0].Get() || d->bars[1].Get()) ObjemRoomSound(d, 93);
  }
  ObjemSetState(d, DOOR_STRUCK);
}

void EmDoorBreak(EnemyBase* door, const Vec4* position) {
  EmDoor* d = DoorOf(door);
  if (!d || d->hp <= 0) return;
  // Done before the variants part ways, so the walls are switched off whether the leaf shatters or
  // falls.
  for (HitObject* w : d->walls) ObjemBoxOff(w);
  if (d->variant != 2 && d->variant != 3) {
    ObjemEffect(d, d->effectBank, 6);
    ObjemRoomSound(d, 55);
    // With hp at zero, later strikes, breaks and hits return early.
    d->hp = 0;
    ObjemSetState(d, DOOR_DESTROYED);
    return;
  }
  // The point is stored before the fall state is set; a null position again gives the hinge.
  d->openerPosition = position ? *position : d->position;
  ObjemSetState(d, DOOR_FALL);
  d->doorBits |= DOOR_IN_USE;
  if (d->variant == 3)
    ObjemRoomSound(d, 44);
  else
    ObjemRoomSound(d, 28, 1);
}
