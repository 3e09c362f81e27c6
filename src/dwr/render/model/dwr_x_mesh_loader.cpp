/*
 * Reads models from X text or the binary layout, writes the binary one, and draws the result. The
 * X reader descends recursively through frames and meshes, passing its place along in
 * currentParent_, currentFrame_ and currentPart_; skins are then tied to frames and the corners
 * welded into one buffer per material of a part. The binary route reads finished buffers and
 * checks their vertex size. Both routes meet at the end of LoadFromMemory, which makes the shader,
 * device buffers, bounds and textures. Draw takes geometry and shader from geometry_ but the pose
 * from its own frames, filling the matrix palette anew for each part.
 */
#include "dwr/render/model/dwr_x_mesh_loader.h"

#include <algorithm>
#include <cstdio>
#include <cmath>

#include "dwr/files/dwr_file_stream.h"
#include "dwr/files/dwr_path.h"
#include "dwr/render/dwr_render_env.h"
#include "dwr/render/dwr_texture.h"
#include "dwr/render/dwr_vertex_shader.h"
#include "dwr/sound/dwr_memory_stream.h"
#include "dwr/text/dwr_string.h"

const std::string DwrPmdLayout = "vertex(x,y,z,w0,w1,i0,i1,nx,ny,nz,tu,tv,r,g,b,a),index";

namespace {

// Frames nested deeper than this are refused (the reader recurses per level).
constexpr int kMaxFrameDepth = 256;

// The positions of a mesh must stay within the reach of 16-bit indices.
constexpr int kMaxPositions = 65536;

float Length3(const float* r) { return std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]); }

// The palette offset of skin k in a skinned vertex.
float PaletteOffset(int k) { return static_cast<float>(3 * k); }

// A mesh part's draw vertex of corner c of its triangles, with the texture coordinates and colour
// through their index lists when the part has them.
template <typename V>
void FillCorner(const DwrXMeshPart& p, size_t c, V& v) {
  // Position, normal, texture and colour lists have separate index lists, all addressed by the
  // same corner number c. A list that is too short leaves the caller's zeros in place, except that
  // colour falls back to opaque white.
  const DwrVector3& pos = p.positions[p.positionIndices[c]];
  v.x = pos.x, v.y = pos.y, v.z = pos.z;
  if (c < p.normalIndices.size()) {
    const DwrVector3& n = p.normals[p.normalIndices[c]];
    v.nx = n.x, v.ny = n.y, v.nz = n.z;
  }
  if (c < p.texIndices.size()) {
    const DwrXTexCoord& t = p.texCoords[p.texIndices[c]];
    v.u = t.u, v.v = t.v;
  }
  v.r = v.g = v.b = v.a = 1.0f;
  if (c < p.colourIndices.size()) {
    const DwrXColour& k = p.colours[p.colourIndices[c]];
    v.r = k.r, v.g = k.g, v.b = k.b, v.a = k.a;
  }
}

// The corners of the triangles whose local material is j.
template <typename F>
void ForCornersOf(const DwrXMeshPart& p, int j, F each) {
  // The shorter list sets the limit, so a triangle without a material entry belongs to no
  // material. Triangle 2 covers corners 6, 7 and 8.
  const size_t triangles = std::min(p.positionIndices.size() / 3, p.faceMaterials.size());
  for (size_t t = 0; t < triangles; ++t)
    if (p.faceMaterials[t] == j)
      for (size_t c = 3 * t; c < 3 * t + 3; ++c) each(c);
}

}  // namespace

DwrXMeshLoader::DwrXMeshLoader() = default;

DwrXMeshLoader::~DwrXMeshLoader() { DwrXMeshLoader::Clear(); }

void DwrXMeshLoader::Clear() {
  shader_.reset();
  DwrXMeshNode::Clear();
}

// Each skin of a part takes one palette entry and one bone of the shader, so the smaller capacity
// decides.
int DwrXMeshLoader::BoneLimit() { return std::min(DwrSkinVertexShader::MaxBones(), int{DWR_PALETTE_SIZE}); }

