// The three forms an enemy port answers with: a test's bound form over the owner's installed one over
// the least form beside the port. A slot is constant-initialized (each is declared constinit), so an
// owner installed from another file's static initializer finds it ready.
#pragma once

template <class Port, class Least>
class EmPortSlot {
 public:
  Port& Get() { return bound_ ? *bound_ : Installed(); }
  Port& Installed() { return installed_ ? *installed_ : least_; }
  void Install(Port* owner) { installed_ = owner; }
  void Bind(Port* port) { bound_ = port; }

 private:
  Least least_;
  Port* installed_ = nullptr;
  Port* bound_ = nullptr;
};
