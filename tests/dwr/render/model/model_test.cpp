// The PC model: the ".pmd" format round trip and its refusals, the scene's matrices and instances,
// bone keys, external bone matrices, morph targets and animation playback.
#include "dwr/render/model/dwr_model.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <cmath>
#include <fstream>
#include <functional>

#include "dwr/dwr_temp_tree.h"
#include "dwr/entry/dwr_config.h"
#include "dwr/render/dwr_render_env.h"
#include "dwr/render/dwr_texture.h"
#include "dwr/render/model/x_fixture.h"
#include "dwr/render/render_fixture.h"

namespace dwr_render_model_model_test {

namespace {

// The scene's arrays, open to the tests that damage a model before saving it.
class OpenModel : public DwrModel {
 public:
  using DwrXMeshNode::frameNames_;
  using DwrXMeshNode::frames_;
  using DwrXMeshNode::materialNames_;
  using DwrXMeshNode::meshNames_;
  using DwrXMeshNode::parts_;
};

// Gives each test its own temporary folder. Files are written by a name relative to it, and Host
// turns that name into the path the loader and the saver take.
class Pmd : public ::testing::Test {
 protected:
  std::string Write(const std::string& name, const std::string& text) {
    tree_.File(name, text);
    return tree_.Host(name);
  }
  // A small skinned tube with a textured material.
  std::string Tube(const std::string& name = "tube.x") {
    // Three bones, 0.5 apart along y, which the scene tests rely on.
    return Write(name, xfix::SkinnedTube(3, 4, 5, 0.5f, 0.2f, "skin.argb"));
  }
  DwrTempTree tree_;
};

TEST_F(Pmd, AnXModelSavesLoadsAndSavesAgainByteForByte) {
  DwrModel x;
  ASSERT_EQ(x.Load(Tube()), 1) << x.Error();
  ASSERT_EQ(x.SavePmd(tree_.Host("a.pmd")), 1);
  DwrModel pmd;
  ASSERT_EQ(pmd.Load(tree_.Host("a.pmd")), 1) << pmd.Error();
  ASSERT_EQ(pmd.SavePmd(tree_.Host("b.pmd")), 1);
  const std::string a = tree_.Read("a.pmd"), b = tree_.Read("b.pmd");
  // Equal files show that loading loses nothing that saving writes. They cannot show what the
  // format leaves out, so the models themselves are compared below.
  EXPECT_EQ(a, b);
  // The layout string starts at offset 4, after its own four-byte length.
  EXPECT_EQ(a.compare(4, DwrPmdLayout.size(), DwrPmdLayout), 0);
  EXPECT_FALSE(tree_.Exists("a.pmd.tmp"));

  // What came back is the same model.
  EXPECT_EQ(pmd.FrameCount(), x.FrameCount());
  EXPECT_EQ(pmd.FrameNames(), x.FrameNames());
  EXPECT_EQ(pmd.CountTriangles(), x.CountTriangles());
  ASSERT_EQ(pmd.Part(0)->buffers.size(), 2u);
  EXPECT_EQ(pmd.Part(0)->buffers[1]->GetVertexCount(), x.Part(0)->buffers[1]->GetVertexCount());
  EXPECT_TRUE(pmd.Part(0)->skins[0]->boneName.empty());  // bone names are not stored
  // A skin is tied to its bone by the frame index, which is stored although the name is not.
  EXPECT_EQ(pmd.Part(0)->skins[2]->frame, x.Part(0)->skins[2]->frame);
  EXPECT_EQ(pmd.Material(0)->textureFile, "skin.argb");
  EXPECT_FLOAT_EQ(pmd.Radius(), x.Radius());
  EXPECT_EQ(pmd.PartCulling(), 0);  // skinned
  EXPECT_EQ(pmd.BoneKeys(), x.BoneKeys());
}

TEST_F(Pmd, NameMapsAreWrittenInByteOrder) {
  xfix::Frame root{"arm", xfix::Identity(), {{"Hand", xfix::Identity(), {}, {}}, {"Body", xfix::Identity(), {}, {}}}, {}};
  DwrModel m;
  ASSERT_EQ(m.Load(Write("n.x", std::string(xfix::Header()) + xfix::FrameText(root))), 1);
  ASSERT_EQ(m.SavePmd(tree_.Host("n.pmd")), 1);
  const std::string bytes = tree_.Read("n.pmd");
  const size_t body = bytes.find("Body"), hand = bytes.find("Hand"), arm = bytes.find("arm");
  EXPECT_LT(body, hand);
  // Upper-case letters sort before lower-case ones, so "arm" comes last although it is the root
  // and the first frame in the source file.
  EXPECT_LT(hand, arm);
}

TEST_F(Pmd, OnlyTheExactLayoutStringIsRead) {
  DwrModel x;
  ASSERT_EQ(x.Load(Tube()), 1);
  ASSERT_EQ(x.SavePmd(tree_.Host("good.pmd")), 1);
  const std::string good = tree_.Read("good.pmd");
  std::string upper = good;
  for (size_t i = 4; i < 4 + DwrPmdLayout.size(); ++i) upper[i] = static_cast<char>(std::toupper(upper[i]));
  std::string spaced = good;
  // The first byte is the low one of the string's length. It grows by one together with the
  // inserted space, so the length still fits the text and only the comparison can refuse the file.
  spaced[0] = static_cast<char>(DwrPmdLayout.size() + 1);
  spaced.insert(4 + DwrPmdLayout.size(), " ");
  for (const std::string* variant : {&upper, &spaced}) {
    DwrModel m;
    // Captures stderr to prove that a file of another format is passed over without a message.
    testing::internal::CaptureStderr();
    EXPECT_EQ(m.Load(Write("v.pmd", *variant)), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");  // another format: refused silently
  }
  DwrModel upperExtension;
  tree_.File("UP.PMD", good);
  EXPECT_EQ(upperExtension.Load(tree_.Host("UP.PMD")), 1);  // the extension is lowered first
}

// Every cut of a file is refused without reading past its end, and says so past the layout string.
TEST_F(Pmd, EveryTruncationIsRefused) {
  DwrModel x;
  // A smaller tube than usual, because the loop below loads the file once for each of its bytes.
  ASSERT_EQ(x.Load(Write("s.x", xfix::SkinnedTube(2, 2, 3, 0.5f, 0.2f))), 1);
  ASSERT_EQ(x.SavePmd(tree_.Host("s.pmd")), 1);
  const std::string whole = tree_.Read("s.pmd");
  testing::internal::CaptureStderr();
  for (size_t n = 0; n < whole.size(); ++n) {
    std::vector<uint8_t> cut(whole.begin(), whole.begin() + static_cast<long>(n));  // exact, so ASan sees overruns
    DwrModel m;
    ASSERT_EQ(m.LoadFromMemory(cut.data(), static_cast<uint32_t>(n), 0), 0) << n;
    // Up to this length the layout string is cut, or nothing follows it, so no message is
    // demanded.
    if (n > 4 + DwrPmdLayout.size()) {
      EXPECT_EQ(m.Error().rfind("model", 0), 0u) << n << ": " << m.Error();
    }
    // A load that fails halfway must not leave the frames, parts or materials it had already read.
    EXPECT_EQ(m.FrameCount() + m.PartCount() + m.MaterialCount(), 0) << n;
  }
  testing::internal::GetCapturedStderr();
  DwrModel whole_model;
  // The uncut bytes load, so the refusals above come from the cuts and not from the file itself.
  EXPECT_EQ(whole_model.LoadFromMemory(reinterpret_cast<const uint8_t*>(whole.data()), uint32_t(whole.size()), 0), 1);
}

// Indices that point past their arrays are refused with the fault and the file named.
TEST_F(Pmd, IndicesPastTheirArraysAreRefused) {
  const struct {
    const char* what;
    // Changes one array of a model that has loaded correctly. Saving does not check the indices,
    // so the damage reaches the file and the loader has to find it.
    std::function<void(OpenModel&)> damage;
    const char* says;
  } cases[] = {
      {"frame parent", [](OpenModel& m) { m.frames_[1]->parent = 9; }, "parent 9"},
      {"part frame", [](OpenModel& m) { m.parts_[0]->frame = 40; }, "frame 40"},
      {"position index", [](OpenModel& m) { m.parts_[0]->positionIndices[4] = 999; }, "position index"},
      {"normal index", [](OpenModel& m) { m.parts_[0]->normalIndices[0] = 999; }, "normal index"},
      {"texture index", [](OpenModel& m) { m.parts_[0]->texIndices[2] = 999; }, "texture index"},
      {"colour index", [](OpenModel& m) { m.parts_[0]->colourIndices = {0, 0, 0}; }, "colour index"},
      {"material map", [](OpenModel& m) { m.parts_[0]->materialMap[1] = 5; }, "material 5"},
      {"face material", [](OpenModel& m) { m.parts_[0]->faceMaterials[0] = 2; }, "local material 2"},
      {"skin frame", [](OpenModel& m) { m.parts_[0]->skins[1]->frame = -4; }, "frame -4"},
      {"skin vertex", [](OpenModel& m) { m.parts_[0]->skins[0]->vertices[0] = 500; }, "vertex 500"},
      {"frame name", [](OpenModel& m) { m.frameNames_["Ghost"] = 77; }, "Ghost"},
      {"mesh name", [](OpenModel& m) { m.meshNames_["Extra"] = 3; }, "Extra"},
      {"material name", [](OpenModel& m) { m.materialNames_["Paint"] = -1; }, "Paint"},
      {"vertex stride", [](OpenModel& m) {
         // Three zeroed vertices in the 48-byte lit layout, put into a part whose skins need the
         // larger skinned vertex.
         std::vector<uint8_t> v(48 * 3);
         m.parts_[0]->buffers[0]->SetVertices(3, 48, v.data());
       }, "48-byte vertices"},
      {"bones past the palette", [](OpenModel& m) {
         auto& skins = m.parts_[0]->skins;
         // Stops at one skin more than the limit. Each added skin names frame 0, which exists, so
         // only the number of bones is wrong.
         while (static_cast<int>(skins.size()) <= DwrXMeshLoader::BoneLimit()) {
           skins.push_back(std::make_unique<DwrXSkinWeights>());
           skins.back()->frame = 0;
         }
       }, "bones; at most"},
  };
  for (const auto& c : cases) {
    // Loaded afresh for each case, so one case's damage does not carry into the next.
    OpenModel m;
    ASSERT_EQ(m.Load(Tube()), 1);
    c.damage(m);
    ASSERT_EQ(m.SavePmd(tree_.Host("bad.pmd")), 1) << c.what;
    DwrModel back;
    testing::internal::CaptureStderr();
    const int loaded = back.Load(tree_.Host("bad.pmd"));
    testing::internal::GetCapturedStderr();
    if (*c.says == '\0') {
      EXPECT_EQ(loaded, 1) << c.what;
      continue;
    }
    EXPECT_EQ(loaded, 0) << c.what;
    EXPECT_NE(back.Error().find("bad.pmd"), std::string::npos) << c.what << ": " << back.Error();
    EXPECT_NE(back.Error().find(c.says), std::string::npos) << c.what << ": " << back.Error();
  }
}

TEST_F(Pmd, TextureNamesMustStayInTheModelsFolder) {
  const struct {
    const char* name;
    bool allowed;
  } names[] = {{"skin.argb", true}, {"tex\\a b.tga", true}, {"sub/x.bmp", true}, {"a..b.tga", true},
               {"../up.argb", false}, {"tex\\..\\..\\up.argb", false}, {"/etc/x.argb", false},
               {"\\root.argb", false}, {"C:\\x.argb", false}, {"", false}};
  for (const auto& n : names) EXPECT_EQ(DwrXMeshLoader::TextureNameAllowed(n.name), n.allowed) << n.name;

  OpenModel m;
  // The model lies in dir, so "../outside.argb" would leave its folder. The model still loads; it
  // just has no texture, and Error names the refused file.
  ASSERT_EQ(m.Load(Write("dir/t.x", xfix::SkinnedTube(2, 2, 3, 0.5f, 0.2f, "../outside.argb"))), 1);
  EXPECT_EQ(m.Material(0)->texture, nullptr);
  EXPECT_NE(m.Error().find("outside.argb"), std::string::npos) << m.Error();
  DwrModel ok;
  ASSERT_EQ(ok.Load(Write("dir/u.x", xfix::SkinnedTube(2, 2, 3, 0.5f, 0.2f, "skin.argb"))), 1);
  EXPECT_NE(ok.Material(0)->texture, nullptr);
}

TEST_F(Pmd, AFailedSaveReportsItAndKeepsTheOldFile) {
  DwrModel m;
  ASSERT_EQ(m.Load(Tube()), 1);
  tree_.File("keep.pmd", "old");
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  rlimit small = saved;
  // Only the soft limit is lowered, since a process may raise that again up to the hard limit
  // without special rights.
  small.rlim_cur = 100;
  // Writing past the limit raises SIGXFSZ, which ends the process by default. Once the signal is
  // ignored the write fails with an error instead, as on a full disk.
  void (*previous)(int) = signal(SIGXFSZ, SIG_IGN);
  setrlimit(RLIMIT_FSIZE, &small);
  // The file that captures stderr falls under the limit too, so only the first 100 bytes of the
  // message survive, and the file name has to be among them.
  testing::internal::CaptureStderr();
  const int saved_result = m.SavePmd(tree_.Host("keep.pmd"));
  const std::string printed = testing::internal::GetCapturedStderr();
  // The limit and the signal handler go back before the checks, because they apply to the whole
  // process and would reach later tests.
  setrlimit(RLIMIT_FSIZE, &saved);
  signal(SIGXFSZ, previous);
  EXPECT_EQ(saved_result, 0);
  // The old contents survive because the new ones are first written under the ".tmp" name, which
  // must be gone as well.
  EXPECT_EQ(tree_.Read("keep.pmd"), "old");
  EXPECT_FALSE(tree_.Exists("keep.pmd.tmp"));
  EXPECT_NE(printed.find("keep.pmd"), std::string::npos);
  EXPECT_EQ(m.SavePmd(tree_.Host("no/such/folder/x.pmd")), 0);

  // A buffer whose source arrays were freed cannot be written: nothing is saved.
  m.Part(0)->buffers[1]->FreeSourceArrays();
  testing::internal::CaptureStderr();
  // The vertex count outlives the freed arrays, so the mesh refuses to write its record and the
  // whole save fails with it.
  EXPECT_EQ(m.SavePmd(tree_.Host("keep.pmd")), 0);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("source arrays were freed"), std::string::npos);
  EXPECT_EQ(tree_.Read("keep.pmd"), "old");
  EXPECT_EQ(m.Save(tree_.Host("keep.pmd")), 0);
  EXPECT_NE(m.Error().find("keep.pmd"), std::string::npos) << m.Error();
  EXPECT_EQ(tree_.Read("keep.pmd"), "old");
}

// ---- The scene ------------------------------------------------------------------------------------

// Frames Root > bone__00 > bone__01 > bone__02 of the tube, 0.5 apart along y.
class Scene : public Pmd {
 protected:
  // Without a position of its own the model has bone 00 at y = 0, bone 01 at 0.5 and bone 02 at 1.
  void SetUp() override { ASSERT_EQ(model_.Load(Tube()), 1); }
  // Element 13 is the y part of the translation. It is current only after UpdatePose.
  static float Y(const DwrXFrame* f) { return f->world.m[13]; }
  DwrModel model_;
};

TEST_F(Scene, WorldMatricesFollowTheRootAndTheParentsInIndexOrder) {
  model_.SetPositionXYZ(0, 10, 0);
  model_.UpdatePose();
  // 10 from the model's position, then 0.5 for each of the two steps from bone 00 to bone 02.
  EXPECT_FLOAT_EQ(Y(model_.GetBoneValue("02")), 11.0f);
  float p[3];
  ASSERT_EQ(model_.GetFramePosition(p, "bone__01"), 1);
  EXPECT_FLOAT_EQ(p[1], 10.5f);
  EXPECT_EQ(model_.GetFramePosition(p, "01"), 0);  // by the frame's full name
}

TEST_F(Scene, AttachedRootsFollowTheParentsBoneUnlessTheKeyIsUnknown) {
  DwrModel parent;
  ASSERT_EQ(parent.Load(Tube("p.x")), 1);
  parent.SetPositionXYZ(5, 0, 0);
  DwrModel child;
  child.MakeInstance(&model_);
  child.AttachToBone(&parent, "02");
  // The parent's own UpdatePose is not called in this test, yet its new x of 5 arrives, so its
  // pose is brought up to date on the way.
  child.UpdatePose();
  EXPECT_FLOAT_EQ(child.GetBoneValue("00")->world.m[12], 5.0f);
  // The parent's bone 02 stands at y = 1, and the child's first bone lands on it.
  EXPECT_FLOAT_EQ(Y(child.GetBoneValue("00")), 1.0f);
  child.AttachToBone(&parent, "missing");
  child.UpdatePose();
  // With an unknown key the child does not fall back to the parent's root, which would give 5; it
  // stands at its own position.
  EXPECT_FLOAT_EQ(child.GetBoneValue("00")->world.m[12], 0.0f);
}

TEST_F(Scene, AMatrixSourceGivesTheBonesItKnowsAndTheOthersFollowTheirParents) {
  DwrModel source;
  // Shares only the key "01" with the tube's bone__01. The prefix plays no part in the match.
  xfix::Frame only{"arm__01", xfix::Translation(0, 7, 0), {}, {}};
  ASSERT_EQ(source.Load(Write("src.x", std::string(xfix::Header()) + xfix::FrameText(only))), 1);
  source.SetPositionXYZ(100, 0, 0);
  DwrModel child;
  child.MakeInstance(&model_);
  child.SetMatrixSource(&source);
  child.UpdatePose();
  EXPECT_FLOAT_EQ(Y(child.GetBoneValue("01")), 7.0f);         // taken by key
  // 7 from the matrix taken for bone 01 plus this bone's own step of 0.5.
  EXPECT_FLOAT_EQ(Y(child.GetBoneValue("02")), 7.5f);         // under the taken one
  EXPECT_FLOAT_EQ(child.GetBoneValue("00")->world.m[12], 100.0f);  // a root under the source's root
}

TEST_F(Scene, InstancesShareTheSourcesGeometryAndMaterials) {
  DwrModel a, b;
  a.MakeInstance(&model_);
  b.MakeInstance(&model_);
  EXPECT_EQ(a.GeometrySource(), &model_);
  EXPECT_EQ(b.GeometrySource(), &model_);
  EXPECT_EQ(a.IsInstance(), 1);
  // An instance keeps no parts, only frames, and reaches the geometry through its source.
  EXPECT_EQ(a.PartCount(), 0);
  EXPECT_EQ(a.FrameCount(), model_.FrameCount());
  EXPECT_EQ(a.BoneKeys(), model_.BoneKeys());
  EXPECT_EQ(a.PartCulling(), 0);
  EXPECT_EQ(a.GetVertexShader(), nullptr);
  DwrTexture shared;
  ASSERT_EQ(a.SetPartTexture(0, 1, &shared), 1);
  // The texture is set through the instance but lands in the source's material, so it shows on the
  // source and on its other instances.
  EXPECT_EQ(model_.Material(1)->overrideTexture, &shared);  // so b shows it too
  EXPECT_EQ(a.SetPartTexture(1, 0, &shared), 0);
  EXPECT_EQ(a.SetBufferMaterial("Tube", 0, 0), 0);  // an instance holds no parts
  EXPECT_EQ(model_.SetBufferMaterial("Tube", 0, 1), 1);
  EXPECT_EQ(model_.Part(0)->buffers[0]->GetMaterial(), model_.Material(1));
  a.SetPositionXYZ(3, 0, 0);
  a.UpdatePose();
  model_.UpdatePose();
  EXPECT_FLOAT_EQ(a.GetBoneValue("00")->world.m[12], 3.0f);
  EXPECT_FLOAT_EQ(model_.GetBoneValue("00")->world.m[12], 0.0f);  // frames of its own
  EXPECT_EQ(a.SetMeshVisible("Tube", 0), 1);
  // Visibility is kept per model, so hiding a mesh in one instance leaves the source's flag set.
  EXPECT_EQ(a.PartFlag(0), 0);
  EXPECT_EQ(model_.PartFlag(0), 1);
}

TEST_F(Scene, BoundsComeFromPositionsOrElseFromTheBuffers) {
  EXPECT_NEAR(model_.Box()[3], 1.0f, 1e-6f);  // max y
  EXPECT_NEAR(model_.Centre()[1], 0.5f, 1e-6f);
  OpenModel empty;
  EXPECT_EQ(empty.ComputeBounds(), 0);
  OpenModel m;
  ASSERT_EQ(m.Load(Tube("b.x")), 1);
  // Without positions the bounds have to come from the vertex buffers.
  m.parts_[0]->positions.clear();
  // Empties the first buffer, so the box now comes from the second alone.
  m.parts_[0]->buffers[0]->SetVertices(0, 64, nullptr);
  ASSERT_EQ(m.ComputeBounds(), 1);
  EXPECT_NEAR(m.Box()[3], 1.0f, 1e-6f);  // the upper buffer reaches the top
  EXPECT_GT(m.Box()[2], 0.2f);            // the lower buffer is empty now
}

// ---- Bone keys and external matrices ---------------------------------------------------------------

TEST(BoneKeys, Reductions) {
  // The key is the text after a double underscore, up to the next underscore: "Hips__03_L" gives
  // "03". The word "null" wins over a number, a name without either mark is its own key, and one
  // that ends in the double underscore gives an empty key.
  const struct {
    const char* name;
    const char* key;
  } cases[] = {{"Hips__03_L", "03"}, {"born_C__04", "04"}, {"x_null_y", "null"}, {"Body", "Body"},
               {"born_C_Hips__05_x", "05"}, {"arm__12", "12"}, {"a__", ""}, {"a_null__07", "null"}};
  for (const auto& c : cases) EXPECT_EQ(DwrModel::BoneKey(c.name), c.key) << c.name;
}

TEST_F(Pmd, BoneKeysLookupsAndNumberedMatrices) {
  xfix::Frame root{"Body", xfix::Identity(),
                   {{"a__05", xfix::Identity(), {}, {}}, {"b__05", xfix::Identity(), {}, {}},
                    {"x__07", xfix::Identity(), {}, {}}, {"y__123", xfix::Identity(), {}, {}},
                    {"c__5", xfix::Identity(), {}, {}}, {"d__099", xfix::Identity(), {}, {}}},
                   {}};
  DwrModel m;
  ASSERT_EQ(m.Load(Write("k.x", std::string(xfix::Header()) + xfix::FrameText(root))), 1);
  EXPECT_EQ(m.GetBoneIndex("q__05"), m.FrameNames().at("b__05"));  // the greater name owns the key
  EXPECT_EQ(m.GetBoneIndex("a__07_b"), m.FrameNames().at("x__07"));
  // GetBoneIndex reduces the name it is given to a key first, while GetBoneValue looks up the text
  // as it stands, so only the reduced "07" would be found here.
  EXPECT_EQ(m.GetBoneValue("a__07_b"), nullptr);  // the key as given
  EXPECT_EQ(m.GetBoneValue("Body"), m.Frame(0));
  EXPECT_EQ(m.GetBoneLocalMatrix("nothing"), nullptr);
  // The failed lookup above must not have added an entry to the map.
  EXPECT_EQ(m.BoneKeys().count("nothing"), 0u);

  DwrMatrix t = DwrMatrixIdentity();
  t.m[12] = 4;
  // The number is spelled with at least two digits, so 7 finds "07" and 123 finds "123". No frame
  // has the key of 8, 1005 or -1, and those calls change nothing; 1005 is not shortened to "05".
  m.SetBoneMatrixByNumber(7, t.m);
  m.SetBoneMatrixByNumber(123, t.m);
  m.SetBoneMatrixByNumber(8, t.m);
  m.SetBoneMatrixByNumber(1005, t.m);
  m.SetBoneMatrixByNumber(-1, t.m);
  // The matrix goes straight into the frame's world matrix, with no UpdatePose in between.
  EXPECT_FLOAT_EQ(m.GetBoneValue("07")->world.m[12], 4.0f);
  EXPECT_FLOAT_EQ(m.GetBoneValue("123")->world.m[12], 4.0f);
  EXPECT_FLOAT_EQ(m.GetBoneValue("05")->world.m[12], 0.0f);
  // Only a number's own spelling is its key: 5 is "05", 99 is "99".
  m.SetBoneMatrixByNumber(99, t.m);
  EXPECT_FLOAT_EQ(m.GetBoneValue("5")->world.m[12], 0.0f);
  EXPECT_FLOAT_EQ(m.GetBoneValue("099")->world.m[12], 0.0f);
  // An instance finds the same frames of its own.
  DwrModel instance;
  instance.MakeInstance(&m);
  t.m[12] = 9;
  instance.SetBoneMatrixByNumber(123, t.m);
  EXPECT_FLOAT_EQ(instance.GetBoneValue("123")->world.m[12], 9.0f);
  // The instance wrote 9 to a frame of its own, so the source keeps its 4.
  EXPECT_FLOAT_EQ(m.GetBoneValue("123")->world.m[12], 4.0f);

  EXPECT_EQ(m.PartCulling(), 1);  // no skinned part
  m.SetExternalMatrices(1);
  EXPECT_EQ(m.UpdateAtDraw(), 0);
  // An update would rebuild this frame from the identity matrices it was loaded with and put x
  // back to 0.
  EXPECT_EQ(m.UpdatePose(), 0);  // the matrices written stay
  EXPECT_FLOAT_EQ(m.GetBoneValue("07")->world.m[12], 4.0f);
  m.SetExternalMatrices(0);
  EXPECT_EQ(m.PartCulling(), 1);
  EXPECT_EQ(m.UpdateAtDraw(), 1);

  m.Clear();
  // Clear has to empty the key lookups along with the frames, or they would lead to frames that no
  // longer exist.
  EXPECT_EQ(m.GetBoneIndex("x__07"), -1);
  EXPECT_EQ(m.GetBoneValue("07"), nullptr);
}

// ---- Morph targets --------------------------------------------------------------------------------

// Meshes drawn through the vertex shaders (the program's setting) for the scope.
class ShadersOn {
 public:
  ShadersOn() : saved_(DwrPlatformSettings.vertexShaderEnable) { DwrPlatformSettings.vertexShaderEnable = 1; }
  // Restoring in the destructor also covers a failed ASSERT, which returns from the test early and
  // would otherwise leave the setting on for later tests.
  ~ShadersOn() { DwrPlatformSettings.vertexShaderEnable = saved_; }

