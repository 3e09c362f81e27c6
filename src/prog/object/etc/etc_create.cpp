/*
 * Turns a room's placement records into live objects, using a named package for their models,
 * textures, effects and motions. EtcSetPackage must run before EtcCreateAll, since a record finds
 * its data in the current package and creates nothing without one. EtcCreateAll bounds the record
 * count and calls EtcCreate for each record, which gathers the package, type row, names and pose
 * in one Setup. The row's class then picks one of three set-up paths: device, vault panel or
 * object enemy. The finished unit is entered in the slot table, through which later code looks it
 * up by instance number.
 */
#include "prog/object/etc/etc_create.h"

#include <cstdio>

#include "prog/object/device/obj_device.h"
#include "prog/object/etc/etc_slots.h"
#include "prog/object/etc/named_pack.h"
#include "prog/object/seam/obj_effect_port.h"
#include "prog/object/seam/obj_objem_port.h"
#include "prog/runtime/draw/room_block.h"
#include "prog/runtime/memory/work.h"
#include "prog/scenario/room/roomdata.h"
#include "prog/world/model/model_data.h"
#include "prog/world/model/model_pmd.h"

// The position in this table is the motion slot: SetupDevice looks up entry i and stores the
// result as motion i. Reordering the names would therefore play the wrong motion for a slot.
const char* const kEtcDeviceMotionNames[20] = {
    "pl00017.fcv",  "pl00018.fcv",  "pl00019.fcv",  "pl00020.fcv",  "pl00021.fcv",
    "pl00024.fcv",  "et06000.fcv",  "et06001.fcv",  "et06002.fcv",  "pl00025.fcv",
    "et06003.fcv",  "et060000.seq", "et060010.seq", "et060020.seq", "et060030.seq",
    "et060031.seq", "pl01106.fcv",  "pl01107.fcv",  "pl01108.fcv",  "pl01118.fcv"};

