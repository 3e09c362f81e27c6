// The ".x" text readers: the token reader, the model templates and the animation templates.
#include <gtest/gtest.h>
#include <locale.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>

#include "dwr/dwr_temp_tree.h"
#include "dwr/render/model/dwr_model.h"
#include "dwr/render/model/dwr_x_mesh_node.h"
#include "dwr/render/model/dwr_x_parser_base.h"
#include "dwr/render/model/x_fixture.h"

namespace dwr_render_model_x_reader_test {

namespace {

// gtest builds a new fixture object for each test, so files written by one test come from a
// different tree_ than those of the next.
class XText : public ::testing::Test {
 protected:
  // Writes the text as a file of the tree and loads it into a fresh model.
  int Load(const std::string& text, DwrModel& model, const std::string& name = "m.x") {
    tree_.File(name, text);
    return model.Load(tree_.Host(name));
  }
  DwrTempTree tree_;
};

// Opens the token reader to plain strings. It keeps its own copy of the text, so the buffer handed
// to Attach lives as long as the reader even when the argument was a temporary.
class Tokens : public DwrXParserBase {
 public:
  explicit Tokens(const std::string& text) : text_(text) { Attach(text_.data(), static_cast<uint32_t>(text_.size())); }

 private:
  std::string text_;
};

TEST(XColour, ANewColourIsZeroWhateverItsMemoryHeld) {
  alignas(DwrXColour) unsigned char raw[sizeof(DwrXColour)];
  std::memset(raw, 0xAB, sizeof raw);
  // Without parentheses after the type, new runs only the type's own default initialisation. With
  // "()" a plain struct would be zeroed by the language, and the test would pass even if the type
  // left its members unset.
  const DwrXColour* c = new (raw) DwrXColour;
  EXPECT_EQ(c->r, 0.0f);
  EXPECT_EQ(c->g, 0.0f);
  EXPECT_EQ(c->b, 0.0f);
  EXPECT_EQ(c->a, 0.0f);
}

TEST(XTokens, WordsNumbersAndQuotedText) {
  // The calls below consume this text in order, so each one also checks that the call before it
  // stopped at the right place. Separators such as ";" and "," are never returned as tokens here.
  Tokens t("  Frame {\n -1.5e-3; 1.5,\"tex\\a b\r\n.tga\"; ab7 }");
  EXPECT_EQ(t.NextToken(), "Frame");
  EXPECT_EQ(t.NextToken(), "{");
  EXPECT_FLOAT_EQ(t.ReadFloat(), -1.5e-3f);
  EXPECT_EQ(t.ReadInt(), 1);  // the leading integer of "1.5"
  // The line break inside the quotes is dropped, while the space and the single backslash are
  // kept.
  EXPECT_EQ(t.ReadQuoted(), "tex\\a b.tga");
  EXPECT_EQ(t.ReadInt(), 0);  // a word that is no number
  EXPECT_EQ(t.NextToken(), "}");
  // Running off the end throws instead of returning an empty token, so a loop waiting for a
  // closing brace cannot spin on damaged text.
  EXPECT_THROW(t.NextToken(), DwrXParseError);
}

TEST(XTokens, NestedBlocksAreSkippedWhole) {
  Tokens t("{ a { b { c } } d } after");
  t.SeekOpenBrace();
  // Skipping has to count the inner braces: stopping at the first "}" would make the next token
  // another brace rather than "after".
  t.SkipBlock();
  EXPECT_EQ(t.NextToken(), "after");
}

// Numbers read the same under a locale whose decimal mark is a comma.
TEST(XTokens, NumbersAreReadInTheCLocaleWhateverTheProcessLocale) {
  DwrTempTree tree;
  // A minimal locale source: only the number format differs from POSIX, and the other categories
  // are absent. The -c option below makes localedef write its output despite the warnings this
  // causes.
  tree.File("comma.def",
            "LC_CTYPE\ncopy \"POSIX\"\nEND LC_CTYPE\nLC_NUMERIC\ndecimal_point \",\"\nthousands_sep \".\"\n"
            "grouping 3\nEND LC_NUMERIC\n");
  const std::string command = "localedef -c -i " + tree.Host("comma.def") + " -f UTF-8 " + tree.Host("xx_XX.UTF-8") +
                              " >/dev/null 2>&1";
  // A non-zero exit status alone does not count as failure, because localedef may warn and still
  // write the locale. The compiled LC_NUMERIC file is what decides; without it the test is
  // skipped, not failed.
  if (std::system(command.c_str()) < 0 || !std::filesystem::exists(tree.Host("xx_XX.UTF-8/LC_NUMERIC")))
    GTEST_SKIP() << "localedef cannot build a locale here";
  const char* oldPath = std::getenv("LOCPATH");
  // Copied before setenv, which may invalidate the pointer getenv returned. oldPath is used
  // afterwards only to tell whether the variable was set.
  const std::string savedPath = oldPath ? oldPath : "";
  setenv("LOCPATH", tree.Root().c_str(), 1);
  // A later setlocale call may overwrite the returned string, so the name is copied before the
  // locale changes.
  const std::string saved = setlocale(LC_NUMERIC, nullptr);
  ASSERT_NE(setlocale(LC_NUMERIC, "xx_XX.UTF-8"), nullptr);
  // Proves that the comma locale is really in force; otherwise the two checks below would pass
  // under the C locale and show nothing.
  EXPECT_EQ(std::atof("2.75"), 2.0);  // the process locale would stop at the '.'
  EXPECT_FLOAT_EQ(DwrXParseFloat("2.75"), 2.75f);
  EXPECT_FLOAT_EQ(DwrXParseFloat("-1.5e2"), -150.0f);
  setlocale(LC_NUMERIC, saved.c_str());
  // An unset variable is removed again rather than set to an empty string, which is a different
  // state for the process.
  if (oldPath)
    setenv("LOCPATH", savedPath.c_str(), 1);
  else
    unsetenv("LOCPATH");
}

TEST_F(XText, AnUnnamedTopLevelMeshGetsAnUnnamedFrameAndItsDefaultName) {
  DwrModel m;
  // The smallest mesh that loads: three positions, then one face given as its corner count and
  // three indices. The expected default name carries the mesh's index, 0.
  ASSERT_EQ(Load(std::string(xfix::Header()) + "Mesh {\n3;0;0;0;,1;0;0;,0;1;0;;\n1;3;0,1,2;;\n}\n", m), 1) << m.Error();
  EXPECT_EQ(m.FrameCount(), 1);
  EXPECT_TRUE(m.FrameNames().empty());
  EXPECT_EQ(m.MeshNames().at("Mesh_0"), 0);
  EXPECT_EQ(m.Part(0)->frame, 0);
  EXPECT_EQ(m.CountTriangles(), 1);
}

TEST_F(XText, FramesNestAndTopLevelFramesAreRoots) {
  // The initialisers follow the member order of xfix::Frame: name, matrix, children, meshes. A
  // therefore has one child frame and no mesh.
  xfix::Frame a{"A", xfix::Translation(1, 2, 3), {{"Child", xfix::Identity(), {}, {}}}, {}};
  xfix::Frame b{"B", xfix::Identity(), {}, {}};
  DwrModel m;
  // The template declaration has a nested block and must add no frame. The rest are numbered in
  // reading order: A is 0, Child 1, B 2, the unnamed frame 3 and the last one 4, which is why the
  // default name below is "Frame_3".
  ASSERT_EQ(Load(std::string(xfix::Header()) + "template Frame {\n <3D82AB46> [...] { nested } }\n" +
                     xfix::FrameText(a) + xfix::FrameText(b) + "Frame {\n}\n Frame Bip01-Spine { }\n",
                 m),
            1);
  ASSERT_EQ(m.FrameCount(), 5);
  EXPECT_EQ(m.Frame(m.FrameNames().at("A"))->parent, -1);
  EXPECT_EQ(m.Frame(m.FrameNames().at("Child"))->parent, m.FrameNames().at("A"));
  EXPECT_EQ(m.Frame(m.FrameNames().at("B"))->parent, -1);
  EXPECT_EQ(m.FrameNames().at("Frame_3"), 3);
  EXPECT_EQ(m.FrameNames().count("Bip01"), 1u);  // a name ends at the tokenizer's delimiters
  const DwrXFrame& f = *m.Frame(0);
  // Only A has a translation other than zero, and its three parts differ, so a swapped axis or a
  // transposed matrix would show up here.
  EXPECT_FLOAT_EQ(f.local.GetTranslation()[1], 2.0f);
  EXPECT_FLOAT_EQ(f.rest.GetMatrix()[14], 3.0f);
}

TEST_F(XText, FlipsOfHandednessAndOfV) {
  // The three corners have different z values and the first v is not 0.5, so both flips leave a
  // visible change.
  const std::string text = std::string(xfix::Header()) +
                           "Mesh {\n3;0;0;1;,1;0;2;,0;1;3;;\n1;3;0,1,2;;\n"
                           "MeshTextureCoords { 3; 0.25;0.25;, 0;0;, 1;1;; }\n}\n";
  DwrModel flipped;
  flipped.SetFlipHandedness(1);
  ASSERT_EQ(Load(text, flipped), 1);
  const DwrXMeshPart& p = *flipped.Part(0);
  // Changing handedness negates z and also swaps two corners of each triangle; mirroring without
  // the swap would turn the winding around. V becomes 1 - v, so 0.25 gives 0.75.
  EXPECT_EQ(p.positionIndices, (std::vector<uint16_t>{0, 2, 1}));
  EXPECT_FLOAT_EQ(p.positions[1].z, -2.0f);
  EXPECT_FLOAT_EQ(p.texCoords[0].v, 0.75f);  // flip-V is the model's default
  // Handedness is left at its default here, which the unchanged corner order below shows to be
  // off.
  DwrModel plain;
  plain.SetFlipV(0);
  ASSERT_EQ(Load(text, plain, "n.x"), 1);
  EXPECT_FLOAT_EQ(plain.Part(0)->texCoords[0].v, 0.25f);
  EXPECT_EQ(plain.Part(0)->positionIndices, (std::vector<uint16_t>{0, 1, 2}));
}

TEST_F(XText, MaterialListsInlineReferencedAndOneIndexForAllFaces) {
  // Red is declared at the top level and reached from the list by name, while the second material
  // is written inline. The list gives one face index, 1, for a mesh of four faces.
  const std::string text = std::string(xfix::Header()) +
                           "Material Red { 1;0;0;1;; 5; 0.5;0.5;0.5;; 0;0;0;; TextureFilename { \"tex\\a b\n.tga\"; } }\n"
                           "Mesh Quad {\n4;0;0;0;,1;0;0;,1;1;0;,0;1;0;;\n4;3;0,1,2;,3;0,2,3;,3;0,1,3;,3;1,2,3;;\n"
                           "MeshMaterialList { 2; 1; 1;; { Red } Material { 0;1;0;1;; 1; 0;0;0;; 0;0;0;; } }\n}\n";
  DwrModel m;
  ASSERT_EQ(Load(text, m), 1) << m.Error();
  ASSERT_EQ(m.MaterialCount(), 2);
  EXPECT_EQ(m.Material(0)->textureFile, "tex\\a b.tga");
  EXPECT_EQ(m.Material(0)->hasTexture, 1);
  EXPECT_FLOAT_EQ(m.Material(1)->GetDiffuse()[1], 1.0f);
  const DwrXMeshPart& p = *m.Part(0);
  // materialMap leads from a place in the mesh's own list to the model's material number, and
  // faceMaterials holds places in that list. The single index has been spread over all four faces.
  EXPECT_EQ(p.materialMap, (std::vector<int32_t>{0, 1}));
  EXPECT_EQ(p.faceMaterials, (std::vector<int32_t>{1, 1, 1, 1}));
  ASSERT_EQ(p.buffers.size(), 2u);
  // No face uses Red, yet it keeps an empty buffer, so buffers stay in step with the material
  // list. The other buffer holds all 4 * 3 = 12 indices.
  EXPECT_EQ(p.buffers[0]->GetIndexCount(), 0);
  EXPECT_EQ(p.buffers[1]->GetIndexCount(), 12);
  EXPECT_EQ(p.buffers[1]->GetVertexCount(), 4);  // welded by position, normal and texture index
  EXPECT_EQ(p.buffers[1]->GetMaterial(), m.Material(1));
}

TEST_F(XText, CornersWeldByTheirIndicesAndSkinsKeepTheTwoStrongestBones) {
  // Two triangles share the edge between vertices 1 and 2, so six corners should weld to four.
  // Vertex 0 has three influences, vertex 1 has one, and vertices 2 and 3 have none.
  xfix::Mesh mesh;
  mesh.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}};
  mesh.faces = {{0, 1, 2}, {2, 1, 3}};
  mesh.normals = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
  mesh.materials = {xfix::Material{}};
  mesh.faceMaterials = {0, 0};
  mesh.skins = {{"A", {0, 1}, {0.5f, 1.0f}, xfix::Identity()},
                {"B", {0}, {0.3f}, xfix::Identity()},
                {"C", {0}, {0.2f}, xfix::Identity()}};
  // The skins need frames of the same names, so A, B and C are added as children of the frame that
  // holds the mesh.
  xfix::Frame root{"Root", xfix::Identity(), {{"A", xfix::Identity(), {}, {}}, {"B", xfix::Identity(), {}, {}},
                                              {"C", xfix::Identity(), {}, {}}}, {mesh}};
  DwrModel m;
  ASSERT_EQ(Load(std::string(xfix::Header()) + xfix::FrameText(root), m), 1) << m.Error();
  const DwrMesh& b = *m.Part(0)->buffers[0];
  // Asserted, not just expected, because the lambda below reads the raw bytes as DwrSkinVertex.
  ASSERT_EQ(b.GetStride(), 64);
  EXPECT_EQ(b.GetVertexCount(), 4);  // the two shared corners are one vertex each
  // Looks a vertex up by position, so the test does not depend on the order in which welding emits
  // vertices.
  auto vertex = [&](float x, float y) {
    const auto* v = reinterpret_cast<const DwrSkinVertex*>(b.GetVertices());
    for (int i = 0; i < b.GetVertexCount(); ++i)
      if (v[i].x == x && v[i].y == y) return v[i];
    ADD_FAILURE() << "no vertex at " << x << ", " << y;
    return DwrSkinVertex{};
  };
  const DwrSkinVertex v0 = vertex(0, 0);
  // C, the weakest at 0.2, is dropped and the other two are scaled back to a sum of 1: 0.5 / 0.8 =
  // 0.625 and 0.3 / 0.8 = 0.375.
  EXPECT_FLOAT_EQ(v0.w0, 0.625f);
  EXPECT_FLOAT_EQ(v0.w1, 0.375f);
  EXPECT_FLOAT_EQ(v0.i0, 0.0f);
  // The second influence is B, skin number 1, but the value expected in the vertex is 3, so these
  // fields do not hold the plain skin number.
  EXPECT_FLOAT_EQ(v0.i1, 3.0f);
  const DwrSkinVertex none = vertex(1, 1);  // no influence: all on the part's first skin
  EXPECT_FLOAT_EQ(none.w0, 1.0f);
  EXPECT_FLOAT_EQ(none.w1, 0.0f);
  EXPECT_FLOAT_EQ(none.i0, 0.0f);
  EXPECT_EQ(m.Part(0)->skins[1]->frame, m.FrameNames().at("B"));
}

