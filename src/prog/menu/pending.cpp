// Least bodies of the items, sub-screens and option screen, until they are built.
#include "prog/runtime/services/svc_menu.h"

// The results screen.
bool ResultsScreenStart(const void*, uint32_t, int) { return false; }
void ResultsScreenSetFrame(int) {}
void ResultsScreenEnd() {}

// The knife item carried: not known to the inventory yet.
bool ItemKnifeCarried() { return false; }
