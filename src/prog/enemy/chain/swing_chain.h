// A carried object's chain record (ObjSwingChain, prog/enemy/seam/em_blocks.h) as the solver takes it: the
// swing runs its chain on this form, and the record's owner pins and frees its elements through it.
#pragma once

#include "prog/world/chain/chain.h"

struct ObjSwingChain;

// The record's tables and values as a ChainDesc (the tables stay the record's).
void ObjSwingChainDesc(const ObjSwingChain& record, ChainDesc* out);
