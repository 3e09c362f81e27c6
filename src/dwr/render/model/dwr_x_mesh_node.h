// The scene of a PC model, held by one render node: frames (the bones and the nodes that place
// meshes), mesh parts with their source arrays, draw buffers and skin weights, and materials, with
// name maps for all three. The node computes the frames' world matrices in index order (parents
// precede their children), culls by bounding spheres, shares its geometry with instances (which copy
// only frames, names and flags), takes bone matrices from another model by name, or hangs its root
// frames from another model's bone.
//
// The body of the ".pmd" file is this scene's stream form (WriteBinary, LoadBinary): three name maps,
// the frames, the parts and the materials. Every count is bounded by the bytes that remain and every
// index by the array it points into; a refused body leaves the model empty with Error() naming the
// fault.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "dwr/render/dwr_material.h"
#include "dwr/render/dwr_math.h"
#include "dwr/render/dwr_mesh.h"
#include "dwr/render/dwr_node.h"
#include "dwr/render/dwr_render_state.h"

class DwrStream;
class DwrTexture;
class DwrVertexShader;

struct DwrXTexCoord {
  float u, v;
};
static_assert(sizeof(DwrXTexCoord) == 8);

// A vertex colour; a new one is (0, 0, 0, 0).
struct DwrXColour {
  float r = 0.0f, g = 0.0f, b = 0.0f, a = 0.0f;
};
static_assert(sizeof(DwrXColour) == 16);

// One frame. The stream form (108 bytes) is the parent and the local transform.
class DwrXFrame {
 public:
  virtual ~DwrXFrame() = default;
  virtual void Write(DwrStream& stream) const;
  virtual void Read(DwrStream& stream);

  int32_t parent = -1;  // -1 for a root
  DwrTransform local;
  DwrMatrix world = DwrMatrixIdentity();
  DwrTransform rest;  // the local pose at load
};

// One bone's influence on one mesh. The bone name is not stored in the stream form.
class DwrXSkinWeights {
 public:
  virtual ~DwrXSkinWeights() = default;
  virtual void Free();
  virtual void Write(DwrStream& stream) const;
  // 0 when the counts do not fit the stream.
  virtual int Read(DwrStream& stream);

  std::string boneName;
  int32_t frame = -1;
  std::vector<int32_t> vertices;
  std::vector<float> weights;
  DwrMatrix offset = DwrMatrixIdentity();  // the bone's bind-pose inverse
};

// One mesh. The source arrays stay after the buffers are built: they are what the stream stores.
class DwrXMeshPart {
 public:
  DwrXMeshPart() = default;
  DwrXMeshPart(const DwrXMeshPart&) = delete;
  DwrXMeshPart& operator=(const DwrXMeshPart&) = delete;
  virtual ~DwrXMeshPart() = default;

  virtual void Free();
  virtual void Draw();
  // Over the positions, else over the first three floats of every buffer vertex.
  virtual void ComputeBounds();
  // 0 when a buffer cannot be written (its source arrays were freed); the stream is then unusable.
  virtual int Write(DwrStream& stream) const;
  // 0 when a count does not fit the stream or an index points past its array (Error says which).
  virtual int Read(DwrStream& stream);

  int TriangleCount() const { return static_cast<int>(positionIndices.size() / 3); }
  // Refuses (0 with a reason) indices past their arrays, for a part whose materials are known.
  int Check(int frameCount, int materialCount, std::string& reason) const;

  int32_t frame = 0;
  std::vector<DwrVector3> positions;
  std::vector<uint16_t> positionIndices;  // three per triangle
  std::vector<DwrVector3> normals;
  std::vector<uint16_t> normalIndices;
  std::vector<DwrXTexCoord> texCoords;
  std::vector<uint16_t> texIndices;  // one per corner
  std::vector<DwrXColour> colours;
  std::vector<uint16_t> colourIndices;
  std::vector<int32_t> materialMap;    // model material of each local material
  std::vector<int32_t> faceMaterials;  // local material of each triangle
  std::vector<std::unique_ptr<DwrMesh>> buffers;
  std::vector<std::unique_ptr<DwrXSkinWeights>> skins;
  float box[6] = {};  // min x, max x, min y, max y, min z, max z
  float centre[3] = {};
  float radius = 0.0f;
  std::string error;
};

class DwrXMeshNode : public DwrNode, public DwrRenderState {
 public:
  using NameMap = std::map<std::string, int>;

  DwrXMeshNode();
  ~DwrXMeshNode() override;

  uint32_t Phase0(uint32_t) override { return 1; }
  uint32_t Phase1(uint32_t) override { return 1; }
  uint32_t Phase2(uint32_t) override { return 1; }
  uint32_t Phase3(uint32_t argument) override { return static_cast<uint32_t>(Draw(argument)); }
  // Each visible part with the program's lit shader and its frame's world matrix.
  virtual int Draw(uint32_t argument);

  virtual DwrXMeshPart* AddPart();
  // One buffer of 48-byte vertices per part, welded, with material 0.
  virtual int BuildBuffers();
  virtual void CreateDeviceBuffers();
  // Every frame, part and material deleted, the name maps emptied, the scene reset. The render
  // state's reset is this Clear (each layer's own).
  virtual void Clear();
  void Reset() override { Clear(); }
  virtual void UpdateMatrices();
  virtual int UpdatePose();
  // The part count (0 leaves the bounds as they were).
  virtual int ComputeBounds();
  virtual int IsVisible();
  virtual int IsPartVisible(int part);
  virtual void SetVisible(int visible) { visible_ = visible; }
  virtual int SetMeshVisible(const std::string& mesh, int visible);
  virtual int SetAllPartsVisible(int visible);

