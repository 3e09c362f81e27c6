/*
 * Starts motions, moves their time on and evaluates their tracks into a model's joint channels and
 * camera record. MotSet binds the data to a MotWork, finds its root and camera tracks, resets the
 * key caches and stores the pose to fade from. After that a frame calls MotApplyPose, which
 * evaluates at the current time word, and then MotAdvanceFrame, which steps the play position and
 * derives the next time word, through the frame table if there is one. MotCheckFrame tests the
 * span between the last two evaluated times, so its answer changes with MotApplyPose and not with
 * the advance. The limb solver is reached through a pair of registered function pointers.
 */
#include "prog/world/motion/motion.h"

#include <cmath>
#include <cstdint>

#include "prog/runtime/memory/work.h"
#include "prog/world/maths/game_math.h"
#include "prog/world/motion/mot_ik.h"
#include "prog/world/motion/motion_internal.h"
#include "prog/world/objects/model_object.h"
#include "prog/world/camera/cam_controller.h"

namespace {

// Initialized at compile time, so a solver registered from another file's static initializer is
// not wiped by this variable's own start-up.
constinit MotIkHooks g_ikHooks = {};

}  // namespace

bool MotIkRegister(const MotIkHooks& hooks) {
  g_ikHooks = hooks;
  return true;
}

void MotIkSetup(ModelObject* model, MotWork* motion) {
  if (g_ikHooks.setup) g_ikHooks.setup(model, motion);
}

void MotIkApply(ModelObject* model, int mode) {
  if (g_ikHooks.apply) g_ikHooks.apply(model, mode);
}

namespace {

constexpr float kCameraValueScale = 0.01f;

// Camera channel slots by target and joint byte.
int CameraSlot(uint8_t target, uint8_t joint) {
  // The joint byte of a camera track is a slot number, valid only with the right target: a
  // rotation track with byte 2 fills slot 2, while a translation track with byte 2 gives -1 and is
  // not used.
  if (target == MOT_TARGET_TRANSLATION && (joint == 0 || joint == 1 || joint == 4)) return joint;
  if (target == MOT_TARGET_ROTATION && (joint == 2 || joint == 3)) return joint;
  return -1;
}

enum class PoseTarget { kRotation, kTranslation, kScale, kNone };

// The first of the rows 0x2, 0x4, 0x8 and 0x30 that the target class matches.
PoseTarget PoseChannel(uint8_t target) {
  // The target is tested bit by bit, so when several bits are set the first test that matches
  // decides.
  if (target & MOT_TARGET_ROTATION) return PoseTarget::kRotation;
  if (target & MOT_TARGET_TRANSLATION) return PoseTarget::kTranslation;
  if (target & MOT_TARGET_SCALE) return PoseTarget::kScale;
  if (target & MOT_TARGET_SOLVER_ROTATION) return PoseTarget::kRotation;
  return PoseTarget::kNone;
}

// trunc(v) within the int32 range (0 for NaN).
int32_t TruncSaturated(float v) {
  // Only NaN differs from itself. The bounds below are the largest floats inside the int32 range;
  // converting a value beyond it would be undefined.
  if (!(v == v)) return 0;
  if (v >= 2147483520.0f) return INT32_MAX;
  if (v <= -2147483520.0f) return INT32_MIN;
  return static_cast<int32_t>(v);
}

bool IsCameraCode(uint8_t code) { return code == MOT_CODE_CAMERA_FOLLOW || code == MOT_CODE_CAMERA_COPY; }

void CameraClear(MotCameraRecord* c) {
  for (uint8_t& s : c->slots) s = 255;
  c->mode = 0;
  for (Vec4& v : c->vectors) v = Vec4{};
}

// Evaluates one track into out. When the track fails the check out is left alone, so callers fill
// it beforehand with the value to keep.
void EvalInto(const MotionData* data, uint32_t track, float time, float end, uint32_t flags, bool linear,
              float out[3], uint16_t caches[3]) {
  // The track is checked again: a block bound as motion can be stamped in place by another reader of
  // the same bytes (a texture pack marks its flags word), which moves its offsets.
  const uint8_t kind = MotTrackKind(data, track);
  const uint8_t* at = MotTrackAddress(data, track);
  // An address before the base wraps to a huge unsigned offset, so the one comparison below
  // rejects both ends.
  const uint32_t offset = static_cast<uint32_t>(at - data->base);
  if (offset >= data->length || MotTrackSize(at, data->length - offset, kind) < 0) return;
  const MotEvalState s{time, end, flags, kind, at};
  MotEvalTrack(&s, out, caches, linear);
}

}  // namespace

