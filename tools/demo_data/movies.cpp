// The movies: the one r100 plays when the player reaches its area 21 ("movie/r100c00.sfd", read as
// "movie/r100c00.mpg"), one for every scene (the event player plays "movie/<scene>.sfd" beside each)
// and the title's attract clip, each three seconds of MPEG-1 pictures and sound made with the FFmpeg
// libraries the game plays movies with.
#include "demo_files.h"
#include "movie/movie_clips.h"

namespace demo {

void AddMovies(Files& files) {
  movie_test::ClipDef clip;
  clip.kind = movie_test::ClipDef::kMpeg1System;
  clip.width = 320, clip.height = 240;
  clip.frames = 90;
  clip.changeEvery = 30;
  const std::vector<uint8_t> movie = movie_test::MakeClip(clip);
  files.push_back({"movie/r100c00.mpg", movie});
  for (const std::string& scene : SceneNames()) files.push_back({"movie/" + scene + ".mpg", movie});
  // The title's attract clip ("movie/demo1.sfd" and "movie/demo1.avi" in turn, both read as
  // "movie/demo1.mpg").
  files.push_back({"movie/demo1.mpg", movie});
}

}  // namespace demo
