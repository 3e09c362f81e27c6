/*
 * Turns the stored animation name and time into frame poses: UpdatePose has ApplyAnimation pair
 * each track with its frame, ApplyTrack writes the sampled channels, and the world matrices
 * follow.
 */
#include "dwr/render/model/dwr_x_model.h"

DwrXModel::~DwrXModel() { DwrXModel::Clear(); }

void DwrXModel::Clear() {
  DwrXParser::ClearAnimations();
  DwrXMeshLoader::Clear();
}

int DwrXModel::UpdatePose() {
  if (!updateAtDraw_) return 0;
  ApplyAnimation();
  UpdateMatrices();
  return 1;
}

void DwrXModel::ApplyTrack(DwrXFrame& frame, const DwrAnimTrack& track) {
  // A channel without keys is skipped, so the frame keeps the value it last had there.
  if (track.RotationKeyCount()) {
    DwrQuat q;
    track.SampleRotation(q, time_);
    frame.local.SetRotation(&q.x);
  }
  if (track.ScaleKeyCount()) {
    DwrVector3 s;
    track.SampleScale(s, time_);
    frame.local.SetScale(&s.x);
  }
  if (track.PositionKeyCount()) {
    DwrVector3 p;
    track.SamplePosition(p, time_);
    frame.local.SetTranslation(&p.x);
  }
  frame.local.Update();
}

void DwrXModel::ApplyAnimation() {
  // The search includes fallback stores, so the set may belong to another model.
  const DwrAnimSet* set = FindAnimationSet(current_);
  if (!set) return;
  for (const auto& [name, index] : set->FrameMap()) {
    const auto it = frameNames_.find(name);
    DwrXFrame* frame = it == frameNames_.end() ? nullptr : Frame(it->second);
    const DwrAnimTrack* track = set->Track(index);
    if (frame && track) ApplyTrack(*frame, *track);
  }
}
