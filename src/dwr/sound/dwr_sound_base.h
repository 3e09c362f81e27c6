// The common base of the sound classes (buffer, stream, device): only a virtual destructor, so that
// any of them can be released through a base pointer.
#pragma once

class DwrSoundBase {
 public:
  DwrSoundBase() = default;
  virtual ~DwrSoundBase();
};
