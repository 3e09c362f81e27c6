/*
 * Keeps one movie graph at a time behind a texture's interface and passes play, stop, seek and
 * time calls on to the graph's player. Opening closes the former movie first, and a failure leaves
 * the texture closed. The path is remembered, so that a lost device can be answered by closing the
 * movie and a reset one by opening, seeking and playing it again.
 */
#include "dwr/movie/dwr_movie_texture.h"

#include <cmath>
#include <cstdio>

#include "dwr/files/dwr_path.h"

// Both device callbacks test this flag before they close or reopen the movie.
DwrMovieTexture::DwrMovieTexture() { lostWithDevice_ = 1; }

DwrMovieTexture::~DwrMovieTexture() { Close(); }

bool DwrMovieTexture::Open(const std::string& path) {
  Close();
  path_ = path;
  std::string error;
  const std::string host = DwrHostPath(path);
  if (host.empty()) {
    error = "no such file";
  } else {
    auto* graph = new DwrMovieGraph();
    if (graph->Build(host::MovieFileInput(host), true, &error))
      graph_ = graph;
    else
      delete graph;
  }
  if (!graph_) {
    std::fprintf(stderr, "movie: %s: %s\n", path.c_str(), error.c_str());
    return false;
  }
  width_ = graph_->VideoWidth();
  height_ = graph_->VideoHeight();
  return true;
}

bool DwrMovieTexture::Play() {
  playing_ = 1;
  if (!graph_) return false;
  graph_->Player()->Play();
  return true;
}

bool DwrMovieTexture::Stop() {
  playing_ = 0;
  if (!graph_) return false;
  graph_->Player()->Stop();
  return true;
}

bool DwrMovieTexture::SetPosition(int64_t seconds) {
  if (!graph_) return false;
  graph_->Player()->Seek(static_cast<double>(seconds));
  return true;
}

int64_t DwrMovieTexture::GetPosition() {
  // A microsecond of slack: a clock of whole frames (n / 30 s, not exact in binary) that reaches a
  // second counts it, whatever frame the movie started at.
  constexpr double kSlack = 1e-6;
  return graph_ ? static_cast<int64_t>(std::trunc(graph_->Player()->Clock() + kSlack)) : 0;
}

int64_t DwrMovieTexture::GetDuration() {
  return graph_ ? static_cast<int64_t>(std::trunc(graph_->Player()->Info().duration)) : 0;
}

void DwrMovieTexture::Close() {
  delete graph_;
  graph_ = nullptr;
}

host::d3d::Texture* DwrMovieTexture::GetD3DTexture() const { return graph_ ? graph_->Texture() : nullptr; }

int DwrMovieTexture::OnLostDevice() {
  if (graph_ && lostWithDevice_) {
    restorePending_ = 1;
    // Both values are saved before Stop and Close: Stop clears playing_, and GetPosition gives 0
    // once the graph is gone.
    savedPlaying_ = playing_;
    savedPosition_ = GetPosition();
    Stop();
    Close();
  }
  return 1;
}

int DwrMovieTexture::OnResetDevice() {
  if (lostWithDevice_ && restorePending_) {
    restorePending_ = 0;
    Open(path_);
    SetPosition(savedPosition_);
    if (savedPlaying_) Play();
  }
  return 1;
}
