/*
 * Builds the body pieces and joined props a unit wears and picks the PC model file each one is
 * drawn from. Variant, placement flags, body index and held kind choose a resource block and a
 * model name. The piece makers turn these into a node in the unit's own model data, while the bar
 * and hanging makers create separate objects that follow a part or swing from a joint. The results
 * stay in the unit's EmPiece and EmPropSlot fields, and an absent block skips its piece. The head
 * has to be built before the props and the kind-4 gear, because these hide a head node that
 * already exists, while EmSetHead shows the one it makes.
 */
#include "prog/enemy/common/em_common_body.h"

#include <cstdio>
#include <cstring>

#include "prog/enemy/seam/em_object_port.h"
#include "prog/enemy/seam/em_objem_port.h"
#include "prog/enemy/common/em_common.h"
#include "prog/enemy/lib/em_hit_effect.h"
#include "prog/enemy/lib/em_pack.h"
#include "prog/enemy/pool/enemy_pool.h"
#include "prog/runtime/maths/random.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/model/model_data.h"
#include "prog/world/model/model_pmd.h"

namespace {

// Pack entries the pieces read directly.
enum : uint32_t {
  kEntryHeld12Hand = 0x638,
  kEntryCover5Texture = 0x880,
  kEntryEm60Model = 0x58c,
  kEntryEm60Texture = 0x590,
  kEntryGearTextureA = 0x794,
  kEntryGearTextureB = 0x798,
  kEntryVariant2PropModel = 0x97c,
  kEntryVariant2PropTexture = 0x980,
  kEntryHangAModel = 0x894,
  kEntryHangATexture = 0x898,
  kEntryHangBModel = 0x8b4,
  kEntryHangBTexture = 0x8b8,
};
enum : int { kFollowPart = 4, kHangAJoint = 37, kHangBJoint = 35 };
enum : uint8_t { kHeadPartTilt = 36 };
// Radians, -40 degrees, written to the x rotation of joint 36 when the tilted head is chosen.
constexpr float kHeadTilt = -0.6981317f;

// Differs from NoHead in variant 24 alone, which gets a head but no hands.
bool NoHands(uint8_t v) { return v == 2 || v == 10 || v == 13 || v == 22 || v == 24; }
bool NoHead(uint8_t v) { return v == 2 || v == 10 || v == 13 || v == 22; }
// Shares no variant with Em1eGroup, so the order in which EmAttachCarriedProps tests the two
// groups does not matter.
bool Em19Group(uint8_t v) { return v == 5 || v == 7 || v == 8 || v == 9; }
bool Em1eGroup(uint8_t v) { return (v >= 14 && v <= 21) || v == 23 || v == 24; }
bool Mirrored(const EmCommon* u) { return u->placeFlags & EM_PLACE_MIRRORED; }

// strncpy writes no terminator when the name fills the field, so the last byte is set by hand; 39
// characters are kept at most.
void Store(char* field, const char* file) {
  std::strncpy(field, file, sizeof(EmPiece::file) - 1);
  field[sizeof(EmPiece::file) - 1] = '\0';
}

// A node from the blocks in the piece's slot (taking the old node's place), given its PC model;
// nothing (the slot as it was) without a block or a node.
bool MakePiece(EmCommon* u, EmPiece* piece, const EmBlock& model, const EmBlock& texture, const char* file,
               bool append = false) {
  // A block without data is reported only if it carries a pack entry number; one that was never
  // bound has entry 0 and is skipped silently.
  if (!model || !texture) {
    if (!model && model.entry) EmPackReport(u, model.entry, "is absent: its piece is skipped");
    if (!texture && texture.entry) EmPackReport(u, texture.entry, "is absent: its piece is skipped");
    return false;
  }
  ModelData* node = ModelDataCreate(g_DataPool, model.data, model.length, texture.data, texture.length);
  if (!node) return false;
  // With a node already in the slot the new one is handed over as its replacement, so a hand or
  // head can be rebuilt without the unit collecting old shapes. An empty slot, or append, adds a
  // node instead.
  if (!append && piece->node)
    ModelRemoveData(u, piece->node->block, node);
  else
    ModelAddData(u, node);
  piece->node = node;
  Store(piece->file, file);
  ModelPmdAttach(file, u, node, MODEL_PMD_CLASS_ROOM);
  return true;
}

bool MakeNamedPiece(EmCommon* u, EmPiece* piece, const EmBlock& model, const EmBlock& texture, const char* name) {
  char file[sizeof(EmPiece::file)];
  return EmModelFile(name, file, sizeof file) && MakePiece(u, piece, model, texture, file);
}

// Without a node nothing is remembered, so hiding a piece has no effect on one that is built
// later.
void SetDrawn(EmPiece& piece, bool on) {
  if (!piece.node) return;
  if (on)
    piece.node->flags |= MODEL_DATA_FLAG8;
  else
    piece.node->flags &= ~MODEL_DATA_FLAG8;
}

const EmBlock& Res(const EmCommon* u, int r) { return u->resources[r]; }

// A block of a piece that reads its pack entry directly (reported when a needed one is absent).
EmBlock Entry(const EmCommon* u, uint32_t entry) { return EmPackNeed(u, entry); }

// A kind-18 bar object that follows the enemy's part 4, given its PC model.
bool MakeBar(EmCommon* u, EmPropSlot* slot, const EmBlock& model, const EmBlock& texture, const Vec4& offset,
             const char* name) {
  // Failure leaves the slot untouched and returns false; callers set carriedPropKind only on
  // success, so the kind matches an object that exists.
  if (!model || !texture) return false;
  const Vec4 rotation{0.0f, 0.0f, 0.0f, 0.0f};
  ModelObject* bar = EmObjectPortGet().ObjCreateDoorBar(model, texture, &offset, &rotation);
  if (!bar) return false;
  EmObjectPortGet().ObjSetFollow(bar, u, kFollowPart, 1);
  // The path is written straight into the slot, and the attach below reads it from there, so this
  // has to come first.
  EmObjModelFile(name, slot->file, sizeof slot->file);
  ModelPmdAttach(slot->file, bar, nullptr, MODEL_PMD_CLASS_ROOM);
  slot->object.Set(bar);
  return true;
}

// ---- Model names ----------------------------------------------------------------------------------

const char* const kHands[5][2][5] = {
    {{"em10rh00", "em10rh01", "em10rh02", "em10rh03", "em10rh04"},
     {"em10lh00", "em10lh01", "em10lh02", "em10lh03", "em10lh03"}},
    {{"em18rh00", "em10rh01", "em10rh02", "em10rh03", "em10rh04"},
     {"em18lh00", "em10lh01", "em10lh02", "em10lh03", "em10lh03"}},
    {{"em19rh00", "em19rh01", "em19rh02", "em19rh03", "em19rh04"},
     {"em19lh00", "em19lh01", "em19lh02", "em19lh03", "em19lh04"}},
    {{"em1erh00", "em1erh01", "em1erh02", "em1erh03", "em1erh04"},
     {"em1elh00", "em1elh01", "em1elh02", "em1elh03", "em1elh04"}},
    {{"em10rh00", "em10rh01", "em10rh02", "em10rh03", "em10rh04"},
     {"em10rh00", "em10rh01", "em10rh02", "em10rh03", "em10rh04"}},
};

// Rows 0 to 21 follow the body index and rows 22 to 32 are the alternatives EmHeadRow picks by
// head choice. The columns are normal, hurt and tilted hurt; the last two name different files
// only in rows 8 to 10. A null row means no head is built.
enum : uint32_t { kHeadRows = 33 };
const char* const kHeads[kHeadRows][3] = {
    {"em1001", "em1001a", "em1001a"}, {"em1101", "em1101a", "em1101a"}, {"em1201", "em1201a", "em1201a"},
    {"em1301", "em1301a", "em1301a"}, {nullptr, nullptr, nullptr},      {"em1501", "em1501a", "em1501a"},
    {"em1601", "em1601a", "em1601a"}, {"em1801", "em1801", "em1801"},   {"em1901", "em1901a", "em1901b"},
    {"em1a01", "em1901a", "em1901b"}, {"em1b01", "em1901a", "em1901b"}, {nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr},      {nullptr, nullptr, nullptr},      {nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr},      {nullptr, nullptr, nullptr},      {nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr},      {"em2001b", "em2001a", "em2001a"}, {"em1001", "em1001a", "em1001a"},
    {"em4401", "em4401a", "em4401a"}, {"em1e01", "em1e01a", "em1e01a"}, {"em1e01b", "em1e01a", "em1e01a"},
    {"em1e01c", "em1e01a", "em1e01a"}, {"em1e01d", "em1e01a", "em1e01a"}, {"em1e01h", "em1e01a", "em1e01a"},
    {"em1e01i", "em1e01a", "em1e01a"}, {"em1e01k", "em1e01a", "em1e01a"}, {"em1e01l", "em1e01a", "em1e01a"},
    {"em1e01m", "em1e01a", "em1e01a"}, {"em2001", "em2001a", "em2001a"}, {"em2001c", "em2001a", "em2001a"},
};

// The em1e group's accessory of a row: one of three by (variant - 14) mod 4 (3 the first again).
const char* Em1eName(uint8_t variant, const char* a, const char* b, const char* c) {
  // Variant 15 gives 1 and takes b, 16 gives 2 and takes c, 17 gives 3 and takes a again; 23 gives
  // 9 mod 4 = 1, so b. Callers pass variants of the em1e group, which start at 14, so the
  // difference is not negative.
  switch ((variant - 14) % 4) {
    case 1: return b;
    case 2: return c;
    default: return a;
  }
}

// ---- The carried props by group ------------------------------------------------------------------

void AttachEm19(EmCommon* u) {
  // A reference, not a copy: the changes below stay in the unit's placement flags, where later
  // readers such as EmSetHead see them.
  uint32_t& f = u->placeFlags;
  // Bits 0x2 and 0x40000 need a cover under them, so cover 1 is switched on if neither cover was
  // asked for. Bits 0x100 and 0x200 then swap cover 1 for cover 2. Example: 0x40200 becomes
  // 0xC0200 here and 0x41200 after the next line, so cover 2 is built. Running the two lines again
  // changes nothing.
  if ((f & (0x2 | 0x40000)) && !(f & (0x1000 | 0x80000))) f |= 0x80000;
  if (f & (0x100 | 0x200)) f = (f & ~0x80000u) | 0x1000u;
  const uint8_t v = u->variant;
  const char* cover1 = v == 7 ? "em1904" : v == 9 ? "em1b04" : "em1a04";
  const char* cover2 = v == 7 ? "em1905" : v == 9 ? "em1b05" : "em1a05";
  const EmBlock& body = Res(u, EM_RES_BODY_TEXTURE);
  // Three resources to a pair: which is 0 for the model, 1 for the texture, 2 for the second
  // texture. Pair 8 with which 2 gives offset 3 * 5 + 2 = 17, the last of the 18 entries.
  const auto pair = [&](int n, int which) -> const EmBlock& { return Res(u, EM_RES_PAIR_3 + 3 * (n - 3) + which); };
  if (f & 0x80000) MakeNamedPiece(u, &u->accessory[1], Res(u, EM_RES_COVER_1), body, cover1);
  if (f & 0x1000) {
    // Uses the same slot as cover 1, so if both bits were placed this one replaces it.
    MakeNamedPiece(u, &u->accessory[1], Res(u, EM_RES_COVER_2), body, cover2);
    SetDrawn(u->head, false);
    // Cover 2 rules out the slot 8 pieces below. EmSetHead tests the same two bits before it
    // allows the tilted head, so clearing them also lifts that bar.
    f &= ~(0x200000u | 0x4000u);
  }
  if (f & 0x800000) MakeNamedPiece(u, &u->accessory[3], pair(3, 0), pair(3, 1), "em19ac00");
  if (f & 0x400000) MakeNamedPiece(u, &u->accessory[4], pair(4, 0), pair(4, 1), "em19ac01");
  if (f & 0x40000) MakeNamedPiece(u, &u->accessory[5], pair(5, 0), pair(5, 1), "em19ac02");
  // A second choice for slot 5: it is built only if 0x40000 was not set or its piece could not be
  // made. The model is the same, with a texture read directly from the pack.
  if ((f & 0x2) && !u->accessory[5].node)
    MakeNamedPiece(u, &u->accessory[5], pair(5, 0), Entry(u, kEntryCover5Texture), "em19ac07");
  if (f & 0x200) {
    MakeNamedPiece(u, &u->accessory[6], pair(6, 0), pair(6, 1), "em19ac03");
    SetDrawn(u->head, false);
  }
  if (f & 0x100) MakeNamedPiece(u, &u->accessory[7], pair(7, 0), pair(7, 1), "em19ac04");
  if (f & 0x200000) MakeNamedPiece(u, &u->accessory[8], pair(8, 0), pair(8, 1), "em19ac05");
  // Same model as the line above with the pair's second texture, and only while slot 8 is still
  // empty.
  if ((f & 0x4000) && !u->accessory[8].node) MakeNamedPiece(u, &u->accessory[8], pair(8, 0), pair(8, 2), "em19ac06");
}

void AttachEm1e(EmCommon* u) {
  const uint32_t f = u->placeFlags;
  const uint8_t v = u->variant;
  const Vec4 up{0.0f, 80.0f, 0.0f, 1.0f};
  if ((f & 0x800000) && MakeBar(u, &u->carriedProp, Entry(u, 0x994), Entry(u, 0x998), up, "obm9600"))
    u->carriedPropKind = 9;
  // Bit 0x800000 has the first claim on the carried slot; this bar is made only if that one was
  // not. Both count as kind 9.
  if ((f & (0x200000 | 0x80000)) && !u->carriedProp.object.Held() &&
      MakeBar(u, &u->carriedProp, Entry(u, 0x988), Entry(u, 0x98c), up, "obm8500"))
    u->carriedPropKind = 9;
  if (f & 0x200) {
    MakeNamedPiece(u, &u->accessory[6], Entry(u, 0x93c), Entry(u, 0x940), "em1e01e");
    SetDrawn(u->head, false);
  }
  if (f & 0x100)
    MakeNamedPiece(u, &u->accessory[5], Entry(u, 0x90c), Entry(u, 0x910), Em1eName(v, "em1eac03", "em1eac08", "em1eac13"));
  // Gives way to the 0x100 piece, which shares slot 5, and wears the body texture instead of one
  // of its own.
  if ((f & 0x2) && !u->accessory[5].node)
    MakeNamedPiece(u, &u->accessory[5], Entry(u, 0x914), Res(u, EM_RES_BODY_TEXTURE),
                   Em1eName(v, "em1eac04", "em1eac09", "em1eac14"));
  struct Row {
    uint32_t flag, model, texture;
    const char *a, *b, *c;
  };
  static const Row kSlot1[] = {{0x40000, 0x8f4, 0x8f8, "em1eac00", "em1eac05", "em1eac10"},
                               {0x4000, 0x8fc, 0x900, "em1eac01", "em1eac06", "em1eac11"},
                               {0x1000, 0x904, 0x908, "em1eac02", "em1eac07", "em1eac12"}};
  // The row order is the priority: the first flagged row whose piece can be made takes slot 1. A
  // row whose block is absent leaves the slot empty, so the next flagged row gets its turn.
  for (const Row& r : kSlot1)
    if ((f & r.flag) && !u->accessory[1].node)
      MakeNamedPiece(u, &u->accessory[1], Entry(u, r.model), Entry(u, r.texture), Em1eName(v, r.a, r.b, r.c));
}

void AttachBars(EmCommon* u) {
  const uint32_t f = u->placeFlags;
  struct Row {
    uint32_t flag;
    int model, texture;
    Vec4 offset;
    uint8_t kind;
    const char* name;
  };
  // Ordered by priority, since the unit has one main carried slot. Rows come in twos that share a
  // model and offset and differ in texture, file and kind. Example: flags 0x80000 and 0x200
  // together give obm2400a with kind 2, and the 0x200 row is passed over.
  static const Row kMain[] = {
      {0x800000, EM_RES_BAR_A, EM_RES_BAR_A1, {0, 125.7f, 20, 1}, 1, "obm2400"},
      {0x80000, EM_RES_BAR_A, EM_RES_BAR_A2, {0, 125.7f, 20, 1}, 2, "obm2400a"},
      {0x400000, EM_RES_BAR_B, EM_RES_BAR_B1, {0, 5, 0, 1}, 3, "obm2500"},
      {0x40000, EM_RES_BAR_B, EM_RES_BAR_B2, {0, 5, 0, 1}, 4, "obm2500a"},
      {0x200, EM_RES_BAR_C, EM_RES_BAR_C1, {0, 87, 11, 1}, 5, "obm2000"},
      {0x100, EM_RES_BAR_C, EM_RES_BAR_C2, {0, 87, 11, 1}, 6, "obm2000a"},
  };
  for (const Row& r : kMain)
    if ((f & r.flag) && !u->carriedProp.object.Held() &&
        MakeBar(u, &u->carriedProp, Res(u, r.model), Res(u, r.texture), r.offset, r.name))
      u->carriedPropKind = r.kind;
  // Goes into the second slot, so it can be carried beside any main bar; it has no kind value of
  // its own.
  if (f & 0x200000)
    MakeBar(u, &u->carriedProp2, Res(u, EM_RES_BAR_D), Res(u, EM_RES_BAR_D1), Vec4{0, 54.71f, 72.73f, 1}, "obm2600");
  char file[sizeof(EmPiece::file)];
  // These two bits also select main bars 3 and 4 above, but here they add a node to the unit
  // itself, whether or not the bar was made. The path is built by EmObjModelFile because the model
  // lies in the object folder, which MakeNamedPiece does not reach.
  if ((f & 0x400000) && EmObjModelFile("obm4700", file, sizeof file))
    MakePiece(u, &u->accessory[2], Res(u, EM_RES_BAR_E), Res(u, EM_RES_BAR_E1), file);
  if ((f & 0x40000) && EmObjModelFile("obm4700a", file, sizeof file))
    MakePiece(u, &u->accessory[2], Res(u, EM_RES_BAR_E), Res(u, EM_RES_BAR_E2), file);
}

// The hand rebuilt from its shape block and the body texture.
void MakeHand(EmCommon* u, bool right, const EmBlock& block, const char* name) {
  MakeNamedPiece(u, right ? &u->handRight : &u->handLeft, block, Res(u, EM_RES_BODY_TEXTURE), name);
}

void MakeHanging(EmCommon* u, EmPropSlot* slot, ObjSwingChain* chain, const EmBlock& model, const EmBlock& texture,
                 const char* name, int joint) {
  if (!model || !texture) return;
  ModelObject* prop = EmObjectPortGet().ObjCreateSwing(model, texture, u);
  if (!prop) return;
  EmObjModelFile(name, slot->file, sizeof slot->file);
  ModelPmdAttach(slot->file, prop, nullptr, MODEL_PMD_CLASS_ROOM);
  // The chain is a field of the unit, not a local, and its owner is set before the swing motion is
  // given the chain.
  chain->owner = u;
  const Vec4 zero{0.0f, 0.0f, 0.0f, 1.0f};
  EmObjectPortGet().ObjSwingSetMotion(prop, chain, joint, &zero, 1);
  slot->object.Set(prop);
}

}  // namespace

