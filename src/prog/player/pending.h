// What the player calls of the partner classes, which are not built yet. The least bodies
// (pending.cpp) let the player act without a partner class: the partner operations change only the
// routine bytes and the fields the interface itself declares.
#pragma once

#include <cstdint>

// ---- The partner classes -------------------------------------------------------------------------

class PartnerBase;
void PartnerSetMode(PartnerBase* partner, int mode);
void PartnerSense(PartnerBase* partner);
