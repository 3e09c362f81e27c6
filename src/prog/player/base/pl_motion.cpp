/*
 * Binds blocks of package data to motion descriptors when they are first asked for, and plays the
 * result. Each entry keeps the outcome of its bind, success or refusal, in its bound bits.
 * PlPairOf joins two entries into a pair, and the play calls hand that pair to MotSet or, when it
 * has no motion, put an empty motion in its place.
 */
#include "prog/player/base/pl_motion.h"

#include "prog/world/motion/motion.h"
#include "prog/world/objects/model_object.h"

// Wiping the whole entry drops the bound and tried bits, so the new block binds afresh. Descriptor
// pointers handed out earlier point into this entry and no longer describe the old block.
void PlEntrySet(PlMotionEntry* entry, const uint8_t* block, uint32_t length) {
  *entry = PlMotionEntry{};
  entry->block = block;
  entry->length = block ? length : 0;
}

void PlEntryClear(PlMotionEntry* entry) { *entry = PlMotionEntry{}; }

const MotionData* PlEntryMotion(PlMotionEntry* entry) {
  if (!entry || !entry->block) return nullptr;
  if (entry->bound & PL_ENTRY_MOTION) return &entry->motion;
  if (entry->bound & PL_ENTRY_TRIED_MOTION) return nullptr;
  // Set before the bind so that a refusal sticks: bound gains 0x4 alone when refused, 0x5 in all
  // when accepted. The table uses 0x8 and 0x2, so the two outcomes stay independent.
  entry->bound |= PL_ENTRY_TRIED_MOTION;
  if (!MotionDataBind(&entry->motion, entry->block, entry->length, "player motion")) return nullptr;
  entry->bound |= PL_ENTRY_MOTION;
  return &entry->motion;
}

const MotFrameTable* PlEntryTable(PlMotionEntry* entry) {
  if (!entry || !entry->block) return nullptr;
  if (entry->bound & PL_ENTRY_TABLE) return &entry->table;
  if (entry->bound & PL_ENTRY_TRIED_TABLE) return nullptr;
  entry->bound |= PL_ENTRY_TRIED_TABLE;
  if (!MotFrameTableBind(&entry->table, entry->block, entry->length, "player key table")) return nullptr;
  entry->bound |= PL_ENTRY_TABLE;
  return &entry->table;
}

PlPair PlPairOf(PlMotionEntry* motion, PlMotionEntry* table) {
  PlPair pair;
  pair.motion = PlEntryMotion(motion);
  if (pair.motion) pair.table = PlEntryTable(table);
  return pair;
}

bool PlMotionEnded(uint16_t status) { return status & (MOT_STATUS_AT_END | MOT_STATUS_WRAPPED); }

namespace {

// A motion that is absent plays as an empty motion of one frame, so that whatever waits for the
// motion's end goes on at once instead of waiting on the motion that played before.
void PlayNothing(ModelObject* model, MotWork* work, uint32_t flags) {
  MotSet(model, work, nullptr, nullptr, 0, flags & ~uint32_t{MOT_PLAY_ROOT_MOTION}, 0);
  work->playLength = 1;
  work->position = 0.0f;
}

}  // namespace

bool PlPlayPairOn(ModelObject* model, MotWork* work, const PlPair& pair, uint32_t blend, int start, uint32_t flags) {
  // A false return still changes the work: the empty motion has replaced whatever was playing on
  // it.
  if (!pair.Valid()) {
    PlayNothing(model, work, flags);
    return false;
  }
  MotSet(model, work, pair.motion, pair.table, blend, flags, start);
  return true;
}

bool PlPlayPair(ModelObject* model, const PlPair& pair, uint32_t blend, int start, uint32_t flags) {
  return PlPlayPairOn(model, &model->motion, pair, blend, start, flags);
}