// ---- Names -----------------------------------------------------------------------------------------

const char* EmHandModelName(uint32_t row, uint32_t shape, bool right) {
  // Out-of-range indexes give null, so callers with unchecked values must test the result;
  // EmSetHandPose stays in range by taking the family modulo 5.
  if (row >= 5 || shape >= 5) return nullptr;
  return kHands[row][right ? 0 : 1][shape];
}

const char* EmHeadModelName(uint32_t row, uint32_t column) {
  if (row >= kHeadRows || column >= 3) return nullptr;
  return kHeads[row][column];
}

// Bodies 13 to 16 and 18 have null rows in the table and are redirected to rows chosen by
// headChoice. Example: body index 38 is 16 after the modulo, and head choice 5 gives 28 + 5 % 3 =
// 30, "em1e01m". The result is at most 32, within kHeadRows.
uint32_t EmHeadRow(uint8_t bodyIndex, uint8_t headChoice) {
  const uint32_t row = bodyIndex % 22u;
  switch (row) {
    case 13: case 14: return 22u + (headChoice & 3u);
    case 15: return 26u + (headChoice & 1u);
    case 16: return 28u + headChoice % 3u;
    case 18: return 31u + (headChoice & 1u);
    default: return row;
  }
}

bool EmObjModelFile(const char* name, char* out, uint32_t size) {
  const int n = std::snprintf(out, size, "XFile\\Obj\\obm\\%s.pmd", name);
  // snprintf returns the length it wanted to write, without the terminator, so a value equal to
  // size already means the path was cut. "obm5200" gives 25 characters, which fits the 40-byte
  // fields.
  return n > 0 && static_cast<uint32_t>(n) < size;
}

