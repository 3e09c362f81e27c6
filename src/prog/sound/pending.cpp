// Least bodies of the movies, until they are built.
#include "prog/runtime/services/svc_sound.h"

void MovieStop() {}
void MovieRelease() {}
int MoviePlay(const char*) { return 1; }
void MovieSkip() {}
int MoviePlaying() { return 0; }

// The scenario engine: the event movie's stream.
void MovieEventStreamStop() {}
// Movies are refused until the movie task is built; a scene then plays without one.
bool MovieStart(const char*, uint32_t) { return false; }