namespace {

enum : uint8_t { PLACEMENT_UNIT_CLASS = 6 };
constexpr char kDoorBarModel[] = "obm4c00.bin";
constexpr char kDoorBarTexture[] = "obm4c00.tpl";
constexpr char kEm61Motion[] = "pl00591.fcv";

// What a set-up works with: the package and the record's fields.
struct Setup {
  // The package and row are borrowed pointers, not copies; a Setup lives for the length of one
  // EtcCreate call.
  const uint8_t* package;
  uint32_t packageLength;
  uint32_t type;
  const EtcTypeRow* row;
  EtcNames names;
  Vec4 position, rotation;
  int instance;
};

// Fills the model half of the placement and leaves the texture to the caller. It also serves for a
// plain package entry, as with the motion in SetupObjectEnemy.
PlacementData Entry(const Setup& s, const char* name) {
  PlacementData d;
  d.model = PackFindEntry(s.package, s.packageLength, name, &d.modelLength);
  return d;
}

// Model data and texture data of the row; false when its effect model slot is empty.
bool Data(const Setup& s, PlacementData* out) {
  *out = Entry(s, s.names.model);
  // A negative slot means the texture is in the package under its own name; 0 or above takes it
  // from that effect model slot instead.
  if (s.row->textureSlot < 0) {
    out->texture = PackFindEntry(s.package, s.packageLength, s.names.texture, &out->textureLength);
    return true;
  }
  const uint8_t* textures = nullptr;
  uint32_t length = 0;
  // An empty slot makes EtcCreate give up on the record before any object exists, and without a
  // refusal line.
  if (!ObjEffectPortGet().EffModelGet(s.row->textureSlot, &textures, &length)) return false;
  out->texture = const_cast<uint8_t*>(textures);
  out->textureLength = length;
  return true;
}

// Registers the type's effect data (and a door's second one); the bank the unit is told.
int RegisterEffects(const Setup& s) {
  // A bank of 0 in the row means none was chosen, and the type supplies it: type 13 gets
  // ETC_EFFECT_BANK_BASE + 13. Units of one type thus share a bank.
  const int bank = s.row->effectBank ? s.row->effectBank : static_cast<int>(ETC_EFFECT_BANK_BASE + s.type);
  uint32_t length = 0;
  const uint8_t* block = PackFindEntry(s.package, s.packageLength, s.names.effect, &length);
  ObjEffectPortGet().EffDataRegister(block, length, bank, 0);
  if (s.row->doorEffectName) {
    // The second block goes to the row's own door bank. The returned bank stays that of the first
    // block, so the unit is not told this one here.
    block = PackFindEntry(s.package, s.packageLength, s.row->doorEffectName, &length);
    ObjEffectPortGet().EffDataRegister(block, length, s.row->doorEffectBank, 0);
  }
  return bank;
}

EnemyBase* CreateObjectEnemy(const Setup& s, const PlacementData& d) {
  const Vec4* p = &s.position;
  const Vec4* r = &s.rotation;
  const int v = s.row->variant, n = s.instance;
  switch (s.row->cls) {
    case ETC_ITEM_BOX:
      return ObjObjemPortGet().EmItemBoxCreate(d, p, r, v, n);
    case ETC_DOOR:
      return ObjObjemPortGet().EmDoorCreate(d, p, r, v, n);
    case ETC_TOPPLER:
      return ObjObjemPortGet().EmTopplerCreate(d, p, r, v, n);
    case ETC_EM57:
      return ObjObjemPortGet().Em57Create(d, p, r, v, n);
    case ETC_EXPLOSIVE:
      return ObjObjemPortGet().EmExplosiveCreate(d, p, r, v, n);
    case ETC_GATE:
      // The gate takes the instance before the variant, the reverse of its neighbours. Both are
      // int, so the compiler would not notice a swap.
      return ObjObjemPortGet().EmGateCreate(d, p, r, n, v);
    case ETC_LEVER:
      return ObjObjemPortGet().EmLeverCreate(d, p, r, n);
    case ETC_BREAK_PROP:
      return ObjObjemPortGet().EmBreakPropCreate(d, p, r, v, n);
    case ETC_EM61:
      return ObjObjemPortGet().Em61Create(d, p, r, n);
    // A class without a creator yields null, which SetupObjectEnemy and EtcCreate pass on as
    // nothing created.
    default: return nullptr;
  }
}

void TellEffectBank(const Setup& s, EnemyBase* unit, int bank) {
  switch (s.row->cls) {
    case ETC_ITEM_BOX:
      ObjObjemPortGet().EmItemBoxSetEffectBank(unit, bank);
      break;
    case ETC_DOOR:
      ObjObjemPortGet().EmDoorSetEffectBank(unit, bank);
      break;
    case ETC_TOPPLER:
      ObjObjemPortGet().EmTopplerSetEffectBank(unit, bank);
      break;
    case ETC_EM57:
      ObjObjemPortGet().Em57SetEffect(unit, bank);
      break;
    case ETC_EXPLOSIVE:
      ObjObjemPortGet().EmExplosiveSetEffectBank(unit, bank);
      break;
    case ETC_GATE:
      ObjObjemPortGet().EmGateSetEffectBank(unit, bank);
      break;
    case ETC_BREAK_PROP:
      ObjObjemPortGet().EmBreakPropSetEffectBank(unit, bank);
      break;
    case ETC_EM61:
      ObjObjemPortGet().Em61SetEffectBank(unit, bank);
      break;
    // A lever falls through to here: its effect data may be registered, but it is not told the
    // bank.
    default: break;
  }
}

// The drawing model of the row: the instance on the first model-data node, or attached (then also
// the main drawing model).
void HangDrawingModel(const Setup& s, ModelObject* unit, bool alsoMain) {
  if (s.row->draw == ETC_DRAW_NONE) return;
  const char* name = s.row->drawName ? s.row->drawName : s.names.draw;
  // Attaching to the unit needs no data list. The other path hangs the model on the first data
  // node, so a unit without one gets no drawing model.
  if (s.row->draw == ETC_DRAW_ATTACH || alsoMain)
    ModelPmdAttach(name, unit, nullptr, MODEL_PMD_CLASS_ROOM);
  else if (unit->dataList)
    ModelPmdAttach(name, nullptr, unit->dataList, MODEL_PMD_CLASS_ROOM);
}

ModelObject* SetupDevice(const Setup& s, const PlacementData& d) {
  ObjDevice* device = ObjCreateDevice(d, &s.position, &s.rotation, static_cast<uint32_t>(s.instance));
  if (!device) return nullptr;
  // Registration waits until the device exists, so a failed creation registers nothing. The
  // returned bank is dropped, as the device is not told it.
  RegisterEffects(s);
  device->SetPauseRun(1);
  ObjDeviceBlocks motions;
  motions.names = kEtcDeviceMotionNames;
  for (int i = 0; i < OBJ_DEVICE_MOTIONS; ++i)
    motions.data[i] = PackFindEntry(s.package, s.packageLength, kEtcDeviceMotionNames[i], &motions.length[i]);
  ObjDeviceSetMotions(device, motions);
  ObjDeviceSetSteps(device, s.row->steps, s.row->subKind);
  HangDrawingModel(s, device, true);
  return device;
}

ModelObject* SetupVaultPanel(const Setup& s, const PlacementData& d) {
  EnemyBase* panel = ObjObjemPortGet().EmVaultPanelCreate(d, &s.position, &s.rotation, s.row->variant, s.instance,
                                                          s.package, s.packageLength);
  if (!panel) return nullptr;
  const int bank = RegisterEffects(s);
  ObjObjemPortGet().EmVaultPanelSetEffectBank(panel, bank);
  panel->SetPauseRun(1);
  // The persistent word is read after the panel is fully set up, and may be null, in which case
  // the panel counts as unused.
  const uint16_t* word = RoomGetEtcWord(s.instance, g_SystemWork->game.currentRoom);
  // A used-up panel is destroyed and gets no drawing model, yet its pointer is still returned, so
  // EtcCreate records it and its slot counts as taken.
  if (word && (*word & ETC_WORD_USED_UP))
    ObjObjemPortGet().EmVaultPanelDestroy(panel);
  else
    HangDrawingModel(s, panel, false);
  return panel;
}

ModelObject* SetupObjectEnemy(const Setup& s, const PlacementData& d) {
  EnemyBase* unit = CreateObjectEnemy(s, d);
  if (!unit) return nullptr;
  // The registration is an argument of the call, so the effect data goes in before the unit learns
  // its bank. ETC_EXTRA_NO_EFFECT skips both.
  if (!(s.row->extras & ETC_EXTRA_NO_EFFECT)) TellEffectBank(s, unit, RegisterEffects(s));
  if (s.row->cls != ETC_GATE) unit->SetPauseRun(1);
  if (s.row->extras & ETC_EXTRA_DOOR_PARTS) ObjObjemPortGet().EmDoorInitParts(unit);
  if (s.row->extras & ETC_EXTRA_DOOR_BAR) {
    PlacementData bar = Entry(s, kDoorBarModel);
    bar.texture = PackFindEntry(s.package, s.packageLength, kDoorBarTexture, &bar.textureLength);
    ObjObjemPortGet().EmDoorAddBoards(unit, bar);
  }
  if (s.row->extras & ETC_EXTRA_SECOND_MODEL) {
    PlacementData second = Entry(s, s.row->secondModel);
    // The second model shares the first one's texture, so the package is searched for the model
    // alone.
    second.texture = d.texture, second.textureLength = d.textureLength;
    ObjObjemPortGet().EmItemBoxSetModel(unit, second, s.row->secondDraw);
  }
  if (s.row->extras & ETC_EXTRA_MOTION) {
    const PlacementData motion = Entry(s, kEm61Motion);
    ObjObjemPortGet().Em61SetMotion(unit, motion.model, motion.modelLength);
  }
  HangDrawingModel(s, unit, false);
  return unit;
}

}  // namespace

