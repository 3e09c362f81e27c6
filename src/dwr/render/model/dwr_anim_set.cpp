/*
 * Stores, samples, thins and streams key-framed tracks. The three key kinds share the templates
 * Sample, Reduce, ReadKeys and WriteKeys, and differ only in value type and blend function.
 * Sampling asks the track's own key search for the two neighbouring keys and blends them by time.
 * Times must ascend and each value list must match its time list in length, which sampling and the
 * start and end computation take for granted. Reading builds everything in locals and moves it
 * into place only once the whole record has been accepted.
 */
#include "dwr/render/model/dwr_anim_set.h"

#include <algorithm>
#include <cmath>

#include "dwr/files/dwr_stream.h"
#include "dwr/render/model/dwr_checked_reader.h"

namespace {

DwrVector3 Lerp(const DwrVector3& a, const DwrVector3& b, float u) {
  return {u * b.x + (1.0f - u) * a.x, u * b.y + (1.0f - u) * a.y, u * b.z + (1.0f - u) * a.z};
}

DwrQuat Slerp(const DwrQuat& a, const DwrQuat& b, float u) {
  DwrQuat q;
  DwrQuatSlerp(q, a, b, u);
  return q;
}

float Distance(const DwrVector3& a, const DwrVector3& b) {
  const float x = a.x - b.x, y = a.y - b.y, z = a.z - b.z;
  return std::sqrt(x * x + y * y + z * z);
}

// This compares components, not angles: a unit quaternion and its negative are the same rotation
// but lie 2 apart, so Reduce treats them as different.
float Distance(const DwrQuat& a, const DwrQuat& b) {
  const float x = a.x - b.x, y = a.y - b.y, z = a.z - b.z, w = a.w - b.w;
  return std::sqrt(x * x + y * y + z * z + w * w);
}

// The share of the way from key a to key b: times 10 and 20 at t = 15 give 0.5. Two keys at the
// same time give 0, which selects the first and avoids dividing by zero.
float Between(const std::vector<int32_t>& times, int a, int b, float t) {
  const float span = static_cast<float>(times[size_t(b)]) - static_cast<float>(times[size_t(a)]);
  return span != 0.0f ? (t - static_cast<float>(times[size_t(a)])) / span : 0.0f;
}

// The search is the track itself, so an override of FindKeys in a derived track takes effect here.
// Equal indices mean t lies outside the keys, or on the first or last one, and the value is copied
// without blending.
template <typename V, typename Blend>
void Sample(const DwrKeySearch& search, const std::vector<int32_t>& times, const std::vector<V>& values, float t,
            V& out, Blend blend) {
  if (times.empty()) return;
  int first = 0, second = 0;
  search.FindKeys(first, second, times.data(), static_cast<int>(times.size()), t);
  if (first == second) {
    out = values[size_t(first)];
    return;
  }
  out = blend(values[size_t(first)], values[size_t(second)], Between(times, first, second, t));
}

// Greedy thinning: from the last kept key a, the span to i grows while every key inside it is
// matched by blending a and i. The first miss keeps i - 1 and restarts from there. Values 0, 1, 2,
// 0 at times 0 to 3 with tolerance 0.1: the span to 2 holds, the span to 3 estimates 0 for key 1,
// so key 2 is kept and the result is keys 0, 2 and 3.
template <typename V, typename Blend>
void Reduce(std::vector<int32_t>& times, std::vector<V>& values, float tolerance, Blend blend) {
  const int c = static_cast<int>(times.size());
  if (c <= 2) return;
  std::vector<int> kept{0};
  int a = 0;
  for (int i = 2; i < c; ++i)
    for (int j = a + 1; j < i; ++j) {
      const V estimate = blend(values[size_t(a)], values[size_t(i)], Between(times, a, i, static_cast<float>(times[size_t(j)])));
      if (Distance(estimate, values[size_t(j)]) > tolerance) {
        kept.push_back(i - 1);
        a = i - 1;
        break;
      }
    }
  // The last key is kept so the track's end does not move. It cannot be a duplicate, since the
  // loop keeps at most key c - 2.
  kept.push_back(c - 1);
  std::vector<int32_t> t;
  std::vector<V> v;
  for (int k : kept) t.push_back(times[size_t(k)]), v.push_back(values[size_t(k)]);
  times = std::move(t);
  values = std::move(v);
}

// One key list: a count, the times, the values.
template <typename V>
bool ReadKeys(DwrCheckedReader& in, std::vector<int32_t>& times, std::vector<V>& values) {
  // The bytes for times and values are checked together, before either vector is sized, so a false
  // count cannot cause a large allocation.
  const int32_t n = in.S32();
  if (!in.Fits(n, sizeof(int32_t) + sizeof(V))) return false;
  return in.Array(times, n) && in.Array(values, n);
}

// The count goes out once, with the times; the values follow without one, as ReadKeys expects.
template <typename V>
void WriteKeys(DwrStream& stream, const std::vector<int32_t>& times, const std::vector<V>& values) {
  DwrWriteArray(stream, times);
  if (!values.empty()) stream.Write(values.data(), static_cast<uint32_t>(values.size() * sizeof(V)));
}

}  // namespace

