/*
 * Runs breakable boxes from creation to wreck. Creation sizes a box by its kind and starts it
 * intact or broken according to its room record. Each Move handles a hit before it runs the state,
 * so a break is followed up by the broken state, which marks the record for later visits. Hits and
 * outside calls share one break helper, which has no guard of its own: its callers must first
 * check that hp is above zero. Bank, wreck model and item are given after creation and are read
 * when the box breaks; a box created broken shows its wreck once it has a bank.
 */
#include "prog/objem/itembox/em_item_box.h"

#include <cmath>

#include "prog/effect/object/eff_object.h"
#include "prog/enemy/family/sense/em_frame.h"
#include "prog/enemy/lib/em_damage.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/enemy/seam/em_item_port.h"
#include "prog/object/common/obj_calls.h"
#include "prog/object/etc/room_tint.h"
#include "prog/objem/frame/objem_frame.h"
#include "prog/world/objects/unit_refs.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/area/area_record.h"
#include "prog/scenario/command/sce_com.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/prompt/action_prompt.h"

namespace {

constexpr float kQuarterPi = 0.7853982f;
constexpr float kNeighbour = 1500.0f;
enum : int { HINT_TEXT = 1, HINT_BUCKET = 5, HINT_KIND = 1, HINT_FONT = 4 };
enum : int { ITEM_KIND_ANY = 255 };
enum : uint16_t { ROOM_PUSHING = 0x227 };

struct KindRow {
  float width, height, depth, target;
  int tint;
  int soundCategory, sound;
};
// Kind 0 and every number outside 1 to 7 share the default row. Creation takes sizes, aim height
// and tint from here, and Break looks the row up again for the sound.
KindRow Row(int kind) {
  switch (kind) {
    case 1: return {450.0f, 600.0f, 1000.0f, 300.0f, 3, 1, 26};
    case 2: return {200.0f, 350.0f, 550.0f, 300.0f, 3, 1, 26};
    case 3: return {660.0f, 1250.0f, 660.0f, 800.0f, 1, 1, 60};
    case 4: return {200.0f, 350.0f, 550.0f, 0.0f, 9, 6, 52};
    case 5: return {1200.0f, 650.0f, 600.0f, 300.0f, 1, 1, 60};
    case 6: return {250.0f, 500.0f, 250.0f, 250.0f, 11, 6, 90};
    case 7: return {550.0f, 1450.0f, 550.0f, 1000.0f, 11, 6, 87};
    default: return {200.0f, 350.0f, 550.0f, 150.0f, 3, 1, 26};
  }
}

// The heavy kinds, which deal 9999 and break with style 2.
bool HeavyKind(uint8_t kind) {
  switch (kind) {
    case 5: case 6: case 13: case 14: case 15: case 18: case 19: case 41: case 44: case 45: return true;
    default: return false;
  }
}

bool HintRoom(uint16_t room) { return room == 0x100 || room == 0x101 || room == 0x103 || room == 0x106; }

// The wreck effect of the kind (kind 4 has none of the bank's).
int WreckEffect(const EmItemBox* b) { return b->variant == 5 ? 8 : 4; }

void ShowWreck(EmItemBox* b) {
  if (b->wreck.model) {
    // A wreck model wins over the bank's effect, so only one of the two is shown. wreckDrawing is
    // dereferenced here and must never be null, which EmItemBoxSetModel ensures.
    EffObjectFromModel(b->wreck.model, b->wreck.modelLength, b->wreck.texture, b->wreck.textureLength, &b->position,
                       &b->rotation, *b->wreckDrawing ? b->wreckDrawing : nullptr);
  } else if (b->effectBank != OBJEM_BANK_NONE && b->variant != 4) {
    ObjEffect(nullptr, -1, &b->position, &b->rotation, b->effectBank, WreckEffect(b), 0, 1, b);
  }
}

// Dropping the item makes this a once-only step: a second call would drop it again, so both
// callers test hp first.
void Break(EmItemBox* b, uint8_t style) {
  b->hp = 0;
  b->flags &= ~OBJEM_FLAG_DRAWN;
  if (b->effectBank != OBJEM_BANK_NONE) {
    // Effect numbers within the bank: styles 0 to 2 are used as they are, and kind 5 has its own
    // set from 5, so a heavy break of it is 5 + 2 = 7. Numbers 3 (hit), 4 and 8 (wrecks) are taken
    // elsewhere, so a new style would collide with them.
    const int number = b->variant == 4 ? 0 : b->variant == 5 ? 5 + style : style;
    ObjEffect(nullptr, -1, &b->position, &b->rotation, b->effectBank, number, 0, 1, b);
  }
  ShowWreck(b);
  const KindRow r = Row(b->variant);
  ObjSound(r.soundCategory, r.sound, &b->position, 0);
  if (b->item != ITEM_BOX_NO_ITEM)
    EmItemPortGet().AreaDropItem(&b->position, b->item, b->itemCount, ITEM_KIND_ANY, -1, nullptr, -1);
  ObjemSetState(b, ITEM_BOX_BROKEN);
}

// A broken box takes no more hits: its item is dropped once.
void TakeHit(EmItemBox* b) {
  if (b->hp <= 0) return;
  // A blast alert at the box breaks it at once, before the pending hit is looked at, so no hit
  // kind or damage plays a part.
  if (ObjemBlastAlert(b->position)) return Break(b, ITEM_BOX_BREAK_PLAIN);
  uint8_t kind = 0;
  if (!ObjemTakePending(b, &kind) || ObjemIgnoredKind(kind)) return;
  if (ObjemTimerClearingKind(kind)) b->hitRecord.timer = 0;
  // The damage depends on the player's distance to the box, while the break style below depends on
  // the distance of the hit.
  const bool nearPlayer = ObjemBlastKind(kind) && b->playerDist2 <= OBJEM_NEAR2;
  EmApplyDamage(b, HeavyKind(kind) || nearPlayer ? 9999 : 1000, 0);
  if (b->hp <= 0) {
    uint8_t style = ITEM_BOX_BREAK_PLAIN;
    // Heavy is tested first, so a kind that is both heavy and a blast breaks with the heavy style
    // however near it was.
    if (HeavyKind(kind)) style = ITEM_BOX_BREAK_HEAVY;
    else if (ObjemBlastKind(kind) && ObjemHitDistance2(b) <= OBJEM_NEAR2) style = ITEM_BOX_BREAK_NEAR;
    Break(b, style);
  }
  // Reached by the breaking hit too, which therefore shows this effect on top of the break
  // effects.
  if (b->variant != 4) ObjemHitEffect(b, b->effectBank, 3);
}

void Intact(EmItemBox* b) {
  // routine[2] marks the first pass of a state, so the model is updated once and then left alone
  // while the box rests.
  if (b->routine[2] == 0) {
    b->Update();
    b->routine[2] = 1;
  }
  b->flags |= OBJEM_FLAG_REST;
}

void Broken(EmItemBox* b) {
  if (b->routine[2] == 0) {
    // Creation reads this same bit, which is how the box is found broken on a later visit. A box
    // created broken also comes through here on its first Move.
    ObjemRecordMark(b->record, OBJEM_RECORD_DESTROYED);
    b->flags &= ~OBJEM_FLAG_DRAWN;
    b->hp = 0;
    EmFlagClear(b, OBJEM_STATE_INTACT);
    b->brokenFrames = 150;
    // Matters for kinds 3, 5 and 7, whose body is on while they stand; the other kinds had it
    // switched off at creation.
    b->body.flags &= static_cast<uint16_t>(~HIT_BODY_ON);
    b->routine[2] = 1;
  }
  b->flags |= OBJEM_FLAG_REST;
}

// Another intact box of the two large kinds within reach.
bool LargeBoxNear(const EmItemBox* b) {
  for (BaseObject* u = g_EnemyPool.LiveHead(); u; u = u->next) {
    const EmItemBox* o = ItemBoxOf(static_cast<EnemyBase*>(u));
    // Squared distances are compared to avoid a root: 1500 units become 2,250,000, and a box at
    // exactly that distance counts.
    if (o && o != b && o->hp > 0 && (o->variant == 3 || o->variant == 5) &&
        EmDist2(o->position, b->position) <= kNeighbour * kNeighbour)
      return true;
  }
  return false;
}

void HintShown(void* target, int32_t) {
  // The call comes after the prompt was offered, so the unit is checked again in case it is no
  // longer a live box.
  EmItemBox* b = ItemBoxOf(static_cast<EnemyBase*>(target));
  if (!b) return;
  int message = 3;
  if (b->variant == 3 || b->variant == 5) message = LargeBoxNear(b) ? 5 : 4;
  // The scenario shift keeps the three messages in order: a large box with another one near gives
  // 5, or 175 in that scenario.
  if (g_SystemWork->game.scenarioByte == 2) message += 170;
  EmItemPortGet().MesOpen(message, SCE_MESSAGE_X, AreaMessageY(SCE_MESSAGE_Y), 1, 0, 0, HINT_FONT);
}

void HintPrompt(EmItemBox* b) {
  const ModelObject* player = g_PlayerUnit;
  if (!player || b->hp <= 0 || !HintRoom(g_SystemWork->game.currentRoom)) return;
  // The player must face the box to within 45 degrees on either side.
  if (std::fabs(MathYawDelta(&player->position, &b->position, player->rotation.y)) > kQuarterPi) return;
  const Vec4 p = EmToYawFrame(b->position, b->rotation.y, player->position);
  // The reach is measured in the box's own axes and uses the full width and depth, not half. For
  // kind 5 that allows x up to 1200 + 1000 = 2200 and z up to 1600 each way, and y from -2650 to
  // 650.
  if (std::fabs(p.x) > b->width + 1000.0f || p.y < -(b->height + 2000.0f) || p.y > b->height ||
      std::fabs(p.z) > b->depth + 1000.0f)
    return;
  if (!EmWallsClearAbove(b, player, 200.0f)) return;
  ActionPromptAdd(g_ActionPrompts, HINT_TEXT, HINT_BUCKET, HintShown, b, 0, HINT_KIND, PROMPT_CALL, 0);
}

}  // namespace