// Each name falls back on its own, so a row may replace just one. The defaults use the low byte of
// the type as two hex digits: 13 gives "et0d00.bin", and 0x10D would give the same.
EtcNames EtcTypeNames(uint32_t type) {
  EtcNames n{};
  const EtcTypeRow* row = EtcTypeRowGet(type);
  const unsigned t = type & 0xFF;
  if (row && row->modelName)
    std::snprintf(n.model, sizeof n.model, "%s", row->modelName);
  else
    std::snprintf(n.model, sizeof n.model, "et%02x00.bin", t);
  if (row && row->textureName)
    std::snprintf(n.texture, sizeof n.texture, "%s", row->textureName);
  else
    std::snprintf(n.texture, sizeof n.texture, "et%02x00.tpl", t);
  if (row && row->effectName)
    std::snprintf(n.effect, sizeof n.effect, "%s", row->effectName);
  else
    std::snprintf(n.effect, sizeof n.effect, "et%02x.eff", t);
  std::snprintf(n.draw, sizeof n.draw, "XFile\\EtcModel\\Et%02x00.pmd", t);
  return n;
}

int EtcSetPackage(const uint8_t* block, uint32_t length) {
  // The old package is dropped before the new one is checked, so a null or refused block leaves
  // none in place and the previous room's data cannot be used by mistake.
  EtcPackageSet(nullptr, 0);
  if (!block) return 0;
  char fault[160];
  if (!NamedPackCheck(block, length, fault, sizeof fault)) return RoomBlockRefuse("ETM", "%s", fault), 0;
  EtcPackageSet(block, length);
  return 1;
}

