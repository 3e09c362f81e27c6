// Least bodies of the effect operations not built yet (prog/effect/pending.h).
#include "prog/effect/pending.h"

namespace {
void (*g_wreckObserver)(const EffWreckRequest&) = nullptr;
}  // namespace

ModelObject* EffWreckCreate(const uint8_t* model, uint32_t, const uint8_t* texture, uint32_t, const Vec4* position,
                            const Vec4* rotation, const char* drawingModel) {
  // A null position or rotation reaches the observer as a value-initialised Vec4, and a null
  // drawingModel as an empty string, since a std::string must not be built from null. Model and
  // texture go through as bare pointers.
  if (g_wreckObserver)
    g_wreckObserver(EffWreckRequest{model, texture, position ? *position : Vec4{}, rotation ? *rotation : Vec4{},
                                    drawingModel ? drawingModel : ""});
  return nullptr;
}

void EffWreckObserve(void (*observer)(const EffWreckRequest& request)) { g_wreckObserver = observer; }