// Refuses absolute paths, drive or stream names with a colon, and any path component that is
// exactly "..": "a/../b.png" is refused, "a/..b.png" passes.
bool DwrXMeshLoader::TextureNameAllowed(const std::string& name) {
  if (name.empty() || name[0] == '/' || name[0] == '\\' || name.find(':') != std::string::npos) return false;
  size_t start = 0;
  // The loop runs one step past the last character so that the final component is tested as well.
  for (size_t i = 0; i <= name.size(); ++i)
    if (i == name.size() || name[i] == '/' || name[i] == '\\') {
      if (name.compare(start, i - start, "..") == 0 && i - start == 2) return false;
      start = i + 1;
    }
  return true;
}

// Returns 0 so that a failing loader step can report and leave in one statement.
int DwrXMeshLoader::Refuse(const std::string& why) {
  error_ = "model \"" + file_ + "\": " + why;
  std::fprintf(stderr, "%s\n", error_.c_str());
  return 0;
}

int DwrXMeshLoader::Load(const std::string& path) {
  error_.clear();
  file_ = path;
  const std::string absolute = DwrMakeAbsolutePath(path);
  // LoadTextures joins texture names to this folder, so it has to be set before LoadFromMemory
  // runs.
  folder_ = DwrPathDirectory(absolute);
  DwrFileStream file;
  if (!file.LoadWhole(absolute) || file.GetFileSize() > UINT32_MAX) return 0;
  return LoadFromMemory(file.GetBuffer(), static_cast<uint32_t>(file.GetFileSize()),
                        DwrStringToLower(absolute) == "x" ? 1 : 0);
}

int DwrXMeshLoader::LoadFromMemory(const uint8_t* bytes, uint32_t size, int xText) {
  if (xText) {
    if (!LoadXText(bytes, size)) return 0;
  } else {
    DwrMemoryStream body;
    body.Attach(const_cast<uint8_t*>(bytes), size);
    // The leading string describes the vertex layout and must match exactly; SavePmd writes the
    // same constant first.
    if (body.ReadString() != DwrPmdLayout) return 0;
    // The argument is error_ itself: Refuse builds its whole text before assigning, so the earlier
    // reason survives inside the new one.
    if (!LoadBinary(body)) return Refuse(error_);
    // skinned_ must already be set to suit the file, because it decides which vertex type, and
    // below which shader, the stored buffers have to fit.
    const int stride = skinned_ ? int{sizeof(DwrSkinVertex)} : int{sizeof(DwrLitVertex)};
    for (int i = 0; i < PartCount(); ++i)
      for (const auto& b : parts_[size_t(i)]->buffers)
        if (b->GetVertexCount() > 0 && b->GetStride() != stride) {
          // The text is put together before Clear, which destroys the part and buffer it
          // describes.
          const std::string why = "part " + std::to_string(i) + " has " + std::to_string(b->GetStride()) +
                                  "-byte vertices, not " + std::to_string(stride);
          DwrXMeshNode::Clear();
          return Refuse(why);
        }
  }
  if (skinned_)
    for (int i = 0; i < PartCount(); ++i)
      if (static_cast<int>(parts_[size_t(i)]->skins.size()) > BoneLimit()) {
        const std::string why = "part " + std::to_string(i) + " has " +
                                std::to_string(parts_[size_t(i)]->skins.size()) + " bones; at most " +
                                std::to_string(BoneLimit()) + " fit the skinning shader";
        DwrXMeshNode::Clear();
        return Refuse(why);
      }
  // Keeps the loaded local transforms as the rest pose before anything can move the frames.
  for (auto& f : frames_) f->rest = f->local;
  if (skinned_)
    shader_ = std::make_unique<DwrSkinVertexShader>();
  else
    shader_ = std::make_unique<DwrLitVertexShader>();
  shader_->Create();
  CreateDeviceBuffers();
  ComputeBounds();
  // Textures can come last because the buffers hold pointers to the materials, and the textures
  // are hung on those same materials. A refused texture doesn't fail the load.
  LoadTextures();
  return 1;
}

