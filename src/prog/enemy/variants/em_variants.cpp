/*
 * Turns a character's id and variant into the data its unit runs on. The prolog fills two global
 * hooks: one constructs the unit, the other looks up the id's module in a constant table, picks a
 * variant row and writes the row's choices back to the unit. The written-back variant then steers
 * the resource, style and motion steps, so the row must be applied before them. Registration hands
 * the module files to the module registry, followed by em18, em09 and the enemy-type registrars
 * collected during static initialization.
 */
#include "prog/enemy/variants/em_variants.h"

#include "prog/enemy/common/em_common.h"
#include "prog/enemy/lib/em_hit_effect.h"
#include "prog/enemy/lib/em_pack.h"
#include "prog/enemy/family/dispatch.h"
#include "prog/enemy/modules/em09/em09.h"
#include "prog/enemy/variants/em18.h"
#include "prog/runtime/reader/dvdreq.h"
#include "prog/scenario/modules/read_module.h"

namespace {

// A marker in the table, not a style the unit receives: EmVariantSetup replaces it with 0 for
// variant 6 and with the module's styleOther otherwise.
enum : uint8_t { kStyleByVariant6 = 0xFF };
enum : int { kEffectBank209 = 209, kEffectBank208 = 208 };
enum : uint8_t { kBank209 = 0x1, kBank208 = 0x2 };
enum : uint32_t { kEntryGearTextureA = 0x794, kEntryGearTextureB = 0x798 };

// The variants every module of a kind knows.
const EmVariantRow kPlain[] = {{1, 3, 1}, {3, 5, 2}, {4, 6, 3}, {0, 0, 0}};
// The body word unpacks from the low byte up: 0x10007 gives body 7, head choice 0 and hand family
// 1.
const EmVariantRow kPlain13[] = {{1, 3, 1}, {3, 5, 2}, {4, 6, 3}, {6, 0x10007, 3}, {0, 0, 0}};
const EmVariantRow k11[] = {{8, 0x20009, 3}, {9, 0x2000A, EM_SET_P}, {7, 0x20008, EM_SET_P}};
// The last row answers for unlisted variants too, so its place matters: in this table variant 3
// becomes variant 7.
const EmVariantRow k14[] = {{6, 0x10007, 0}, {8, 0x20009, 3}, {9, 0x2000A, EM_SET_P}, {7, 0x20008, EM_SET_P}};
const EmVariantRow k15[] = {{3, 5, 2}, {4, 6, 3}, {11, 1, 1}, {0, 0, 0}};
const EmVariantRow k16[] = {{3, 5, 2}, {4, 6, 3}, {11, 1, 1}, {12, 2, 0}};
const EmVariantRow k17[] = {{1, 3, 1}, {3, 5, 2}, {12, 2, 3}, {0, 0, 0}};
const EmVariantRow k1a[] = {{8, 0x20009, 3}, {9, 10, EM_SET_P}, {7, 0x20008, EM_SET_P}};
const EmVariantRow k1b[] = {{8, 0x20009, 3}, {10, 11, 1}, {7, 0x20008, EM_SET_P}};
const EmVariantRow k1c[] = {{9, 0x2000A, EM_SET_P}, {10, 11, 1}, {13, 12, 1}, {7, 0x20008, EM_SET_P}};
// Variants 15, 16 and 17 share body 13 and differ in head choice (1, 2, 3); 19, 20 and 21 do the
// same with body 14.
const EmVariantRow k1d[] = {{2, 4, 1},        {15, 0x3010D, 2}, {19, 0x3010E, 2}, {16, 0x3020D, 3}, {20, 0x3020E, 3},
                            {17, 0x3030D, 2}, {21, 0x3030E, 2}, {18, 0x3000E, 0}, {14, 0x3000D, 0}};
const EmVariantRow k1e[] = {{6, 0x10007, 0}, {15, 0x3010F, 2}, {23, 0x30012, 2}, {25, 0x30112, 2}, {14, 0x3000F, 0}};
const EmVariantRow k1f[] = {{15, 0x30110, 2}, {16, 0x30210, 3}, {24, 0x30013, 2}, {14, 0x30010, 0}};
const EmVariantRow k20[] = {{15, 0x3010D, 2}, {19, 0x3010E, 2}, {16, 0x3020D, 3}, {20, 0x3020E, 3}, {17, 0x3030D, 2},
                            {21, 0x3030E, 2}, {22, 17, 1},       {18, 0x3000E, 0}, {14, 0x3000D, 0}};

// Fills two neighbouring fields, rows and rowCount. The argument must be an array, since sizeof on
// a pointer would give a wrong count.
#define EM_ROWS(r) r, sizeof r / sizeof r[0]
const EmVariantModule kModules[EM_VARIANT_MODULES] = {
    {0x10, 10422, "rel\\em10.rel", EM_ROWS(kPlain), 0, 0, 0},
    {0x11, 10438, "rel\\em11.rel", EM_ROWS(k11), 1, 0, 0},
    {0x12, 10442, "rel\\em12.rel", EM_ROWS(kPlain), 0, 0, 0},
    {0x13, 10446, "rel\\em13.rel", EM_ROWS(kPlain13), 0, 0, 0},
    {0x14, 10454, "rel\\em14.rel", EM_ROWS(k14), kStyleByVariant6, 1, 0},
    {0x15, 10458, "rel\\em15.rel", EM_ROWS(k15), 0, 0, 0},
    {0x16, 10466, "rel\\em16.rel", EM_ROWS(k16), 0, 0, 0},
    {0x17, 10474, "rel\\em17.rel", EM_ROWS(k17), 0, 0, 0},
    {0x19, 10482, "rel\\em19.rel", EM_ROWS(k11), 1, 0, 0},
    {0x1a, 10486, "rel\\em1a.rel", EM_ROWS(k1a), 1, 0, 0},
    {0x1b, 10490, "rel\\em1b.rel", EM_ROWS(k1b), 1, 0, 0},
    {0x1c, 10494, "rel\\em1c.rel", EM_ROWS(k1c), 1, 0, 0},
    {0x1d, 10502, "rel\\em1d.rel", EM_ROWS(k1d), 2, 0, kBank209 | kBank208},
    {0x1e, 10510, "rel\\em1e.rel", EM_ROWS(k1e), kStyleByVariant6, 2, kBank209},
    {0x1f, 10514, "rel\\em1f.rel", EM_ROWS(k1f), 2, 0, kBank209},
    {0x20, 10518, "rel\\em20.rel", EM_ROWS(k20), 2, 0, kBank209},
};
#undef EM_ROWS

// The output is reset first, so a motion bound without keys carries nothing over from an earlier
// binding. With keyed set, the key table is taken from the slot right after the motion.
void BindMotion(EmCommon* u, uint32_t slot, EmMotionSlot* out, bool keyed) {
  *out = EmMotionSlot{};
  out->bound = EmPackMotion(u, EmPackSlotOffset(slot), &out->data);
  if (keyed) out->keyed = EmPackKeys(u, EmPackSlotOffset(slot + 1), &out->keys);
}

// The variant's motion words and move tables from its group.
void EmVariantMoveTables(EmCommon* u, uint32_t group) {
  // Motions step by two slots to leave room for the key tables: with group 443, motion 3 is at 449
  // and its keys at 450. The last motion has no key table.
  for (uint32_t i = 0; i < EM_MOTIONS; ++i) BindMotion(u, group + 2 * i, &u->motions[i], i < EM_MOTION_KEYED);
  for (uint32_t i = 0; i < EM_MOVE_TABLES; ++i)
    BindMotion(u, group + EM_MOTION_WORDS + i, &u->moveTables[i], false);
}

}  // namespace

