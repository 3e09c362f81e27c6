// The order and scripted move states of the common enemy: the circuit with a lead object 9, carry out
// an order 19, the shop greeting 70, ride 71, the idle puppet 72, the apparition 73, the special motion
// 110.
#pragma once

#include "prog/enemy/common/move/em_move_rows.h"

class EmCommon;

void EmMoveCircuit(EnemyBase* unit);        // 9
void EmMoveOrder(EnemyBase* unit);          // 19
void EmMoveShopGreeting(EnemyBase* unit);   // 70
void EmMoveRide(EnemyBase* unit);           // 71
void EmMovePuppet(EnemyBase* unit);         // 72
void EmMoveApparition(EnemyBase* unit);     // 73
void EmMoveSpecialMotion(EnemyBase* unit);  // 110

// The sub-state an enemy returns to by its start kind (after an order, or noticing on one); `fallback`
// for a start kind the table does not name (-1: 1 for behaviour kinds 1 and 3, else 0).
void EmStartKindReturn(EmCommon* unit, int fallback = -1);
// Arrival at the order point: within 500 in three dimensions, 3000 for order kind 15.
bool EmOrderArrived(const EmCommon* unit);

inline constexpr EmMoveRow kEmMoveOrderRows[] = {
    {9, EmMoveCircuit},  {19, EmMoveOrder},  {70, EmMoveShopGreeting}, {71, EmMoveRide},
    {72, EmMovePuppet},  {73, EmMoveApparition}, {110, EmMoveSpecialMotion},
};
