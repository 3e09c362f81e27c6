// The animation store of a PC model: named animation sets (DwrAnimSet) loaded from ".x" text files or
// from binary animation files, the animation being played and its time. A store may name a fallback
// store that is asked for sets it does not hold, so one model can play another's animations.
//
// In an ".x" animation file every AnimationSet adds its tracks to the one set the caller names; the
// model data of the file is skipped. Damaged files are refused with a message naming the file and the
// fault (AnimationError(), and one line on standard error).
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "dwr/render/model/dwr_anim_set.h"
#include "dwr/render/model/dwr_x_parser_base.h"

class DwrXParser : public DwrXParserBase {
 public:
  DwrXParser() = default;
  ~DwrXParser() override = default;

  // The readers of Animation, AnimationSet and AnimationKey templates (keyword read).
  virtual void ReadAnimationSet();
  virtual void ReadAnimation();
  virtual void ReadAnimationKey();
  // Adds the file's tracks to set `set`; 1 read, 0 missing or refused.
  virtual int LoadAnimationX(int set, const std::string& path);
  // The same on text in memory; 0 (AnimationError says why) when refused. Nothing is printed.
  int LoadAnimationXText(int set, const char* text, uint32_t size);
  // A new or emptied set of that name; its index.
  int AnimationSetFor(const std::string& name);
  // No sets, names, animation or fallback; time 0.
  virtual void ResetAnimations();
  virtual void ClearAnimations() { ResetAnimations(); }
  // Into the set of that name (made when new, emptied when it exists): X text for an ".x" path, else
  // the binary form. 1 read, 0 when the file is missing or refused.
  virtual int LoadAnimation(const std::string& name, const std::string& path);
  // The binary form, written whole through a temporary file; 0 for an unknown name or a failed write.
  virtual int SaveAnimation(const std::string& name, const std::string& path);
  virtual int GetAnimationCount() const { return static_cast<int>(sets_.size()); }
  // The set's first and last key times; 0 for an unknown name.
  virtual int GetAnimationStart(const std::string& name) const;
  virtual int GetAnimationEnd(const std::string& name) const;
  virtual void SetAnimation(const std::string& name) { current_ = name; }
  virtual void SetTime(float time) { time_ = time; }
  virtual std::string GetAnimation() const { return current_; }
  virtual float GetTime() const { return time_; }
  // Kept for callers; nothing reads them.
  virtual void SetSecondAnimation(const std::string& name) { second_ = name; }
  virtual void SetSecondWordA(int value) { secondWords_[0] = value; }
  virtual void SetSecondWordB(int value) { secondWords_[1] = value; }
  virtual void SetFallback(DwrXParser* fallback);
  // This store's set of that name, else the fallback's; null when neither has it.
  virtual DwrAnimSet* FindAnimationSet(const std::string& name);

  const std::string& AnimationError() const { return animationError_; }

 protected:
  DwrAnimSet* OwnSet(const std::string& name) const;
  int RefuseAnimation(const std::string& path, const std::string& why);

  std::vector<std::unique_ptr<DwrAnimSet>> sets_;
  std::map<std::string, int> setNames_;
  std::string current_;
  float time_ = 0.0f;
  int hasFallback_ = 0;
  DwrXParser* fallback_ = nullptr;
  int setLoading_ = 0;
  int trackReading_ = 0;
  std::string second_;
  int secondWords_[2] = {};
  std::string animationError_;
};
