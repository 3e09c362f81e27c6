/*
 * Defines small functions reached by different routes: direct calls, a virtual call through the
 * base, and pointers in a table.
 */
#include "lib/lib.h"

int FixtureCalled(int value) { return value + 1; }
int FixtureNoCaller(int value) { return FixtureCalled(value); }
int FixtureToolOnly() { return 2; }
int FixtureAllowed() { return 3; }
void FixtureDebugDump() {}
int FixtureLeaf::Step() { return 4; }
void Fx10Init() {}
void Fx10Frame() {}
void Fx11Init() {}
void Fx11Frame() {}
void Fx12Init() {}
void Fx12Frame() {}

struct Row {
  void (*init)();
  void (*frame)();
};
// Expands to one row each for 10 and 11; 12 gets none.
const Row kRows[] = {FIXTURE_ROOMS(FIXTURE_ROW)};

int Run(FixtureBase& base) { return base.Step() + FixtureCalled(1); }
