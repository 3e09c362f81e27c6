// The drawing models (".pmd", written by the model library from ".x" text built here): the rooms'
// scenery (a tiled floor, the walls, pillars and crates), the player's figure, the common enemy, the
// door, the vault panels, the toppler, the item and r100's set objects and actors. Sizes are in the
// drawing models' units, a hundredth of the world's.
#include <array>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "demo_files.h"
#include "dwr/render/model/dwr_model.h"
#include "dwr/render/model/x_fixture.h"
#include "fuzz/model_fuzz.h"
#include "prog/menu/item/case_grid.h"
#include "prog/menu/subscreen/ss_pzzl_view.h"

namespace demo {
namespace {

using Bytes = std::vector<uint8_t>;
using xfix::Vec3;

xfix::Material Colour(float r, float g, float b) {
  xfix::Material m;
  m.diffuse = {r, g, b, 1.0f};
  m.specular = {0.1f, 0.1f, 0.1f};
  m.emissive = {0.5f * r, 0.5f * g, 0.5f * b};  // half lit by itself, so that dark corners still show
  return m;
}

// A quad of corners a, b, c, d (counter-clockwise seen from the side it faces in the world's right-
// handed terms, which is clockwise in the drawing models' left-handed ones: their front faces).
void Quad(xfix::Mesh& mesh, Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec3 normal, int material) {
  const int at = static_cast<int>(mesh.positions.size());
  for (const Vec3& p : {a, b, c, d}) mesh.positions.push_back(p), mesh.normals.push_back(normal), mesh.uvs.push_back({0, 0});
  mesh.faces.push_back({at, at + 1, at + 2});
  mesh.faces.push_back({at, at + 2, at + 3});
  mesh.faceMaterials.push_back(material);
  mesh.faceMaterials.push_back(material);
}

// A box from (x0, y0, z0) to (x1, y1, z1), its faces outward.
void Box(xfix::Mesh& m, float x0, float y0, float z0, float x1, float y1, float z1, int material) {
  Quad(m, {x0, y1, z0}, {x0, y1, z1}, {x1, y1, z1}, {x1, y1, z0}, {0, 1, 0}, material);
  Quad(m, {x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1}, {0, -1, 0}, material);
  Quad(m, {x0, y0, z0}, {x0, y0, z1}, {x0, y1, z1}, {x0, y1, z0}, {-1, 0, 0}, material);
  Quad(m, {x1, y0, z0}, {x1, y1, z0}, {x1, y1, z1}, {x1, y0, z1}, {1, 0, 0}, material);
  Quad(m, {x0, y0, z0}, {x0, y1, z0}, {x1, y1, z0}, {x1, y0, z0}, {0, 0, -1}, material);
  Quad(m, {x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}, {0, 0, 1}, material);
}

// An upright prism of `sides` faces round the y axis, from y0 to y1, its faces outward: nearly round,
// so that it looks the same however far it has turned about that axis.
void Prism(xfix::Mesh& m, int sides, float radius, float y0, float y1, int material) {
  auto at = [&](int k, float y) {
    const float a = 6.2831853f * static_cast<float>(k % sides) / static_cast<float>(sides);
    return Vec3{radius * std::cos(a), y, radius * std::sin(a)};
  };
  auto triangle = [&](Vec3 a, Vec3 b, Vec3 c, Vec3 normal) {
    const int first = static_cast<int>(m.positions.size());
    for (const Vec3& p : {a, b, c}) m.positions.push_back(p), m.normals.push_back(normal), m.uvs.push_back({0, 0});
    m.faces.push_back({first, first + 1, first + 2});
    m.faceMaterials.push_back(material);
  };
  for (int k = 0; k < sides; ++k) {
    const float middle = 6.2831853f * (static_cast<float>(k) + 0.5f) / static_cast<float>(sides);
    Quad(m, at(k, y0), at(k, y1), at(k + 1, y1), at(k + 1, y0), {std::cos(middle), 0, std::sin(middle)}, material);
    triangle({0, y1, 0}, at(k + 1, y1), at(k, y1), {0, 1, 0});
    triangle({0, y0, 0}, at(k, y0), at(k + 1, y0), {0, -1, 0});
  }
}

// A "MeshVertexColors" block of the colours, vertex by vertex.
std::string ColourBlock(const std::vector<std::array<float, 4>>& colour) {
  std::string s = " MeshVertexColors {\n  " + std::to_string(colour.size()) + ";\n";
  for (size_t i = 0; i < colour.size(); ++i)
    s += "  " + std::to_string(i) + ";" + xfix::Num(colour[i][0]) + ";" + xfix::Num(colour[i][1]) + ";" +
         xfix::Num(colour[i][2]) + ";" + xfix::Num(colour[i][3]) + ";;" + (i + 1 < colour.size() ? ",\n" : ";\n");
  return s + " }\n";
}

// The mesh's vertex colours (each vertex the diffuse colour of the first face that uses it), as the
// ".x" block the drawing models' shaders colour by.
std::string VertexColours(const xfix::Mesh& mesh) {
  std::vector<std::array<float, 4>> colour(mesh.positions.size(), {1, 1, 1, 1});
  std::vector<bool> set(mesh.positions.size(), false);
  for (size_t f = 0; f < mesh.faces.size(); ++f) {
    const int material = mesh.faceMaterials.size() == 1 ? mesh.faceMaterials[0] : mesh.faceMaterials[f];
    for (int v : mesh.faces[f])
      if (!set[size_t(v)]) colour[size_t(v)] = mesh.materials[size_t(material)].diffuse, set[size_t(v)] = true;
  }
  return ColourBlock(colour);
}

// Inserts the colour block into the model text, before the material list of its mesh `nth` (0 the
// first).
std::string WithColours(std::string text, const std::string& colours, int nth = 0) {
  size_t materials = text.find(" MeshMaterialList {");
  for (int k = 0; k < nth && materials != std::string::npos; ++k) materials = text.find(" MeshMaterialList {", materials + 1);
  if (materials != std::string::npos) text.insert(text.rfind('\n', materials) + 1, colours);
  return text;
}

// A skinned tube of the model tests' builder, its lower rings one colour and its upper ones another.
std::string Figure(int bones, int rings, int sides, float segment, float radius, std::array<float, 4> low,
                   std::array<float, 4> high) {
  std::vector<std::array<float, 4>> colour;
  for (int r = 0; r < rings; ++r)
    for (int k = 0; k < sides; ++k) colour.push_back(2 * r < rings ? low : high);
  return WithColours(xfix::SkinnedTube(bones, rings, sides, segment, radius), ColourBlock(colour));
}

// A limb that one joint carries whole: the bone's number, where it hangs under the figure's last bone
// at rest, and its mesh in the bone's own frame.
struct Limb {
  int bone;
  xfix::Matrix rest;
  xfix::Mesh mesh;
};

// A standing figure: a tube skinned to a chain of `bones` bones `segment` apart (the chain of the
// character's first joints), reaching `below` under the first bone (to the floor, on it alone) and
// `above` over the last (the head, on it alone), its lower half one colour and its upper half
// another; and the limb, when given, on a bone of its own. Units of the drawing model: a hundredth of
// the game's.
std::string StandingFigure(int bones, float segment, float below, float above, float radius, std::array<float, 4> low,
                           std::array<float, 4> high, const Limb* limb = nullptr) {
  constexpr int kSides = 10, kRingsBelow = 4, kRingsAbove = 3;
  const float top = segment * static_cast<float>(bones - 1);
  std::vector<float> heights;
  for (int r = 0; below > 0.0f && r < kRingsBelow; ++r) heights.push_back(-below + below * static_cast<float>(r) / kRingsBelow);
  for (int k = 0; k < bones; ++k) heights.push_back(segment * static_cast<float>(k));
  for (int r = 1; r <= kRingsAbove; ++r) heights.push_back(top + above * static_cast<float>(r) / kRingsAbove);
  const float middle = (top + above - below) / 2.0f;
  xfix::Mesh mesh;
  mesh.name = "Figure";
  std::vector<std::array<float, 4>> colour;
  for (size_t r = 0; r < heights.size(); ++r)
    for (int s = 0; s < kSides; ++s) {
      const float a = 6.2831853f * static_cast<float>(s) / kSides;
      // Narrower at the head, wider at the shoulders.
      const float width = heights[r] > top ? radius * 0.6f : radius;
      mesh.positions.push_back({width * std::cos(a), heights[r], width * std::sin(a)});
      mesh.normals.push_back({std::cos(a), 0.0f, std::sin(a)});
      mesh.uvs.push_back({static_cast<float>(s) / kSides, static_cast<float>(r) / static_cast<float>(heights.size() - 1)});
      colour.push_back(heights[r] <= middle ? low : high);
    }
  for (size_t r = 0; r + 1 < heights.size(); ++r)
    for (int s = 0; s < kSides; ++s) {
      const int a = static_cast<int>(r) * kSides + s, b = static_cast<int>(r) * kSides + (s + 1) % kSides;
      mesh.faces.push_back({a, a + kSides, b});
      mesh.faces.push_back({b, a + kSides, b + kSides});
      mesh.faceMaterials.push_back(0);
      mesh.faceMaterials.push_back(0);
    }
  mesh.materials = {xfix::Material{}};
  mesh.skins.resize(size_t(bones));
  for (int k = 0; k < bones; ++k) {
    char name[32];
    std::snprintf(name, sizeof name, "bone__%02d", k);
    mesh.skins[size_t(k)].bone = name;
    mesh.skins[size_t(k)].offset = xfix::Translation(0, -segment * static_cast<float>(k), 0);
  }
  for (size_t r = 0; r < heights.size(); ++r) {
    const float at = std::clamp(heights[r] / segment, 0.0f, static_cast<float>(bones - 1));
    const int k0 = static_cast<int>(at), k1 = std::min(bones - 1, k0 + 1);
    const float t = at - static_cast<float>(k0);
    for (int s = 0; s < kSides; ++s) {
      const int v = static_cast<int>(r) * kSides + s;
      mesh.skins[size_t(k0)].vertices.push_back(v);
      mesh.skins[size_t(k0)].weights.push_back(1.0f - t);
      if (k1 != k0 && t > 0.0f) {
        mesh.skins[size_t(k1)].vertices.push_back(v);
        mesh.skins[size_t(k1)].weights.push_back(t);
      }
    }
  }
  xfix::Frame root;
  root.name = "Root";
  root.meshes.push_back(mesh);
  xfix::Frame* parent = &root;
  for (int k = 0; k < bones; ++k) {
    xfix::Frame bone;
    char name[32];
    std::snprintf(name, sizeof name, "bone__%02d", k);
    bone.name = name;
    bone.matrix = xfix::Translation(0, k == 0 ? 0.0f : segment, 0);
    parent->children.push_back(bone);
    parent = &parent->children.back();
  }
  if (!limb) return WithColours(std::string(xfix::Header()) + xfix::FrameText(root), ColourBlock(colour));
  char name[32];
  std::snprintf(name, sizeof name, "bone__%02d", limb->bone);
  xfix::Mesh carried = limb->mesh;
  xfix::Skin whole;
  whole.bone = name;
  for (size_t v = 0; v < carried.positions.size(); ++v) whole.vertices.push_back(static_cast<int>(v)), whole.weights.push_back(1.0f);
  carried.skins = {whole};
  root.meshes.push_back(carried);
  xfix::Frame bone;
  bone.name = name;
  bone.matrix = limb->rest;
  parent->children.push_back(bone);
  const std::string text = WithColours(std::string(xfix::Header()) + xfix::FrameText(root), ColourBlock(colour));
  return WithColours(text, VertexColours(carried), 1);
}

// The ".pmd" bytes of the ".x" text's model (empty, with a line, when the model library refuses it).
Bytes PmdText(const std::string& path, const std::string& text) {
  DwrModel model;
  if (!model.LoadFromMemory(reinterpret_cast<const uint8_t*>(text.data()), static_cast<uint32_t>(text.size()), 1)) {
    std::fprintf(stderr, "demo_data: the model %s could not be made\n", path.c_str());
    return {};
  }
  return PmdBytes(model);
}

// The ".pmd" bytes of a model of one frame "bone__00" holding the mesh.
Bytes Pmd(const std::string& path, const xfix::Mesh& mesh) {
  xfix::Frame root;
  root.name = "bone__00";
  root.meshes.push_back(mesh);
  return PmdText(path, WithColours(std::string(xfix::Header()) + xfix::FrameText(root), VertexColours(mesh)));
}

void Add(Files& files, const std::string& path, const xfix::Mesh& mesh) { files.push_back({path, Pmd(path, mesh)}); }

// A floor of w x d tiles of `tile` units in two stones, centred on the origin.
xfix::Mesh Floor(int w, int d, float tile) {
  xfix::Mesh m;
  m.name = "Floor";
  m.materials = {Colour(0.42f, 0.38f, 0.33f), Colour(0.30f, 0.27f, 0.24f)};
  const float x0 = -0.5f * w * tile, z0 = -0.5f * d * tile;
  for (int i = 0; i < w; ++i)
    for (int j = 0; j < d; ++j) {
      const float x = x0 + i * tile, z = z0 + j * tile;
      Quad(m, {x, 0, z}, {x, 0, z + tile}, {x + tile, 0, z + tile}, {x + tile, 0, z}, {0, 1, 0}, (i + j) % 2);
    }
  return m;
}

// One wall of a hall, `length` long and `h` high, about its middle at the origin, facing in: side 0
// the wall at -z (facing +z), 1 at +z, 2 at -x, 3 at +x; with a darker band along its foot.
xfix::Mesh Wall(int side, float length, float h) {
  xfix::Mesh m;
  m.name = "Wall";
  m.materials = {Colour(0.55f, 0.50f, 0.44f), Colour(0.25f, 0.20f, 0.18f)};
  const float a = -length / 2, b = length / 2, band = h * 0.12f;
  for (int part = 0; part < 2; ++part) {
    const float lo = part == 0 ? band : 0, hi = part == 0 ? h : band;
    switch (side) {
      case 0: Quad(m, {a, lo, 0}, {a, hi, 0}, {b, hi, 0}, {b, lo, 0}, {0, 0, 1}, part); break;
      case 1: Quad(m, {b, lo, 0}, {b, hi, 0}, {a, hi, 0}, {a, lo, 0}, {0, 0, -1}, part); break;
      case 2: Quad(m, {0, lo, b}, {0, hi, b}, {0, hi, a}, {0, lo, a}, {1, 0, 0}, part); break;
      default: Quad(m, {0, lo, a}, {0, hi, a}, {0, hi, b}, {0, lo, b}, {-1, 0, 0}, part); break;
    }
  }
  return m;
}

xfix::Mesh BoxModel(const char* name, float w, float h, float d, float r, float g, float b, float lift = 0) {
  xfix::Mesh m;
  m.name = name;
  m.materials = {Colour(r, g, b)};
  Box(m, -w / 2, lift, -d / 2, w / 2, lift + h, d / 2, 0);
  return m;
}

// The handgun: a dark barrel and slide from just behind the hand 2.6 forward (-x), and the grip.
xfix::Mesh Handgun() {
  xfix::Mesh m;
  m.name = "Handgun";
  m.materials = {Colour(0.16f, 0.16f, 0.18f), Colour(0.30f, 0.22f, 0.15f)};
  Box(m, -2.6f, -0.25f, -0.35f, 0.4f, 0.25f, 0.15f, 0);
  Box(m, -0.1f, -0.2f, 0.15f, 0.5f, 0.2f, 1.3f, 1);
  return m;
}

// The healing herb: its pot and its leaves, both turning-symmetric, so that the pickup view's turn
// keeps its picture.
xfix::Mesh Herb() {
  xfix::Mesh m;
  m.name = "Herb";
  m.materials = {Colour(0.55f, 0.32f, 0.18f), Colour(0.25f, 0.70f, 0.25f)};
  Prism(m, 12, 0.9f, 0.0f, 1.0f, 0);
  Prism(m, 12, 1.5f, 1.0f, 2.2f, 1);
  return m;
}

}  // namespace

constexpr std::array<float, 4> kCoat{0.20f, 0.25f, 0.45f, 1}, kShirt{0.75f, 0.72f, 0.65f, 1},
    kSkin{0.85f, 0.68f, 0.55f, 1}, kHair{0.25f, 0.16f, 0.10f, 1}, kRags{0.35f, 0.30f, 0.22f, 1},
    kPale{0.62f, 0.66f, 0.58f, 1};

void AddModels(Files& files) {
  constexpr int kR100FloorPieces = 35;
  // The rooms' scenery by set-object record (rooms.cpp places them): r100's floor in 35 pieces of
  // 100 x 100 (records 0 to 34; each piece near the camera is lit as a near object), its four walls
  // (36 to 39), three pillars (40 to 42) and the crates its code shows and hides (35, 55, 56, 68);
  // r120's floor and walls (0 to 4).
  auto scenery = [&files](int room, int record, const xfix::Mesh& mesh) {
    char path[40];
    std::snprintf(path, sizeof path, "xScr/r%03x/r%03x_%03d.pmd", room, room, record);
    Add(files, path, mesh);
  };
  for (int k = 0; k < kR100FloorPieces; ++k) scenery(0x100, k, Floor(5, 5, 20.0f));
  for (int side = 0; side < 4; ++side) scenery(0x100, 36 + side, Wall(side, side < 2 ? 700.0f : 500.0f, 40.0f));
  for (int k = 40; k <= 42; ++k) scenery(0x100, k, BoxModel("Pillar", 8, 40, 8, 0.48f, 0.44f, 0.40f));
  for (int k : {35, 55, 56, 68}) scenery(0x100, k, BoxModel("Crate", 6, 6, 6, 0.50f, 0.34f, 0.18f));
  scenery(0x120, 0, Floor(8, 8, 10.0f));
  for (int side = 0; side < 4; ++side) scenery(0x120, 1 + side, Wall(side, 80.0f, 30.0f));

  // The player: legs from the floor to his hips (joint 0, 1000 up), the body on joints 0 to 3 (100
  // apart) and the shoulders and neck above; his right arm on his hand (joint 10), from the hand along
  // its +x axis to the shoulder (player.cpp turns the hand so that it does, at rest and aiming).
  Limb arm{10, xfix::Translation(-2.0f, -4.5f, 0.0f), {}};
  arm.mesh.name = "Arm";
  arm.mesh.materials = {Colour(kCoat[0], kCoat[1], kCoat[2])};
  Box(arm.mesh, 0.0f, -0.4f, -0.4f, 5.0f, 0.4f, 0.4f, 0);
  files.push_back({"XFile/Em/pl00/pl000a.pmd", PmdText("pl000a", StandingFigure(4, 1.0f, 10.0f, 3.5f, 1.7f, kCoat, kShirt, &arm))});
  // Weapon 2, the handgun a new game holds, in its holder's hand frame: the barrel along the -x axis
  // the shots go along, the grip along +z (down while he aims).
  Add(files, "XFile/Em/wep/wep0200.pmd", Handgun());
  files.push_back({"XFile/Em/pl00/pl000j.pmd", PmdText("pl000j", Figure(1, 4, 10, 2.0f, 1.4f, kSkin, kHair))});
  // The common enemy's body, from its joint 0 on the floor up to its head.
  files.push_back({"XFile/Em/em10/em1000.pmd", PmdText("em1000", StandingFigure(1, 1.0f, 0.0f, 17.0f, 1.8f, kRags, kPale))});
  // The door (type 13), the vault panels (0, 7), the toppler (21) and r100's set objects and actors.
  Add(files, "XFile/EtcModel/Et0d00.pmd", BoxModel("Door", 12, 22, 1, 0.35f, 0.22f, 0.12f));
  Add(files, "XFile/EtcModel/Et0000.pmd", BoxModel("Panel", 10, 1, 10, 0.4f, 0.4f, 0.45f));
  Add(files, "XFile/EtcModel/Et0700.pmd", BoxModel("Panel", 10, 1, 10, 0.4f, 0.4f, 0.45f));
  Add(files, "XFile/EtcModel/Et1500.pmd", BoxModel("Toppler", 6, 18, 4, 0.3f, 0.25f, 0.2f));
  for (const char* name : {"obm2a00", "obm2d00", "obm4100", "obm4101"})
    Add(files, std::string("XFile/Obj/obm/") + name + ".pmd", BoxModel("Prop", 8, 8, 8, 0.45f, 0.40f, 0.30f));
  for (const char* name : {"pl0700", "pl0700a"})
    files.push_back({std::string("XFile/Em/pl07/") + name + ".pmd", PmdText(name, Figure(3, 8, 10, 4.0f, 2.0f, kCoat, kPale))});
  // The item (20), the healing herb: a clay pot under a broader crown of leaves.
  Add(files, "XFile/Obj/item/itm14.pmd", Herb());
  // The case screen's pieces: a rim on the case's cells (one unit a cell), a little inside them, in a
  // colour by item. The case has no model: the grid's lines show it.
  constexpr float kPieceColours[][3] = {{0.45f, 0.45f, 0.50f}, {0.75f, 0.60f, 0.25f}, {0.80f, 0.20f, 0.20f},
                                        {0.30f, 0.70f, 0.30f}};
  size_t colour = 0;
  for (const CasePieceItem& item : CasePieceItems()) {
    const ItemShape* shape = CaseShapeFind(item.id);
    if (!shape) continue;
    const float w = shape->width - 0.12f, h = shape->height - 0.12f;
    const float* c = kPieceColours[colour++ % std::size(kPieceColours)];
    xfix::Mesh m;
    m.name = "Piece";
    m.materials = {Colour(c[0], c[1], c[2])};
    // A rim under the grid's plane, open in its middle, where the cursor's light (drawn before the
    // models) shows through.
    constexpr float kRim = 0.16f, kLow = -0.3f, kHigh = -0.02f;
    Box(m, -w / 2, h / 2 - kRim, kLow, w / 2, h / 2, kHigh, 0);
    Box(m, -w / 2, -h / 2, kLow, w / 2, -h / 2 + kRim, kHigh, 0);
    Box(m, -w / 2, -h / 2 + kRim, kLow, -w / 2 + kRim, h / 2 - kRim, kHigh, 0);
    Box(m, w / 2 - kRim, -h / 2 + kRim, kLow, w / 2, h / 2 - kRim, kHigh, 0);
    char file[48];
    CasePieceFileName(item.id, file, sizeof file);
    std::string path(file);
    std::replace(path.begin(), path.end(), '\\', '/');
    Add(files, path, m);
  }
}

}  // namespace demo
