/*
 * Holds the process's one opener in an atomic and passes each open on to it. A later install
 * replaces the earlier one, and opening without an opener or an input gives null.
 */
#include "host/movie/movie_decoder.h"

#include <atomic>

namespace host {

namespace {

std::atomic<MovieDecoderOpener> g_opener{nullptr};

}  // namespace

void MovieDecoderInstall(MovieDecoderOpener opener) { g_opener = opener; }

std::unique_ptr<MovieDecoder> MovieDecoderOpen(std::unique_ptr<MovieInput> input, std::string* error) {
  const MovieDecoderOpener opener = g_opener;
  if (!opener) {
    if (error) *error = "no movie decoder in this program";
    return nullptr;
  }
  if (!input) {
    if (error) *error = "cannot be read";
    return nullptr;
  }
  return opener(std::move(input), error);
}

}  // namespace host
