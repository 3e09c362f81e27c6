// The knife the player holds while an enemy's sequence has him climb or struggle: one record for the
// player, whoever made it. A second request while one is live hands back the live one; only its maker
// releases it, and a maker that is gone leaves it to the next release of any maker.
#pragma once

#include "prog/enemy/seam/em_blocks.h"

class EnemyBase;
class ModelObject;

// The knife of the blocks, drawn by the drawing model, on the player's joint (null when none is made).
ModelObject* EmKnifeMake(EnemyBase* maker, const EmBlock& model, const EmBlock& texture, const char* drawModel,
                         ModelObject* player, int joint);
// The knife in the hand as the sequences hold it: made as EmKnifeMake makes it, with no collision body
// and the volume (type, joint, size, flags); null when none is made.
struct EmKnifeVolume {
  int type, joint;
  Vec4 size;
  int flags;
};
ModelObject* EmKnifeMakeInHand(EnemyBase* maker, const EmBlock& model, const EmBlock& texture, const char* drawModel,
                               ModelObject* player, int joint, const EmKnifeVolume& volume);
// The live knife, or null.
ModelObject* EmKnifeGet();
// The maker's knife released (nothing when another live unit made it).
void EmKnifeRelease(const EnemyBase* maker);