int DwrXMeshLoader::SavePmd(const std::string& path) {
  DwrMemoryStream out;
  if (!out.Allocate(0)) return 0;
  out.WriteString(DwrPmdLayout);
  // The whole image is built in memory first, so a model that can't be written leaves an existing
  // file at the path as it was.
  if (!WriteBinary(out)) {
    error_ = "model \"" + path + "\": " + kUnwritable;
    std::fprintf(stderr, "%s\n", error_.c_str());
    return 0;
  }
  std::string why;
  if (DwrFileStream::SaveWhole(path, out.Data(), static_cast<size_t>(out.Tell()), &why)) return 1;
  error_ = "model " + why;
  std::fprintf(stderr, "%s\n", error_.c_str());
  return 0;
}

void DwrXMeshLoader::LoadTextures() {
  for (auto& m : materials_) {
    if (!m->hasTexture || m->textureFile.empty()) continue;
    if (!TextureNameAllowed(m->textureFile)) {
      error_ = "model \"" + file_ + "\": texture \"" + m->textureFile + "\" is refused: it must lie in the model's folder";
      std::fprintf(stderr, "%s\n", error_.c_str());
      continue;
    }
    // The material's previous texture is deleted first, so loading textures again replaces it
    // instead of leaking it.
    delete m->texture;
    m->texture = sharedTextures_ ? new DwrTextureCache() : new DwrTexture();
    m->texture->Load(DwrPathJoin(folder_, m->textureFile));
  }
}

int DwrXMeshLoader::CountTriangles() const {
  int n = 0;
  for (const auto& p : parts_) n += p->TriangleCount();
  return n;
}

void DwrXMeshLoader::CreateDeviceBuffers() {
  for (auto& p : parts_)
    for (size_t b = 0; b < p->buffers.size(); ++b) {
      // Buffer b belongs to local material b of the part, and materialMap turns that into a model
      // material: with a map of {4, 2}, buffer 1 gets material 2. A buffer beyond the map gets
      // none.
      p->buffers[b]->SetMaterial(b < p->materialMap.size() ? Material(p->materialMap[b]) : nullptr);
      p->buffers[b]->CreateDeviceBuffers();
    }
}

int DwrXMeshLoader::BuildBuffers() {
  if (skinned_) return BuildSkinnedBuffers();
  for (auto& part : parts_) {
    const DwrXMeshPart& p = *part;
    part->buffers.clear();
    // No map entry is skipped, even one without triangles, so that buffer numbers stay equal to
    // local material numbers.
    for (int j = 0; j < static_cast<int>(p.materialMap.size()); ++j) {
      std::vector<DwrLitVertex> corners;
      ForCornersOf(p, j, [&](size_t c) {
        DwrLitVertex v{};
        FillCorner(p, c, v);
        corners.push_back(v);
      });
      auto mesh = std::make_unique<DwrMesh>();
      mesh->SetMaterial(Material(p.materialMap[size_t(j)]));
      if (!mesh->WeldVertices(static_cast<int>(corners.size()), sizeof(DwrLitVertex), corners.data()))
        return Refuse("a mesh welds to more vertices than 16-bit indices reach");
      part->buffers.push_back(std::move(mesh));
    }
  }
  return 1;
}