// Only the low 16 bits are kept: 1.5 frames give 96, and 1024 frames give 65536, which wraps to 0.
// Values that are not finite or do not fit an int32 give 0.
uint16_t MotTimeWord(float position) {
  if (!std::isfinite(position)) return 0;
  const double t = std::trunc(static_cast<double>(position) * 64.0);
  if (t >= 2147483647.0 || t <= -2147483648.0) return 0;
  return static_cast<uint16_t>(static_cast<int32_t>(t) & 0xFFFF);
}

// Clamps the index, so with 10 entries 12 reads entry 9 and -1 reads entry 0; without a table or
// entries the result is all zero. An entry is events, sound cue and a little-endian time word.
MotFrameEntry MotTableEntry(const MotFrameTable* table, int64_t index) {
  MotFrameEntry e;
  if (!table || table->count == 0) return e;
  if (index < 0) index = 0;
  if (index >= table->count) index = table->count - 1;
  const uint8_t* p = table->entries + 4 * index;
  e.events = p[0];
  e.soundCue = p[1];
  e.timeWord = static_cast<uint16_t>(p[2] | (p[3] << 8));
  return e;
}

// The end rule is set when exactly one of the two flags is on: forwards with the hold rule, or
// backwards without it.
uint32_t MotRootEvalFlags(const MotWork* m) {
  const bool backwards = m->playFlags & MOT_PLAY_BACKWARDS, hold = m->playFlags & MOT_PLAY_HOLD_RULE;
  return backwards != hold ? uint32_t{MOT_EVAL_NO_WRAP} : 0u;
}

// A missing track gives zeros, so the steps taken from it are zero and the root stays where it is.
Vec4 MotSampleRoot(const MotWork* m, uint16_t track, float time, uint32_t flags, uint16_t caches[3]) {
  float v[3] = {0.0f, 0.0f, 0.0f};
  if (track != MOT_NO_TRACK && m->data && track < m->data->trackCount)
    EvalInto(m->data, track, time, m->frameCount, flags, false, v, caches);
  return Vec4{v[0], v[1], v[2], 1.0f};
}

