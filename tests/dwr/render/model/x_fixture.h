// Builders of ".x" model text, written from the format: a header line, then frames with their
// transform matrices and meshes with normals, texture coordinates, a material list and skin weights.
// SkinnedTube makes a character-like model of any size: a chain of bones along +y and a tube skinned
// to the two bones nearest each ring.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace xfix {

using Vec3 = std::array<float, 3>;
using Matrix = std::array<float, 16>;

// The sixteen numbers are four groups of four in writing order, and a translation lives in the
// last group, elements 12 to 14.
inline Matrix Identity() { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; }
// Translation(1, 2, 3) is therefore written with "1,2,3,1" as its last four numbers.
inline Matrix Translation(float x, float y, float z) {
  Matrix m = Identity();
  m[12] = x, m[13] = y, m[14] = z;
  return m;
}

// One bone's influence on a mesh. vertices and weights run in parallel: MeshText writes a single
// count, taken from vertices, ahead of both lists, so the two must have the same length.
struct Skin {
  std::string bone;
  std::vector<int> vertices;
  std::vector<float> weights;
  Matrix offset = Identity();
};

struct Material {
  std::array<float, 4> diffuse{1, 1, 1, 1};
  float power = 10.0f;
  Vec3 specular{0.2f, 0.2f, 0.2f};
  Vec3 emissive{0, 0, 0};
  std::string texture;  // empty: no TextureFilename
};

// MeshText writes positions and faces in any case; the other sections are left out when their
// vector is empty. faceMaterials is written only when materials has entries.
struct Mesh {
  std::string name;  // empty: unnamed
  std::vector<Vec3> positions;
  std::vector<std::array<int, 3>> faces;
  std::vector<Vec3> normals;  // with the faces' indices when given
  std::vector<std::array<float, 2>> uvs;
  std::vector<Material> materials;  // inline in the material list
  std::vector<int> faceMaterials;   // one per face (or a single one for all)
  std::vector<Skin> skins;
};

// Children are held by value, so copying a frame copies its whole subtree, and a pointer to a
// child holds only until that children vector grows.
struct Frame {
  std::string name;
  Matrix matrix = Identity();
  std::vector<Frame> children;
  std::vector<Mesh> meshes;
};

// Fixed notation with six decimals: 0.2f becomes "0.200000" and anything that rounds below a
// millionth becomes zero. snprintf uses the decimal mark of the current LC_NUMERIC, so the text
// has to be built while that mark is a point.
inline std::string Num(float v) {
  char b[32];
  std::snprintf(b, sizeof b, "%.6f", static_cast<double>(v));
  return b;
}

inline std::string MaterialText(const Material& m, const std::string& indent) {
  std::string s = indent + "Material {\n" + indent + " " + Num(m.diffuse[0]) + ";" + Num(m.diffuse[1]) + ";" +
                  Num(m.diffuse[2]) + ";" + Num(m.diffuse[3]) + ";;\n" + indent + " " + Num(m.power) + ";\n" +
                  indent + " " + Num(m.specular[0]) + ";" + Num(m.specular[1]) + ";" + Num(m.specular[2]) + ";;\n" +
                  indent + " " + Num(m.emissive[0]) + ";" + Num(m.emissive[1]) + ";" + Num(m.emissive[2]) + ";;\n";
  // The path goes in unescaped, so a single backslash in the string is a single backslash in the
  // file.
  if (!m.texture.empty()) s += indent + " TextureFilename { \"" + m.texture + "\"; }\n";
  return s + indent + "}\n";
}

