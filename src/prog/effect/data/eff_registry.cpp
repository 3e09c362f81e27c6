/*
 * Takes checked effect blocks apart and keeps the result in g_EffWork, where lookups find it by
 * bank and number, by texture set or by model slot. EffDataRegister checks a block on its bank's
 * first use, then RegisterTables hands each table to the function that fills its kind of slot;
 * EffDataRelease undoes this once no use is left. The work stores pointers into the caller's
 * block, which must therefore stay in place until the release. PC textures are held apart in
 * g_textures. While g_EffWork is null, registration and the lookups that read it answer 0 or null.
 */
#include "prog/effect/data/eff_registry.h"

#include <array>
#include <cstring>
#include <memory>
#include <string>

#include "dwr/files/dwr_stream.h"
#include "dwr/render/dwr_image.h"
#include "dwr/render/dwr_texture.h"
#include "dwr/render/idtex/tex_convert.h"
#include "prog/effect/data/eff_pack.h"
#include "prog/effect/particle/eff_particle.h"
#include "prog/runtime/draw/ps2_dealtim2.h"
#include "prog/world/model/model_data.h"
#include "prog/world/model/model_pmd.h"
#include "prog/world/objects/model_object.h"

EffWork* g_EffWork = nullptr;

namespace {

// EffTexTextures: picture p of set s; a set's 256 are made at its first registration.
std::unique_ptr<DwrTexture[]> g_textures[EFF_TEX_SETS];

// Only EffTexSetCreateTextures passes make as true; lookups and releases pass false, so they
// allocate nothing and get null for a set not made yet. An array is kept once made, so a
// DwrTexture pointer from EffParamGet still points to an object after the set's release.
DwrTexture* TexturesOf(uint32_t set, bool make) {
  if (set >= EFF_TEX_SETS) return nullptr;
  if (!g_textures[set] && make) g_textures[set] = std::make_unique<DwrTexture[]>(EFF_TEX_PICTURES);
  return g_textures[set].get();
}

// A slot here must be below EFF_MODEL_NAMES, because ModelFileNames uses it as an index without a
// test. A slot listed twice would keep the later name.
struct ModelName {
  uint8_t slot;
  const char* name;
};
// The debris models by slot; slots not listed have none.
constexpr ModelName kModelNames[] = {
    {0, "desk_br"},          {1, "wood_2"},          {3, "rack_br"},        {4, "w_box_base"},     {8, "stone"},
    {9, "keg_a_br"},         {10, "door_1_w"},       {11, "drum_br"},       {12, "door_2_w"},      {13, "lantern_a_br"},
    {14, "wood_1"},          {15, "lantern_b_br"},   {16, "glass"},         {17, "bad"},           {18, "hutch01"},
    {19, "hutch02"},         {21, "hutch04"},        {24, "hutch07"},       {25, "keg_a_base"},    {26, "rock_a_br"},
    {27, "tree_br00"},       {28, "tree_br01"},      {29, "stoper_br"},     {30, "door_3_w"},      {31, "circle_br"},
    {32, "L_rock_br"},       {33, "cart_br"},        {34, "wheel"},         {35, "gate_br"},       {36, "gate2_br"},
    {37, "item00"},          {38, "wood_f_br"},      {39, "door_4_w"},      {40, "well_br1"},      {41, "well_br2"},
    {42, "well_br3"},        {43, "keg_b_base"},     {44, "door_5_w"},      {46, "em3a02_br"},     {47, "bind_br"},
    {53, "barrel_br"},       {56, "L_rock_b_br"},    {59, "chain_br00"},    {60, "chain_br01"},    {61, "chain_br02"},
    {66, "win_w_u"},         {68, "f_keg_br"},       {69, "va_a_s_br"},     {70, "va_a_l_br"},     {71, "chain_br03"},
    {72, "wirenet"},         {73, "chain_br04"},     {74, "chain_br05"},    {75, "lantern_c_br"},  {76, "r11d_br1"},
    {77, "r11d_br2"},        {78, "r11d_br3"},       {79, "r11d_br4"},      {80, "bell_br"},       {81, "bombe_br"},
    {85, "door_w_w"},        {86, "pole_b_br"},      {87, "r226base_br_t"}, {88, "r226base_br_h"}, {89, "r226base_br_c"},
    {92, "r223rock_br"},     {93, "w_stick_br"},     {94, "wall_b_c1_br"},  {95, "wall_b_c2_br"},  {96, "wall_b_t1_br"},
    {97, "wall_b_w"},        {98, "wall_b_wall"},    {99, "wall_b_h_br"},   {109, "226door_g"},    {110, "pole_b_brok"},
    {129, "bridge_br01"},    {130, "bridge_br02"},   {131, "door_z_br_w"},  {132, "fort_br1"},     {133, "fort_br2"},
    {134, "fort_br3"},       {135, "fort_br4"},      {136, "fort_br5"},     {137, "fort_br6"},     {138, "fort_br7"},
    {139, "fort_br8"},       {140, "fort_br9"},      {141, "gadoring_br"},  {142, "320_base01"},   {143, "320gate_br1"},
    {144, "320gate_br2"},    {145, "320gate_br3"},   {146, "320smke_br1"},  {147, "320smke_br2"},  {148, "320smke_br3"},
    {149, "320smke_br4"},    {150, "320smke_br5"},   {151, "metal_5_br"},   {153, "Cartridge_s"},  {154, "310rock_br"},
    {155, "shutter5_br"},    {156, "em36_r_br"},     {157, "em36_l_br"},    {158, "em36leg_r_br"}, {159, "em36leg_l_br"},
    {160, "target_a_br"},    {161, "target_b_br"},   {162, "target_d_br"},  {163, "target_a_w_br"}, {164, "target_e_br"},
    {165, "glass_309s1br"},  {166, "glass_309s2br"}, {167, "pole_c_br"},    {168, "pole_c_w1"},    {169, "pole_c_w2"},
    {170, "r31c_wall_w"},    {171, "r31c_wall_br"},  {172, "em3a_br"},      {173, "wall_30f_br"},  {174, "rock_3_br"},
    {176, "steel01_br"},     {177, "steel02_br"},    {178, "steel03_br"},   {179, "tower_br1"},    {180, "tower_br2"},
    {181, "tower_br3"},      {182, "tower_br4"},     {183, "tower_br5"},    {184, "tower_br6"},    {185, "tower_br7"},
    {186, "tower_br8"},      {187, "tower_br9"},     {188, "tower_br10"},   {189, "tower_br11"},   {190, "tower_br12"},
    {201, "item01"},
};

// The file names, built once; "" for a slot without a model.
const std::array<std::string, EFF_MODEL_NAMES>& ModelFileNames() {
  // Being static, the strings live to the end of the program, so the character pointers that
  // EffModelName answers and modelNames keeps stay valid. Slot 1 becomes XFile\Obj\eff\wood_2.pmd.
  static const std::array<std::string, EFF_MODEL_NAMES> names = [] {
    std::array<std::string, EFF_MODEL_NAMES> n;
    for (const ModelName& m : kModelNames) n[m.slot] = std::string("XFile\\Obj\\eff\\") + m.name + ".pmd";
    return n;
  }();
  return names;
}

bool BankOk(int bank) { return bank >= 0 && static_cast<uint32_t>(bank) < EFF_BANKS; }
bool SetOk(int set) { return set >= 0 && static_cast<uint32_t>(set) < EFF_TEX_SETS; }
bool SlotOk(int slot) { return slot >= 0 && static_cast<uint32_t>(slot) < EFF_MODEL_SLOTS; }

// Each bank has one fixed slot at its own index, and the bank field doubles as the mark for taken:
// it holds the bank's own number when filled and EFF_BANK_EMPTY when free. A taken slot keeps its
// old tables, so a bank has to be released before it can be filled again.
int SlotRegister(EffBankSlot* slots, int bank, const uint8_t* table, const uint8_t* index, const uint8_t* end) {
  if (!g_EffWork || !BankOk(bank) || slots[bank].bank != EFF_BANK_EMPTY) return 0;
  slots[bank] = EffBankSlot{table, index, end, static_cast<uint32_t>(bank)};
  return 1;
}

void SlotRelease(EffBankSlot* slots, int bank) {
  if (!g_EffWork) return;
  for (uint32_t i = 0; i < EFF_BANKS; ++i)
    if (slots[i].bank == static_cast<uint32_t>(bank)) slots[i] = EffBankSlot{};
}

// Searches the index rows in order and takes the first key that matches; the row number then picks
// the entry, since index and offset table run in parallel. With keys 5, 9 and 12, number 9 is row
// 1 and answers the entry at offset 1 of the table.
const uint8_t* SlotFind(const EffBankSlot* slots, int bank, int number, const uint8_t** end) {
  if (!g_EffWork || !BankOk(bank) || number < 0 || number > 255) return nullptr;
  const EffBankSlot& s = slots[bank];
  if (s.bank != static_cast<uint32_t>(bank) || !s.index) return nullptr;
  const uint32_t rows = EffIndexRows(s.index);
  for (uint32_t i = 0; i < rows; ++i)
    if (EffIndexKey(s.index, i) == number) {
      // Written only on a hit, so after a null answer the caller's end still holds its old value.
      if (end) *end = s.end;
      return EffTableEntry(s.table, i);
    }
  return nullptr;
}

// The map runs from the low bit up: slot 10 is bit 2 of byte 1. PoolBit and PoolMark test neither
// g_EffWork nor the range, which is left to their callers.
bool PoolBit(uint32_t n) { return (g_EffWork->picturePoolMap[n / 8] >> (n % 8)) & 1; }
void PoolMark(uint32_t n, bool used) {
  uint8_t& byte = g_EffWork->picturePoolMap[n / 8];
  byte = static_cast<uint8_t>(used ? byte | (1u << (n % 8)) : byte & ~(1u << (n % 8)));
}

// p must not lie past end, or the difference wraps to a huge length.
uint32_t BytesToEnd(const uint8_t* p, const uint8_t* end) { return static_cast<uint32_t>(end - p); }

// Registers everything of a checked block under a bank whose use count has just become 1.
void RegisterTables(const uint8_t* block, uint32_t length, int bank, const EffPackTables& t) {
  // The block lives in work memory: its texture packs are relocated in place (PS2TEX::Assign).
  auto* base = const_cast<uint8_t*>(block);
  // Each length passed on below runs from the item to this end, so it is an upper limit for
  // readers and not the item's own size.
  const uint8_t* end = block + length;
  // An absent index is null and counts 0 rows, which skips the loop.
  for (uint32_t i = 0, n = EffIndexRows(t.texIndex); i < n; ++i) {
    auto* pack = const_cast<uint8_t*>(EffTableEntry(t.texPacks, i));
    // The low byte of the row's key is the set number. The answer is not read: a set that is
    // already taken keeps its owner, and the rest of the block still registers.
    EffTexSetRegister(t.texIndex[4 + EFF_ROW_SIZE * i], pack, BytesToEnd(pack, end), EffTableEntry(t.texDescs, i),
                      bank);
  }
  if (t.defIndex) EffDefRegister(bank, t.defs, t.defIndex, end);
  if (t.areaIndex) EffAreaListRegister(bank, t.areas, t.areaIndex, end);
  if (t.curveIndex) EffCurveRegister(bank, t.curves, t.curveIndex, end);
  for (uint32_t i = 0, n = EffIndexRows(t.modelIndex); i < n; ++i) {
    const uint8_t* r = EffTableEntry(t.models, i);
    // Offsets count from the record, and going through base gives the writable pointers that
    // EffModelRegister takes.
    uint8_t* model = base + (r - block) + DwrLoadLE32(r + 4);
    uint8_t* textures = base + (r - block) + DwrLoadLE32(r + 8);
    // A zero field must become null; added to r it would point at the record itself.
    const uint8_t* motions = DwrLoadLE32(r + 12) ? r + DwrLoadLE32(r + 12) : nullptr;
    const uint8_t* second = DwrLoadLE32(r + 16) ? r + DwrLoadLE32(r + 16) : nullptr;
    EffModelRegister(t.modelIndex[4 + EFF_ROW_SIZE * i], bank, model, BytesToEnd(model, end), textures,
                     BytesToEnd(textures, end), motions, motions ? BytesToEnd(motions, end) : 0, second,
                     second ? BytesToEnd(second, end) : 0);
  }
}

}  // namespace