// Binds a motion and rewinds its state. The layer, keep-layer and solver set-up flags and the
// camera pointer are read here, so they must be in place before the call.
void MotSet(ModelObject* model, MotWork* m, const MotionData* data, const MotFrameTable* table, uint32_t blend,
            uint32_t flags, int start) {
  if (!(m->stateFlags & MOT_STATE_KEEP_LAYER)) model->blendLayer = nullptr;
  m->rootPos = m->rootPosPrev = m->rootRot = m->rootRotPrev = m->rootPosPerLoop = m->rootRotPerLoop = Vec4{};
  m->data = data;
  m->playFlags = static_cast<uint16_t>(flags);
  // The additive flag is cleared, so a caller that wants an additive layer has to set it after
  // this call. The started flag lasts until the first MotApplyPose.
  m->stateFlags = (m->stateFlags & ~(MOT_STATE_ADDITIVE | MOT_STATE_JUST_STARTED)) | MOT_STATE_JUST_STARTED;
  m->status = MOT_STATUS_RUNNING;
  // Null data ends the motion: the flags and root state are reset, while the parts keep their
  // channels and matrices.
  if (!data) return;

  const bool loop = flags & MOT_PLAY_LOOP;
  int64_t first = start;
  if (!table) {
    m->table = nullptr;
    // For a frame word of 30 a loop has 30 positions, 0 to 29, while a motion played once has 31
    // and so also shows frame 30.
    m->playLength = static_cast<uint16_t>((data->frameWord & 0x3FFF) + (loop ? 0 : 1));
    if (first > m->playLength - 1) first = m->playLength - 1;
    if (first < 0) first = 0;
    m->position = static_cast<float>(first);
    m->current.events = m->current.soundCue = 0;
    m->previous.events = m->previous.soundCue = 0;
    m->older.events = m->older.soundCue = 0;
    m->current.timeWord = m->previous.timeWord = MotTimeWord(m->position);
  } else {
    m->table = table;
    m->playLength = table->count;
    // An empty table makes this -1, which the next line lifts to 0.
    if (first > int64_t{table->count} - 1) first = int64_t{table->count} - 1;
    if (first < 0) first = 0;
    m->position = static_cast<float>(first);
    if (table->flags & 1)
      m->playFlags |= MOT_PLAY_HOLD_RULE;
    else
      m->playFlags &= ~MOT_PLAY_HOLD_RULE;
    m->current = m->previous = m->older = MotTableEntry(table, first);
    m->older.events = m->older.soundCue = 0;
  }
  m->frameCount = static_cast<float>(data->frameWord);
  m->trackCount = data->trackCount;
  if (!(m->stateFlags & MOT_STATE_NO_SOLVER_SETUP)) MotIkSetup(model, m);

  // The scan below overwrites on a match, so if a root target occurs twice the later track is
  // used.
  m->rootTransTrack = m->rootRotTrack = MOT_NO_TRACK;
  MotCameraRecord* camera = m->camera;
  if (camera) CameraClear(camera);
  for (uint32_t i = 0; i < data->trackCount; ++i) {
    const uint8_t target = MotTrackTarget(data, i);
    if (target == MOT_TARGET_ROOT_TRANSLATION) {
      m->rootTransTrack = static_cast<uint16_t>(i);
    } else if (target == MOT_TARGET_ROOT_ROTATION) {
      m->rootRotTrack = static_cast<uint16_t>(i);
    } else if (camera && IsCameraCode(MotTrackCode(data, i)) && !(m->playFlags & MOT_PLAY_NO_CAMERA)) {
      // One mode serves the whole record, and the last camera track found sets it.
      camera->mode = MotTrackCode(data, i) == MOT_CODE_CAMERA_FOLLOW ? 1 : 2;
      const int slot = CameraSlot(target, MotTrackJoint(data, i));
      if (slot >= 0) camera->slots[slot] = static_cast<uint8_t>(i);
    }
  }

  // A layer has its own half of a part's key caches, so two motions evaluated on the same part do
  // not disturb each other's key positions.
  const uint32_t set = (m->stateFlags & MOT_STATE_LAYER) ? uint32_t{PART_KEY_CACHE_SET} : 0u;
  const bool withBlend = (blend & 0xFF) != 0;
  for (ModelPart* p = model->parts; p; p = p->nextPart) {
    if (!(p->partFlags & PART_NO_KEY_CACHE))
      for (uint32_t k = 0; k < PART_KEY_CACHE_SET; ++k) p->keyCaches[set + k] = 0;
    // The pose now on show becomes the start of the cross-fade, so this must happen before the new
    // motion rewrites the local matrices.
    if (withBlend) p->blendSource = p->local;
  }
  for (uint16_t& c : m->rootKeyCaches) c = 0;
  if (camera)
    for (auto& slot : camera->keyCaches)
      for (uint16_t& c : slot) c = 0;
  // Only the low byte of the blend length counts: 300 fades over 44 frames and 256 not at all.
  m->blendTotal = m->blendLeft = withBlend ? static_cast<uint8_t>(blend) : 0;

  m->status = MOT_STATUS_RUNNING;
  const bool backwards = m->playFlags & MOT_PLAY_BACKWARDS;
  // The root starts one frame before the first one, so the first step has its proper length:
  // starting at 5, it runs from 4 to 5. Starting forwards at 0 clamps to 0, and the first step is
  // nil.
  int64_t previous = backwards ? first + 1 : first - 1;
  if (previous > int64_t{m->playLength} - 1) previous = int64_t{m->playLength} - 1;
  if (previous < 0) previous = 0;
  const float time = table ? MotWordToFrames(MotTableEntry(table, previous).timeWord) : static_cast<float>(previous);
  m->currentTime = m->lastTime = m->previousTime = time;

  const uint32_t rootFlags = MotRootEvalFlags(m);
  uint16_t* caches = m->rootKeyCaches + ((m->stateFlags & MOT_STATE_LAYER) ? 6 : 0);
  m->rootPos = m->rootPosPrev = MotSampleRoot(m, m->rootTransTrack, time, rootFlags, caches + 3);
  m->rootRot = m->rootRotPrev = MotSampleRoot(m, m->rootRotTrack, time, rootFlags, caches);
  // The loop measurements jump between both ends of the track, so they use scratch caches and
  // leave the motion's own at the start time.
  uint16_t scratch[3] = {};
  const Vec4 p0 = MotSampleRoot(m, m->rootTransTrack, 0.0f, rootFlags, scratch);
  // Without the no-wrap flag the end time could be read as the start, and the distance per loop
  // would be lost.
  const Vec4 p1 = MotSampleRoot(m, m->rootTransTrack, m->frameCount, rootFlags | MOT_EVAL_NO_WRAP, scratch);
  m->rootPosPerLoop = Vec4{p1.x - p0.x, p1.y - p0.y, p1.z - p0.z, 1.0f};
  const Vec4 r0 = MotSampleRoot(m, m->rootRotTrack, 0.0f, rootFlags, scratch);
  const Vec4 r1 = MotSampleRoot(m, m->rootRotTrack, m->frameCount, rootFlags | MOT_EVAL_NO_WRAP, scratch);
  // The turn per loop is wrapped, so a track that ends one full turn from where it began adds no
  // turn.
  m->rootRotPerLoop = Vec4{MathWrapAngle(r1.x - r0.x), MathWrapAngle(r1.y - r0.y), MathWrapAngle(r1.z - r0.z), 1.0f};

  if (!camera) return;
  if (camera->mode != 0) {
    if (camera->slots[4] != 255) {
      float unused[3] = {};
      EvalInto(data, camera->slots[4], time, m->frameCount, rootFlags, false, unused, scratch);
    }
    camera->value = 0;
    if (camera->mode == 1) {
      camera->matrixSource = &model->world;
    } else {
      camera->matrixCopy = model->world;
      camera->matrixSource = &camera->matrixCopy;
    }
    CamMotionCamAdd(camera, model);
  } else {
    // The record may still be with the camera controller from an earlier motion, so a motion
    // without camera tracks takes it off.
    CamMotionCamRemove(camera, model);
  }
}

