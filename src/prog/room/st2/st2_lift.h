// The lift car that carries the player and the partner out of a room and into it again (rooms 0x210
// and 0x219): a car built for each scene from two room blocks with its drawing model, the player, the
// partner and the car moved together by three room-block motions, the partner's lines in costume
// setting 2, and the fade into the area's own handler at a departure.
#pragma once

#include "prog/runtime/memory/vecmath.h"

// One lift's scene: the two set objects hidden while it plays, the room blocks of the car's model and
// textures, where the three stand and their yaw, the car's own yaw, and whether the partner enters her
// script state for the scene (and leaves it at an arrival's end).
struct St2LiftScene {
  int hidden[2];
  int carModel, carTexture;
  Vec4 at;
  float yaw, carYaw;
  bool partnerScript;
};
// Where the player and the partner stand once an arrival is over.
struct St2LiftAfter {
  Vec4 player, partner;
  float playerYaw, partnerYaw;
};

// In an event task: the departure (motions of blocks 27 to 29, 115 frames, room sounds 3 and 4, the
// fade), then the area's callback removed and its own handler run. When the player may not leave,
// message 118 alone. The task ends.
void St2LiftDepart(const St2LiftScene& scene, int area);
// In an event task: the arrival (motions of blocks 32 to 34, 20 frames, room sounds 3 and 4, 140
// frames), the car released, the hidden set objects shown and the two put at their places. When the
// player may not leave, message 118 alone. The task ends.
void St2LiftArrive(const St2LiftScene& scene, const St2LiftAfter& after);
