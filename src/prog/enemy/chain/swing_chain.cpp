/*
 * Copies a carried object's chain values into a reset ChainDesc; the record must outlive the
 * result, which points at its tables.
 */
#include "prog/enemy/chain/swing_chain.h"

#include "prog/enemy/seam/em_blocks.h"

void ObjSwingChainDesc(const ObjSwingChain& r, ChainDesc* out) {
  *out = ChainDesc{};
  out->count = r.count;
  out->joints = r.joints;
  out->parent = r.parents;
  out->tip = r.children;
  out->bendLimitTable = r.weights;
  out->gravity = r.lengthScale;
  out->damping = r.coefficientA;
  out->stiffness = r.coefficientB;
  out->flags = r.flagCount;
}