// ---- Hands -----------------------------------------------------------------------------------------

void EmSetHandPose(EmCommon* u, int pose) {
  if (!u || NoHands(u->variant)) return;
  uint32_t row = u->handFamily % 5u;
  const bool holding = u->heldObject.Held();
  // A live held object overrides the requested pose, so callers cannot open the hand around it.
  if (holding) pose = EM_HAND_HOLDING;
  // Rebuilding makes new nodes, so an unchanged pose returns early. While either hand has no node
  // the test fails, and the next call tries again.
  if (u->handRight.node && u->handLeft.node && pose == u->handPose && !(pose == EM_HAND_OPEN && holding)) return;
  uint32_t right = 0, left = 0;
  if (pose == EM_HAND_POSE_1) {
    right = left = 1;
  } else if (pose == EM_HAND_POSE_2) {
    if (Mirrored(u))
      left = 2;
    else
      right = 2;
  }
  // The holding hand takes shape 3. Kinds 1 and 4 close both hands, and kind 6 gives the left hand
  // shape 4 whatever the mirroring: an unmirrored unit with kind 6 ends with right 3 and left 4.
  if (holding) {
    if (Mirrored(u))
      left = 3;
    else
      right = 3;
    if (u->heldKind == 1 || u->heldKind == 4) right = left = 3;
    if (u->heldKind == 6) left = 4;
  }
  EmBlock rightBlock = Res(u, EM_RES_HAND_R0 + static_cast<int>(right));
  // Kind 12 takes its right hand from a pack entry outside the resource table, and name row 2 with
  // shape 4 gives "em19rh04". The row change reaches the left hand's name as well, while its block
  // still comes from the resources.
  if (u->heldKind == 12) {
    rightBlock = Entry(u, kEntryHeld12Hand);
    right = 4;
    row = 2;
  }
  MakeHand(u, true, rightBlock, EmHandModelName(row, right, true));
  MakeHand(u, false, Res(u, EM_RES_HAND_L0 + static_cast<int>(left)), EmHandModelName(row, left, false));
  u->handPose = static_cast<uint8_t>(pose);
}

