// Helpers shared by the motion playback and the per-frame update.
#pragma once

#include <cstdint>

#include "prog/world/motion/mot_work.h"

// Entry index of a frame table, clamped to the table (a zero entry for an empty or missing table).
MotFrameEntry MotTableEntry(const MotFrameTable* table, int64_t index);
// MOT_EVAL_NO_WRAP when playing backwards differs from the hold rule.
uint32_t MotRootEvalFlags(const MotWork* motion);
// A root track at a time (zero for a missing track), w = 1.
Vec4 MotSampleRoot(const MotWork* motion, uint16_t track, float time, uint32_t flags, uint16_t caches[3]);
