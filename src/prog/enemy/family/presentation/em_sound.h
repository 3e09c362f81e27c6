// The sound effects the common family's presentation, melee and death start: one request a sound, with
// the owner's id as sub-bank and the owner followed while it lives, that tests observe.
#pragma once

#include <cstdint>

#include "prog/runtime/memory/vecmath.h"

class ModelObject;

struct EmSoundCall {
  const ModelObject* owner;
  int category, number;
  Vec4 position;
};

// The handle (0 none).
uint32_t EmSoundRequest(ModelObject* owner, int category, int number, const Vec4& at);
void EmSoundStop(uint32_t& handle);
void EmSoundObserve(void (*observer)(const EmSoundCall& call));
