// Key-framed skeletal animation: a set is named tracks, one per frame (bone), each holding up to three
// key lists (scale, rotation, position) with integer key times. Sampling holds the end keys outside
// the keys and blends between them: linearly for scale and position, along the shorter arc for
// rotations. The set's stream form is the binary animation file:
//
//   s32 N, N entries { u32 length, name bytes, s32 track index }   (written in name order)
//   s32 T, T tracks  { s32 S, S s32 times, S x 3 floats (scale);
//                      s32 R, R s32 times, R x 4 floats (rotation x, y, z, w);
//                      s32 P, P s32 times, P x 3 floats (position) }
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "dwr/render/dwr_math.h"

class DwrStream;

// The key-time search the tracks sample with.
class DwrKeySearch {
 public:
  virtual ~DwrKeySearch() = default;
  // The last index from low to high whose time is at most t (low - 1 when there is none).
  virtual int LastKeyAtOrBefore(const int32_t* times, int low, int high, float t) const;
  // The two keys around t: both the first key before it, both the last key after it.
  virtual void FindKeys(int& first, int& second, const int32_t* times, int count, float t) const;
};

class DwrAnimTrack : public DwrKeySearch {
 public:
  DwrAnimTrack() = default;
  DwrAnimTrack(const DwrAnimTrack&) = default;
  DwrAnimTrack& operator=(const DwrAnimTrack&) = default;
  ~DwrAnimTrack() override = default;

  // Every key list emptied.
  virtual void Clear();
  // Each kind is sampled only when it has keys (out untouched otherwise).
  virtual void SampleScale(DwrVector3& out, float t) const;
  virtual void SampleRotation(DwrQuat& out, float t) const;
  virtual void SamplePosition(DwrVector3& out, float t) const;
  // Drops the keys that the interpolation of their kept neighbours reproduces within the tolerance.
  virtual void ReduceScaleKeys(float tolerance);
  virtual void ReduceRotationKeys(float tolerance);
  virtual void ReducePositionKeys(float tolerance);
  // One track record. Read refuses (0, the track left as it was) counts that are negative or do not
  // fit the bytes the stream holds.
  virtual int Read(DwrStream& stream);
  virtual void Write(DwrStream& stream) const;

  int ScaleKeyCount() const { return static_cast<int>(scaleTimes.size()); }
  int RotationKeyCount() const { return static_cast<int>(rotationTimes.size()); }
  int PositionKeyCount() const { return static_cast<int>(positionTimes.size()); }

  std::vector<int32_t> scaleTimes, rotationTimes, positionTimes;
  std::vector<DwrVector3> scaleValues;
  std::vector<DwrQuat> rotationValues;
  std::vector<DwrVector3> positionValues;
};

class DwrAnimSet {
 public:
  DwrAnimSet() = default;
  DwrAnimSet(const DwrAnimSet&) = delete;
  DwrAnimSet& operator=(const DwrAnimSet&) = delete;
  virtual ~DwrAnimSet() = default;

  // Tracks dropped, start and end 0; the frame map stays.
  virtual void ResetTracks();
  virtual void Clear() { ResetTracks(); }
  // The smallest first key time (ComputeStart) and largest last key time (ComputeEnd) over every
  // track and kind; no key leaves them as they were.
  virtual void ComputeStart();
  virtual void ComputeEnd();
  virtual int GetStart() const { return start_; }
  virtual int GetEnd() const { return end_; }
  virtual void Write(DwrStream& stream) const;
  // Replaces the tracks and adds the entries to the frame map, then computes start and end. Refuses
  // (0, the set unchanged) counts that do not fit the stream and map entries that name no track;
  // Error() then says why.
  virtual int Read(DwrStream& stream);

  // A new empty track at the end; its index is TrackCount() - 1.
  DwrAnimTrack* AddTrack();
  int TrackCount() const { return static_cast<int>(tracks_.size()); }
  // Null outside 0 to TrackCount() - 1.
  DwrAnimTrack* Track(int index) const;
  std::map<std::string, int>& FrameMap() { return frameMap_; }
  const std::map<std::string, int>& FrameMap() const { return frameMap_; }
  const std::string& Error() const { return error_; }

 private:
  std::vector<std::unique_ptr<DwrAnimTrack>> tracks_;
  std::map<std::string, int> frameMap_;
  int start_ = 0;
  int end_ = 0;
  std::string error_;
};