int DwrXMeshLoader::BuildSkinnedBuffers() {
  for (auto& part : parts_) {
    DwrXMeshPart& p = *part;
    p.buffers.clear();
    for (auto& s : p.skins) {
      // The name is resolved to a frame index once here, so drawing needs no name lookup.
      const auto it = frameNames_.find(s->boneName);
      if (it == frameNames_.end()) return Refuse("a skin names bone \"" + s->boneName + "\", which is no frame");
      s->frame = it->second;
    }
    const size_t n = p.positions.size();
    std::vector<float> w0(n, 0.0f), w1(n, 0.0f);
    std::vector<int> b0(n, 0), b1(n, 0);
    for (size_t k = 0; k < p.skins.size(); ++k) {
      const DwrXSkinWeights& s = *p.skins[k];
      for (size_t i = 0; i < s.vertices.size(); ++i) {
        const auto v = static_cast<size_t>(s.vertices[i]);
        const float w = s.weights[i];
        // Keeps the two largest weights of each vertex. Weights 0.2, 0.5 and 0.3 from skins 0, 1
        // and 2 first put 0.2 in front, then 0.5 pushes it to second place, then 0.3 replaces it
        // there. On a tie the earlier skin stays.
        if (w > w0[v]) {
          w1[v] = w0[v], b1[v] = b0[v];
          w0[v] = w, b0[v] = static_cast<int>(k);
        } else if (w > w1[v]) {
          w1[v] = w, b1[v] = static_cast<int>(k);
        }
      }
    }
    for (size_t v = 0; v < n; ++v) {
      const float s = w0[v] + w1[v];
      // Dropping the smaller weights leaves a sum below 1, so the pair is scaled back to 1: 0.5
      // and 0.3 become 0.625 and 0.375.
      if (s > 0.0f) {
        w0[v] /= s, w1[v] /= s;
      } else {
        // A vertex without weights goes fully to skin 0, which avoids dividing by zero. In a part
        // without skins this is palette entry 0, where SetPartMatrices puts the part's frame
        // matrix.
        w0[v] = 1.0f, w1[v] = 0.0f;
      }
    }
    for (int j = 0; j < static_cast<int>(p.materialMap.size()); ++j) {
      std::vector<DwrSkinVertex> corners;
      std::vector<uint32_t> keys;
      ForCornersOf(p, j, [&](size_t c) {
        DwrSkinVertex v{};
        FillCorner(p, c, v);
        const uint16_t at = p.positionIndices[c];
        v.w0 = w0[at], v.w1 = w1[at];
        // The vertex stores three times the skin number, so skin 4 is written as 12.
        v.i0 = PaletteOffset(b0[at]), v.i1 = PaletteOffset(b1[at]);
        corners.push_back(v);
        // Corners are welded by their position, normal and texture indices, three 32-bit numbers
        // or 12 bytes per corner. Colour can stay out of the key because the X reader gives it the
        // position's index. A missing list adds 0, so the key keeps its size.
        keys.push_back(at);
        keys.push_back(c < p.normalIndices.size() ? p.normalIndices[c] : 0u);
        keys.push_back(c < p.texIndices.size() ? p.texIndices[c] : 0u);
      });
      auto mesh = std::make_unique<DwrMesh>();
      mesh->SetMaterial(Material(p.materialMap[size_t(j)]));
      if (!mesh->Weld(static_cast<int>(corners.size()), sizeof(DwrSkinVertex), corners.data(), 12, keys.data()))
        return Refuse("a mesh welds to more vertices than 16-bit indices reach");
      p.buffers.push_back(std::move(mesh));
    }
  }
  return 1;
}

void DwrXMeshLoader::SetPartMatrices(int part) {
  DwrRenderEnv* env = DwrCurrentEnv;
  // The part comes from the geometry source and the frames from this model, so instances sharing
  // geometry can stand in different poses.
  const DwrXMeshPart* p = geometry_->Part(part);
  if (!env || !p) return;
  if (skinned_ && !p->skins.empty()) {
    const int count = std::min(static_cast<int>(p->skins.size()), int{DWR_PALETTE_SIZE});
    for (int k = 0; k < count; ++k) {
      const DwrXSkinWeights& s = *p->skins[size_t(k)];
      const DwrXFrame* bone = Frame(s.frame);
      // Entry k must belong to skin k, since the vertices carry skin numbers. The offset comes
      // before the bone's world matrix, and a missing bone counts as identity.
      DwrMatrixMultiply(env->GetPalette(k), s.offset, bone ? bone->world : DwrMatrixIdentity());
    }
    env->SetPaletteCount(count);
  } else {
    // An unskinned part follows its frame as a whole, so a single matrix is enough.
    env->GetPalette(0) = PartFrameWorld(part);
    env->SetPaletteCount(1);
  }
}

