// What the weapon objects ask of the room objects: a cartridge casing (kind 10) and its parameter
// block. The room objects are below the weapons, so the least form is the game's own; tests bind a
// form that records the casings.
#pragma once

#include <cstdint>

class ModelObject;
struct Vec4;

class WepObjectPort {
 public:
  virtual ~WepObjectPort() = default;
  virtual ModelObject* ObjCreateCasing(uint8_t* model, uint32_t modelLength, uint8_t* textures, uint32_t textureLength,
                                       const Vec4* position, const Vec4* rotation, const Vec4* velocity, float gravity,
                                       float size, int32_t lifetime, uint32_t flags, int modelChoice) = 0;
  virtual void ObjCasingSetParams(ModelObject* casing, int32_t endBank, int32_t endNumber, int32_t mode,
                                  int32_t secondBank, int32_t secondNumber, int32_t spare1, int32_t spare2,
                                  int32_t waterBank, int32_t waterNumber) = 0;
};

// The room objects' own answers.
class WepObjectLeast : public WepObjectPort {
 public:
  ModelObject* ObjCreateCasing(uint8_t* model, uint32_t modelLength, uint8_t* textures, uint32_t textureLength,
                               const Vec4* position, const Vec4* rotation, const Vec4* velocity, float gravity,
                               float size, int32_t lifetime, uint32_t flags, int modelChoice) override;
  void ObjCasingSetParams(ModelObject* casing, int32_t endBank, int32_t endNumber, int32_t mode, int32_t secondBank,
                          int32_t secondNumber, int32_t spare1, int32_t spare2, int32_t waterBank,
                          int32_t waterNumber) override;
};

// The form in use: a test's bound one, else the installed one, else the least.
WepObjectPort& WepObjectPortGet();
// The form beneath any bound one (the least unless one is installed).
WepObjectPort& WepObjectPortInstalled();
void WepObjectPortInstall(WepObjectPort* owner);
// A test's form; null: the installed one again.
void WepObjectPortBind(WepObjectPort* port);