// Meshes without a material list share one default (white) material and are drawn; the load says
// so once.
TEST_F(XText, MeshesWithoutAMaterialListGetADefaultMaterial) {
  const std::string tri = "3;0;0;0;,1;0;0;,0;1;0;;\n1;3;0,1,2;;\n";
  // A comes before B and has no list, C comes after and has none either. B's own material must
  // still be number 0, with the shared default following it as number 1.
  const std::string text = std::string(xfix::Header()) + "Mesh A {\n" + tri + "}\n" +
                           "Mesh B {\n" + tri + "MeshMaterialList { 1; 1; 0;; Material { 1;0;0;1;; 1; 0;0;0;; 0;0;0;; } }\n}\n" +
                           "Mesh C {\n4;0;0;0;,1;0;0;,1;1;0;,0;1;0;;\n2;3;0,1,2;,3;0,2,3;;\n}\n";
  DwrModel m;
  testing::internal::CaptureStderr();
  ASSERT_EQ(Load(text, m), 1) << m.Error();
  const std::string printed = testing::internal::GetCapturedStderr();
  ASSERT_EQ(m.MaterialCount(), 2);
  const DwrMaterial& fallback = *m.Material(1);
  EXPECT_EQ(fallback.hasTexture, 0);
  EXPECT_FLOAT_EQ(fallback.GetDiffuse()[0], 1.0f);
  EXPECT_FLOAT_EQ(fallback.GetDiffuse()[3], 1.0f);
  for (int part : {0, 2}) {
    const DwrXMeshPart& p = *m.Part(m.MeshNames().at(part == 0 ? "A" : "C"));
    EXPECT_EQ(p.materialMap, (std::vector<int32_t>{1})) << part;
    // The zeros are places in the part's one-entry list; materialMap turns them into model
    // material 1.
    EXPECT_EQ(p.faceMaterials, std::vector<int32_t>(size_t(p.TriangleCount()), 0)) << part;
    ASSERT_EQ(p.buffers.size(), 1u) << part;
    EXPECT_EQ(p.buffers[0]->GetIndexCount(), 3 * p.TriangleCount()) << part;
    EXPECT_EQ(p.buffers[0]->GetMaterial(), &fallback);
  }
  EXPECT_EQ(m.Part(m.MeshNames().at("B"))->materialMap, (std::vector<int32_t>{0}));
  EXPECT_NE(printed.find("m.x"), std::string::npos) << printed;
  EXPECT_NE(printed.find("2 meshes without a material list"), std::string::npos) << printed;
  // A single line break means a single message covering both meshes, not one for each.
  EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1) << printed;
}