int DwrXMeshLoader::Draw(uint32_t) {
  // Hidden or out of view counts as success; 0 is kept for a model that has no shader.
  if (!visible_ || !IsVisible()) return 1;
  DwrVertexShader* shader = geometry_->GetVertexShader();
  if (!shader) return 0;
  // The pose has to be current before SetPartMatrices reads the frames' world matrices. With
  // updateAtDraw_ off, the matrices already in the frames are used.
  if (updateAtDraw_) UpdatePose();
  Apply();
  shader->Apply();
  for (int i = 0; i < geometry_->PartCount(); ++i) {
    if (!PartFlag(i) || !IsPartVisible(i)) continue;
    // The palette is shared between parts, so it must be filled for this part before the constants
    // are set, and both must precede its draw.
    SetPartMatrices(i);
    shader->SetConstants();
    geometry_->Part(i)->Draw();
  }
  Restore();
  return 1;
}

// --- The X text reader -------------------------------------------------------------------------------

int DwrXMeshLoader::LoadX(const std::string& path) {
  // Only parses and welds: no shader, device buffers or textures are made on this route.
  DwrFileStream file;
  if (!file.LoadWhole(path) || file.GetFileSize() > UINT32_MAX) return 0;
  return LoadXText(file.GetBuffer(), static_cast<uint32_t>(file.GetFileSize()));
}

int DwrXMeshLoader::LoadXText(const uint8_t* bytes, uint32_t size) {
  std::string format;
  if (!DwrXStoredAsText(reinterpret_cast<const char*>(bytes), size, format)) return Refuse("the X file is stored as \"" + format + "\", not as text");
  Attach(reinterpret_cast<const char*>(bytes), size);
  // A parse that ended in an exception leaves these values wherever it stopped, so each parse sets
  // them afresh.
  currentParent_ = -1;
  currentFrame_ = -1;
  currentPart_ = -1;
  frameDepth_ = 0;
  try {
    for (std::string token; NextTopToken(token);) {
      if (token == "template") {
        SeekOpenBrace();
        SkipBlock();
      } else if (token == "Frame") {
        ReadFrame();
      } else if (token == "Material") {
        ReadNamedMaterial();
      } else if (token == "Mesh") {
        // A mesh outside any frame gets a frame of its own, because a part needs one to be placed
        // by.
        AddFrame(currentParent_);
        currentFrame_ = FrameCount() - 1;
        ReadMesh();
      } else if (token == "{") {
        // Unknown objects need no list: their type and name match nothing and are passed over, and
        // the brace that follows skips the whole block.
        SkipBlock();
      }
    }
  } catch (const DwrXParseError&) {
    // Errors found at any depth of the recursion arrive here as one exception and become an
    // ordinary refusal with the byte position.
    return Refuse(Reason() + " (at byte " + std::to_string(Offset()) + ")");
  }
  GiveBareMeshesAMaterial();
  std::string why;
  for (int i = 0; i < PartCount(); ++i) {
    // Bones are resolved only after the whole file is read, since a mesh may name a frame that is
    // defined after it.
    for (auto& s : parts_[size_t(i)]->skins) {
      const auto it = frameNames_.find(s->boneName);
      if (it == frameNames_.end()) return Refuse("a skin names bone \"" + s->boneName + "\", which is no frame");
      s->frame = it->second;
    }
    if (!parts_[size_t(i)]->Check(FrameCount(), MaterialCount(), why))
      return Refuse("mesh " + std::to_string(i) + ": " + why);
  }
  return BuildBuffers();
}

void DwrXMeshLoader::GiveBareMeshesAMaterial() {
  int fallback = -1, bare = 0;
  for (auto& p : parts_) {
    // Buffers are built per map entry, so a mesh without a material list would get none and not be
    // drawn. It receives one entry and puts all its triangles on local material 0.
    if (!p->materialMap.empty() || !p->faceMaterials.empty() || p->TriangleCount() == 0) continue;
    // The bare meshes share one default material, added when the first is found: in a model with
    // two materials it becomes number 2.
    if (fallback < 0) {
      fallback = MaterialCount();
      AddMaterial();
    }
    p->materialMap.assign(1, fallback);
    p->faceMaterials.assign(size_t(p->TriangleCount()), 0);
    ++bare;
  }
  if (bare)
    std::fprintf(stderr, "model \"%s\": %d mesh%s without a material list drawn with a default material\n",
                 file_.c_str(), bare, bare == 1 ? "" : "es");
}

