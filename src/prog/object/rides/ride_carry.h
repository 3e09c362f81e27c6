// How the moving room objects carry what stands on them. A deck (the ridden vehicle, the ride cars'
// sections) carries a unit inside its box of the frame before the step by the step of its frame: the
// unit is marked riding (EM_FLAG_ON_PLATFORM), taken through the old frame's inverse and the new frame,
// and turned by the deck's turn. A platform (the carrier platforms, the room vehicle's sides) moves a
// unit standing within a box of half sizes around a point by that point's step and marks it carried.
// The player's carry moves the camera with him (g_CamWorldShift, the frame's carry offset).
#pragma once

#include <cstdint>

#include "prog/runtime/memory/vecmath.h"

class ModelObject;

struct RideDeck {
  Mtx44 before{};  // the deck frame at the start of this frame
  Mtx44 after{};
  float turn = 0.0f;  // the yaw change
  Vec4 low{}, high{};  // the box in the deck frame
};

// The point in the deck frame of before; whether it lies in the box (y from lowY).
bool RideDeckLocal(const RideDeck& deck, const Vec4& point, Vec4* local, const Mtx44* frame = nullptr);
// Carries the unit when it stands in the box; move 0: only marked. True when it was in the box.
bool RideDeckCarry(ModelObject* unit, const RideDeck& deck, bool move);
// The turn of the deck's forward axis between its two frames.
void RideDeckStep(RideDeck* deck);

// Releases the unit (and the unit a common-family enemy links to) from any carried state, unless a
// script carries it.
void RideCarryRelease(ModelObject* unit);
// Moves the unit by delta when it stands within half (x, y, z) of the point, and marks it carried (with
// its linked unit, whose chain nodes move by delta too) unless a script carries it; true when moved.
bool RideCarryUnit(ModelObject* unit, const Vec4& point, const Vec4& delta, const Vec4& half);
// The camera follows the carried player: the frame's carry offset (zero when he was not carried).
void RideCarryCamera(const Vec4* delta);
// Every live character of the pool the filter takes, in turn.
void RideEachCharacter(bool (*take)(ModelObject* unit), void (*visit)(ModelObject* unit, void* context),
                       void* context);
// Who is carried: the characters of ids 16 to 80 (the ride cars), those and the partner kind 3 (the
// vehicle), the common family but id 24 (the platforms).
bool RideCarriesRange(ModelObject* unit);
bool RideCarriesPartnerAndRange(ModelObject* unit);
bool RideCarriesCommonBut24(ModelObject* unit);