TEST_F(XText, AHeaderAloneIsAnEmptyModel) {
  DwrModel m;
  EXPECT_EQ(Load(xfix::Header(), m), 1);
  EXPECT_EQ(m.FrameCount(), 0);
  EXPECT_EQ(m.PartCount(), 0);
}

// What the reader refuses: Load answers 0 with a message that names the file and the fault.
TEST_F(XText, DamagedTextIsRefusedWithItsFault) {
  const std::string h = xfix::Header();
  // A valid triangle, so in the cases built on it the fault lies in what is added after it.
  const std::string tri = "3;0;0;0;,1;0;0;,0;1;0;;\n1;3;0,1,2;;\n";
  // Each case pairs a text with a fragment its message must contain, so a text refused for some
  // other reason fails the test too.
  const struct {
    const char* what;
    std::string text;
    const char* says;
  } cases[] = {
      {"four corners", h + "Mesh {\n4;0;0;0;,1;0;0;,0;1;0;,1;1;0;;\n1;4;0,1,2,3;;\n}\n", "only triangles"},
      {"index past the vertices", h + "Mesh {\n3;0;0;0;,1;0;0;,0;1;0;;\n1;3;0,1,7;;\n}\n", "vertex 7"},
      {"count beyond the text", h + "Mesh {\n99999999;0;0;0;;\n}\n", "more than the text holds"},
      {"negative count", h + "Mesh {\n-3;\n}\n", "more than the text holds"},
      {"text ends in a template", h + "Mesh {\n3;0;0;0;,1;0;0;", "ends inside"},
      {"normal index past the normals",
       h + "Mesh {\n" + tri + "MeshNormals { 1; 0;0;1;; 1; 3;0,0,4;; }\n}\n", "normal 4"},
      {"fewer texture coordinates than vertices",
       h + "Mesh {\n" + tri + "MeshTextureCoords { 2; 0;0;, 1;1;; }\n}\n", "texture coordinates"},
      {"fewer colours than vertices", h + "Mesh {\n" + tri + "MeshVertexColors { 1; 0;1;1;1;1;; }\n}\n", "colours"},
      {"more materials than the count",
       h + "Mesh {\n" + tri + "MeshMaterialList { 1; 1; 0;; Material { 1;1;1;1;; 1; 0;0;0;; 0;0;0;; } "
           "Material { 1;1;1;1;; 1; 0;0;0;; 0;0;0;; } }\n}\n",
       "more materials"},
      {"an unknown material", h + "Mesh {\n" + tri + "MeshMaterialList { 1; 1; 0;; { Nowhere } }\n}\n", "Nowhere"},
      {"a face material past the list",
       h + "Mesh {\n" + tri + "MeshMaterialList { 1; 1; 3;; Material { 1;1;1;1;; 1; 0;0;0;; 0;0;0;; } }\n}\n",
       "local material 3"},
      {"a skin on no frame",
       h + "Mesh {\n" + tri + "SkinWeights { \"Ghost\"; 1; 0; 1.0; 1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;; }\n}\n", "Ghost"},
      {"a skin weighing a missing vertex",
       h + "Frame Bone { Mesh {\n" + tri +
           "SkinWeights { \"Bone\"; 1; 9; 1.0; 1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;; }\n} }\n",
       "vertex 9"},
      {"frames nested too deep", h + [] {
         // None of the 300 frames is closed, so the text is also cut short. The expected message
         // is the one about nesting, which means the depth limit has to trigger before the end of
         // the text is reached.
         std::string s;
         for (int i = 0; i < 300; ++i) s += "Frame {\n";
         return s;
       }(), "nest"},
      {"a binary X file", "xof 0303bin 0032\x01\x02", "not as text"},
  };
  for (const auto& c : cases) {
    DwrModel m;
    // The fault must reach both stderr and Error(). Capturing also keeps the expected messages out
    // of the test output.
    testing::internal::CaptureStderr();
    EXPECT_EQ(Load(c.text, m), 0) << c.what;
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_NE(m.Error().find("m.x"), std::string::npos) << c.what << ": " << m.Error();
    EXPECT_NE(m.Error().find(c.says), std::string::npos) << c.what << ": " << m.Error();
    EXPECT_NE(printed.find(c.says), std::string::npos) << c.what;
  }
  // A file that does not exist also gives 0 but leaves Error() empty, so a caller can tell it from
  // a file that was refused.
  DwrModel missing;
  EXPECT_EQ(missing.Load(tree_.Host("none.x")), 0);
  EXPECT_TRUE(missing.Error().empty());
}

