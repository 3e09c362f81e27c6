// Small questions about a member that the family's checks ask again and again.
#pragma once

#include "prog/enemy/common/em_common.h"
#include "prog/runtime/memory/work.h"

inline bool EmSees(const EmCommon* u) { return u->aiFlags & EM_AI_SEES_PLAYER; }
inline bool EmSeesPartner(const EmCommon* u) { return u->aiFlags & EM_AI_SEES_PARTNER; }
inline bool EmChasesPartner(const EmCommon* u) { return u->aiFlags & EM_AI_PARTNER_TARGET; }
inline bool EmHeadless(const EmCommon* u) { return u->aiFlags & EM_AI_HEAD_DESTROYED; }
// A live head prop or mount.
inline bool EmHasHeadProp(const EmCommon* u) { return u->bodyLink.object.Get() != nullptr; }
inline bool EmHasMount(const EmCommon* u) { return u->bodyLink2.Get() != nullptr; }
inline bool EmHasMountOrProp(const EmCommon* u) { return EmHasHeadProp(u) || EmHasMount(u); }
inline bool EmHolds(const EmCommon* u) { return u->heldObject.Get() != nullptr; }
// Variants 10 and 13, the armoured ones.
inline bool EmArmoured(const EmCommon* u) { return u->variant == 10 || u->variant == 13; }
inline bool EmFuseBurns(const EmCommon* u) { return u->heldKind == 9 && u->fuseTimer != 0; }
inline uint8_t EmRank() { return g_SystemWork->game.rank; }
inline uint16_t EmRoom() { return g_SystemWork->game.currentRoom; }
// The gore byte (the second language byte): the gory variants of the kills.
inline bool EmGoreOn() { return g_OptionWork->language2 != 0; }