void ModelMotSet(ModelObject* model, const MotionData* data, uint32_t blend, int start, uint32_t flags,
                 const MotFrameTable* table) {
  MotSet(model, &model->motion, data, table, blend, flags, start);
}

// Moves the play position one step and shifts the entries along: current becomes previous,
// previous becomes older. It evaluates no track; the new time is used by the next MotApplyPose.
uint16_t MotAdvanceFrame(MotWork* m) {
  m->older = m->previous;
  if (m->playFlags & MOT_PLAY_FROZEN) {
    // Frozen: the step bits are dropped and the time stays. The first frozen call still passes the
    // sound cue on to previous, and clearing it in current keeps it from coming round again.
    m->status &= 0xF0;
    m->previous = m->current;
    m->current.soundCue = 0;
    return m->status;
  }
  m->status = MOT_STATUS_RUNNING;
  const float length = m->playLength;
  const float step = g_SystemWork->motionScale * m->speed;
  const bool loop = m->playFlags & MOT_PLAY_LOOP;
  if (m->playFlags & MOT_PLAY_BACKWARDS) {
    // Backwards, the start is tested before stepping: at length 30 a loop at position 0 goes to 30
    // in this call, and the following call takes the next step.
    if (m->position <= 0.0f) {
      m->position = loop ? m->position + length : 0.0f;
      m->status = loop ? MOT_STATUS_WRAPPED_BACK : MOT_STATUS_AT_START;
    } else {
      m->position -= step;
    }
  } else {
    m->position += step;
    if (m->position >= length) {
      // At length 30 a step of 1 from 29.5 gives 30.5, which wraps to 0.5 in a loop and becomes 29
      // otherwise. Keeping the overshoot keeps the loop's pace even.
      m->position = loop ? m->position - length : length - 1.0f;
      m->status = loop ? MOT_STATUS_WRAPPED : MOT_STATUS_AT_END;
    }
  }
  m->previous = m->current;
  if (!m->table) {
    m->current.timeWord = MotTimeWord(m->position);
    return m->status;
  }
  const double whole = std::trunc(static_cast<double>(m->position));
  const int64_t i = TruncSaturated(m->position);
  m->current = MotTableEntry(m->table, i);
  // On a whole position the table entry's time is exact and needs no mixing.
  if (m->position == static_cast<float>(whole)) return m->status;
  const int64_t j = i + 1;
  const float frac = m->position - static_cast<float>(whole);
  const int32_t ti = m->current.timeWord;
  if (j < m->playLength) {
    // Between entries the time is mixed: words 640 and 704 at a fraction of 0.25 give 640 + 16 =
    // 656.
    const int32_t tj = MotTableEntry(m->table, j).timeWord;
    m->current.timeWord = static_cast<uint16_t>(ti + TruncSaturated(frac * static_cast<float>(tj - ti)));
  } else {
    // Past the last entry there is no next one to mix with. If the last entry is already the
    // motion's end, time runs on from 0, so a fraction of 0.5 gives 32. Otherwise it runs towards
    // the end, but only for a table that begins at time 0; other tables hold their last time.
    const int32_t end = TruncSaturated(m->frameCount * 64.0f);
    if (end == ti)
      m->current.timeWord = static_cast<uint16_t>(TruncSaturated(frac * 64.0f));
    else if (MotTableEntry(m->table, 0).timeWord == 0)
      m->current.timeWord = static_cast<uint16_t>(ti + TruncSaturated(frac * static_cast<float>(end - ti)));
  }
  return m->status;
}

