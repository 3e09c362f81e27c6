// A texture whose picture is a playing movie: it opens a movie file, plays, stops, seeks and tells
// the time in whole seconds, and survives the loss of the display device by closing its movie and
// opening it again at the second it had reached. Its texture is the movie graph's (DwrMovieGraph),
// into which the picture due is uploaded when a sprite asks for it while drawing.
#pragma once

#include <cstdint>
#include <string>

#include "dwr/movie/dwr_movie_graph.h"
#include "dwr/render/dwr_texture.h"

// COM needs no set-up here: the movie task's calls do nothing.
inline void CoInitialize() {}
inline void CoUninitialize() {}

class DwrMovieTexture : public DwrTexture {
 public:
  DwrMovieTexture();
  // With a graph open: stops and closes it, keeping whether it played and the whole second reached.
  int OnLostDevice() override;
  // Opens the movie again at that second, playing when it played.
  int OnResetDevice() override;
  ~DwrMovieTexture() override;
  void Release() override { Close(); }
  // The graph's texture with the picture due now; null while closed.
  host::d3d::Texture* GetD3DTexture() const override;

  // The game path's file (any letter case, "\" or "/"), with its sound on; false (closed, one line
  // on standard error naming the file and the fault) when it cannot be played.
  virtual bool Open(const std::string& path);
  // Both false while closed (the playing flag is set all the same).
  virtual bool Play();
  virtual bool Stop();
  virtual bool SetPosition(int64_t seconds);
  // Whole seconds, truncated (a microsecond short of a second counts it); 0 while closed.
  virtual int64_t GetPosition();
  virtual int64_t GetDuration();
  virtual void Close();

  const std::string& GetPath() const { return path_; }
  DwrMovieGraph* GetGraph() const { return graph_; }
  int32_t IsPlaying() const { return playing_; }

 private:
  std::string path_;
  DwrMovieGraph* graph_ = nullptr;
  int64_t savedPosition_ = 0;
  int32_t savedPlaying_ = 0;
  int32_t playing_ = 0;
};
