// The animation layer of PC models: the loader with an animation store. Before the world matrices
// are computed, every track of the current animation set is sampled at the current time into the
// local pose of the frame it names (frames the set names but the model lacks are left alone). A model
// whose current animation names no set keeps its stored local poses.
#pragma once

#include "dwr/render/model/dwr_x_mesh_loader.h"
#include "dwr/render/model/dwr_x_parser.h"

class DwrXModel : public DwrXMeshLoader, public DwrXParser {
 public:
  DwrXModel() { skinned_ = 1; }
  ~DwrXModel() override;

  // 0 while the update at draw is off; otherwise ApplyAnimation, then the world matrices.
  int UpdatePose() override;
  // The animations dropped, then the loader cleared.
  void Clear() override;
  virtual void ApplyTrack(DwrXFrame& frame, const DwrAnimTrack& track);
  virtual void ApplyAnimation();
};