void DwrXMeshLoader::ReadFrame() {
  // Each level of nesting is one more recursive call, so the limit bounds the stack that a file
  // can use.
  if (++frameDepth_ > kMaxFrameDepth) Fail("frames nest more than " + std::to_string(kMaxFrameDepth) + " deep");
  std::string name = NextToken();
  // The name is optional; when the brace comes at once it has already been consumed, so only a
  // named frame still has to look for it.
  if (name == "{")
    name = DwrStringFormat("Frame_%d", FrameCount());
  else
    SeekOpenBrace();
  const int index = FrameCount();
  // If two frames have the same name, the later one takes it over; the earlier stays reachable by
  // index.
  frameNames_[name] = index;
  AddFrame(currentParent_);
  // Child frames are read with this frame as the parent; the old value is put back at the end so
  // that the next sibling hangs from the right one.
  const int saved = currentParent_;
  for (;;) {
    const std::string token = NextToken();
    if (token == "Frame") {
      currentParent_ = index;
      ReadFrame();
    } else if (token == "FrameTransformMatrix") {
      // Set again before each use, because a nested frame read in between may have moved
      // currentFrame_.
      currentFrame_ = index;
      ReadFrameTransformMatrix();
    } else if (token == "Mesh") {
      currentFrame_ = index;
      ReadMesh();
    } else if (token == "{") {
      SkipBlock();
    } else if (token == "}") {
      break;
    }
  }
  currentParent_ = saved;
  --frameDepth_;
}

void DwrXMeshLoader::ReadFrameTransformMatrix() {
  SeekOpenBrace();
  DwrMatrix m;
  for (float& e : m.m) e = ReadFloat();
  SkipBlock();
  if (flipHandedness_) m.m[14] = -m.m[14];
  DwrXFrame* f = Frame(currentFrame_);
  if (!f) return;
  // The transform is stored both as a matrix and as rotation, scale and translation. Scale comes
  // from the row lengths, so a row of (0, 2, 0) gives 2.
  f->local.SetMatrix(m.m);
  DwrQuat q;
  DwrQuatFromMatrix(q, m);
  f->local.SetRotation(&q.x);
  f->local.SetScaleXYZ(Length3(&m.m[0]), Length3(&m.m[4]), Length3(&m.m[8]));
  f->local.SetTranslationXYZ(m.m[12], m.m[13], m.m[14]);
}

void DwrXMeshLoader::ReadMesh() {
  std::string name = NextToken();
  if (name == "{")
    name = DwrStringFormat("Mesh_%d", PartCount());
  else
    SeekOpenBrace();
  meshNames_[name] = PartCount();
  DwrXMeshPart* p = AddPart();
  currentPart_ = PartCount() - 1;
  p->frame = currentFrame_;
  // The argument matches the number of values in one entry: 3 for a position, and 4 for a face,
  // which has its corner count and three indices.
  const int n = ReadCount(3);
  // 65536 positions have 65535 as their highest index, the largest that the 16-bit cast below can
  // keep.
  if (n > kMaxPositions) Fail("a mesh has " + std::to_string(n) + " vertices; 16-bit indices reach 65536");
  p->positions.resize(size_t(n));
  for (DwrVector3& v : p->positions) {
    v.x = ReadFloat(), v.y = ReadFloat(), v.z = ReadFloat();
    if (flipHandedness_) v.z = -v.z;
  }
  const int faces = ReadCount(4);
  p->positionIndices.resize(size_t(faces) * 3);
  for (int f = 0; f < faces; ++f) {
    const int corners = ReadInt();
    if (corners != 3) Fail("a face has " + std::to_string(corners) + " corners; only triangles are read");
    uint16_t* t = &p->positionIndices[size_t(f) * 3];
    for (int c = 0; c < 3; ++c) {
      const int i = ReadInt();
      if (i < 0 || i >= n) Fail("a face uses vertex " + std::to_string(i) + " of " + std::to_string(n));
      t[c] = static_cast<uint16_t>(i);
    }
    // Negating z mirrors the mesh and would turn its faces inside out; swapping two corners
    // restores the winding, (0, 1, 2) becoming (0, 2, 1).
    if (flipHandedness_) std::swap(t[1], t[2]);
  }
  // Positions and faces are complete by now, which the texture, colour and material readers depend
  // on for their counts.
  for (;;) {
    const std::string token = NextToken();
    if (token == "MeshNormals") {
      ReadMeshNormals();
    } else if (token == "MeshTextureCoords") {
      ReadMeshTextureCoords();
    } else if (token == "MeshVertexColors") {
      ReadMeshVertexColors();
    } else if (token == "VertexDuplicationIndices") {
      SeekOpenBrace();
      SkipBlock();
    } else if (token == "MeshMaterialList") {
      ReadMeshMaterialList();
    } else if (token == "XSkinMeshHeader") {
      ReadXSkinMeshHeader();
    } else if (token == "SkinWeights") {
      ReadSkinWeights();
    } else if (token == "{") {
      SkipBlock();
    } else if (token == "}") {
      break;
    }
  }
}