inline std::string MeshText(const Mesh& m, const std::string& indent = "") {
  std::string s = indent + "Mesh " + m.name + (m.name.empty() ? "" : " ") + "{\n";
  s += indent + " " + std::to_string(m.positions.size()) + ";\n";
  // Each vector closes its own last number with ";", then a "," leads to the next vector or a
  // second ";" ends the list. The last position thus ends in ";;".
  for (size_t i = 0; i < m.positions.size(); ++i)
    s += indent + " " + Num(m.positions[i][0]) + ";" + Num(m.positions[i][1]) + ";" + Num(m.positions[i][2]) + ";" +
         (i + 1 < m.positions.size() ? "," : ";") + "\n";
  // Shared by the mesh and its MeshNormals block, which repeats the face list with indices into
  // the normals. Both get the same indices, so when normals are given there must be one for each
  // position a face uses.
  auto faces = [&](const std::string& in) {
    std::string f = in + std::to_string(m.faces.size()) + ";\n";
    for (size_t i = 0; i < m.faces.size(); ++i)
      f += in + "3;" + std::to_string(m.faces[i][0]) + "," + std::to_string(m.faces[i][1]) + "," +
           std::to_string(m.faces[i][2]) + ";" + (i + 1 < m.faces.size() ? "," : ";") + "\n";
    return f;
  };
  s += faces(indent + " ");
  if (!m.normals.empty()) {
    s += indent + " MeshNormals {\n  " + indent + std::to_string(m.normals.size()) + ";\n";
    for (size_t i = 0; i < m.normals.size(); ++i)
      s += indent + "  " + Num(m.normals[i][0]) + ";" + Num(m.normals[i][1]) + ";" + Num(m.normals[i][2]) + ";" +
           (i + 1 < m.normals.size() ? "," : ";") + "\n";
    s += faces(indent + "  ") + indent + " }\n";
  }
  if (!m.uvs.empty()) {
    s += indent + " MeshTextureCoords {\n" + indent + "  " + std::to_string(m.uvs.size()) + ";\n";
    for (size_t i = 0; i < m.uvs.size(); ++i)
      s += indent + "  " + Num(m.uvs[i][0]) + ";" + Num(m.uvs[i][1]) + ";" + (i + 1 < m.uvs.size() ? "," : ";") + "\n";
    s += indent + " }\n";
  }
  if (!m.materials.empty()) {
    // The second count is the number of face indices, not of faces, which lets a test write one
    // index for the whole mesh.
    s += indent + " MeshMaterialList {\n" + indent + "  " + std::to_string(m.materials.size()) + ";\n" + indent + "  " +
         std::to_string(m.faceMaterials.size()) + ";\n";
    for (size_t i = 0; i < m.faceMaterials.size(); ++i)
      s += indent + "  " + std::to_string(m.faceMaterials[i]) + (i + 1 < m.faceMaterials.size() ? "," : ";") + "\n";
    for (const Material& mat : m.materials) s += MaterialText(mat, indent + "  ");
    s += indent + " }\n";
  }
  // Only the last number follows the data; the first two are fixed, whatever the skins hold.
  if (!m.skins.empty()) s += indent + " XSkinMeshHeader { 2; 4; " + std::to_string(m.skins.size()) + "; }\n";
  for (const Skin& k : m.skins) {
    s += indent + " SkinWeights {\n" + indent + "  \"" + k.bone + "\";\n" + indent + "  " +
         std::to_string(k.vertices.size()) + ";\n";
    for (size_t i = 0; i < k.vertices.size(); ++i)
      s += indent + "  " + std::to_string(k.vertices[i]) + (i + 1 < k.vertices.size() ? ",\n" : ";\n");
    for (size_t i = 0; i < k.weights.size(); ++i)
      s += indent + "  " + Num(k.weights[i]) + (i + 1 < k.weights.size() ? ",\n" : ";\n");
    s += indent + " ";
    for (int i = 0; i < 16; ++i) s += Num(k.offset[size_t(i)]) + (i < 15 ? "," : ";;\n");
    s += indent + " }\n";
  }
  return s + indent + "}\n";
}

// Recurses with one more space of indent per level. Meshes come before child frames, so a skin can
// name a bone whose frame appears only later in the text, as in SkinnedTube.
inline std::string FrameText(const Frame& f, const std::string& indent = "") {
  std::string s = indent + "Frame " + f.name + " {\n" + indent + " FrameTransformMatrix {\n" + indent + "  ";
  for (int i = 0; i < 16; ++i) s += Num(f.matrix[size_t(i)]) + (i < 15 ? "," : ";;\n");
  s += indent + " }\n";
  for (const Mesh& m : f.meshes) s += MeshText(m, indent + " ");
  for (const Frame& c : f.children) s += FrameText(c, indent + " ");
  return s + indent + "}\n";
}

inline const char* Header() { return "xof 0303txt 0032\n"; }

