// The levers and gates of a room's EtcModel set: looked up by instance, and a pair of levers linked so
// that either drives one gate.
#pragma once

class EnemyBase;

// EtcModel lever or gate n; null when the room has none at n.
EnemyBase* St3Lever(int n);
EnemyBase* St3Gate(int n);
// Levers `first` and `second` both drive the gate and each turns the other; both off, the gate closed.
// Nothing (false) unless all three exist.
bool St3LeverPair(int first, int second, int gate);