void DwrXMeshLoader::ReadMeshNormals() {
  DwrXMeshPart* p = Part(currentPart_);
  SeekOpenBrace();
  const int n = ReadCount(3);
  p->normals.resize(size_t(n));
  for (DwrVector3& v : p->normals) {
    v.x = ReadFloat(), v.y = ReadFloat(), v.z = ReadFloat();
    if (flipHandedness_) v.z = -v.z;
  }
  const int faces = ReadCount(4);
  p->normalIndices.resize(size_t(faces) * 3);
  for (int f = 0; f < faces; ++f) {
    const int corners = ReadInt();
    if (corners != 3) Fail("a normal face has " + std::to_string(corners) + " corners; only triangles are read");
    uint16_t* t = &p->normalIndices[size_t(f) * 3];
    for (int c = 0; c < 3; ++c) {
      const int i = ReadInt();
      if (i < 0 || i >= n) Fail("a normal face uses normal " + std::to_string(i) + " of " + std::to_string(n));
      t[c] = static_cast<uint16_t>(i);
    }
    // The same swap as for the position corners, so that each normal stays with its own corner.
    if (flipHandedness_) std::swap(t[1], t[2]);
  }
  SkipBlock();
}

void DwrXMeshLoader::ReadMeshTextureCoords() {
  DwrXMeshPart* p = Part(currentPart_);
  SeekOpenBrace();
  const int n = ReadCount(2);
  // Texture coordinates are addressed by position index, so fewer than the positions would let a
  // face read past the end; extra ones do no harm.
  if (n < static_cast<int>(p->positions.size()))
    Fail("the mesh has " + std::to_string(n) + " texture coordinates for " + std::to_string(p->positions.size()) +
         " vertices");
  p->texCoords.resize(size_t(n));
  for (DwrXTexCoord& t : p->texCoords) {
    t.u = ReadFloat(), t.v = ReadFloat();
    if (flipV_) t.v = 1.0f - t.v;
  }
  // Copied after the winding swap, so the corners of both lists are in the same order.
  p->texIndices = p->positionIndices;
  SkipBlock();
}

void DwrXMeshLoader::ReadMeshVertexColors() {
  DwrXMeshPart* p = Part(currentPart_);
  SeekOpenBrace();
  const int n = ReadCount(5);
  if (n < static_cast<int>(p->positions.size()))
    Fail("the mesh has " + std::to_string(n) + " colours for " + std::to_string(p->positions.size()) + " vertices");
  p->colours.resize(size_t(n));
  for (DwrXColour& k : p->colours) {
    // The leading vertex number of each colour is read and dropped; colours are stored in file
    // order.
    ReadInt();
    k.r = ReadFloat(), k.g = ReadFloat(), k.b = ReadFloat(), k.a = ReadFloat();
  }
  p->colourIndices = p->positionIndices;
  SkipBlock();
}