// Evaluates the motion's tracks at the current time into the part channels. Local matrices are not
// built here, so callers can still read the earlier pose from them.
void MotApplyPose(ModelObject* model, MotWork* m) {
  const MotionData* data = m->data;
  if (!data) return;
  const float now = (m->playFlags & MOT_PLAY_FLOAT_TIME) ? m->position : MotWordToFrames(m->current.timeWord);
  // Shifting the times gives MotCheckFrame its span, from the previous evaluated time to this one.
  // A second call at the same time makes the span empty.
  m->previousTime = m->lastTime;
  m->lastTime = now;
  m->currentTime = now;
  uint32_t flags = MotRootEvalFlags(m);
  // With a table the wrapping is done on table positions, so the evaluator is told to loop only
  // without one.
  if ((m->playFlags & MOT_PLAY_LOOP) && !m->table) flags |= MOT_EVAL_LOOP;
  // Read from the main motion even when m is a layer, so both are evaluated in the same way.
  const bool linear = model->motion.stateFlags & MOT_STATE_FAR;

  if (!(m->stateFlags & MOT_STATE_KEEP_MATRIX)) {
    // Built from the position and angles after the root step; the scale goes in last because the
    // rotation is written first.
    MtxMakeRotXYZ(&model->world, &model->rotation);
    MtxSetTrans(&model->world, &model->position);
    MtxMulScale(&model->world, &model->scale);
  }
  m->stateFlags &= ~MOT_STATE_JUST_STARTED;
  if (!model->mirrorTable) m->playFlags &= ~MOT_PLAY_MIRRORED;
  const bool mirrored = m->playFlags & MOT_PLAY_MIRRORED;
  const bool additive = m->stateFlags & MOT_STATE_ADDITIVE;
  const uint32_t set = (m->stateFlags & MOT_STATE_LAYER) ? uint32_t{PART_KEY_CACHE_SET} : 0u;
  MotCameraRecord* camera = m->camera;

  for (uint32_t i = 0; i < data->trackCount; ++i) {
    if (IsCameraCode(MotTrackCode(data, i))) {
      // Camera tracks must not reach the joint code even when no camera takes them, as their joint
      // byte names a slot and not a joint.
      if (!camera || camera->mode == 0) continue;
      for (int s = 0; s < 5; ++s) {
        if (camera->slots[s] != i) continue;
        Vec4& v = camera->vectors[s];
        float out[3] = {v.x, v.y, v.z};
        EvalInto(data, i, now, m->frameCount, flags, linear, out, camera->keyCaches[s]);
        v = Vec4{out[0], out[1], out[2], v.w};
        if (mirrored && s <= 1) v.x = -v.x;
        if (mirrored && s == 2) v.y = -v.y;
        if (s == 4) camera->value = static_cast<uint8_t>(TruncSaturated(v.y * kCameraValueScale));
      }
      continue;
    }
    int joint = MotTrackJoint(data, i);
    if (mirrored && joint < model->partCount) {
      // The table holds a signed little-endian word per joint; -1 means no partner, and the joint
      // keeps its own track.
      const int16_t partner = static_cast<int16_t>(model->mirrorTable[2 * joint] | (model->mirrorTable[2 * joint + 1] << 8));
      if (partner != -1) joint = partner;
    }
    ModelPart* part = ModelGetJoint(model, joint);
    if (!part || (part->partFlags & PART_LOCKED)) continue;
    // These marks tell the later steps of the frame what was written: the cross-fade picks its
    // parts by them, and the in-between step leaves such a joint alone.
    part->partFlags |= PART_ANIMATED | PART_SKIP_INBETWEEN | (additive ? PART_ANIMATED_ADDITIVE : 0u);
    const uint32_t partEval = flags | ((part->partFlags & PART_NO_KEY_CACHE) ? MOT_EVAL_NO_CACHE : 0u);
    // Rotation, translation and scale take three cache words each, in that order, within the
    // chosen set.
    uint16_t* caches = part->keyCaches + set;
    switch (PoseChannel(MotTrackTarget(data, i))) {
      case PoseTarget::kRotation: {
        // Filled with the current angles, so a track that cannot be evaluated leaves the channel's
        // value standing.
        float r[3] = {part->rotation.x, part->rotation.y, part->rotation.z};
        EvalInto(data, i, now, m->frameCount, partEval, linear, r, caches);
        part->rotation = Vec4{MathWrapAngle(r[0]), MathWrapAngle(r[1]), MathWrapAngle(r[2]), part->rotation.w};
        if (mirrored) part->rotation.y = -part->rotation.y, part->rotation.z = -part->rotation.z;
        break;
      }
      case PoseTarget::kTranslation: {
        float t[3] = {part->position.x, part->position.y, part->position.z};
        EvalInto(data, i, now, m->frameCount, partEval, linear, t, caches + 3);
        part->position = Vec4{mirrored ? -t[0] : t[0], t[1], t[2], 1.0f};
        break;
      }
      case PoseTarget::kScale: {
        float sc[3] = {part->scale.x, part->scale.y, part->scale.z};
        EvalInto(data, i, now, m->frameCount, partEval, linear, sc, caches + 6);
        part->scale = Vec4{sc[0], sc[1], sc[2], part->scale.w};
        break;
      }
      case PoseTarget::kNone: break;
    }
  }
}

