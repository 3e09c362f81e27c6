// Effect operations the object enemies ask for that the effects do not build yet (least bodies in
// pending.cpp).
#pragma once

#include <cstdint>
#include <string>

#include "prog/runtime/memory/vecmath.h"

class ModelObject;

// A standing wreck object of the model data and textures at the position and rotation, drawn with the
// drawing model. Waits for the effects' wreck objects: nothing is made (null); an observer (tests)
// sees each request.
ModelObject* EffWreckCreate(const uint8_t* model, uint32_t modelLength, const uint8_t* texture,
                            uint32_t textureLength, const Vec4* position, const Vec4* rotation,
                            const char* drawingModel);
struct EffWreckRequest {
  const uint8_t* model;
  const uint8_t* texture;
  Vec4 position, rotation;
  std::string drawingModel;
};
void EffWreckObserve(void (*observer)(const EffWreckRequest& request));