// Changes one hand and leaves handPose as it was, so that field still holds the last pose
// EmSetHandPose applied, and a request for that same pose returns early. Mirroring plays no part
// here: the caller says which hand it wants.
void EmCommon::SetHandShape(int pose, int rightHand) {
  if (NoHands(variant)) return;
  if (handRight.node && handLeft.node && pose == handPose) return;
  int r = 0, l = 0;
  switch (pose) {
    case 1: r = l = 1; break;
    case 2: r = l = 2; break;
    case 3:
      r = heldKind == 6 ? 4 : 3;
      l = 3;
      break;
    default: break;
  }
  if (rightHand) {
    const EmBlock& block = Res(this, EM_RES_HAND_R0 + r);
    // The name follows the block: R0 to R3 their em10 names, entry 0x638's em10rh04, others em10rh00.
    uint32_t shape = 0;
    // Blocks are compared by data address and the first match wins, so when two shapes share one
    // block the lower shape's name is used.
    for (uint32_t s = 0; s < 4; ++s)
      if (block && block.data == Res(this, EM_RES_HAND_R0 + static_cast<int>(s)).data) {
        shape = s;
        break;
      }
    if (block && block.data == EmPackEntry(this, kEntryHeld12Hand).data) shape = 4;
    MakeHand(this, true, block, EmHandModelName(0, shape, true));
  } else {
    const EmBlock& block = Res(this, EM_RES_HAND_L0 + l);
    uint32_t shape = 0;
    for (uint32_t s = 0; s < 5; ++s)
      if (block && block.data == Res(this, EM_RES_HAND_L0 + static_cast<int>(s)).data) {
        shape = s;
        break;
      }
    MakeHand(this, false, block, EmHandModelName(0, shape, false));
  }
}