// Gives null for an id outside the table, such as 0x18; EmVariantSetup then returns the unit
// unchanged.
const EmVariantModule* EmVariantModuleOf(uint8_t id) {
  for (const EmVariantModule& m : kModules)
    if (m.id == id) return &m;
  return nullptr;
}

// The loop stops before the last row, which is returned when nothing else matches, so its own
// variant reaches it the same way. A module needs at least one row: with a count of 0 the final
// index would wrap.
const EmVariantRow& EmVariantRowOf(const EmVariantModule& module, uint8_t variant) {
  for (uint32_t i = 0; i + 1 < module.rowCount; ++i)
    if (module.rows[i].variant == variant) return module.rows[i];
  return module.rows[module.rowCount - 1];
}

// Expects the variant as rewritten by the row. Variants without a case here, such as 0, 7 or 22,
// share the group at 443.
uint32_t EmVariantGroupSlot(uint8_t variant) {
  switch (variant) {
    case 1: return 471;
    case 3: return 475;
    case 4: return 479;
    case 6: return 486;
    case 11: return 456;
    case 12: return 460;
    default: return 443;
  }
}

void EmVariantBindResources(EmCommon* u) {
  for (uint32_t r = 0; r < EM_RESOURCES; ++r) {
    uint32_t offset = EmPackSlotOffset(EM_VARIANT_RESOURCE_SLOT + r);
    // Variants 11 and 12 wear the gear of their own texture entry.
    if (r == EM_RES_GEAR_TEXTURE && u->variant == 11) offset = kEntryGearTextureA;
    if (r == EM_RES_GEAR_TEXTURE && u->variant == 12) offset = kEntryGearTextureB;
    // Replaces the whole record, so the entry number has to be written after it.
    u->resources[r] = EmPackEntry(u, offset);
    u->resources[r].entry = static_cast<uint16_t>(offset);  // kept when absent, for the report
  }
}