// True when f lies after the previous time and up to the current one, so a frame stepped over is
// still caught. After a wrap from 28.5 to 0.5 both 29 and 0 answer true, and 10 does not.
bool MotCheckFrame(const MotWork* m, float f) {
  if (!m->data || (m->stateFlags & MOT_STATE_JUST_STARTED)) return false;
  const float cur = m->currentTime, prev = m->previousTime;
  // At the very start the span from 0 to 0 is empty, so frame 0 needs its own test.
  if (f == 0.0f && cur == 0.0f && prev == 0.0f) return true;
  if (cur >= prev) return prev < f && f <= cur;
  return f > prev || f <= cur;
}

float MotGetFrameCount(const MotWork* m) { return m->data ? m->frameCount : -1.0f; }
float MotGetTime(const MotWork* m) { return m->data ? m->currentTime : -1.0f; }
// Gives the step status bits, not a frame number; -1 means no motion.
int ModelGetMotFrame(const ModelObject* model) { return model->motion.data ? model->motion.status : -1; }
// Holds the time at the next advance; the pose goes on being evaluated at that time.
void MotFreeze(ModelObject* model) { model->motion.playFlags |= MOT_PLAY_FROZEN; }
void MotUnfreeze(ModelObject* model) { model->motion.playFlags &= ~MOT_PLAY_FROZEN; }
uint16_t MotDataFrameWord(const MotionData* data) { return data->frameWord; }

// Samples the root at the time of the entry just shown. Scratch caches are used so that the
// motion's own are untouched.
void MotGetRootPrev(const ModelObject* model, Vec4* position, Vec4* rotation) {
  const MotWork* m = &model->motion;
  const float t = MotWordToFrames(m->previous.timeWord);
  uint16_t scratch[3] = {};
  const uint32_t flags = MotRootEvalFlags(m);
  *position = MotSampleRoot(m, m->rootTransTrack, t, flags, scratch);
  *rotation = MotSampleRoot(m, m->rootRotTrack, t, flags, scratch);
  // Without a track the result is zero in w as well, whereas a sampled value has a w of 1.
  if (m->rootTransTrack == MOT_NO_TRACK || !m->data) *position = Vec4{};
  if (m->rootRotTrack == MOT_NO_TRACK || !m->data) *rotation = Vec4{};
}
