/*
 * Loads named animation sets from text or binary files, keeps them with the playing state and
 * hands them out by name. A text load runs from LoadAnimationXText, which finds the AnimationSet
 * blocks, through ReadAnimation, which adds a track for each Animation, to ReadAnimationKey, which
 * fills it. These readers take no arguments: setLoading_ and trackReading_ tell them where to
 * write and must be set before they run. Parse failures travel as DwrXParseError up to
 * LoadAnimationXText, which turns them into a 0 and a message.
 */
#include "dwr/render/model/dwr_x_parser.h"

#include <cstdio>

#include "dwr/files/dwr_file_stream.h"
#include "dwr/files/dwr_path.h"
#include "dwr/sound/dwr_memory_stream.h"

namespace {

// A fallback chain longer than this is taken for a loop.
constexpr int kMaxFallbacks = 16;

enum : int { KEY_ROTATION = 0, KEY_SCALE = 1, KEY_POSITION = 2, KEY_MATRIX = 4 };

}  // namespace

void DwrXParser::ResetAnimations() {
  sets_.clear();
  setNames_.clear();
  current_.clear();
  time_ = 0.0f;
  hasFallback_ = 0;
  fallback_ = nullptr;
  second_.clear();
  secondWords_[0] = secondWords_[1] = 0;
}

// Only the pointer is kept, so the other store must outlive this one or be replaced here before it
// goes.
void DwrXParser::SetFallback(DwrXParser* fallback) {
  fallback_ = fallback;
  hasFallback_ = fallback ? 1 : 0;
}

DwrAnimSet* DwrXParser::OwnSet(const std::string& name) const {
  const auto it = setNames_.find(name);
  return it == setNames_.end() ? nullptr : sets_[size_t(it->second)].get();
}

// The first store holding the name wins, starting with this one. At most 17 stores are visited,
// this one and 16 fallbacks, so two stores that name each other still end in null.
DwrAnimSet* DwrXParser::FindAnimationSet(const std::string& name) {
  const DwrXParser* store = this;
  for (int hop = 0; store && hop <= kMaxFallbacks; ++hop, store = store->fallback_)
    if (DwrAnimSet* set = store->OwnSet(name)) return set;
  return nullptr;
}

// Only this store is asked: a set that FindAnimationSet would find in a fallback gives 0 here, the
// same as a set that starts at 0.
int DwrXParser::GetAnimationStart(const std::string& name) const {
  const DwrAnimSet* set = OwnSet(name);
  return set ? set->GetStart() : 0;
}

int DwrXParser::GetAnimationEnd(const std::string& name) const {
  const DwrAnimSet* set = OwnSet(name);
  return set ? set->GetEnd() : 0;
}

int DwrXParser::RefuseAnimation(const std::string& path, const std::string& why) {
  // The caller may pass animationError_ itself as the reason: the new text is built in full before
  // it is assigned.
  animationError_ = "animation \"" + path + "\": " + why;
  std::fprintf(stderr, "%s\n", animationError_.c_str());
  return 0;
}

int DwrXParser::AnimationSetFor(const std::string& name) {
  auto it = setNames_.find(name);
  if (it == setNames_.end()) {
    // The index is the position the set is about to take in sets_: with two sets stored, a new
    // name gets 2.
    it = setNames_.emplace(name, static_cast<int>(sets_.size())).first;
    sets_.push_back(std::make_unique<DwrAnimSet>());
  } else {
    sets_[size_t(it->second)]->Clear();
  }
  return it->second;
}

int DwrXParser::LoadAnimation(const std::string& name, const std::string& path) {
  animationError_.clear();
  // The set is made or emptied before the file is opened, so a load that fails has already dropped
  // the old tracks of that name.
  const int index = AnimationSetFor(name);
  const std::string absolute = DwrMakeAbsolutePath(path);
  if (DwrStringToLower(absolute) == "x") return LoadAnimationX(index, absolute);
  DwrFileStream file;
  if (!file.Open(absolute, DwrFileStream::kModeRead)) return 0;
  DwrAnimSet& set = *sets_[size_t(index)];
  return set.Read(file) ? 1 : RefuseAnimation(path, set.Error());
}

int DwrXParser::SaveAnimation(const std::string& name, const std::string& path) {
  const DwrAnimSet* set = OwnSet(name);
  if (!set) return 0;
  DwrMemoryStream out;
  if (!out.Allocate(0)) return 0;
  set->Write(out);
  std::string why;
  if (DwrFileStream::SaveWhole(path, out.Data(), static_cast<size_t>(out.Tell()), &why)) return 1;
  animationError_ = "animation " + why;
  std::fprintf(stderr, "%s\n", animationError_.c_str());
  return 0;
}

int DwrXParser::LoadAnimationX(int set, const std::string& path) {
  if (set < 0 || set >= GetAnimationCount()) return 0;
  DwrFileStream file;
  // The reader counts in 32 bits, so a larger file is refused before the cast below could cut its
  // size.
  if (!file.LoadWhole(path) || file.GetFileSize() > UINT32_MAX) return 0;
  const int result = LoadAnimationXText(set, reinterpret_cast<const char*>(file.GetBuffer()),
                                        static_cast<uint32_t>(file.GetFileSize()));
  return result ? 1 : RefuseAnimation(path, animationError_);
}

