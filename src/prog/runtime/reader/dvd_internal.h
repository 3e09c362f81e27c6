// Hooks of the reader for tests and tools: the sound operations its link-file expansion uses, and a
// view of its records.
#pragma once

struct LinkSound;

// Replaces the sound operations of link requests; null restores the sound system's.
void DvdLinkSoundSet(const LinkSound* sound);
// Request records in use, and whether a request is current.
int DvdRequestsInUse();
bool DvdHasCurrent();