  // The root transform. Rotations are Euler angles x, y, z in radians (DwrQuatFromEulerYXZ).
  virtual void SetScale(const float* v) { root_.SetScale(v); }
  virtual void SetScaleXYZ(float x, float y, float z) { root_.SetScaleXYZ(x, y, z); }
  virtual void SetRotation(const float* angles);
  virtual void SetRotationXYZ(float x, float y, float z);
  virtual void SetPosition(const float* v) { root_.SetTranslation(v); }
  virtual void SetPositionXYZ(float x, float y, float z) { root_.SetTranslationXYZ(x, y, z); }
  virtual void UpdateRoot() { root_.Update(); }
  virtual const float* GetRootMatrix() const { return root_.GetMatrix(); }

  // On the model's own parts (0 on an instance).
  virtual int SetBufferMaterial(const std::string& mesh, int buffer, int localMaterial);
  virtual int SetBufferMaterialByName(const std::string& mesh, int buffer, const std::string& material);
  // The translation of the frame's world matrix; 1 when the name is known.
  virtual int GetFramePosition(float out[3], const std::string& frame) const;
  // On the geometry source, so every instance shows it; null clears the override.
  virtual int SetPartTexture(int part, int localMaterial, DwrTexture* texture);
  virtual int SetMeshTexture(const std::string& mesh, int localMaterial, DwrTexture* texture);
  virtual DwrXFrame* GetFrame(const std::string& name);
  virtual int GetFrameIndex(const std::string& name);
  // Not owned; null for none.
  virtual void SetMatrixSource(DwrXMeshNode* source);
  // Becomes an instance of a loaded model that is not itself an instance.
  virtual void MakeInstance(DwrXMeshNode* source);
  virtual void AttachToBone(DwrXMeshNode* parent, const std::string& key);
  // The stream body; on a refusal (0) the model is cleared and Error() says why.
  virtual int LoadBinary(DwrStream& stream);
  // 0 when a buffer cannot be written (DwrXMeshPart::Write); the stream is then unusable. The saves
  // then write nothing and say kUnwritable.
  virtual int WriteBinary(DwrStream& stream) const;
  static constexpr const char* kUnwritable = "a mesh's source arrays were freed, so it cannot be saved";
  // The body alone, from and to a file (no layout string); 0 on failure.
  virtual int Load(const std::string& path);
  virtual int Save(const std::string& path);
  // The vertex-shader object of a loaded model (none at this level).
  virtual DwrVertexShader* GetVertexShader() const { return nullptr; }

  int FrameCount() const { return static_cast<int>(frames_.size()); }
  int PartCount() const { return static_cast<int>(parts_.size()); }
  int MaterialCount() const { return static_cast<int>(materials_.size()); }
  // Null outside the arrays.
  DwrXFrame* Frame(int i) const { return i >= 0 && i < FrameCount() ? frames_[size_t(i)].get() : nullptr; }
  DwrXMeshPart* Part(int i) const { return i >= 0 && i < PartCount() ? parts_[size_t(i)].get() : nullptr; }
  DwrMaterial* Material(int i) const { return i >= 0 && i < MaterialCount() ? materials_[size_t(i)].get() : nullptr; }
  const NameMap& FrameNames() const { return frameNames_; }
  const NameMap& MeshNames() const { return meshNames_; }
  const NameMap& MaterialNames() const { return materialNames_; }
  int IsInstance() const { return isInstance_; }
  DwrXMeshNode* GeometrySource() const { return geometry_; }
  DwrXMeshNode* MatrixSource() const { return matrixSource_; }
  DwrXMeshNode* AttachParent() const { return attachParent_; }
  int Visible() const { return visible_; }
  int PartFlag(int i) const { return i >= 0 && i < static_cast<int>(partFlags_.size()) ? partFlags_[size_t(i)] : 0; }
  int UpdateAtDraw() const { return updateAtDraw_; }
  int PartCulling() const { return partCulling_; }
  const float* Box() const { return box_; }
  const float* Centre() const { return centre_; }
  float Radius() const { return radius_; }
  DwrTransform& Root() { return root_; }
  const std::string& Error() const { return error_; }

 protected:
  // Counts 0 and arrays dropped (a fresh scene); visible, update at draw and part culling 1; no
  // matrix source, instance or attachment; shared textures 0; the geometry source itself. The root,
  // the attach bone and the bounds stay.
  void ResetScene();
  DwrXFrame* AddFrame(int parent);
  DwrMaterial* AddMaterial();
  // The world matrix that places part i of the geometry source in this model.
  const DwrMatrix& PartFrameWorld(int part) const;

  DwrTransform root_;
  std::vector<std::unique_ptr<DwrXFrame>> frames_;
  std::vector<std::unique_ptr<DwrXMeshPart>> parts_;
  std::vector<std::unique_ptr<DwrMaterial>> materials_;
  NameMap frameNames_, meshNames_, materialNames_;
  int visible_ = 1;
  std::vector<int> partFlags_;
  int hasMatrixSource_ = 0;
  DwrXMeshNode* matrixSource_ = nullptr;
  int isInstance_ = 0;
  DwrXMeshNode* geometry_ = this;
  DwrXMeshNode* attachParent_ = nullptr;
  std::string attachBone_;
  int updateAtDraw_ = 1;
  int sharedTextures_ = 0;
  int partCulling_ = 1;
  float box_[6] = {};
  float centre_[3] = {};
  float radius_ = 0.0f;
  std::string error_;
};