// ---- Head ------------------------------------------------------------------------------------------

void EmSetHead(EmCommon* u, int mode) {
  if (!u || NoHead(u->variant)) return;
  uint32_t column = 0;
  if (mode == 1) {
    column = 1;
    // The tilted head needs style 1, a unit still alive, a draw that succeeds three times in four,
    // and neither of the two flags. The random number is drawn only after style and hp have
    // passed, so reordering the tests would change the sequence other users of MathRand see.
    if (u->familyStyle == 1 && u->hp > 0 && (MathRand() & 3u) && !(u->placeFlags & (0x200000 | 0x4000))) {
      column = 2;
      if (ModelPart* part = ModelGetJoint(u, kHeadPartTilt)) part->rotation.x = kHeadTilt;
    }
  }
  const char* name = EmHeadModelName(EmHeadRow(u->bodyIndex, u->headChoice), column);
  // Bodies whose row is null, such as 4, 11, 12 and 17, stop here and keep whatever the head slot
  // holds.
  if (!name) return;
  // Turns drawing on for the new node, which undoes an earlier hiding by a cover or gear. If the
  // piece cannot be made, the old head keeps its state.
  if (MakeNamedPiece(u, &u->head, Res(u, EM_RES_HEAD + static_cast<int>(column)), Res(u, EM_RES_HEAD_TEXTURE), name))
    SetDrawn(u->head, true);
}

