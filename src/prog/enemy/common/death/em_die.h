// The death routine of the common family (main routine 3): the corpse (0), which records the kill once,
// drops the item and then keeps the body or lets it sink (no two corpses of a room start sinking within
// 15 frames; a corpse with a burning fuse blows up), and the three deaths that lead to it: dying while
// lying (1), collapsing where it stands (2, the item dropped at frame 73) and the leg-hit collapse (4).
// Sub-states 3 and 5 are the family's dissolve and burst.
#pragma once

#include <cstdint>

class EmCommon;
class EnemyBase;

void EmDieCorpse(EnemyBase* unit);     // 0
void EmDieLying(EnemyBase* unit);      // 1
void EmDieStanding(EnemyBase* unit);   // 2
void EmDieCollapse(EnemyBase* unit);   // 4
// Whether the corpse stays where it lies (the keep rules; rooms 0x400 to 0x404 never keep one).
bool EmCorpseStays(const EmCommon* unit);
// Shared value 7: the pause between two corpses that start to sink.
enum : int { EM_SHARED_SINK_PAUSE = 7 };
