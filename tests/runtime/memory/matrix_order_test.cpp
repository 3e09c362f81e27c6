// The game's matrix product and the renderer's take their operands in opposite orders; both compose a
// child's local matrix under its parent's world matrix the same way once called accordingly.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "dwr/render/dwr_math.h"
#include "prog/runtime/memory/vecmath.h"

namespace runtime_memory_matrix_order_test {

namespace {

TEST(MatrixOrder, GameAndRendererProductsComposeAParentAndChildAlike) {
  Mtx44 parent, child, spin;
  MtxMakeRotAxis(&spin, 'y', 0.7f);
  MtxMakeTranslation(&parent, 10.0f, 0.0f, 0.0f);
  MtxMul(&parent, &spin, &parent);  // spin first, then move: b x a
  MtxMakeTranslation(&child, 0.0f, 0.0f, 2.0f);

  Mtx44 gameWorld;
  MtxMul(&parent, &child, &gameWorld);  // child x parent

  DwrMatrix renderWorld, local, world;
  std::memcpy(local.m, child.m, sizeof local.m);
  std::memcpy(world.m, parent.m, sizeof world.m);
  DwrMatrixMultiply(renderWorld, local, world);  // local x world
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(renderWorld.m[i], gameWorld.m[i], 1e-5f) << i;

  // The child's origin lands 2 along the parent's turned z axis, beside the parent's place.
  EXPECT_NEAR(gameWorld.m[12], 10.0f + 2.0f * spin.m[8], 1e-5f);
  EXPECT_NEAR(gameWorld.m[14], 2.0f * spin.m[10], 1e-5f);

  // With the operands swapped the two products differ.
  DwrMatrix swapped;
  DwrMatrixMultiply(swapped, world, local);
  EXPECT_GT(std::fabs(swapped.m[12] - gameWorld.m[12]) + std::fabs(swapped.m[14] - gameWorld.m[14]), 0.1f);
}

}  // namespace

}  // namespace runtime_memory_matrix_order_test
