// ObjLauncherShot: the loaded shot of the single-shot launcher (kind 34). It sits on the launcher's
// muzzle until it is launched; its flight motion then moves it, and every frame it tests the travelled
// segment against water, the characters and the walls, in that order, and explodes where it meets
// one (an area hit of kind 18, radius 8000). A shot that reaches its motion's end or its 300 frames
// unexploded is released without a blast.
#pragma once

#include "prog/object/pool/room_object.h"

class ObjLauncherShot : public RoomObject {
 public:
  void Move() override;
  // A cut-scene lock releases a flying shot, never a loaded one.
  void OnEventLock(int) override;

  Vec4 previous{0.0f, 0.0f, 0.0f, 1.0f};
  int32_t life = 0;
};

// routine[0] of the shot.
enum : uint8_t { SHOT_LOADED = 0, SHOT_FLYING = 1, SHOT_EXPLODED = 2, SHOT_RELEASED = 3 };
// Into flight (after the launcher placed and turned it).
void ObjLauncherShotLaunch(ObjLauncherShot* shot);
