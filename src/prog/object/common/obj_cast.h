// Room objects as their kinds: the setters and queries of each kind take any unit and answer only a
// live object of their kind that one of the two room-object pools holds; and their darkening.
#pragma once

#include <cstdint>

class BaseObject;
class RoomObject;

// The unit as a live room object of the kind, or null.
RoomObject* ObjLiveOfKind(const void* unit, uint8_t kind);
template <class Kind>
Kind* ObjAs(const void* unit, uint8_t kind) {
  return static_cast<Kind*>(ObjLiveOfKind(unit, kind));
}
// ObjReleaseOwn releases the object through the pool that holds it (ObjRelease).
// Every model-data node of a live room object darkened to the colour (32, 32, 32): a burnt prop or
// bar. The one body of the prop's and the bar's darkening and tint calls.
class ModelObject;
void ObjDarken(ModelObject* object);

// Releases a live room object through the pool that holds it (ObjPool or SetObjPool): its model
// released, its slot given back; anything else is left alone.
class BaseObject;
void ObjReleaseOwn(BaseObject* object);