// Example: id 0x1e with variant 3 has no row of its own, so the default makes it variant 14 with
// body 15, head choice 0, hand family 3, motion set 0, style 2 and the motion group at 443.
EmCommon* EmVariantSetup(EmCommon* u) {
  const EmVariantModule* module = EmVariantModuleOf(u->id);
  if (!module) return u;
  const EmVariantRow& row = EmVariantRowOf(*module, u->variant);
  // From here on the requested variant is gone; the style, gear texture and motion group below
  // follow the row's variant.
  u->variant = row.variant;
  u->bodyIndex = static_cast<uint8_t>(row.bodyWord & 0xFF);
  u->headChoice = static_cast<uint8_t>((row.bodyWord >> 8) & 0xFF);
  u->handFamily = static_cast<uint8_t>((row.bodyWord >> 16) & 0xFF);
  // EM_SET_P is resolved here and never stored: set number 5 gives motion set 0, set number 4
  // gives 2.
  u->motionSet = row.motionSet == EM_SET_P ? static_cast<uint8_t>((u->setNumber & 1) ? 0 : 2) : row.motionSet;
  if (module->familyStyle == kStyleByVariant6)
    u->familyStyle = u->variant == 6 ? 0 : module->styleOther;
  else
    u->familyStyle = module->familyStyle;
  if (module->id == 0x20 && u->variant == 22) u->placeFlags |= EM_PLACE_STYLE_22;
  EmCommonSetSoundSet(u, u->familyStyle);  // the module's style byte picks the sound set
  EmVariantBindResources(u);
  // A bank is registered when the module's bit is set and the package yields a block for the slot;
  // otherwise it is passed over without an error.
  if (module->effectBanks & kBank209)
    if (const EmBlock b = EmPackSlot(u, EM_EFFECT_SLOT_209)) EmEffectDataRegister(b, kEffectBank209);
  if (module->effectBanks & kBank208)
    if (const EmBlock b = EmPackSlot(u, EM_EFFECT_SLOT_208)) EmEffectDataRegister(b, kEffectBank208);
  EmVariantMoveTables(u, EmVariantGroupSlot(u->variant));
  return u;
}

int EmVariantCreate(void* slot) { return EmCommonConstruct(slot) ? 1 : 0; }

// The hooks are single globals, so running a prolog replaces whatever hooks were there before.
int EmVariantProlog(int, ModuleRecord*) {
  EnemyCreateHook = EmVariantCreate;
  EmCommonSetupHook = EmVariantSetup;
  return 1;
}

// Every module, each under its file name.
MODULE_REGISTER("rel\\em10.rel", EmVariantProlog, nullptr, nullptr);
// These names match the file column of kModules, from which EmModulesRegister registers the same
// prolog again at run time.
MODULE_REGISTER("rel\\em11.rel", EmVariantProlog, nullptr, nullptr);
MODULE_REGISTER("rel\\em12.rel", EmVariantProlog, nullptr, nullptr);
MODULE_REGISTER("rel\\em13.rel", EmVariantProlog, nullptr, nullptr);
MODULE_REGISTER("rel\\em14.rel", EmVariantProlog, nullptr, nullptr);
MODULE_REGISTER("rel\\em15.rel", EmVariantProlog, nullptr, nullptr);
MODULE_REGISTER("rel\\em16.rel", EmVariantProlog, nullptr, nullptr);
MODULE_REGISTER("rel\\em17.rel", EmVariantProlog, nullptr, nullptr);
MODULE_REGISTER("rel\\em19.rel", EmVariantProlog, nullptr, nullptr);
MODULE_REGISTER("rel\\em1a.rel", EmVariantProlog, nullptr, nullptr);
MODULE_REGISTER("rel\\em1b.rel", EmVariantProlog, nullptr, nullptr);
MODULE_REGISTER("rel\\em1c.rel", EmVariantProlog, nullptr, nullptr);
MODULE_REGISTER("rel\\em1d.rel", EmVariantProlog, nullptr, nullptr);
MODULE_REGISTER("rel\\em1e.rel", EmVariantProlog, nullptr, nullptr);
MODULE_REGISTER("rel\\em1f.rel", EmVariantProlog, nullptr, nullptr);
MODULE_REGISTER("rel\\em20.rel", EmVariantProlog, nullptr, nullptr);

namespace {
enum : uint32_t { kTypeModules = 64 };  // room for every enemy type 0x21 to 0x4F
// Constant initialization matters here: registrars arrive from static initializers in other files,
// whose order against this one is not fixed, and a later run-time initialization would wipe them.
constinit EmTypeModuleRegistrar g_typeModules[kTypeModules] = {};
constinit uint32_t g_typeModuleCount = 0;
}  // namespace

// A refused registrar leaves the list as it was. Duplicates are not detected, so one added twice
// runs twice.
bool EmTypeModuleAdd(EmTypeModuleRegistrar registrar) {
  if (!registrar || g_typeModuleCount >= kTypeModules) return false;
  g_typeModules[g_typeModuleCount++] = registrar;
  return true;
}

// Enemy-type registrars run last, in the order they were added. That order comes from static
// initialization across files, so they should not depend on one another.
void EmModulesRegister() {
  for (const EmVariantModule& m : kModules) ModuleRegister(m.file, ModuleEntries{EmVariantProlog, nullptr, nullptr});
  Em18Register();
  Em09Register();
  for (uint32_t i = 0; i < g_typeModuleCount; ++i) g_typeModules[i]();
}