// ---- Props -----------------------------------------------------------------------------------------

void EmAttachCarriedProps(EmCommon* u) {
  if (!u) return;
  // The slots are only forgotten: no node is taken off the unit and no object is released. It
  // therefore has to run before any props are joined, since a second run would find empty slots
  // and append another set.
  for (EmPiece& p : u->accessory) p = EmPiece{};
  u->carriedProp = EmPropSlot{};
  u->carriedProp2 = EmPropSlot{};
  u->carriedPropKind = 0;
  const uint8_t v = u->variant;
  if (v == 10 || v == 13) return;
  // Variant 2 carries one fixed bar of kind 10, whatever its placement flags say.
  if (v == 2) {
    if (MakeBar(u, &u->carriedProp, Entry(u, kEntryVariant2PropModel), Entry(u, kEntryVariant2PropTexture),
                Vec4{0.0f, 155.38f, 23.4f, 1.0f}, "obm6400"))
      u->carriedPropKind = 10;
    return;
  }
  if (Em19Group(v))
    AttachEm19(u);
  else if (Em1eGroup(v))
    AttachEm1e(u);
  else
    AttachBars(u);
}

void EmAttachEm60(EmCommon* u) {
  if (!u) return;
  u->em60Object.Clear();
  const uint8_t v = u->variant;
  // Needs a non-zero style and the placement bit; the variants shut out are the same five that
  // NoHands lists.
  if (u->familyStyle == 0 || !(u->placeFlags & EM_PLACE_EM60) || v == 2 || v == 10 || v == 13 || v == 22 || v == 24)
    return;
  const EmBlock model = Entry(u, kEntryEm60Model), texture = Entry(u, kEntryEm60Texture);
  if (!model || !texture) return;
  // Mirroring flips the side offset and the quarter turn, and moves the prop from part 16 to part
  // 10, the pair the family's joint remap swaps.
  const bool mirrored = Mirrored(u);
  const Vec4 at{mirrored ? 237.0f : -237.0f, 0.02f, 14.0f, 1.0f};
  const Vec4 turn{0.0f, mirrored ? kMathHalfPi : -kMathHalfPi, 0.0f, 0.0f};
  EnemyBase* prop = EmObjemPortGet().Em60Create(model, texture, &at, &turn);
  if (!prop) return;
  char file[sizeof(EmPiece::file)];
  if (EmObjModelFile("obm4e00", file, sizeof file)) ModelPmdAttach(file, prop, nullptr, MODEL_PMD_CLASS_ROOM);
  EmObjemPortGet().Em60Attach(prop, u, mirrored ? 10 : 16, 0);
  u->em60Object.Set(prop);
}

