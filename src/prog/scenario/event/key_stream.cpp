#include "prog/scenario/event/key_stream.h"

#include <vector>

#include "dwr/files/dwr_stream.h"
#include "dwr/render/model/dwr_model.h"
#include "prog/world/model/model_data.h"
#include "prog/world/motion/motion_data.h"
#include "prog/world/objects/model_object.h"

namespace {

constexpr uint32_t kHeader = 3;
constexpr float kWeightScale = 0.01f, kEmphasis = 1.37f;

uint32_t Tracks(const uint8_t* s) { return s[2]; }
// Where the track offsets start: the first 4-byte boundary after the target bytes, plus 4.
uint32_t OffsetTable(uint32_t n) { return ((kHeader + 3 * n + 3) & ~3u) + 4; }
uint8_t Flag(const uint8_t* s, uint32_t t) { return s[kHeader + 2 * t]; }
uint8_t Kind(const uint8_t* s, uint32_t t) { return s[kHeader + 2 * t + 1] >> 4; }
uint8_t Target(const uint8_t* s, uint32_t t) { return s[kHeader + 2 * Tracks(s) + t] % KEY_STREAM_WEIGHTS; }
uint32_t TrackOffset(const uint8_t* s, uint32_t t) { return DwrLoadLE32(s + OffsetTable(Tracks(s)) + 4 * t); }

void ClearSamples(ModelData* node) {
  for (ModelData::MorphSlot& slot : node->morph) slot = ModelData::MorphSlot{};
}

}  // namespace

bool KeyStreamCheck(const uint8_t* s, uint32_t length) {
  if (!s || length < kHeader) return false;
  const uint32_t n = Tracks(s);
  if (uint64_t{OffsetTable(n)} + 4ull * n > length) return false;
  for (uint32_t t = 0; t < n; ++t) {
    if (!(Flag(s, t) & KEY_TRACK_IN_USE)) continue;
    const uint32_t at = TrackOffset(s, t);
    if (at >= length || MotTrackSize(s + at, length - at, Kind(s, t)) < 0) return false;
  }
  return true;
}

uint32_t KeyStreamFrames(const uint8_t* s) { return DwrLoadLE16(s) & 0x3FFFu; }

bool MotChannelSet(ModelData* node, int start, const uint8_t* stream, uint32_t length, uint8_t playFlags) {
  if (!node) return false;
  MotChannelStop(node);
  if (!KeyStreamCheck(stream, length)) return false;
  KeyChannel& c = node->channel;
  c.stream = stream, c.length = length, c.playFlags = playFlags;
  const int last = static_cast<int>(KeyStreamFrames(stream)) - 1;
  c.frame = static_cast<int16_t>((playFlags & KEY_PLAY_REVERSE) ? last : start);
  return true;
}

void MotChannelStop(ModelData* node) {
  if (!node) return;
  node->channel.frame = 0;
  node->channel.stream = nullptr;
  node->channel.length = 0;
  node->channel.ending = 0;
  ClearSamples(node);
}

void MotChannelOffAll(ModelObject* unit) {
  if (!unit) return;
  for (ModelData* n = unit->dataList; n; n = n->nextNode)
    if (n->channel.cutScene) {
      MotChannelStop(n);
      n->channel.cutScene = 0;
    }
}

bool MotChannelAddSample(ModelData* node, float frame, const KeyChannel* channel) {
  for (ModelData::MorphSlot& slot : node->morph)
    if (!slot.track) {
      slot.frame = frame, slot.track = channel;
      break;
    }
  return channel && channel->stream && frame > static_cast<float>(KeyStreamFrames(channel->stream));
}

void MotChannelUpdate(ModelData* first) {
  for (ModelData* node = first; node; node = node->nextNode) {
    KeyChannel& c = node->channel;
    if (!c.stream) continue;
    ClearSamples(node);
    if (c.ending) {
      MotChannelStop(node);
      continue;
    }
    MotChannelAddSample(node, c.frame, &c);
    const int count = static_cast<int>(KeyStreamFrames(c.stream));
    const bool reverse = c.playFlags & KEY_PLAY_REVERSE;
    const int next = reverse ? c.frame - 1 : c.frame + 1;
    if (reverse ? next >= 0 : next < count - 1)
      c.frame = static_cast<int16_t>(next);
    else if (c.playFlags & KEY_PLAY_LOOP)
      c.frame = static_cast<int16_t>(reverse ? count - 1 : 0);
    else if (!(c.playFlags & KEY_PLAY_HOLD))
      c.ending = 1;
  }
}

void KeyStreamResetMorph(ModelData* node) {
  if (node && node->drawModel) node->drawModel->SetMorphWeights(std::vector<float>(KEY_STREAM_WEIGHTS, 0.0f));
}

void KeyStreamApplyMorph(ModelData* node, float frame, const void* sampled) {
  const auto* c = static_cast<const KeyChannel*>(sampled);
  if (!node || !node->drawModel) return;
  std::vector<float> weights(KEY_STREAM_WEIGHTS, 0.0f);
  if (c && KeyStreamCheck(c->stream, c->length)) {
    const uint8_t* s = c->stream;
    const float scale = (node->drawFlags & MODEL_DRAW_FLAG8) ? kWeightScale * kEmphasis : kWeightScale;
    for (uint32_t t = 0; t < Tracks(s); ++t) {
      if (!(Flag(s, t) & KEY_TRACK_IN_USE)) continue;
      MotEvalState state{frame, static_cast<float>(KeyStreamFrames(s) + 1), MOT_EVAL_NO_CACHE, Kind(s, t),
                         s + TrackOffset(s, t)};
      float out[3] = {};
      uint16_t caches[3] = {};
      MotEvalTrack(&state, out, caches, false);
      weights[Target(s, t)] = out[0] * scale;
    }
  }
  node->drawModel->SetMorphWeights(weights);
}