 private:
  int32_t saved_;
};

// One triangle whose second corner lies at x = 1 + dx while the others stay put, so a blend shows
// in a single number.
std::string Triangle(float dx) {
  return std::string(xfix::Header()) + "Mesh {\n3;0;0;0;," + xfix::Num(1 + dx) +
         ";0;0;,0;1;0;;\n1;3;0,1,2;;\nMeshNormals { 1; 0;0;1;; 1; 3;0,0,0;; }\n"
         "MeshMaterialList { 1; 1; 0;; Material { 1;1;1;1;; 1; 0;0;0;; 0;0;0;; } }\n}\n";
}

TEST_F(Pmd, MorphTargetsBlendIntoTheDeviceVertices) {
  RecordedDwrDevice device;
  ASSERT_TRUE(device.Created());
  ShadersOn shaders;
  DwrCamera camera;
  camera.SetPosition(0, 0, -3);
  camera.SetTarget(0, 0, 0);
  DwrRenderEnv env;
  env.SetCamera(&camera);
  env.SetViewport(0, 0, 160, 120, 0, 1);
  env.Draw();
  DwrModel face;
  ASSERT_EQ(face.Load(Write("f.x", Triangle(0))), 1);
  // Loading target 3 first stretches the list to four entries and leaves 0 to 2 null.
  EXPECT_EQ(face.LoadMorphTarget(3, Write("t3.x", Triangle(2))), 1);
  ASSERT_EQ(face.MorphTargetCount(), 4);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(face.MorphTarget(i), nullptr);
  ASSERT_EQ(face.LoadMorphTarget(1, Write("t1.x", Triangle(-1))), 1);
  // Only target 1 has both a mesh and a weight above zero, so it alone moves the result.
  face.SetMorphWeights({0.0f, 0.5f, 7.0f});  // target 3 has no weight; null target 2 has one
  face.SetMorphMode(1);
  // The model is its own child, so if children were drawn a second draw call would appear in the
  // log.
  face.AddChild(&face);
  device.Take();
  face.Phase3(0);
  const std::vector<std::string> log = device.Take();
  EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const std::string& l) { return l.rfind("drawindexed", 0) == 0; }),
            1);  // children are not drawn in morph mode

  const DwrMesh& mesh = *face.Part(0)->buffers[0];
  void* data = nullptr;
  // Offset 0 and size 0 lock the whole buffer. The pointer is good only until Unlock, so the x
  // values are copied out first.
  ASSERT_EQ(mesh.GetDeviceVertexBuffer()->Lock(0, 0, &data, host::d3d::D3DLOCK_READONLY), host::d3d::D3D_OK);
  const auto* v = static_cast<const DwrSkinVertex*>(data);
  float xs[3];
  for (int i = 0; i < 3; ++i) xs[i] = v[i].x;
  mesh.GetDeviceVertexBuffer()->Unlock();
  // Sorted because building the mesh may renumber the vertices; the corner that moves has the
  // largest x.
  std::sort(xs, xs + 3);
  EXPECT_FLOAT_EQ(xs[2], 0.5f);  // 1 + 0.5 x (0 - 1)
  const auto* base = reinterpret_cast<const DwrSkinVertex*>(mesh.GetVertices());
  float bx[3] = {base[0].x, base[1].x, base[2].x};
  std::sort(bx, bx + 3);
  EXPECT_FLOAT_EQ(bx[2], 1.0f);  // the stored vertices stay the base

  face.SetMorphMode(0);
  device.Take();
  face.Phase3(0);
  const std::vector<std::string> both = device.Take();
  // Outside morph mode the child is drawn again, and adding the model to itself still gives two
  // draws, not an endless chain.
  EXPECT_EQ(std::count_if(both.begin(), both.end(), [](const std::string& l) { return l.rfind("drawindexed", 0) == 0; }),
            2);  // the model, then its child
}