// ---- Registration and release -------------------------------------------------------------------

int EffDataRegister(const uint8_t* block, uint32_t length, int bank, int mode) {
  if (!block || !BankOk(bank) || !g_EffWork) return 0;
  uint8_t& uses = g_EffWork->useCounts[bank];
  // The first block stays in force whatever block is passed now. At EFF_USES_MAX the count stops
  // rising, although the answer stays the same. Mode 1 counts the use as well, even though it
  // answers 0.
  if (uses > 0) {
    if (uses < EFF_USES_MAX) ++uses;
    return mode != 1 ? 1 : 0;
  }
  EffPackTables tables;
  if (!EffPackCheck(block, length, bank, &tables)) return 0;
  uses = 1;
  RegisterTables(block, length, bank, tables);
  return 1;
}

int EffDataRelease(int bank, int mode) {
  if (!g_EffWork || !BankOk(bank)) return 0;
  uint8_t& uses = g_EffWork->useCounts[bank];
  if (uses == 0) return 0;
  // Only mode 1 reaches the decrement. From 3 uses, two such calls answer 1 here with 2 and 1
  // left, and the third goes on to empty the bank; another mode gets there at once.
  if (mode == 1 && --uses > 0) return 1;
  uses = 0;
  // These release by owner, so sets and models registered directly under this bank go along with
  // those from its block.
  EffTexSetRelease(bank);
  EffDefReleaseBank(bank);
  EffAreaListReleaseBank(bank);
  EffCurveReleaseBank(bank);
  EffModelReleaseBank(bank);
  return 1;
}