EmItemBox* ItemBoxOf(EnemyBase* unit) {
  // The live check must come first, because dynamic_cast needs a living object to read the type
  // from.
  return unit && UnitIsLive(unit) ? dynamic_cast<EmItemBox*>(unit) : nullptr;
}

EnemyBase* EmItemBoxCreate(const PlacementData& data, const Vec4* position, const Vec4* rotation, int kind,
                           int record) {
  auto* b = static_cast<EmItemBox*>(ObjemTake(OBJEM_ITEM_BOX, false, data, position, rotation));
  if (!b) return nullptr;
  b->variant = static_cast<uint8_t>(kind);
  const KindRow r = Row(kind);
  EtcApplyTint(b, r.tint);
  b->width = r.width, b->height = r.height, b->depth = r.depth;
  b->effectBank = OBJEM_BANK_NONE;
  b->aimOffset[0] = 0.0f, b->aimOffset[1] = r.target, b->aimOffset[2] = 0.0f;
  // These three kinds keep a body that is switched on; the others get one that is switched off
  // below.
  if (kind == 3 || kind == 5 || kind == 7) {
    const float size = kind == 3 ? 350.0f : 300.0f;
    HitBodyInit(&b->body, 0.0f, 750.0f, 0.0f, size, size, static_cast<int32_t>(size), 750.0f, 1, 0x2000, 10);
    HitBodySetMode(&b->body, 3);
    b->body.flags &= static_cast<uint16_t>(~HIT_BODY_BACKGROUND);
  } else {
    HitBodyInit(&b->body, 0.0f, 0.0f, 0.0f, 700.0f, 400.0f, 500, 500.0f, 0, 2, 0);
    HitBodySetMode(&b->body, 3);
    b->body.flags &= static_cast<uint16_t>(~HIT_BODY_ON);
  }
  // The outer shape reaches 50 beyond the model on each side: the default kind gives 200 / 2 + 50
  // = 150 and 550 / 2 + 50 = 325. The inner one is smaller, with 50, 280 and 220.
  HitShapeInitEx(b, 0.0f, 0.0f, 0.0f, b->width / 2.0f + 50.0f, b->height, b->depth / 2.0f + 50.0f, 0, 1);
  HitShapeAddEx(b, &b->innerShape, 0.0f, 0.0f, 0.0f, b->width / 4.0f, 0.8f * b->height, 0.4f * b->depth, 0, 1);
  b->hp = b->hpMax = OBJEM_HP_FULL;
  const Vec4 centre{0.0f, 0.0f, 0.0f, 1.0f}, size{1000.0f, 1000.0f, 0.0f, 1.0f};
  ModelVolumeSet(&b->volume, 0, 0, &centre, &size, 0);
  EmFlagSet(b, OBJEM_STATE_HITTABLE), EmFlagSet(b, OBJEM_STATE_OBJECT);
  b->record = static_cast<uint8_t>(record);
  const uint16_t* word = ObjemRecordWord(record);
  // Without a record word the box starts intact, as there is nothing to say it was broken.
  if (word && (*word & OBJEM_RECORD_DESTROYED)) {
    b->hp = 0;
    EmFlagClear(b, OBJEM_STATE_INTACT);
    ObjemSetState(b, ITEM_BOX_BROKEN);
  } else {
    EmFlagSet(b, OBJEM_STATE_INTACT);
    ObjemSetState(b, ITEM_BOX_INTACT);
  }
  return b;
}

