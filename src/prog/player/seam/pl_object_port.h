// What the player, the allies and the rides ask of the room objects above them: objects made from the
// end of the pool (the rides' seats, the thrown objects, a held gun), released by kind or one by one,
// the module objects whose step a character owns (the armed ally's thrown supply), the bolt made,
// thrown from its holder and dropped, a roaming prop bumped, and the placed object enemies by instance. The room objects
// install their form at start-up (ObjPlayerPortInstall); tests bind their own. The least form makes
// and finds nothing.
#pragma once

#include <cstdint>

class BaseObject;
class ModelObject;
struct Vec4;

// The most bytes of work a module object keeps for its step routine (ObjModuleKindSet).
enum : uint32_t { OBJ_MODULE_WORK = 256 };

class PlObjectPort {
 public:
  virtual ~PlObjectPort() = default;
  // A room object of the kind from the end of the pool; null when the pool is full or the kind cannot
  // be built.
  virtual ModelObject* ObjCreateFromEnd(int kind) = 0;
  // A held object (kind 11) of the model data, drawn by the drawing model (null: none), on the owner's
  // joint; null when the pool is full or the data are refused.
  virtual ModelObject* ObjCreateHeld(uint8_t* model, uint32_t modelLength, uint8_t* texture, uint32_t textureLength,
                                     const char* drawingModel, ModelObject* owner, int joint) = 0;
  // Every live room object of the kind released; one released through the pool that holds it.
  virtual void ObjReleaseByKind(int kind) = 0;
  virtual void ObjReleaseOwn(BaseObject* object) = 0;
  // A module kind's step routine bound with the bytes of work it keeps (false when refused), taken
  // back, and a module object's work (null for any other object).
  virtual bool ObjModuleKindSet(int kind, void (*step)(ModelObject* object, void* work), uint32_t workSize) = 0;
  virtual void ObjModuleKindClear(int kind) = 0;
  virtual void* ObjModuleWork(ModelObject* object) = 0;
  // A bolt (kind 27) of the model data at the position and rotation (null when the pool is full or the
  // data are refused); thrown from its holder with a velocity; dropped (it ends). A roaming prop
  // (kind 28) bumped.
  virtual ModelObject* ObjCreateBolt(uint8_t* model, uint32_t modelLength, uint8_t* texture, uint32_t textureLength,
                                     const Vec4* position, const Vec4* rotation) = 0;
  virtual void ObjHeldThrow(ModelObject* object, const Vec4* velocity) = 0;
  virtual void ObjHeldDrop(ModelObject* object) = 0;
  virtual void ObjBumpReact(ModelObject* object) = 0;
  // 1 with its unit when placement instance n is an object enemy, else 0 with null.
  virtual int EtcGetAnyUnit(int n, ModelObject** out) = 0;
};

// Each body waits for the room-object pool and the scenery placements: nothing is made, moved or
// found.
class PlObjectLeast : public PlObjectPort {
 public:
  ModelObject* ObjCreateFromEnd(int) override { return nullptr; }
  ModelObject* ObjCreateHeld(uint8_t*, uint32_t, uint8_t*, uint32_t, const char*, ModelObject*, int) override {
    return nullptr;
  }
  void ObjReleaseByKind(int) override {}
  void ObjReleaseOwn(BaseObject*) override {}
  bool ObjModuleKindSet(int, void (*)(ModelObject*, void*), uint32_t) override { return false; }
  void ObjModuleKindClear(int) override {}
  void* ObjModuleWork(ModelObject*) override { return nullptr; }
  ModelObject* ObjCreateBolt(uint8_t*, uint32_t, uint8_t*, uint32_t, const Vec4*, const Vec4*) override { return nullptr; }
  void ObjHeldThrow(ModelObject*, const Vec4*) override {}
  void ObjHeldDrop(ModelObject*) override {}
  void ObjBumpReact(ModelObject*) override {}
  int EtcGetAnyUnit(int, ModelObject** out) override;
};

// The form in use: a test's bound one, else the installed owner's, else the least.
PlObjectPort& PlObjectPortGet();
// The owner's form beneath any bound one (the least until one is installed).
PlObjectPort& PlObjectPortInstalled();
void PlObjectPortInstall(PlObjectPort* owner);
// A test's form; null: the installed one again.
void PlObjectPortBind(PlObjectPort* port);
