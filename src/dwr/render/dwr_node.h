// The interface of everything the node lists draw: four phases, phase 3 the draw pass, run by number
// through Invoke.
#pragma once

#include <cstdint>

class DwrNode {
 public:
  virtual uint32_t Phase0(uint32_t argument) = 0;
  virtual uint32_t Phase1(uint32_t argument) = 0;
  virtual uint32_t Phase2(uint32_t argument) = 0;
  virtual uint32_t Phase3(uint32_t argument) = 0;

  // phase is 0 to 3.
  uint32_t Invoke(int phase, uint32_t argument) { return (this->*kPhases[phase & 3])(argument); }
  uint32_t Invoke(int phase) { return Invoke(phase, 0); }

 protected:
  ~DwrNode() = default;  // nodes are destroyed through their own classes

 private:
  using PhaseFn = uint32_t (DwrNode::*)(uint32_t);
  static constexpr PhaseFn kPhases[4] = {&DwrNode::Phase0, &DwrNode::Phase1, &DwrNode::Phase2,
                                         &DwrNode::Phase3};
};