int EffDefRegister(int bank, const uint8_t* table, const uint8_t* index, const uint8_t* end) {
  return g_EffWork ? SlotRegister(g_EffWork->definitions, bank, table, index, end) : 0;
}
int EffAreaListRegister(int bank, const uint8_t* table, const uint8_t* index, const uint8_t* end) {
  return g_EffWork ? SlotRegister(g_EffWork->areaLists, bank, table, index, end) : 0;
}
int EffCurveRegister(int bank, const uint8_t* table, const uint8_t* index, const uint8_t* end) {
  return g_EffWork ? SlotRegister(g_EffWork->curves, bank, table, index, end) : 0;
}
void EffDefReleaseBank(int bank) {
  if (g_EffWork) SlotRelease(g_EffWork->definitions, bank);
}
void EffAreaListReleaseBank(int bank) {
  if (g_EffWork) SlotRelease(g_EffWork->areaLists, bank);
}
void EffCurveReleaseBank(int bank) {
  if (g_EffWork) SlotRelease(g_EffWork->curves, bank);
}
void EffModelReleaseBank(int bank) {
  if (!g_EffWork) return;
  for (uint32_t i = 0; i < EFF_MODEL_SLOTS; ++i)
    if (g_EffWork->models[i].owner == static_cast<uint32_t>(bank)) {
      // The name is only forgotten, because ModelFileNames owns the string. The model that
      // EffModelRegister had loaded by that name is not unloaded here.
      g_EffWork->models[i] = EffModelSlot{};
      g_EffWork->modelNames[i] = nullptr;
    }
}