int EtcCreateAll(const uint8_t* block, uint32_t length) {
  if (!block) return 0;
  if (length < ETS_HEADER) return RoomBlockRefuse("ETS", "its 16-byte header needs 16 bytes, the block has %u", length), 0;
  const uint32_t count = DwrLoadLE16(block);
  // The header test above keeps this subtraction from wrapping. A block of 200 bytes gives (200 -
  // 16) / 64 = 2 whole records, and the 56 bytes left over are ignored.
  const uint32_t fits = (length - ETS_HEADER) / ETS_RECORD;
  if (count > fits)
    RoomBlockRefuse("ETS", "%u records of 64 bytes from offset 16 need %u bytes, the block has %u; %u read", count,
                    ETS_HEADER + count * ETS_RECORD, length, fits);
  // Both limits are needed: count ends the list where more room follows, and fits keeps reads
  // inside a short block. A record that creates nothing does not stop the rest.
  for (uint32_t i = 0; i < count && i < fits; ++i) EtcCreate(block + ETS_HEADER + ETS_RECORD * i);
  return 1;
}

int EtcCreate(const uint8_t* record) {
  Setup s{};
  s.package = EtcPackage(&s.packageLength);
  s.type = EtsRecordType(record);
  s.row = EtcTypeRowGet(s.type);
  const uint32_t instance = EtsRecordInstance(record);
  // The range is tested while the number is unsigned, before the cast to int, and before names or
  // data are looked up.
  if (instance >= ETC_SLOTS || !s.package || !s.row) return 0;
  s.instance = static_cast<int>(instance);
  s.names = EtcTypeNames(s.type);
  s.position = EtsRecordPosition(record);
  s.rotation = EtsRecordRotation(record);
  PlacementData d;
  if (!Data(s, &d)) return 0;
  if (!d.model) {
    // The room number's high part is the stage in the message: room 0x104 prints as st1/r104.dat.
    const uint16_t room = g_SystemWork->game.currentRoom;
    RoomBlockRefuse("ETM", "st%x/r%03x.dat: entry %s (type 0x%02x, instance %u) is absent: the object is skipped",
                    room >> 8, room, s.names.model, s.type & 0xFFu, instance);
    return 0;
  }
  ModelObject* unit = s.row->cls == ETC_DEVICE        ? SetupDevice(s, d)
                      : s.row->cls == ETC_VAULT_PANEL ? SetupVaultPanel(s, d)
                                                      : SetupObjectEnemy(s, d);
  if (!unit) return 0;
  // The slot keeps a pointer to the record itself, so the record block must stay in memory as long
  // as the slot is used. The unit's serial is taken at this moment.
  EtcSlotRecord(instance, record, unit);
  unit->modelKind = PLACEMENT_UNIT_CLASS;
  return 1;
}
