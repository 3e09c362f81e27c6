/*
 * Builds the partner variants in enemy pool slots and dresses them with models, hands, chains and
 * shadows. A module's start routine only points EnemyCreateHook at its create entry; the unit is
 * made later, when that entry is called with a slot. Creation then runs in a fixed order:
 * constructor, LoadBody, PartnerInit. File names and package slots follow from the costume choice
 * held in g_SystemWork.
 */
#include "prog/player/partner/partner_variants.h"

#include <cstdio>
#include <new>

#include "prog/enemy/pool/enemy_pool.h"
#include "prog/player/partner/partner_internal.h"
#include "prog/player/seam/pl_effect_port.h"
#include "prog/runtime/memory/sys_flag.h"
#include "prog/runtime/memory/work.h"
#include "prog/runtime/reader/dvdreq.h"
#include "prog/scenario/event/key_stream.h"
#include "prog/scenario/modules/read_module.h"
#include "prog/world/draw/model_draw.h"
#include "prog/world/model/model_data.h"
#include "prog/world/model/model_pmd.h"
#include "prog/world/objects/unit_refs.h"

// Create builds each variant in place in a slot, so a larger variant would write past the slot's
// end.
static_assert(sizeof(PartnerVariantA) <= ENEMY_UNIT_SIZE);
static_assert(sizeof(PartnerEscorted) <= ENEMY_UNIT_SIZE);
static_assert(sizeof(PartnerVariantC) <= ENEMY_UNIT_SIZE);

// Two runs of three joints; along each run the shade falls from 255 to 128 while the radius grows
// from 300 to 700.
const ShadowPoint PlCharacterShadow[PL_CHARACTER_SHADOW_POINTS] = {
    {21, 2, 1, 255, 300.0f}, {19, 1, 1, 192, 450.0f}, {18, 1, 0, 128, 700.0f},
    {25, 2, 1, 255, 300.0f}, {23, 1, 1, 192, 450.0f}, {22, 1, 0, 128, 700.0f},
};

namespace {

const char* const kFolders[3] = {"pl01", "pl05", "pl17"};
enum : int { kEffectBankPartner = 4 };
enum : uint16_t { kRoomSecondBodyA = 0x20a, kRoomSecondBodyB = 0x20b };
constexpr uint32_t kSecondBodyMark = MODEL_DATA_SECOND_SET;
constexpr uint8_t kDrawClassPartner = 7;  // two passes, the second body apart

// The remainder keeps the result usable as an index into kFolders: choice 4 gives 1, the folder
// "pl05".
int Costume() { return g_SystemWork->game.costumeChoice % 3; }

void Name(char* out, size_t size, const char* folder, const char* file) {
  std::snprintf(out, size, "XFile\\Em\\%s\\%s.pmd", folder, file);
}

// The caster holds a copy of the position, so it goes stale as the unit moves unless it is written
// again, as PartnerEscorted::ChainMove does. The unit keeps the caster's address, so the caster
// must live as long as the unit.
void ShadowOn(PartnerBase* p, ShadowCaster* caster) {
  caster->points = PlCharacterShadow;
  caster->pointCount = PL_CHARACTER_SHADOW_POINTS;
  caster->darkness = 0;
  caster->position = p->position;
  p->shadow = caster;
}

// The create entry every variant registers.
template <class Variant>
int Create(void* slot) {
  if (!slot) return 0;
  auto* p = new (slot) Variant();
  // Called only once the object is complete: from a base constructor the virtual call would not
  // reach the variant's own LoadBody.
  p->LoadBody();
  PartnerInit(p);
  StatFlagClear(PT_STAT_DUCK_LOW);
  return 1;
}

// There is one hook, so the module started last decides which variant is created next.
int StartA(int, ModuleRecord*) {
  EnemyCreateHook = PartnerVariantACreate;
  return 1;
}
int StartEscorted(int, ModuleRecord*) {
  EnemyCreateHook = PartnerEscortedCreate;
  return 1;
}
int StartC(int, ModuleRecord*) {
  EnemyCreateHook = PartnerVariantCCreate;
  return 1;
}
int NoEntry(int, ModuleRecord*) { return 1; }

}  // namespace

int PartnerVariantACreate(void* slot) { return Create<PartnerVariantA>(slot); }
int PartnerEscortedCreate(void* slot) { return Create<PartnerEscorted>(slot); }
int PartnerVariantCCreate(void* slot) { return Create<PartnerVariantC>(slot); }

// ---- PartnerVariantA ---------------------------------------------------------------------------------

// The package is the main player's of costume 3: its body, so that the character is seen.
void PartnerVariantA::LoadBody() { UnitPackBindBody(&pack, this, PT_SLOT_BODY, PT_SLOT_TEXTURES, "XFile\\Em\\pl10\\pl1000.pmd"); }
void PartnerVariantA::ChainInit() { ChainSetEscortInit(this, chains, g_SystemWork->game.costume); }
void PartnerVariantA::ChainMove() { ChainSetEscortMove(this, chains, g_SystemWork->game.costume); }

// ---- PartnerEscorted ---------------------------------------------------------------------------------