// ---- Texture sets -------------------------------------------------------------------------------

const uint8_t** EffPicturePoolAlloc(uint32_t count) {
  if (!g_EffWork) return nullptr;
  // a is the start of the run being tried and i its length so far; a used slot moves the start on
  // by one and begins the count again. With slots 0, 1 and 3 used and a count of 2, starts 0 to 3
  // fail and the run becomes slots 4 and 5.
  uint32_t a = 0, i = 0;
  while (a + i < EFF_PICTURE_POOL) {
    // A count of 0 stops here at once and answers the pool's start with nothing marked.
    if (i == count) break;
    if (PoolBit(a + i)) {
      ++a;
      i = 0;
    } else {
      ++i;
    }
  }
  // Tested after the loop because a run that ends exactly at the pool's end leaves through the
  // loop condition, not the break.
  if (i != count) return nullptr;
  for (uint32_t k = 0; k < count; ++k) PoolMark(a + k, true);
  return g_EffWork->picturePool + a;
}

int EffTexSetRegister(int set, uint8_t* pack, uint32_t length, const uint8_t* descriptor, int bank) {
  if (!g_EffWork || !SetOk(set) || g_EffWork->texSets[set].owner != EFF_BANK_EMPTY) return 0;
  // Assign relocates the pack in place, so it has to come before the count and the entries are
  // read.
  if (PS2TEX::Assign(pack, length) != TEXPACK_ASSIGN_OK) return 0;
  const TexPack checked{pack, length};
  const uint32_t count = TexturePackCount(checked);
  if (count > EFF_PICTURE_POOL) return 0;
  // Taken after the other tests because it marks slots: nothing below can fail, so no marked run
  // is left without a set.
  const uint8_t** run = EffPicturePoolAlloc(count);
  if (!run) return 0;
  for (uint32_t i = 0; i < count; ++i) run[i] = TexturePackEntry(checked, i);
  EffTexSet& s = g_EffWork->texSets[set];
  s = EffTexSet{run, static_cast<uint16_t>(count), pack, length, descriptor, static_cast<uint32_t>(bank)};
  // The set must be stored first, since this call reads its pictures and pack back from texSets.
  EffTexSetCreateTextures(set);
  return 1;
}