void DwrXMeshLoader::ReadMeshMaterialList() {
  DwrXMeshPart* p = Part(currentPart_);
  SeekOpenBrace();
  const int m = ReadCount(1);
  // Entries that the block doesn't go on to fill stay at material 0.
  p->materialMap.assign(size_t(m), 0);
  materialListFill_ = 0;
  const int k = ReadCount(1);
  const int faces = p->TriangleCount();
  if (k == faces) {
    p->faceMaterials.resize(size_t(k));
    for (int32_t& f : p->faceMaterials) f = ReadInt();
  } else {
    // When the count differs from the face count, one index is read and given to every triangle: a
    // count of 1 on a mesh of 12 faces puts all 12 on that material.
    p->faceMaterials.assign(size_t(faces), ReadInt());
  }
  auto next = [&](int material) {
    if (materialListFill_ >= m) Fail("a material list holds more materials than its count of " + std::to_string(m));
    p->materialMap[size_t(materialListFill_++)] = material;
  };
  for (;;) {
    const std::string token = NextToken();
    if (token == "Material") {
      next(ReadMaterial());
    } else if (token == "{") {
      // A braced name refers to a material read earlier. It is looked up at once, so unlike a bone
      // it can't be defined later in the file.
      const std::string name = ReadName();
      const auto it = materialNames_.find(name);
      if (it == materialNames_.end()) Fail("a material list names the unknown material \"" + name + "\"");
      next(it->second);
      SkipBlock();
    } else if (token == "}") {
      break;
    }
  }
}

int DwrXMeshLoader::ReadMaterial() {
  const int index = MaterialCount();
  DwrMaterial* m = AddMaterial();
  SeekOpenBrace();
  // The values are read into separate variables because C++ leaves the evaluation order of
  // function arguments open, while declarations run from left to right.
  const float r = ReadFloat(), g = ReadFloat(), b = ReadFloat(), a = ReadFloat();
  m->SetDiffuse(r, g, b, a);
  m->SetPower(ReadFloat());
  const float sr = ReadFloat(), sg = ReadFloat(), sb = ReadFloat();
  m->SetSpecular(sr, sg, sb, 0.0f);
  const float er = ReadFloat(), eg = ReadFloat(), eb = ReadFloat();
  m->SetEmissive(er, eg, eb, 0.0f);
  for (;;) {
    const std::string token = NextToken();
    if (token == "TextureFilename") {
      SeekOpenBrace();
      m->hasTexture = 1;
      m->textureFile = ReadQuoted();
      SkipBlock();
    } else if (token == "{") {
      SkipBlock();
    } else if (token == "}") {
      break;
    }
  }
  return index;
}

void DwrXMeshLoader::ReadNamedMaterial() {
  const std::string name = ReadName();
  // The count before reading is the index that ReadMaterial is about to assign. A repeated name
  // moves on to the later material.
  materialNames_[name] = MaterialCount();
  ReadMaterial();
}

void DwrXMeshLoader::ReadXSkinMeshHeader() {
  SeekOpenBrace();
  // The three header numbers are not kept; the skins actually read decide how many bones the part
  // has.
  for (int i = 0; i < 3; ++i) ReadInt();
  SkipBlock();
}

void DwrXMeshLoader::ReadSkinWeights() {
  DwrXMeshPart* p = Part(currentPart_);
  // The order of these blocks is the skin number, which later selects both the palette entry and
  // the index stored in the vertices.
  p->skins.push_back(std::make_unique<DwrXSkinWeights>());
  DwrXSkinWeights& s = *p->skins.back();
  SeekOpenBrace();
  s.boneName = ReadQuoted();
  // One entry is a vertex number and a weight, but the file lists all the numbers first, then all
  // the weights, then the 16 values of the offset matrix.
  const int n = ReadCount(2);
  s.vertices.resize(size_t(n));
  for (int32_t& v : s.vertices) v = ReadInt();
  s.weights.resize(size_t(n));
  for (float& w : s.weights) w = ReadFloat();
  for (float& e : s.offset.m) e = ReadFloat();
  SkipBlock();
}
