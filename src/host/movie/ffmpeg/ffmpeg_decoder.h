// The movie decoder on FFmpeg: libavformat reads the container through our own I/O callbacks over a
// MovieInput, the first video stream and the first audio stream are decoded with libavcodec (one
// thread each, so that runs repeat exactly), pictures are converted by libswscale to X8R8G8B8 at the
// video's own size and sound by libswresample to 44,100 Hz 16-bit stereo.
#pragma once

#include <memory>
#include <string>

#include "host/movie/movie_decoder.h"

namespace host {

// Installs this decoder as the process's movie decoder (MovieDecoderInstall).
void MovieUseFfmpeg();
std::unique_ptr<MovieDecoder> FfmpegMovieOpen(std::unique_ptr<MovieInput> input, std::string* error);
// The libswscale flags the pictures are converted with.
extern const int kFfmpegMovieScaleFlags;

}  // namespace host
