// The look and placement of PC models: the material (colours, texture file and texture) and the
// transform (scale, rotation quaternion, translation and the matrix made from them), each with the
// stream form the binary model file stores.
#pragma once

#include <cstdint>
#include <string>

#include "dwr/render/dwr_math.h"
#include "host/d3d/device.h"

class DwrStream;
class DwrTexture;

class DwrMaterial {
 public:
  DwrMaterial() = default;
  DwrMaterial(const DwrMaterial&) = delete;
  DwrMaterial& operator=(const DwrMaterial&) = delete;
  // Deletes the texture object, unless the texture file name is empty.
  virtual ~DwrMaterial();
  virtual void SetDiffuse(float r, float g, float b, float a);
  virtual void SetAmbient(float r, float g, float b, float a);
  virtual void SetSpecular(float r, float g, float b, float a);
  virtual void SetEmissive(float r, float g, float b, float a);
  virtual void SetPower(float power) { record_.power = power; }
  virtual const float* GetDiffuse() const { return record_.diffuse; }
  virtual const float* GetAmbient() const { return record_.ambient; }
  virtual const float* GetSpecular() const { return record_.specular; }
  virtual float GetPower() const { return record_.power; }
  // The 17 floats: diffuse, ambient, specular, emissive, power.
  virtual const float* GetRecord() const { return record_.diffuse; }
  // The override texture's, else the texture's; null without the has-texture flag.
  virtual host::d3d::Texture* GetTexture() const;
  virtual void Write(DwrStream& stream) const;
  virtual void Read(DwrStream& stream);

  struct Record {
    float diffuse[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float ambient[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    float specular[4] = {};
    float emissive[4] = {};
    float power = 0.0f;
  };
  static_assert(sizeof(Record) == 68);

  Record record_;
  int32_t hasTexture = 0;
  std::string textureFile;
  DwrTexture* texture = nullptr;          // owned
  DwrTexture* overrideTexture = nullptr;  // not owned
};

class DwrTransform {
 public:
  virtual ~DwrTransform() = default;
  virtual void SetScale(const float* v) { SetScaleXYZ(v[0], v[1], v[2]); }
  virtual void SetScaleXYZ(float x, float y, float z) { scale_ = {x, y, z}; }
  virtual void SetRotation(const float* q) { SetRotationXYZW(q[0], q[1], q[2], q[3]); }
  virtual void SetRotationXYZW(float x, float y, float z, float w) { rotation_ = {x, y, z, w}; }
  virtual void SetTranslation(const float* v) { SetTranslationXYZ(v[0], v[1], v[2]); }
  virtual void SetTranslationXYZ(float x, float y, float z) { translation_ = {x, y, z}; }
  // Replaces the matrix; the parts stay.
  virtual void SetMatrix(const float* m);
  // Matrix = scale x rotation, with the translation in row 3.
  virtual void Update();
  virtual const float* GetScale() const { return &scale_.x; }
  virtual const float* GetRotation() const { return &rotation_.x; }
  virtual const float* GetTranslation() const { return &translation_.x; }
  virtual const float* GetMatrix() const { return matrix_.m; }
  // 104 bytes: scale, rotation, translation, matrix (as stored, not rebuilt).
  virtual void Read(DwrStream& stream);
  virtual void Write(DwrStream& stream) const;

 private:
  DwrVector3 scale_{1.0f, 1.0f, 1.0f};
  DwrQuat rotation_{0.0f, 0.0f, 0.0f, 1.0f};
  DwrVector3 translation_{0.0f, 0.0f, 0.0f};
  DwrMatrix matrix_ = DwrMatrixIdentity();
};
