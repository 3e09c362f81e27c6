// The figures of the sub-screens: the player's character holding the equipped weapon (screen models
// 0, 1 and 3 of a pause-menu visit) and the two faces of the communicator. What a figure is made of is
// a plan worked out from the scenario kind, the costume and the weapon (SsFigurePlanFor): the body and
// its further parts, the two hands, the weapon model and a second weapon piece, each a data slot and a
// texture slot of one of three packs with its drawing model, and the holding pose. Setting up binds
// the plan to the screen models.
#pragma once

#include <cstdint>

#include "prog/runtime/memory/vecmath.h"

class ModelObject;

// The packs a figure's slots come from: the player's data package, the weapon data file in the
// sub-screen region, the common data, the communicator's "ss_term.dat".
enum : uint8_t { SS_PACK_NONE = 0, SS_PACK_PLAYER = 1, SS_PACK_WEAPON = 2, SS_PACK_COMMON = 3, SS_PACK_TERM = 4 };

struct SsFigureSlot {
  uint8_t pack = SS_PACK_NONE;
  uint16_t slot = 0;
};
enum : uint32_t { SS_FIGURE_FILE = 48, SS_FIGURE_BODY_PARTS = 6, SS_FIGURE_HANDS = 2 };
// One step: the data and textures bound (as the model's own data for a body's first part and the
// weapon models, else as a further data node) and the drawing model from the file (none when empty).
// A face of numbered frames (the communicator's) instead of a file: the player's or the caller's.
enum : uint8_t { SS_FACE_NONE = 0, SS_FACE_PLAYER = 1, SS_FACE_CALLER = 2 };
struct SsFigurePart {
  SsFigureSlot data, texture;
  char file[SS_FIGURE_FILE] = {};
  uint8_t face = SS_FACE_NONE;
  uint8_t faceKind = 0;
};
struct SsFigurePlan {
  SsFigurePart body[SS_FIGURE_BODY_PARTS];
  int bodyParts = 0;
  SsFigurePart hands[SS_FIGURE_HANDS];
  int handCount = 0;
  bool hasWeapon = false, hasSecond = false;
  SsFigurePart weapon, second;
  SsFigureSlot pose, secondPose;  // pack none: no holding pose
  Vec4 position{};
  float yaw = 0.0f;
  bool drawWeapon = false, drawSecond = false;
};

// The weapon data file of a weapon number for the scenario kind ("SS/cmn/ss_wep%02d.dat" and the
// table's exceptions); a number without a file leaves the buffer as it is.
void SsWeaponDataName(char* buffer, uint32_t size, int weaponNumber);
// The plan of scenario kind 0 to 5 (other kinds: nothing) for the costume byte and the weapon.
// `random` is a value of the game's random generator (0 to 255): one time in eight a pose takes its
// alternative.
SsFigurePlan SsFigurePlanFor(uint8_t kind, uint8_t costume, uint8_t weaponNumber, uint8_t variant, uint32_t random);
// Screen models 0, 1 and 3 rebuilt from scratch for the equipped item.
void SsCharacterModelSetup();

// The communicator's two faces: the player's and the caller's (face set 0 to 3; 3 is drawn as 0),
// from the player package and the communicator data.
SsFigurePlan SsCommPlayerPlan(uint8_t costume, uint32_t roomFlags2);
SsFigurePlan SsCommCallerPlan(int caller, uint32_t roomFlags2);
void SsCommPlayerBuild(ModelObject* model, const uint8_t* term, uint32_t termSize);
void SsCommCallerBuild(ModelObject* model, const uint8_t* term, uint32_t termSize, int caller);