void EmAttachKind4Gear(EmCommon* u) {
  if (!u || u->heldKind != 4) return;
  const EmBlock& model = Res(u, EM_RES_GEAR);
  const EmBlock& texture = Res(u, EM_RES_GEAR_TEXTURE);
  if (!model || !texture) return;
  // The pack entry the texture was bound from tells which gear this is, so the model file is
  // chosen by that number and not by the variant; other entries fall back to em1203.
  const char* file = texture.entry == kEntryGearTextureA   ? "XFile\\Em\\em16\\em1603.pmd"
                     : texture.entry == kEntryGearTextureB ? "XFile\\Em\\em16\\em1603a.pmd"
                                                           : "XFile\\Em\\em12\\em1203.pmd";
  if (!MakePiece(u, &u->kind4Gear, model, texture, file)) return;
  // Reached only once the gear exists, so a failed build leaves the head visible and starts no
  // effect.
  if (u->variant == 11 || u->variant == 12) {
    SetDrawn(u->head, false);
    EmEffectSpawn(u, -1, nullptr, nullptr, EM_EFFECT_BANK_ENEMY, 85, 0, 0, u);
  }
}

void EmSetLanternModel(EmCommon* u, int choice) {
  if (!u) return;
  // Any choice but 1 means shape B. Both shapes share one slot and one texture, so a call with the
  // other choice swaps the model in place.
  const int shape = choice == 1 ? EM_RES_V6_SHAPE_A : EM_RES_V6_SHAPE_B;
  MakePiece(u, &u->variant6Piece, Res(u, shape), Res(u, EM_RES_V6_TEXTURE),
            choice == 1 ? "XFile\\Em\\em18\\em1802.pmd" : "XFile\\Em\\em18\\em1802a.pmd");
}