// Converts from the pack that the set points to, so it can be called again to rebuild the textures
// for as long as that pack is in memory.
void EffTexSetCreateTextures(int set) {
  if (!g_EffWork || !SetOk(set)) return;
  const EffTexSet& s = g_EffWork->texSets[set];
  DwrTexture* textures = TexturesOf(static_cast<uint32_t>(set), true);
  const TexPack pack{s.pack, s.packLength};
  // Pictures from EFF_TEX_PICTURES on stay reachable through EffTexSetPictureGet but get no
  // texture.
  for (uint32_t i = 0; i < s.count && i < EFF_TEX_PICTURES; ++i) {
    DwrImage image;
    const bool converted = TexConvertToImage(TexPackPictureView(pack, s.pictures[i]), &image) != 0;
    // Released even when the conversion failed, so a bad picture leaves an empty texture instead
    // of the one that was there before.
    textures[i].Release();
    if (converted) textures[i].CopyFromImage(image);
  }
}

void EffTexSetRelease(int bank) {
  if (!g_EffWork) return;
  for (uint32_t set = 0; set < EFF_TEX_SETS; ++set) {
    EffTexSet& s = g_EffWork->texSets[set];
    if (s.owner != static_cast<uint32_t>(bank)) continue;
    // Worked out from the pointer before s is cleared below, which loses both the run and its
    // count.
    const uint32_t first = static_cast<uint32_t>(s.pictures - g_EffWork->picturePool);
    for (uint32_t k = 0; k < s.count; ++k) PoolMark(first + k, false);
    s = EffTexSet{};
    // The count is already gone, so the whole array is released. Its objects remain for the next
    // registration of this set.
    if (DwrTexture* t = TexturesOf(set, false))
      for (uint32_t i = 0; i < EFF_TEX_PICTURES; ++i) t[i].Release();
  }
}

