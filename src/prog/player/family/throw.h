// The throwing family (the throwables: weapon modules wep19, wep30, wep41, wep42, wep45): each throw
// makes a thrown object of the room-object pool and uses up one item; the last item ends the stance.
// Its poses are the common slots (kWepSlotsCommon), which its weapons leave free.
#pragma once

class PlayerBase;

void WepFamilyThrow(PlayerBase* player);
// The thrown object of the weapon id made from the end of the room-object pool, launched along the
// player's aim, and one item used up; nothing is used when the pool gives no object. Whether one flew.
bool PlThrowRelease(PlayerBase* player);
// The next throwable shown in the hand; the spare hidden when only one is left.
void PlThrowNextShow(PlayerBase* player);
// The object kind and variant byte of a thrown weapon id.
int PlThrownKind(int weapon);
int PlThrownVariant(int weapon);