int DwrXParser::LoadAnimationXText(int set, const char* text, uint32_t size) {
  if (set < 0 || set >= GetAnimationCount()) return 0;
  setLoading_ = set;
  animationError_.clear();
  std::string format;
  if (!DwrXStoredAsText(text, size, format)) {
    animationError_ = "the X file is stored as \"" + format + "\", not as text";
    return 0;
  }
  Attach(text, size);
  try {
    for (std::string token; NextTopToken(token);) {
      // The name after the keyword goes with the block: in "template AnimationSet { ... }"
      // SeekOpenBrace passes over the name, so it is not taken for data.
      if (token == "template" || token == "Frame" || token == "Material" || token == "Mesh") {
        SeekOpenBrace();
        SkipBlock();
      } else if (token == "AnimationSet") {
        ReadAnimationSet();
      } else if (token == "{") {
        SkipBlock();
      }
    }
  } catch (const DwrXParseError&) {
    animationError_ = Reason() + " (at byte " + std::to_string(Offset()) + ")";
    return 0;
  }
  DwrAnimSet& s = *sets_[size_t(set)];
  // The range waits for the end of the text because several AnimationSet blocks can add tracks to
  // this one set.
  s.ComputeStart();
  s.ComputeEnd();
  return 1;
}

void DwrXParser::ReadAnimationSet() {
  SeekOpenBrace();
  for (;;) {
    const std::string token = NextToken();
    if (token == "Animation")
      ReadAnimation();
    else if (token == "{")
      SkipBlock();
    else if (token == "}")
      break;
  }
}

void DwrXParser::ReadAnimation() {
  DwrAnimSet& set = *sets_[size_t(setLoading_)];
  set.AddTrack();
  trackReading_ = set.TrackCount() - 1;
  SeekOpenBrace();
  for (;;) {
    const std::string token = NextToken();
    if (token == "AnimationKey") {
      ReadAnimationKey();
    } else if (token == "{") {
      // A braced name refers to the frame this track moves. SkipBlock then consumes its closing
      // brace, which would otherwise end the loop. A name met again is mapped to the later track.
      set.FrameMap()[ReadName()] = trackReading_;
      SkipBlock();
    } else if (token == "}") {
      break;
    }
  }
}

void DwrXParser::ReadAnimationKey() {
  DwrAnimTrack& track = *sets_[size_t(setLoading_)]->Track(trackReading_);
  SeekOpenBrace();
  const int type = ReadInt();
  const int values = type == KEY_ROTATION ? 4 : type == KEY_MATRIX ? 16 : 3;
  const bool known = type == KEY_ROTATION || type == KEY_SCALE || type == KEY_POSITION || type == KEY_MATRIX;
  // Each key is a time, a value count and the values, so 10 rotation keys need 60 numbers. The
  // check against the text left comes before the vectors are sized by n.
  const int n = ReadCount(known ? values + 2 : 1);
  if (!known) {
    SkipBlock();
    return;
  }
  std::vector<int32_t> times(static_cast<size_t>(n));
  std::vector<DwrQuat> rotations;
  std::vector<DwrVector3> vectors;
  for (int k = 0; k < n; ++k) {
    times[size_t(k)] = ReadInt();
    const int count = ReadInt();
    if (count != values)
      Fail("an animation key of type " + std::to_string(type) + " has " + std::to_string(count) + " values, not " +
           std::to_string(values));
    if (type == KEY_ROTATION) {
      DwrQuat q;
      // The file stores w first, and the comma operator fixes the order of the reads.
      q.w = ReadFloat(), q.x = ReadFloat(), q.y = ReadFloat(), q.z = ReadFloat();
      rotations.push_back(q);
    } else if (type == KEY_MATRIX) {
      // A matrix key is split into a rotation and the translation in elements 12 to 14. No scale
      // is taken from it; the track gets a scale of 1 at each key time.
      DwrMatrix m;
      for (float& e : m.m) e = ReadFloat();
      DwrQuat q;
      DwrQuatFromMatrix(q, m);
      rotations.push_back(q);
      vectors.push_back({m.m[12], m.m[13], m.m[14]});
    } else {
      DwrVector3 v;
      v.x = ReadFloat(), v.y = ReadFloat(), v.z = ReadFloat();
      vectors.push_back(v);
    }
  }
  SkipBlock();
  // The track is written only after the whole block has parsed, so a failing key leaves its arrays
  // as they were. Assigning replaces them: a later block of the same type wins over an earlier
  // one.
  if (type == KEY_ROTATION || type == KEY_MATRIX) {
    track.rotationTimes = times;
    track.rotationValues = rotations;
  }
  if (type == KEY_MATRIX) {
    track.scaleTimes = times;
    track.scaleValues.assign(size_t(n), DwrVector3{1.0f, 1.0f, 1.0f});
  }
  if (type == KEY_SCALE) {
    track.scaleTimes = times;
    track.scaleValues = vectors;
  }
  if (type == KEY_POSITION || type == KEY_MATRIX) {
    track.positionTimes = times;
    track.positionValues = vectors;
  }
}
