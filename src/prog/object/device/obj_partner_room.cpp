// The room objects' answers to the partner: the climbable devices start her climb and stand raised
// ahead of her.
#include "prog/object/device/obj_partner_room.h"

#include "prog/object/device/obj_device.h"
#include "prog/player/partner/partner_room.h"

namespace {

class DeviceRoom final : public PartnerRoom {
 public:
  bool StartAction(ModelObject* partner) override { return ObjDeviceFindForPartner(partner) != 0; }
  bool RaisedAhead(const ModelObject* partner) override { return ObjDeviceRaisedAhead(partner); }
};

}  // namespace

void ObjPartnerRoomInstall() {
  static DeviceRoom room;
  PartnerRoomBind(&room);
}
