/*
 * Loads a small skinned tube from a temporary folder and follows its instances through the model
 * cache, an object's data nodes and the two portrait slots. Instances of one path share a cached
 * geometry source but are counted separately from it, so releasing sources and destroying
 * instances are different steps with separate counts. The cache, the set of live instances and the
 * portraits outlive a single test, so the fixture empties them before and after each one.
 */
#include "prog/world/model/model_pmd.h"

#include <gtest/gtest.h>

#include "dwr/dwr_temp_tree.h"
#include "dwr/render/model/dwr_model.h"
#include "dwr/render/model/x_fixture.h"
#include "world/model_pools.h"

namespace world_model_model_pmd_test {

namespace {

class ModelPmd : public worldtest::ModelPools {
 protected:
  void SetUp() override {
    // The base sets up the part and data pools, which the attachment test needs for its nodes.
    ModelPools::SetUp();
    ModelPmdReleaseAll();
    ModelPortraitRelease();
    tube_ = tree_.Host("tube.x");
    tree_.File("tube.x", xfix::SkinnedTube(3, 3, 4, 0.5f, 0.2f));
  }
  void TearDown() override {
    ModelPmdReleaseAll();
    ModelPortraitRelease();
  }
  DwrTempTree tree_;
  std::string tube_;
};

TEST_F(ModelPmd, TwoRequestsShareOneSourceLoadedOnce) {
  // The two requests differ in class on purpose: the path alone decides whether a source is
  // shared.
  DwrModel* a = ModelPmdInstance(tube_, MODEL_PMD_CLASS_ROOM);
  DwrModel* b = ModelPmdInstance(tube_, MODEL_PMD_CLASS_STAGE);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, b);
  EXPECT_EQ(a->GeometrySource(), b->GeometrySource());
  EXPECT_EQ(ModelPmdCacheCount(), 1u);
  EXPECT_EQ(ModelPmdLiveCount(), 2u);
  EXPECT_EQ(ModelPmdFindOrLoad(tube_, 0), a->GeometrySource());
}

TEST_F(ModelPmd, FailuresAreNotCachedAndARetryLoads) {
  const std::string later = tree_.Host("later.x");
  // The file does not exist yet. If the failure were remembered, the second request would still
  // get null after the file is written.
  EXPECT_EQ(ModelPmdInstance(later, 1), nullptr);
  EXPECT_EQ(ModelPmdCacheCount(), 0u);
  EXPECT_EQ(ModelPmdLiveCount(), 0u);
  tree_.File("later.x", xfix::SkinnedTube(2, 2, 3, 0.5f, 0.2f));
  EXPECT_NE(ModelPmdInstance(later, 1), nullptr);
}

TEST_F(ModelPmd, CacheClassesAndReleasesLeaveNoInstancePointingAtADeletedSource) {
  tree_.File("stage.x", xfix::SkinnedTube(2, 2, 3, 0.5f, 0.2f));
  DwrModel* room = ModelPmdInstance(tube_, MODEL_PMD_CLASS_ROOM);
  DwrModel* stage = ModelPmdInstance(tree_.Host("stage.x"), MODEL_PMD_CLASS_STAGE);
  // Releases the room class only, so the tube's source goes and the one for stage.x stays.
  ModelPmdCacheRelease(MODEL_PMD_CLASS_ROOM);
  EXPECT_EQ(ModelPmdCacheCount(), 1u);
  EXPECT_EQ(room->GeometrySource(), room);  // emptied, draws nothing
  EXPECT_EQ(room->FrameCount(), 0);
  EXPECT_NE(stage->GeometrySource(), stage);
  EXPECT_EQ(room->Phase3(0), 1u);
  // Class 0 releases the sources of all classes, yet both instances stay alive until they are
  // destroyed.
  ModelPmdCacheRelease(0);
  EXPECT_EQ(ModelPmdCacheCount(), 0u);
  EXPECT_EQ(ModelPmdLiveCount(), 2u);
  DwrModel outside;
  ModelPmdDestroy(&outside);  // not in the set: ignored
  EXPECT_EQ(ModelPmdLiveCount(), 2u);
  ModelPmdDestroy(stage);
  EXPECT_EQ(ModelPmdLiveCount(), 1u);
  // Null destroys whatever instances are left, here the room one.
  ModelPmdDestroy(nullptr);
  EXPECT_EQ(ModelPmdLiveCount(), 0u);
}

TEST_F(ModelPmd, AttachmentToTheObjectsNodes) {
  ModelObject m;
  ModelData* first = Bind(&m, worldtest::ThreeJoints());
  ASSERT_NE(first, nullptr);
  ModelData* extra = ModelDataCreate(g_DataPool, blocks_[0].data(), blocks_[0].size(), packs_[0].data(), packs_[0].size());
  ModelAddData(&m, extra);

  // With no node given, the instance goes to the object and to its first node.
  DwrModel* main = ModelPmdAttach(tube_, &m, nullptr, 1);
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(m.drawModel, main);
  EXPECT_EQ(first->drawModel, main);
  DwrModel* part = ModelPmdAttach(tube_, &m, extra, 1);
  EXPECT_EQ(extra->drawModel, part);
  EXPECT_EQ(m.drawModel, main);  // an extra node leaves the main model
  // The part takes its matrices from the main model and so follows its pose.
  EXPECT_EQ(part->MatrixSource(), main);
  ModelData loose;
  // EXPECT_EQ takes its operands by reference, so loose.drawModel is read after the call has set
  // it.
  EXPECT_EQ(ModelPmdAttach(tube_, nullptr, &loose, 1), loose.drawModel);
  EXPECT_EQ(ModelPmdAttach(tree_.Host("missing.x"), &m, extra, 1), nullptr);
  EXPECT_EQ(extra->drawModel, part);  // a failed load attaches nothing

  // Destroying the main model takes it off the part that follows it; releasing the data destroys
  // the nodes' instances.
  ModelPmdDestroy(main);
  // Cleared by hand so that the release below does not meet a pointer to the destroyed main model.
  m.drawModel = first->drawModel = nullptr;
  EXPECT_EQ(part->MatrixSource(), nullptr);
  const size_t live = ModelPmdLiveCount();
  ModelReleaseData(&m);
  // Only the extra node's instance goes; the loose one belongs to no object and is left to
  // TearDown.
  EXPECT_EQ(ModelPmdLiveCount(), live - 1);
  loose.drawModel = nullptr;
}

TEST_F(ModelPmd, PortraitsLoadOnlyWhenTheKindChanges) {
  // Portrait paths are relative, so the base folder is pointed at the temporary tree.
  DwrBaseScope base(tree_.Root());
  // Empty files first put the folder and the names in place; the saves below then fill them.
  for (int i = 0; i < 10; ++i) tree_.File("XFile/Sub/tel/tel0001_" + std::to_string(i) + ".pmd", "");
  DwrModel source;
  ASSERT_EQ(source.Load(tube_), 1);
  for (int i = 0; i < 10; ++i) ASSERT_EQ(source.SavePmd(tree_.Host("XFile/Sub/tel/tel0001_" + std::to_string(i) + ".pmd")), 1);
  ModelObject speaker;
  DwrModel* a = ModelPortraitA(0, &speaker);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(ModelPortraitKind(0), 0);
  EXPECT_EQ(a->MorphTargetCount(), 10);
  EXPECT_EQ(a->MorphMode(), 1);
  EXPECT_GT(a->FrameCount(), 0);
  // With the files gone a reload would fail, so the same pointer and frame count show that the
  // loaded portrait was reused.
  std::filesystem::remove_all(tree_.Host("XFile"));
  EXPECT_EQ(ModelPortraitA(0, &speaker), a);  // nothing loaded again
  EXPECT_EQ(a->FrameCount(), source.FrameCount());
  DwrModel* b = ModelPortraitB(4, &speaker);  // tel0201, missing: an empty model
  EXPECT_EQ(ModelPortraitKind(1), 4);
  EXPECT_EQ(b->MorphTargetCount(), 9);
  ModelPmdCacheReset();
  // -1 matches no kind, so the next request loads again.
  EXPECT_EQ(ModelPortraitKind(0), -1);
  EXPECT_EQ(ModelPortraitKind(1), -1);
}

}  // namespace

}  // namespace world_model_model_pmd_test