void EmItemBox::Move() {
  if (wreckOwed) {
    wreckOwed = false;
    ShowWreck(this);
  }
  TakeHit(this);
  // Cleared on every Move and set again by the state that runs, so the flag holds only while one
  // of the two states is active.
  flags &= ~OBJEM_FLAG_REST;
  if (routine[0] == EM_ROUTINE_INIT) ObjemSetState(this, ITEM_BOX_INTACT);
  if (routine[0] == EM_ROUTINE_NORMAL) {
    if (routine[1] == ITEM_BOX_INTACT) Intact(this);
    else if (routine[1] == ITEM_BOX_BROKEN) Broken(this);
  }
  if (g_SystemWork->game.currentRoom == ROOM_PUSHING) UnitPushApart(this);
  HitBodyStep(&body);
  HintPrompt(this);
}

void EmItemBoxSetEffectBank(EnemyBase* box, int bank) {
  EmItemBox* b = ItemBoxOf(box);
  if (!b) return;
  b->effectBank = static_cast<uint8_t>(bank);
  // The placement gives the wreck model after the bank: the wreck shows at the box's next move.
  if (b->hp <= 0) b->wreckOwed = true;
}

void EmItemBoxSetModel(EnemyBase* box, const PlacementData& data, const char* drawingModel) {
  EmItemBox* b = ItemBoxOf(box);
  if (!b) return;
  b->wreck = data;
  // Only the pointer is kept, so the name must outlive the box.
  b->wreckDrawing = drawingModel ? drawingModel : "";
}

void EmItemBoxSetItem(EnemyBase* box, int item, int count, int param1, int param2) {
  EmItemBox* b = ItemBoxOf(box);
  if (!b) return;
  // Must be set before the box breaks, since Break reads it then; ITEM_BOX_NO_ITEM makes it drop
  // nothing.
  b->item = static_cast<int16_t>(item);
  b->itemCount = static_cast<int16_t>(count);
  b->itemParams[0] = static_cast<int16_t>(param1), b->itemParams[1] = static_cast<int16_t>(param2);
}

void EmItemBoxBreak(EnemyBase* box) {
  if (EmItemBox* b = ItemBoxOf(box); b && b->hp > 0) Break(b, ITEM_BOX_BREAK_PLAIN);
}
