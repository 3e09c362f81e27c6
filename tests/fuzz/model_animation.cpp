// fuzz-link: dwr
// The animation readers on arbitrary bytes: the first byte picks the binary form (0) or ".x" text.
// Whatever loads is played on a model with the frames it names, sampled, thinned and written again;
// a binary set must read back from what it wrote and write the same bytes.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "dwr/render/model/dwr_model.h"
#include "dwr/render/model/x_fixture.h"
#include "fuzz/bytes_stream.h"
#include "fuzz/fuzz_seeds.h"
#include "dwr/render/render_fixture.h"

namespace {

// Built once by the initializer and shared by every input, so anything one run loads into it stays
// until the next run clears it.
DwrModel* g_model = nullptr;

// Puts the kind byte ahead of the payload, the same layout the fuzz entry takes apart: 0 for the
// binary form, anything else for text.
void Seed(const char* folder, int n, uint8_t kind, const std::vector<uint8_t>& bytes) {
  std::vector<uint8_t> s{kind};
  s.insert(s.end(), bytes.begin(), bytes.end());
  FuzzWriteSeed(folder, n, s.data(), s.size());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // In the ".x" format key types 0, 1, 2 and 4 are rotation, scale, position and matrix, so these
  // two tracks cover all four.
  const std::string text =
      "xof 0303txt 0032\nAnimationSet Walk {\n Animation { { bone__01 }\n"
      "  AnimationKey { 2; 2; 0;3;0,0,0;;, 10;3;10,0,0;;; }\n  AnimationKey { 0; 2; 0;4;1,0,0,0;;, 8;4;0,0,1,0;;; }\n"
      "  AnimationKey { 1; 1; 5;3;1,2,1;;; }\n }\n Animation { { bone__00 } AnimationKey { 4; 1; "
      "3;16;1,0,0,0,0,1,0,0,0,0,1,0,1,2,3,1;;; } }\n}\n";
  if (const char* folder = std::getenv("FUZZ_WRITE_SEEDS")) {
    DwrModel m;
    const int set = m.AnimationSetFor("walk");
    m.LoadAnimationXText(set, text.data(), static_cast<uint32_t>(text.size()));
    BufferStream out;
    m.FindAnimationSet("walk")->Write(out);
    Seed(folder, 0, 0, out.Bytes());
    Seed(folder, 1, 1, std::vector<uint8_t>(text.begin(), text.end()));
    // Leaves before the shared model is built, since writing seeds needs only the local one.
    std::exit(0);
  }
  const std::string tube = xfix::SkinnedTube(3, 2, 3, 0.5f, 0.2f);
  g_model = new DwrModel();
  g_model->LoadFromMemory(reinterpret_cast<const uint8_t*>(tube.data()), static_cast<uint32_t>(tube.size()), 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 18)) return 0;
  // An exact-size copy lets a sanitizer catch a read past the end. The size check above makes data
  // + 1 valid, and a one-byte input gives an empty body.
  std::vector<uint8_t> body(data + 1, data + size);
  // Drops the previous input's set, so the result depends on this input alone.
  g_model->ClearAnimations();
  const int set = g_model->AnimationSetFor("fuzz");
  DwrAnimSet* s = g_model->FindAnimationSet("fuzz");
  if (data[0] == 0) {
    BytesStream in(body.data(), body.size());
    if (!s->Read(in)) return 0;
  } else if (!g_model->LoadAnimationXText(set, reinterpret_cast<const char*>(body.data()), static_cast<uint32_t>(body.size()))) {
    return 0;
  }
  g_model->SetAnimation("fuzz");
  // Samples before the start, at it, at a fractional time and at a very large one.
  for (float t : {-1.0f, 0.0f, 2.5f, 1e9f}) {
    g_model->SetTime(t);
    g_model->UpdatePose();
  }
  BufferStream out;
  s->Write(out);
  DwrAnimSet back;
  BufferStream in(out.Bytes());
  if (!back.Read(in)) std::abort();
  BufferStream again;
  back.Write(again);
  // Compares two written forms and not the input, so input bytes that the writer would lay out
  // differently do not count as a failure.
  if (again.Bytes() != out.Bytes()) std::abort();
  // Thinning changes the keys in place, so it comes after the round trip, which needs the set as
  // it was loaded.
  for (int i = 0; i < s->TrackCount(); ++i) {
    DwrAnimTrack& t = *s->Track(i);
    t.ReduceScaleKeys(0.01f);
    t.ReduceRotationKeys(0.01f);
    t.ReducePositionKeys(0.01f);
  }
  return 0;
}
