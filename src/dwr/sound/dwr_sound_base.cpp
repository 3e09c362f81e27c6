/*
 * Defines the base's virtual destructor, which frees nothing of its own.
 */
#include "dwr/sound/dwr_sound_base.h"

DwrSoundBase::~DwrSoundBase() = default;
