/*
 * Calls one library function and returns its 2 as exit status.
 */
#include "lib/lib.h"

int main() { return FixtureToolOnly(); }
