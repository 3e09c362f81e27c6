/*
 * Keeps a model's surface colours, texture choice and placement, and passes them through binary
 * streams as raw memory. Setting scale, rotation or translation leaves the matrix as it was until
 * Update runs. Reading restores stored values alone and loads no texture.
 */
#include "dwr/render/dwr_material.h"

#include <cstring>

#include "dwr/files/dwr_stream.h"
#include "dwr/render/dwr_texture.h"

namespace {
void Set4(float* v, float a, float b, float c, float d) { v[0] = a, v[1] = b, v[2] = c, v[3] = d; }
}  // namespace

DwrMaterial::~DwrMaterial() {
  // A texture held with an empty textureFile stays alive, so changing the name also changes who
  // must free the object.
  if (texture && !textureFile.empty()) delete texture;
}

void DwrMaterial::SetDiffuse(float r, float g, float b, float a) { Set4(record_.diffuse, r, g, b, a); }
void DwrMaterial::SetAmbient(float r, float g, float b, float a) { Set4(record_.ambient, r, g, b, a); }
void DwrMaterial::SetSpecular(float r, float g, float b, float a) { Set4(record_.specular, r, g, b, a); }
void DwrMaterial::SetEmissive(float r, float g, float b, float a) { Set4(record_.emissive, r, g, b, a); }

host::d3d::Texture* DwrMaterial::GetTexture() const {
  if (!hasTexture) return nullptr;
  if (overrideTexture) return overrideTexture->GetD3DTexture();
  if (texture) return texture->GetD3DTexture();
  return nullptr;
}

void DwrMaterial::Write(DwrStream& stream) const {
  stream.Write(&record_, sizeof record_);
  stream.Write(&hasTexture, sizeof hasTexture);
  stream.WriteString(textureFile);
}

// Takes the fields in the order Write puts them: 68 bytes of record, 4 of flag, then the name.
// Both texture pointers keep their old values.
void DwrMaterial::Read(DwrStream& stream) {
  stream.Read(&record_, sizeof record_);
  stream.Read(&hasTexture, sizeof hasTexture);
  textureFile = stream.ReadString();
}

void DwrTransform::SetMatrix(const float* m) { std::memcpy(matrix_.m, m, sizeof matrix_.m); }

void DwrTransform::Update() {
  DwrMatrix s = DwrMatrixIdentity();
  s.m[0] = scale_.x, s.m[5] = scale_.y, s.m[10] = scale_.z;
  DwrMatrix r;
  DwrMatrixFromQuat(r, rotation_);
  // With scale on the left, each factor multiplies one rotation row: scale 2, 1, 1 doubles row 0.
  // Translation must follow, since this product overwrites the whole matrix.
  DwrMatrixMultiply(matrix_, s, r);
  matrix_.m[12] = translation_.x, matrix_.m[13] = translation_.y, matrix_.m[14] = translation_.z;
}

void DwrTransform::Read(DwrStream& stream) {
  stream.Read(&scale_, sizeof scale_);
  stream.Read(&rotation_, sizeof rotation_);
  stream.Read(&translation_, sizeof translation_);
  stream.Read(&matrix_, sizeof matrix_);
}

void DwrTransform::Write(DwrStream& stream) const {
  stream.Write(&scale_, sizeof scale_);
  stream.Write(&rotation_, sizeof rotation_);
  stream.Write(&translation_, sizeof translation_);
  stream.Write(&matrix_, sizeof matrix_);
}