// ---- Animations -----------------------------------------------------------------------------------

const char* const kAnimation =
    "xof 0303txt 0032\n"
    "Frame Ignored { FrameTransformMatrix { 1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1;; } }\n"
    "AnimationSet Walk {\n"
    " Animation { { Arm }\n"
    "  AnimationKey { 2; 2; 0;3;0,0,0;;, 10;3;10,0,0;;; }\n"
    "  AnimationKey { 0; 1; 5;4;1,0,0,0;;; }\n"
    " }\n"
    "}\n"
    "AnimationSet Second {\n"
    " Animation { { Hand } AnimationKey { 4; 2; 3;16;1,0,0,0,0,1,0,0,0,0,1,0,1,2,3,1;;, 8;16;"
    "1,0,0,0,0,1,0,0,0,0,1,0,4,5,6,1;;; } AnimationKey { 9; 1; 1;1;1;;; } }\n"
    "}\n";

TEST_F(XText, AnimationSetsOfAFileFillTheOneSetNamed) {
  tree_.File("walk.x", kAnimation);
  DwrModel m;
  // The set takes the name given here, not "Walk" or "Second" from the text. The animations of
  // both sets become tracks of it in reading order, Arm 0 and Hand 1.
  ASSERT_EQ(m.LoadAnimation("walk", tree_.Host("walk.x")), 1) << m.AnimationError();
  DwrAnimSet* set = m.FindAnimationSet("walk");
  ASSERT_NE(set, nullptr);
  ASSERT_EQ(set->TrackCount(), 2);
  EXPECT_EQ(set->FrameMap().at("Arm"), 0);
  EXPECT_EQ(set->FrameMap().at("Hand"), 1);
  // Arm's key block of type 2 supplies the positions and its block of type 0 the rotation.
  EXPECT_EQ(set->Track(0)->PositionKeyCount(), 2);
  EXPECT_EQ(set->Track(0)->RotationKeyCount(), 1);
  const DwrAnimTrack& matrix = *set->Track(1);  // type 4 fills all three kinds with the same times
  // Hand also has a key block of type 9 with a key at time 1. It is passed over without failing
  // the load and leaves no trace in these times.
  EXPECT_EQ(matrix.rotationTimes, (std::vector<int32_t>{3, 8}));
  EXPECT_EQ(matrix.scaleTimes, matrix.rotationTimes);
  EXPECT_EQ(matrix.positionTimes, matrix.rotationTimes);
  // Elements 12 to 14 of the second matrix are 4, 5 and 6, so y is 5. The rest of the matrix is an
  // identity, hence the scale of 1.
  EXPECT_FLOAT_EQ(matrix.positionValues[1].y, 5.0f);
  EXPECT_FLOAT_EQ(matrix.scaleValues[0].x, 1.0f);
  // The range covers all tracks: Arm's keys run from 0 to 10 and Hand's from 3 to 8.
  EXPECT_EQ(m.GetAnimationStart("walk"), 0);
  EXPECT_EQ(m.GetAnimationEnd("walk"), 10);
  EXPECT_EQ(m.FrameCount(), 0);  // the file's frames are skipped

  // The key block has the type used for positions above but declares four values where three are
  // needed, and the message must state both numbers.
  tree_.File("bad.x", "xof 0303txt 0032\nAnimationSet { Animation { AnimationKey { 2; 1; 0;4;0,0,0,0;;; } } }\n");
  testing::internal::CaptureStderr();
  EXPECT_EQ(m.LoadAnimation("bad", tree_.Host("bad.x")), 0);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("bad.x"), std::string::npos);
  EXPECT_NE(m.AnimationError().find("4 values, not 3"), std::string::npos) << m.AnimationError();

  // Binary and compressed files are refused as the model reader refuses them, not read as empty.
  for (const char* stored : {"tzip", "bin "}) {
    // The format field in the header is four characters wide, so "bin " keeps its trailing space,
    // and the message is expected to quote it with that space.
    tree_.File("packed.x", std::string("xof 0303") + stored + "0032\x01\x02\x03AnimationSet");
    testing::internal::CaptureStderr();
    EXPECT_EQ(m.LoadAnimation("packed", tree_.Host("packed.x")), 0) << stored;
    EXPECT_NE(testing::internal::GetCapturedStderr().find("packed.x"), std::string::npos);
    EXPECT_NE(m.AnimationError().find(std::string("stored as \"") + stored + "\""), std::string::npos)
        << m.AnimationError();
  }
}

}  // namespace

}  // namespace dwr_render_model_x_reader_test