// Bones "bone__00" to "bone__<n-1>" chained along +y, `segment` apart, under the frame "Root" that
// holds the mesh: `rings` rings of `sides` vertices from y = 0 to the last bone, each ring skinned to
// its two nearest bones. Two materials (the upper half uses the second), one textured when given.
inline std::string SkinnedTube(int bones, int rings, int sides, float segment, float radius,
                               const std::string& texture = "") {
  Mesh mesh;
  mesh.name = "Tube";
  // n bones span n - 1 segments: 4 bones 0.5 apart give 1.5. A single bone counts as one segment
  // so that the tube still has a height.
  const float height = segment * static_cast<float>(bones - 1 > 0 ? bones - 1 : 1);
  for (int r = 0; r < rings; ++r) {
    const float y = height * static_cast<float>(r) / static_cast<float>(rings > 1 ? rings - 1 : 1);
    for (int s = 0; s < sides; ++s) {
      // The first column is not repeated at the full turn, so u stops at (sides - 1) / sides and
      // the faces close the ring by wrapping.
      const float a = 6.2831853f * static_cast<float>(s) / static_cast<float>(sides);
      mesh.positions.push_back({radius * std::cos(a), y, radius * std::sin(a)});
      mesh.normals.push_back({std::cos(a), 0.0f, std::sin(a)});
      mesh.uvs.push_back({static_cast<float>(s) / static_cast<float>(sides),
                          static_cast<float>(r) / static_cast<float>(rings > 1 ? rings - 1 : 1)});
    }
  }
  for (int r = 0; r + 1 < rings; ++r)
    for (int s = 0; s < sides; ++s) {
      // a and b lie on this ring, c and d above them. With 4 sides, r = 0 and s = 3 give a = 3, b
      // = 0, c = 7, d = 4.
      const int a = r * sides + s, b = r * sides + (s + 1) % sides, c = a + sides, d = b + sides;
      mesh.faces.push_back({a, c, b});
      mesh.faces.push_back({b, c, d});
      // Chosen per band between two rings: of the four bands of 5 rings, 0 and 1 get material 0,
      // and 2 and 3 get material 1. With 2 rings the only band gets material 0.
      const int m = 2 * r + 1 >= rings ? 1 : 0;
      mesh.faceMaterials.push_back(m);
      mesh.faceMaterials.push_back(m);
    }
  Material lower, upper;
  lower.diffuse = {0.9f, 0.7f, 0.4f, 1.0f};
  lower.texture = texture;
  upper.diffuse = {0.3f, 0.6f, 0.9f, 1.0f};
  mesh.materials = {lower, upper};
  mesh.skins.resize(size_t(bones));
  for (int k = 0; k < bones; ++k) {
    char name[32];
    std::snprintf(name, sizeof name, "bone__%02d", k);
    mesh.skins[size_t(k)].bone = name;
    // Undoes the height the bone reaches through its chain of parents, segment * k, so the tube is
    // undeformed at rest.
    mesh.skins[size_t(k)].offset = Translation(0, -segment * static_cast<float>(k), 0);
  }
  for (int r = 0; r < rings; ++r) {
    const float y = height * static_cast<float>(r) / static_cast<float>(rings > 1 ? rings - 1 : 1);
    const float at = y / segment;
    // With 3 bones 1 apart, a ring at y = 1.25 gives k0 = 1, k1 = 2 and t = 0.25, hence weights
    // 0.75 and 0.25. The clamps keep the top ring on the last bone, where k0 equals k1 and the
    // weight is 1.
    const int k0 = std::min(bones - 1, static_cast<int>(at));
    const int k1 = std::min(bones - 1, k0 + 1);
    const float t = at - static_cast<float>(k0);
    for (int s = 0; s < sides; ++s) {
      const int v = r * sides + s;
      mesh.skins[size_t(k0)].vertices.push_back(v);
      mesh.skins[size_t(k0)].weights.push_back(k0 == k1 ? 1.0f : 1.0f - t);
      // Skips zero weights, and keeps a vertex from being listed twice under the last bone.
      if (k1 != k0 && t > 0.0f) {
        mesh.skins[size_t(k1)].vertices.push_back(v);
        mesh.skins[size_t(k1)].weights.push_back(t);
      }
    }
  }
  Frame root;
  root.name = "Root";
  root.meshes.push_back(mesh);
  Frame* parent = &root;
  for (int k = 0; k < bones; ++k) {
    Frame bone;
    char name[32];
    // Has to give the same names as the skins above, since skins find their frames by name.
    std::snprintf(name, sizeof name, "bone__%02d", k);
    bone.name = name;
    bone.matrix = Translation(0, k == 0 ? 0.0f : segment, 0);
    parent->children.push_back(bone);
    // Each frame receives just one child, so the vector does not grow again and the pointer stays
    // valid. Adding a second child to a parent could leave it dangling.
    parent = &parent->children.back();
  }
  return std::string(Header()) + FrameText(root);
}

}  // namespace xfix
