// The ride cars' sections and the vehicle's deck hold the item in the frame of their part.
#include "prog/object/rides/ride_drops.h"

#include "prog/object/pool/obj_pool.h"
#include "prog/object/rides/obj_ride_cars.h"
#include "prog/object/rides/obj_vehicle.h"

ModelObject* ObjTakesDrop(uint8_t kind, const Vec4* position, Vec4* restingPoint, int* slot) {
  if (!position) return nullptr;
  for (BaseObject* b = g_ObjPool.LiveHead(); b; b = b->next) {
    auto* o = static_cast<ModelObject*>(b);
    if (!UnitIsLive(o) || o->id != kind) continue;
    Vec4 local{};
    int part = -1;
    if (kind == ObjRideCars::kKind) {
      const int section = ObjRideCarsSectionAt(o, position, &local);
      if (section < 0) continue;
      part = section * 4;  // parts 0, 4 and 8
    } else if (kind == ObjVehicle::kKind) {
      if (!ObjVehicleDeckLocal(o, position, &part, &local)) continue;
    } else {
      continue;
    }
    if (restingPoint) *restingPoint = local;
    if (slot) *slot = part;
    return o;
  }
  return nullptr;
}