// ---- Animation playback ---------------------------------------------------------------------------

TEST_F(Scene, TheCurrentSetPosesTheFramesItNamesAndFallbacksLend) {
  tree_.File("lift.x",
             "xof 0303txt 0032\nAnimationSet { Animation { { bone__01 } AnimationKey { 2; 2; 0;3;0,0,0;;, "
             "10;3;0,2,0;;; } }\n Animation { { NotAFrame } AnimationKey { 2; 1; 0;3;9,9,9;;; } } }\n");
  DwrModel lender;
  // The lender has no frames of its own; it only holds the set that the other model borrows by
  // name.
  ASSERT_EQ(lender.LoadAnimation("lift", tree_.Host("lift.x")), 1);
  model_.SetFallback(&lender);
  model_.SetAnimation("lift");
  model_.SetTime(5);
  model_.UpdatePose();
  // Time 5 lies halfway between the keys at 0 and 10, so y is half of 2. The key replaces the
  // bone's own 0.5 and is not added to it, and bone 02 follows 0.5 above.
  EXPECT_FLOAT_EQ(Y(model_.GetBoneValue("01")), 1.0f);
  EXPECT_FLOAT_EQ(Y(model_.GetBoneValue("02")), 1.5f);
  // A track for an unknown frame is skipped, and looking for its name must not add it to the map.
  EXPECT_EQ(model_.FrameNames().count("NotAFrame"), 0u);
  EXPECT_EQ(model_.FindAnimationSet("other"), nullptr);

  // Saved and loaded again in the binary form; an existing name is emptied first.
  ASSERT_EQ(lender.SaveAnimation("lift", tree_.Host("lift.anm")), 1);
  EXPECT_EQ(lender.SaveAnimation("unknown", tree_.Host("u.anm")), 0);
  ASSERT_EQ(lender.LoadAnimation("lift", tree_.Host("lift.anm")), 1);
  // Two tracks and not four: the set was emptied before the file was read into it.
  EXPECT_EQ(lender.FindAnimationSet("lift")->TrackCount(), 2);
  EXPECT_EQ(lender.GetAnimationEnd("lift"), 10);
  EXPECT_EQ(lender.GetAnimationCount(), 1);
  EXPECT_EQ(lender.LoadAnimation("missing", tree_.Host("missing.anm")), 0);  // a missing file fails
  // The failed load still leaves an empty set under the new name.
  EXPECT_EQ(lender.FindAnimationSet("missing")->TrackCount(), 0);

  // A loop of fallbacks ends.
  DwrModel a, b;
  a.SetFallback(&b);
  b.SetFallback(&a);
  // Neither model has the name, so the search goes from a to b and back to a, and must stop there
  // with null.
  EXPECT_EQ(a.FindAnimationSet("x"), nullptr);
}

}  // namespace

}  // namespace dwr_render_model_model_test
