// The slot of an enemy port: the shared port slot (a test's bound form over the owner's installed one
// over the least form).
#pragma once

#include "prog/runtime/seam/port_slot.h"

template <class Port, class Least>
using EmPortSlot = PortSlot<Port, Least>;
