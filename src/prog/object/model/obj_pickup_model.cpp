/*
 * Makes the two forms an item can take in a room: a pickup model from the object pool, and a
 * breakable prop created through the object-enemy port. Both get the caller's model data first and
 * then a separate drawing model, whose file name is built from the item number. A drawing model
 * that cannot be loaded leads to a warning, not to a failed creation.
 */
#include "prog/object/model/obj_pickup_model.h"

#include <cstdio>

#include "console/sys_assert.h"

#include "prog/object/common/obj_kinds.h"
#include "prog/object/common/obj_make.h"
#include "prog/object/pool/obj_pool.h"
#include "prog/object/seam/obj_objem_port.h"
#include "prog/runtime/draw/model_volume.h"
#include "prog/world/draw/model_draw.h"
#include "prog/world/model/model_data.h"
#include "prog/world/model/model_pmd.h"

namespace {

constexpr float kVolume = 500.0f;
// These items have only their item model; the others try their id model first.
constexpr uint16_t kItemModelOnly[] = {6, 25, 28, 44, 49, 51, 114, 149, 151};
constexpr int kItemPropVariant = 0, kNoPlacement = -1;

// The item's own drawing model, "XFile\Obj\item\itm%02x.pmd" of the id's low byte; a line naming the
// file when it cannot be had (the item would be drawn as nothing, in the room and in its view).
void AttachItemModel(ModelObject* o, uint16_t item) {
  char name[40];
  // Only the low byte names the file, so items 0x12 and 0x112 share itm12.pmd.
  std::snprintf(name, sizeof name, "XFile\\Obj\\item\\itm%02x.pmd", static_cast<unsigned>(item & 0xFFu));
  if (!ModelPmdAttach(name, o, nullptr, MODEL_PMD_CLASS_ROOM))
    SysWarnPrint("%s: the drawing model of item %u could not be loaded; the item is not drawn\n", name,
                 static_cast<unsigned>(item));
}

}  // namespace

ObjPickupModel::ObjPickupModel() { flags |= MODEL_DRAW_OWN_MATRIX; }

void ObjPickupModel::Move() { Update(); }

ModelObject* ObjCreatePickupModel(uint16_t item, uint8_t* model, uint32_t modelLength, uint8_t* textures,
                                  uint32_t textureLength, const Vec4* position, const Vec4* rotation) {
  auto* o = static_cast<ObjPickupModel*>(g_ObjPool.Create(OBJ_KIND_PICKUP_MODEL));
  if (!o || !ObjBind(o, model, modelLength, textures, textureLength)) return nullptr;
  bool itemOnly = false;
  for (uint16_t id : kItemModelOnly) itemOnly |= id == item;
  char name[40];
  bool attached = false;
  if (!itemOnly) {
    // The whole id is used here, in three hex digits: item 26 tries idm01a.pmd, and falls back to
    // itm1a.pmd if that fails.
    std::snprintf(name, sizeof name, "XFile\\Obj\\id\\idm%03x.pmd", static_cast<unsigned>(item));
    attached = ModelPmdAttach(name, o, nullptr, MODEL_PMD_CLASS_ROOM) != nullptr;
  }
  // Reached both by the listed items, which skip the first try, and by a failed load.
  if (!attached) AttachItemModel(o, item);
  if (position) o->position = Vec4{position->x, position->y, position->z, 1.0f};
  // Taken after the placing, so the two positions start equal and no jump is seen between them.
  o->prevPosition = o->position;
  if (rotation) o->rotation = *rotation;
  o->SetPauseRun(1);
  const Vec4 centre{0.0f, 0.0f, 0.0f, 0.0f}, box{kVolume, kVolume, 0.0f, 0.0f};
  ModelVolumeSet(&o->volume, 1, 1, &centre, &box, OBJ_VOLUME_PICKUP);
  return o;
}

ModelObject* ObjCreateItemProp(uint16_t item, uint8_t* model, uint32_t modelLength, uint8_t* textures,
                               uint32_t textureLength, const Vec4* position, const Vec4* rotation) {
  const PlacementData data{model, modelLength, textures, textureLength};
  EnemyBase* prop = ObjObjemPortGet().EmBreakPropCreate(data, position, rotation, kItemPropVariant, kNoPlacement);
  // The prop has no id model step. When the port returns null there is nothing to attach to, and
  // the null goes back to the caller.
  if (prop) AttachItemModel(prop, item);
  return prop;
}
