// The drop bridge of rooms 0x505 and 0x506: a bridge (the first part of a set object) held up until the
// player shoots a prop hung at another set object; it then falls into place, an action area raises it
// again, and a carried item (itself a breakable prop) set down on it takes the model of a second item
// area. Its state is in room flags 0 (raised again), 1 (fallen) and 2 (item placed), so that an entry
// rebuilds it at once; one parameter row a room.
#pragma once

#include <cstdint>

#include "prog/scenario/event/evt_task.h"

enum : uint32_t { DROP_BRIDGE_RAISED = 0, DROP_BRIDGE_FALLEN = 1, DROP_BRIDGE_ITEM_PLACED = 2 };

struct DropBridge {
  int itemArea, modelArea;  // the carried item's area; the area whose pickup model the placed item takes
  int leverArea;            // the action that raises the bridge
  int hitArea;              // on while the bridge lies fallen
  int upArea, upPlacedArea; // the raised bridge's area, and its stand-in once the item is placed
  int prop, bridge;         // set objects: the shootable prop, the bridge whose first part turns
  int axis;                 // of the turning part's rotation: 0 x, 2 z
  float fallen, raised;     // its angle fallen and raised again (radians)
  bool tiltProp;            // the prop's x rotation set to propTilt before it is hung
  float propTilt;
  float hitLength;          // of the prop's hit capsule
  int sounds[3];            // room sounds: the prop shot, the bridge landed, the raise
  uint16_t item;            // what the placed item becomes
  uint8_t raisedState, fallenState;  // the item area's state byte after the raise and after the fall
  uint32_t leverFlags[2];   // game flags of the lever watch: the item picked up, then set down
};

extern const DropBridge kDropBridge505, kDropBridge506;

// The bridge's set-up script for the room's row (started at the room's set-up); its slot or null.
EventTaskSlot* DropBridgeStart(const DropBridge& row);
// The per-frame step: once the item is placed, the raised bridge's area gives way to its stand-in.
void DropBridgeFrame();
// The bridge's angle now (0 without its part), for the checks.
float DropBridgeAngle();
