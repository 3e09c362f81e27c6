// The attachment record of a character: what hangs on it. A room object whose root part is parented
// to one of the character's parts (the weapon in its hand, a held item) is attached to it; the area
// shading hands the player's shading on to it.
#pragma once

class ModelObject;

// The first live room object (in pool order) whose root part hangs on one of the unit's parts, or null.
ModelObject* EmAttachedUnit(const ModelObject* unit);