// Needs no g_EffWork, as it only goes through g_textures. The sets stay registered, and
// EffTexSetCreateTextures can fill them again.
void EffTexturesReleaseAll() {
  for (uint32_t set = 0; set < EFF_TEX_SETS; ++set)
    if (DwrTexture* t = TexturesOf(set, false))
      for (uint32_t i = 0; i < EFF_TEX_PICTURES; ++i) t[i].Release();
}

// ---- Debris models ------------------------------------------------------------------------------

const char* EffModelName(int slot) {
  if (!SlotOk(slot) || static_cast<uint32_t>(slot) >= EFF_MODEL_NAMES) return nullptr;
  const std::string& n = ModelFileNames()[static_cast<size_t>(slot)];
  // Slots missing from kModelNames, such as 2, answer null just like those past the names.
  return n.empty() ? nullptr : n.c_str();
}

int EffModelRegister(int slot, int bank, uint8_t* model, uint32_t modelLength, uint8_t* textures,
                     uint32_t textureLength, const uint8_t* motions, uint32_t motionsLength, const uint8_t* second,
                     uint32_t secondLength) {
  // A taken slot keeps its model, so of two banks that bring the same slot the first one wins
  // until it is released.
  if (!g_EffWork || !BankOk(bank) || !SlotOk(slot) || g_EffWork->models[slot].owner != EFF_BANK_EMPTY) return 0;
  g_EffWork->models[slot] = EffModelSlot{model,  modelLength,  textures, textureLength,        motions,
                                         motionsLength, second, secondLength, static_cast<uint32_t>(bank)};
  const char* name = EffModelName(slot);
  g_EffWork->modelNames[slot] = name;
  // The answer is not read, so the slot stays registered whatever the load gives. A slot without a
  // name registers too, with null in modelNames.
  if (name) ModelPmdFindOrLoad(name, MODEL_PMD_CLASS_ROOM);
  return 1;
}

int EffModelRegisterUnit(ModelObject* unit, int slot) {
  // Only the head of the unit's list is used, and a unit without model data answers 0.
  if (!unit || !unit->dataList) return 0;
  const ModelData& d = *unit->dataList;
  return EffModelRegisterData(d.block, d.blockLength, d.textures, d.textureLength, slot);
}

// Leaves out both nested tables, so EffModelMotionGet and EffModelTableBGet answer 0 for such a
// slot.
int EffModelRegisterData(uint8_t* model, uint32_t modelLength, uint8_t* textures, uint32_t textureLength, int slot) {
  return EffModelRegister(slot, EFF_BANK_ROOM, model, modelLength, textures, textureLength, nullptr, 0, nullptr, 0);
}

// ---- Lookups ------------------------------------------------------------------------------------

const uint8_t* EffDataFind(int bank, int number, const uint8_t** end) {
  return g_EffWork ? SlotFind(g_EffWork->definitions, bank, number, end) : nullptr;
}

const uint8_t* EffCurveFind(int bank, int number, const uint8_t** end) {
  return g_EffWork ? SlotFind(g_EffWork->curves, bank, number, end) : nullptr;
}

// The texture-set getters below call this first, because it proves both g_EffWork and the set
// number before texSets is read.
int EffEntryIsUsed(int set) { return g_EffWork && SetOk(set) && g_EffWork->texSets[set].owner != EFF_BANK_EMPTY; }

const uint8_t** EffTexSetPictureGet(int set, int picture) {
  if (!EffEntryIsUsed(set) || picture < 0 || picture >= g_EffWork->texSets[set].count) return nullptr;
  // Answers the address of the pool slot, so one more dereference leads to the picture itself.
  return g_EffWork->texSets[set].pictures + picture;
}

int EffTexSetPackGet(int set, uint8_t** out) {
  // On 0 the caller's *out is left unwritten; the owner and descriptor getters do the same.
  if (!EffEntryIsUsed(set)) return 0;
  *out = g_EffWork->texSets[set].pack;
  return 1;
}

