// The loader layer of PC models: reads a model from an ".x" text file or a ".pmd" binary file (chosen
// by the lower-cased extension), builds the draw buffers from the X source data (two bone weights per
// vertex when skinned), loads the material textures from the model's folder, keeps the vertex-shader
// object and draws the model part by part through the current environment's matrix palette.
//
// The ".pmd" file is the layout string DwrPmdLayout followed by the scene body of DwrXMeshNode.
// Damaged files are refused with a message naming the file and the fault (Error(), and one line on
// standard error); a missing file or another layout string is refused silently. A skinned part with
// more bones than the skinning shader's constants hold is refused, and so is a texture name that is
// absolute or climbs out of the model's folder with "..".
#pragma once

#include <memory>
#include <string>

#include "dwr/render/model/dwr_x_mesh_node.h"
#include "dwr/render/model/dwr_x_parser_base.h"

class DwrVertexShader;

// The version mark of the ".pmd" format: the vertex layout of its buffers.
extern const std::string DwrPmdLayout;

class DwrXMeshLoader : public DwrXMeshNode, public DwrXParserBase {
 public:
  DwrXMeshLoader();
  ~DwrXMeshLoader() override;

  int Draw(uint32_t argument) override;
  // Skinned: BuildSkinnedBuffers. Otherwise one buffer of 48-byte welded vertices per local material.
  int BuildBuffers() override;
  // Each buffer gets its local material's model material, then its device buffers.
  void CreateDeviceBuffers() override;
  // The vertex-shader object deleted, then the scene cleared.
  void Clear() override;
  // On an empty model: the file by its extension, then rest poses, vertex shader, device buffers,
  // bounds and textures. 1 loaded, 0 refused.
  int Load(const std::string& path) override;
  // The same on a file's bytes: X text when xText is set, else ".pmd". Textures are named relative to
  // Folder().
  int LoadFromMemory(const uint8_t* bytes, uint32_t size, int xText);
  int Save(const std::string& path) override { return SavePmd(path); }
  DwrVertexShader* GetVertexShader() const override { return shader_.get(); }

  // The layout string and the body, written whole through a temporary file; 0 (the old file kept)
  // when any step of the write fails.
  virtual int SavePmd(const std::string& path);
  virtual int LoadX(const std::string& path);
  // The X reader on text in memory (the buffers built, nothing else of the load).
  int LoadXText(const uint8_t* text, uint32_t size);
  virtual void LoadTextures();
  virtual int BuildSkinnedBuffers();
  virtual int CountTriangles() const;
  virtual void SetSkinned(int on) { skinned_ = on; }
  virtual void SetFlipV(int on) { flipV_ = on; }
  virtual void SetFlipHandedness(int on) { flipHandedness_ = on; }
  // The palette of part i of the geometry source: each skin's offset matrix times its bone's world
  // matrix in this model, or the part's frame's world matrix alone.
  virtual void SetPartMatrices(int part);

  int Skinned() const { return skinned_; }
  const std::string& Folder() const { return folder_; }
  // At most this many bones per skinned part.
  static int BoneLimit();
  // Whether a texture name stays inside the model's folder: relative, no ".." component.
  static bool TextureNameAllowed(const std::string& name);

 protected:
  // The X template handlers, each called with its keyword read.
  virtual void ReadFrameTransformMatrix();
  virtual void ReadMesh();
  virtual void ReadMeshNormals();
  virtual void ReadMeshMaterialList();
  virtual int ReadMaterial();
  virtual void ReadMeshTextureCoords();
  virtual void ReadMeshVertexColors();
  virtual void ReadFrame();
  virtual void ReadNamedMaterial();
  virtual void ReadXSkinMeshHeader();
  virtual void ReadSkinWeights();

  // Error() = "<file>: <why>", printed on standard error; always 0.
  int Refuse(const std::string& why);
  // A mesh without a material list (valid in the format) gets one shared white material for all its
  // triangles; one line on standard error says how many did.
  void GiveBareMeshesAMaterial();

  int flipV_ = 0;
  int flipHandedness_ = 0;
  int skinned_ = 0;
  std::unique_ptr<DwrVertexShader> shader_;
  int currentParent_ = -1;
  int currentFrame_ = -1;
  int currentPart_ = -1;
  int materialListFill_ = 0;
  int frameDepth_ = 0;
  std::string folder_;
  std::string file_;
};
