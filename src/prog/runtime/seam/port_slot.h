// The three forms a port answers with: a test's bound form over the owner's installed one over the
// least form beside the port. A slot is constant-initialized (declare each one constinit), so an owner
// installed from another file's static initializer finds it ready.
#pragma once

template <class Port, class Least>
class PortSlot {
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