PartnerEscorted::PartnerEscorted() {
  hp = static_cast<int16_t>(g_SystemWork->game.partnerHp);
  ShadowOn(this, &shadowCaster);
  // The effect bank is registered only when the package yields the block.
  if (const EmBlock effects = UnitPackNeed(&pack, PT_SLOT_EFFECTS))
    PlEffectPortGet().EffDataRegister(effects.data, effects.length, kEffectBankPartner, 0);
  g_PartnerUnit = this;
}

void PartnerEscorted::LoadBody() {
  drawClass = kDrawClassPartner;
  const char* folder = kFolders[Costume()];
  char file[16];
  std::snprintf(file, sizeof file, "%s00", folder);
  Name(models[0], sizeof models[0], folder, file);
  UnitPackBindBody(&pack, this, PT_SLOT_BODY, PT_SLOT_TEXTURES, models[0]);
  std::snprintf(file, sizeof file, "%s01", folder);
  Name(models[1], sizeof models[1], folder, file);
  secondBody = UnitPackAddNode(&pack, this, 8, 7, models[1]);
  const uint16_t room = g_SystemWork->game.currentRoom;
  // The second body gets the mark everywhere but in rooms 0x20a and 0x20b, where its flags stay as
  // loaded.
  if (secondBody && room != kRoomSecondBodyA && room != kRoomSecondBodyB) secondBody->flags |= kSecondBodyMark;
  SetHands(0);
}

// Swaps both hand models, removing each old node first so that hands do not pile up on the body.
// Pose 1 takes slot 12 with "rh01" and slot 15 with "lh01"; pose 3 takes slot 13 with "rh03" but
// keeps the left hand of pose 0, slot 14 with "lh00".
void PartnerEscorted::SetHands(int pose) {
  const char* folder = kFolders[Costume()];
  char file[16];
  if (rightHand) ModelRemoveDataNode(this, rightHand);
  const uint32_t right = pose == 1 ? 12 : pose == 3 ? 13 : 11;
  std::snprintf(file, sizeof file, "%srh%02d", folder, pose & 3);
  Name(models[2], sizeof models[2], folder, file);
  rightHand = UnitPackAddNode(&pack, this, right, 16, models[2]);
  if (leftHand) ModelRemoveDataNode(this, leftHand);
  std::snprintf(file, sizeof file, "%slh%02d", folder, pose == 1 ? 1 : 0);
  Name(models[3], sizeof models[3], folder, file);
  leftHand = UnitPackAddNode(&pack, this, pose == 1 ? 15 : 14, 16, models[3]);
}

// Expressions 1 and 2 play face A and face B forward and hold the end; 3 and 4 play the same two
// in reverse. Any other value stops the channel.
void PartnerEscorted::SetFace(int expression) {
  if (!dataList) return;
  if (expression <= 0 || expression > 4) return MotChannelStop(dataList);
  const EmBlock keys = UnitPackNeed(&pack, (expression == 1 || expression == 3) ? PT_SLOT_FACE_A : PT_SLOT_FACE_B);
  // Without the keys the channel is left as it was, not stopped.
  if (!keys) return;
  const uint8_t flags = expression >= 3 ? KEY_PLAY_HOLD | KEY_PLAY_REVERSE : KEY_PLAY_HOLD;
  MotChannelSet(dataList, 0, keys.data, keys.length, flags);
}

void PartnerEscorted::ChainInit() { ChainSetPartnerInit(this, chains, g_SystemWork->game.costumeChoice, false); }
void PartnerEscorted::ChainMove() {
  ChainSetPartnerMove(this, chains, g_SystemWork->game.costumeChoice, false);
  // Refreshes the copy ShadowOn made, after the chains have moved.
  shadowCaster.position = position;
}

// ---- PartnerVariantC ---------------------------------------------------------------------------------

PartnerVariantC::PartnerVariantC() {
  // A fixed value, where PartnerEscorted takes her hit points from the saved game.
  hp = 1200;
  ShadowOn(this, &shadowCaster);
}

void PartnerVariantC::LoadBody() {
  UnitPackBindBody(&pack, this, PT_SLOT_BODY, PT_SLOT_TEXTURES, nullptr);
  // This class declares no SetHands, so the base class's version runs.
  SetHands(0);
}

// ---- The modules ---------------------------------------------------------------------------------------

MODULE_REGISTER("rel/pl10.rel", StartA, NoEntry, NoEntry);
MODULE_REGISTER("rel/pl11.rel", StartEscorted, NoEntry, NoEntry);
MODULE_REGISTER("rel/pl12.rel", StartC, NoEntry, NoEntry);

// Registers the same three entries as the macros above, so a change to one list must be made in
// the other. With replace false it goes through ModuleRegisterIfNone instead.
void PartnerModulesRegister(bool replace) {
  const auto reg = replace ? ModuleRegister : ModuleRegisterIfNone;
  reg("rel/pl10.rel", ModuleEntries{StartA, NoEntry, NoEntry});
  reg("rel/pl11.rel", ModuleEntries{StartEscorted, NoEntry, NoEntry});
  reg("rel/pl12.rel", ModuleEntries{StartC, NoEntry, NoEntry});
}