// --- DwrKeySearch ------------------------------------------------------------------------------------

int DwrKeySearch::LastKeyAtOrBefore(const int32_t* times, int low, int high, float t) const {
  // Halving keeps every key before lo at or below t and every key from hi on above it. Among equal
  // times the last wins: 0, 10, 10, 20 at t = 10 gives index 2.
  int lo = low, hi = high + 1;
  while (lo < hi) {
    const int mid = (lo + hi) / 2;
    if (static_cast<float>(times[mid]) <= t)
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo - 1;
}

void DwrKeySearch::FindKeys(int& first, int& second, const int32_t* times, int count, float t) const {
  // count must be at least 1. The negated comparison also sends a NaN time to the first key.
  if (!(static_cast<float>(times[0]) < t)) {
    first = second = 0;
  } else if (static_cast<float>(times[count - 1]) <= t) {
    first = second = count - 1;
  } else {
    // For times 0, 10, 20 at t = 10 this gives keys 1 and 2, and a blend share of 0 returns key 1
    // exactly. The clamps keep both indices in range even if an overridden search returns one
    // outside.
    first = std::max(0, LastKeyAtOrBefore(times, 0, count - 1, t));
    second = std::min(first + 1, count - 1);
  }
}

// --- DwrAnimTrack ------------------------------------------------------------------------------------

void DwrAnimTrack::Clear() {
  scaleTimes.clear(), rotationTimes.clear(), positionTimes.clear();
  scaleValues.clear(), rotationValues.clear(), positionValues.clear();
}

void DwrAnimTrack::SampleScale(DwrVector3& out, float t) const { Sample(*this, scaleTimes, scaleValues, t, out, Lerp); }
void DwrAnimTrack::SampleRotation(DwrQuat& out, float t) const {
  Sample(*this, rotationTimes, rotationValues, t, out, Slerp);
}
void DwrAnimTrack::SamplePosition(DwrVector3& out, float t) const {
  Sample(*this, positionTimes, positionValues, t, out, Lerp);
}

void DwrAnimTrack::ReduceScaleKeys(float tolerance) { Reduce(scaleTimes, scaleValues, tolerance, Lerp); }
void DwrAnimTrack::ReduceRotationKeys(float tolerance) { Reduce(rotationTimes, rotationValues, tolerance, Slerp); }
void DwrAnimTrack::ReducePositionKeys(float tolerance) { Reduce(positionTimes, positionValues, tolerance, Lerp); }

int DwrAnimTrack::Read(DwrStream& stream) {
  DwrCheckedReader in(stream);
  DwrAnimTrack t;
  if (!ReadKeys(in, t.scaleTimes, t.scaleValues) || !ReadKeys(in, t.rotationTimes, t.rotationValues) ||
      !ReadKeys(in, t.positionTimes, t.positionValues))
    return 0;
  // The lists are moved one by one because the declared copy operations suppress an implicit move
  // of the whole track, which would copy instead. On a failure above, the stream stays where
  // reading stopped.
  scaleTimes = std::move(t.scaleTimes), scaleValues = std::move(t.scaleValues);
  rotationTimes = std::move(t.rotationTimes), rotationValues = std::move(t.rotationValues);
  positionTimes = std::move(t.positionTimes), positionValues = std::move(t.positionValues);
  return 1;
}

void DwrAnimTrack::Write(DwrStream& stream) const {
  WriteKeys(stream, scaleTimes, scaleValues);
  WriteKeys(stream, rotationTimes, rotationValues);
  WriteKeys(stream, positionTimes, positionValues);
}

// --- DwrAnimSet --------------------------------------------------------------------------------------

void DwrAnimSet::ResetTracks() {
  tracks_.clear();
  start_ = end_ = 0;
}

DwrAnimTrack* DwrAnimSet::AddTrack() {
  // Tracks are held by pointer, so the returned address stays valid while more are added, until
  // ResetTracks or a successful Read drops them.
  tracks_.push_back(std::make_unique<DwrAnimTrack>());
  return tracks_.back().get();
}

DwrAnimTrack* DwrAnimSet::Track(int index) const {
  return index >= 0 && index < TrackCount() ? tracks_[size_t(index)].get() : nullptr;
}

void DwrAnimSet::ComputeStart() {
  // The first key list found replaces the old value outright, so a start of 0 left from before
  // does not win over first keys 5 and 8; the result is 5.
  bool found = false;
  for (const auto& t : tracks_)
    for (const auto* times : {&t->rotationTimes, &t->scaleTimes, &t->positionTimes}) {
      if (times->empty()) continue;
      if (!found || times->front() < start_) start_ = times->front();
      found = true;
    }
}

void DwrAnimSet::ComputeEnd() {
  // Likewise an old end of 100 gives way to last keys 20 and 30, leaving 30.
  bool found = false;
  for (const auto& t : tracks_)
    for (const auto* times : {&t->rotationTimes, &t->scaleTimes, &t->positionTimes}) {
      if (times->empty()) continue;
      if (!found || times->back() > end_) end_ = times->back();
      found = true;
    }
}

// Start and end are not stored; Read works them out again from the keys.
void DwrAnimSet::Write(DwrStream& stream) const {
  stream.WriteS32(static_cast<int32_t>(frameMap_.size()));
  for (const auto& [name, index] : frameMap_) {
    stream.WriteString(name);
    stream.WriteS32(index);
  }
  stream.WriteS32(TrackCount());
  for (const auto& t : tracks_) t->Write(stream);
}

int DwrAnimSet::Read(DwrStream& stream) {
  DwrCheckedReader in(stream);
  error_.clear();
  std::vector<std::pair<std::string, int32_t>> entries;
  const int32_t n = in.S32();
  // The smallest entry is 8 bytes: a zero name length and an index.
  if (n > 0 && in.Fits(n, 8))
    for (int32_t i = 0; i < n && in.Ok(); ++i) {
      std::string name = in.String();
      const int32_t index = in.S32();
      entries.emplace_back(std::move(name), index);
    }
  const int32_t count = in.S32();
  // The smallest track is 12 bytes, three zero key counts. A failure among the names above is also
  // caught here, through Ok.
  if (!in.Ok() || !in.Fits(count, 12)) {
    error_ = "the counts run past the end of the file";
    return 0;
  }
  std::vector<std::unique_ptr<DwrAnimTrack>> tracks;
  for (int32_t i = 0; i < count; ++i) {
    tracks.push_back(std::make_unique<DwrAnimTrack>());
    if (!tracks.back()->Read(stream)) {
      error_ = "track " + std::to_string(i) + " runs past the end of the file";
      return 0;
    }
  }
  // Indices can be checked once the track count is known, and this must happen before anything in
  // the set changes.
  for (const auto& [name, index] : entries)
    if (index < 0 || index >= count) {
      error_ = "frame \"" + name + "\" names track " + std::to_string(index) + " of " + std::to_string(count);
      return 0;
    }
  tracks_ = std::move(tracks);
  // A name repeated in the file ends with its last index. Names already in the map but not in the
  // file keep their old index.
  for (auto& [name, index] : entries) frameMap_[name] = index;
  ComputeStart();
  ComputeEnd();
  return 1;
}
