// The door's bars, boards and panels, its damage intake by variant family, the strike and the break.
#pragma once

class EnemyBase;
struct PlacementData;

// A door's boards (type 9) from their placement data, and its part boxes.
void EmDoorAddBoards(EnemyBase* door, const PlacementData& boards);
void EmDoorInitParts(EnemyBase* door);
