// What the world core asks of the scenario engine: the core package's size, the trigger areas and the event
// tasks of the action prompts, the morph tracks of the model draw, and the set objects and collision meshes
// of the set carrier. The scenario engine installs its form at start-up (SceWorldPortInstall); tests bind
// their own. The least form is a game without rooms.
#pragma once

#include <cstdint>

class ModelData;
class ModelObject;

class WorldScenarioPort {
 public:
  virtual ~WorldScenarioPort() = default;
  // The core package's size (0 without one).
  virtual uint32_t CoreDataSize() = 0;
  // An action prompt's trigger area: its id and trigger-kind bytes, marked triggered and switched; and a
  // prompt's callback started as an event task on the highest free level.
  virtual uint8_t PromptAreaId(const void* area) = 0;
  virtual uint8_t PromptAreaTrigger(const void* area) = 0;
  virtual void AreaMarkTriggered(int id) = 0;
  virtual void AreaEnable(int id, int on) = 0;
  virtual void PromptEventStart(void (*callback)(void* target, int32_t user), void* target, uint8_t attribute,
                                int bucket, int32_t user) = 0;
  // A model's morph reset, and a morph track applied at a frame.
  virtual void KeyStreamResetMorph(ModelData* node) = 0;
  virtual void KeyStreamApplyMorph(ModelData* node, float frame, const void* channel) = 0;
  // Set object n, and the room file's collision-mesh table with the bytes to the file's end (null: none).
  virtual ModelObject* SetObjGet(int n) = 0;
  virtual const uint8_t* RoomHitMeshTable(uint32_t* length) = 0;
};

// Without the scenario engine there is no core package, area, event, morph track, set object or mesh table.
class WorldScenarioLeast : public WorldScenarioPort {
 public:
  // Without the data reader (prog/scenario/data).
  uint32_t CoreDataSize() override { return 0; }
  // Without the areas and the event tasks (prog/scenario/area, prog/scenario/event); an area's bytes are
  // read as the prompt list lays them out (the id, then the trigger kind).
  uint8_t PromptAreaId(const void* area) override { return static_cast<const uint8_t*>(area)[0]; }
  uint8_t PromptAreaTrigger(const void* area) override { return static_cast<const uint8_t*>(area)[1]; }
  void AreaMarkTriggered(int) override {}
  void AreaEnable(int, int) override {}
  void PromptEventStart(void (*)(void* target, int32_t user), void*, uint8_t, int, int32_t) override {}
  // Without the key streams (prog/scenario/event).
  void KeyStreamResetMorph(ModelData*) override {}
  void KeyStreamApplyMorph(ModelData*, float, const void*) override {}
  // Without the set objects and the room data (prog/scenario/setobj, prog/scenario/data).
  ModelObject* SetObjGet(int) override { return nullptr; }
  const uint8_t* RoomHitMeshTable(uint32_t*) override { return nullptr; }
};

// The form in use: a test's bound one, else the installed owner's, else the least.
WorldScenarioPort& WorldScenarioPortGet();
// The owner's form beneath any bound one (the least until one is installed).
WorldScenarioPort& WorldScenarioPortInstalled();
void WorldScenarioPortInstall(WorldScenarioPort* owner);
// A test's form; null: the installed one again.
void WorldScenarioPortBind(WorldScenarioPort* port);
