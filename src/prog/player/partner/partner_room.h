// What the partner asks of the room objects: an action one of them starts on her by itself (a
// climbable device that takes her up), and whether a room object's top stands raised ahead of her,
// at least 45 degrees above her (she waits below it). The room objects install their form at the boot
// (ObjPartnerRoomInstall); tests bind their own. The least form answers no to both.
#pragma once

class ModelObject;

class PartnerRoom {
 public:
  virtual ~PartnerRoom() = default;
  virtual bool StartAction(ModelObject* partner) = 0;
  virtual bool RaisedAhead(const ModelObject* partner) = 0;
};

PartnerRoom& PartnerRoomGet();
// Null: the least form again.
void PartnerRoomBind(PartnerRoom* room);