int EffTexSetOwnerGet(int set, uint32_t* out) {
  if (!EffEntryIsUsed(set)) return 0;
  *out = g_EffWork->texSets[set].owner;
  return 1;
}

int EffTexSetDescGet(int set, const uint8_t** out) {
  if (!EffEntryIsUsed(set)) return 0;
  *out = g_EffWork->texSets[set].descriptor;
  return 1;
}

// Key 0x0C05 is picture 5 of set 12, and bits above the low 16 are ignored. An answer that is not
// null does not prove the set is in use, since the array outlives the set's release.
DwrTexture* EffParamGet(uint32_t key) {
  DwrTexture* t = TexturesOf((key >> 8) & 0xFF, false);
  return t ? &t[key & 0xFF] : nullptr;
}

// Texture 3 with frame 7 gives 0x0307, the form EffParamGet takes apart.
uint16_t EffParticleTexKey(const EffParticle* p) { return static_cast<uint16_t>(p->texture << 8 | p->texFrame); }

int EffModelGet(int slot, const uint8_t** textures, uint32_t* length) {
  if (!g_EffWork || !SlotOk(slot) || g_EffWork->models[slot].owner == EFF_BANK_EMPTY) return 0;
  *textures = g_EffWork->models[slot].textures;
  *length = g_EffWork->models[slot].textureLength;
  return 1;
}

// *out points into g_EffWork and not to a copy, so releasing the slot's bank resets what the
// caller sees. Pass null for name when it is not needed; a stored name can itself be null.
int EffModelGetAll(int slot, const EffModelSlot** out, const char** name) {
  if (!g_EffWork || !SlotOk(slot) || g_EffWork->models[slot].owner == EFF_BANK_EMPTY) return 0;
  *out = &g_EffWork->models[slot];
  if (name) *name = g_EffWork->modelNames[slot];
  return 1;
}

int EffModelMotionGet(int slot, uint32_t n, const uint8_t** out, uint32_t* length) {
  const EffModelSlot* s = nullptr;
  if (!EffModelGetAll(slot, &s, nullptr) || !s->motions) return 0;
  // Null when n is not below the table's own count. Otherwise the length is what remains after the
  // entry: with 500 bytes from the table on and an entry at 120, it is 380.
  const uint8_t* m = EffCountedEntry(s->motions, n);
  if (!m) return 0;
  *out = m;
  *length = s->motionsLength - static_cast<uint32_t>(m - s->motions);
  return 1;
}

// Works like EffModelMotionGet on the second table, but gives no length.
int EffModelTableBGet(int slot, uint32_t n, const uint8_t** out) {
  const EffModelSlot* s = nullptr;
  if (!EffModelGetAll(slot, &s, nullptr) || !s->second) return 0;
  const uint8_t* m = EffCountedEntry(s->second, n);
  if (!m) return 0;
  *out = m;
  return 1;
}

// ---- Group numbers ------------------------------------------------------------------------------

uint32_t EffIdAlloc() {
  if (!g_EffWork) return EFF_GROUP_OVERFLOW;
  // Takes the first clear bit from the reserved numbers up; number 95 is bit 7 of byte 11.
  for (uint32_t n = EFF_GROUPS_RESERVED; n < EFF_GROUP_OVERFLOW; ++n) {
    uint8_t& byte = g_EffWork->groupMap[n / 8];
    if (byte & (1u << (n % 8))) continue;
    byte = static_cast<uint8_t>(byte | (1u << (n % 8)));
    return n;
  }
  // Not marked in the map, so any number of callers can hold the overflow number at once.
  return EFF_GROUP_OVERFLOW;
}

// Answers 1 even when nothing was cleared, and freeing a number that is already free changes
// nothing.
int EffIdFree(uint32_t number) {
  if (g_EffWork && number >= EFF_GROUPS_RESERVED && number < EFF_GROUP_OVERFLOW)
    g_EffWork->groupMap[number / 8] = static_cast<uint8_t>(g_EffWork->groupMap[number / 8] & ~(1u << (number % 8)));
  return 1;
}
