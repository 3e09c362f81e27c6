// The two ambience streams (categories 3 and 4): started through a sound request, faded one step
// every second frame, ducked around events, menus and movies.
#pragma once

#include <cstdint>

#include "prog/sound/object/snd_stream.h"

SndStream& SndAmbienceStream(int stream);

// The request of category 3 + stream: the stream starts at the next flush at the given volume (the
// set's default when 0). Always 1.
int SndAmbienceRequest(int stream, int index, int overrideVolume);
// A set's default volume for a sub-index; 0 for sub-index 3, a set above 16 or a free slot.
int SndStreamDefaultVolume(int category, int index);
// Step of a fade from one volume to another over a time in 1/200 s.
int8_t SndFadeStep(int from, int to, int time);

bool SndAmbienceStart(int stream, int volume);
void SndAmbienceStop(int stream, int ignored);
bool SndAmbienceSetVolume(int stream, int volume, int time);
bool SndAmbienceRestoreVolume(int stream, int time);
void SndAmbienceDuckOne(int stream, int on, int time);
void SndAmbienceDuck(int on, int time);
void SndAmbienceFadeOutQuick(int ignored, int ignored2);
// Each playing entry not yet ducked keeps its volume and drops to 1 at once (a movie starts).
void SndAmbienceDuckForMovie();
// The half `stream` of the current room's main ambience word (bit 15 valid).
uint32_t SndAmbienceHalf(int stream);

void SndEventStart();
void SndEventEnd();
void SndMenuPause();
void SndMenuResume();

// The starts queued for the flush and the current volumes set again; one fade step of a stream.
void SndAmbienceFlush();
void SndAmbienceFadeStep(int stream);
// The floor-sound control areas (kind 2) under the player steer the ambience and the area music.
void SndAreaControl();

// Both ambience streams stopped over `time`.
void SndAmbienceStopBoth(int time);
