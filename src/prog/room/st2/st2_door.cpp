/*
 * Looks up a scenery door and passes it two room blocks as the placement data of a bar; if either
 * block is missing the bar call is skipped, so EmDoorAddBar is not handed a record with a null
 * pointer.
 */
#include "prog/room/st2/st2_door.h"

#include "prog/object/etc/etc_slots.h"
#include "prog/object/seam/obj_objem_port.h"
#include "prog/objem/door/em_door.h"
#include "prog/room/frame/room_script.h"

EnemyBase* St2DoorBar(int instance, int modelBlock, int textureBlock, int barModel, int heavy, int front) {
  EnemyBase* door = nullptr;
  if (!EtcGetDoor(instance, &door)) {
    RoomFault("no door at instance %d", instance);
    return nullptr;
  }
  PlacementData bar;
  bar.model = RoomDataBlock(modelBlock, &bar.modelLength);
  bar.texture = RoomDataBlock(textureBlock, &bar.textureLength);
  if (!bar.model || !bar.texture) {
    RoomFault("no bar blocks %d and %d", modelBlock, textureBlock);
    return door;
  }
  ROOM_CALL(EmDoorAddBar, door, bar, front, barModel, heavy);
  return door;
}