void EmShowVariant6Extra(EmCommon* u, int show) {
  if (!u) return;
  // Built on the first call, even one that asks to hide it; later calls only switch the draw flag.
  if (!u->variant6Extra.node)
    MakePiece(u, &u->variant6Extra, Res(u, EM_RES_V6_EXTRA), Res(u, EM_RES_BODY_TEXTURE), "XFile\\Em\\em18\\em1803.pmd",
              true);
  SetDrawn(u->variant6Extra, show != 0);
}

void EmCreateHangingPropA(EmCommon* u) {
  // A four-joint line, 1 to 4, where 255 marks the end: no parent for the first joint, no child
  // for the last. The arrays are static because the chain stored in the unit refers to them after
  // this function returns.
  static const uint8_t kJoints[] = {1, 2, 3, 4}, kParents[] = {255, 1, 2, 3}, kChildren[] = {2, 3, 4, 255};
  static const uint8_t kFlags[] = {0, 0, 1, 1};
  u->hangingChainA = ObjSwingChain{4, kJoints, kParents, kChildren, nullptr, kFlags, 5, 25.0f, 0.9f, 0.1f, u};
  MakeHanging(u, &u->hangingPropA, &u->hangingChainA, Entry(u, kEntryHangAModel), Entry(u, kEntryHangATexture),
              "obm5200", kHangAJoint);
}

void EmCreateHangingPropB(EmCommon* u) {
  static const uint8_t kJoints[] = {2, 3, 4, 5, 6, 7, 8, 9}, kParents[] = {255, 2, 3, 4, 5, 6, 7, 8};
  static const uint8_t kChildren[] = {3, 4, 5, 6, 7, 8, 9, 255};
  // One weight a joint in the order of kJoints: 0.3 for joint 2 at the top, 3.0 for the other
  // seven. This chain passes weights and no flags, the reverse of prop A.
  static const float kWeights[] = {0.3f, 3.0f, 3.0f, 3.0f, 3.0f, 3.0f, 3.0f, 3.0f};
  u->hangingChainB = ObjSwingChain{8, kJoints, kParents, kChildren, kWeights, nullptr, 0, 25.0f, 0.9f, 0.1f, u};
  MakeHanging(u, &u->hangingPropB, &u->hangingChainB, Entry(u, kEntryHangBModel), Entry(u, kEntryHangBTexture),
              "obm6500", kHangBJoint);
}
