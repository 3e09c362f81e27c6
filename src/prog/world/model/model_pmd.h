// PC model instances: a cache of loaded source models by file name, and instances made from them
// (DwrModel::MakeInstance) that share the source's geometry and textures but carry their own frames.
// Every instance is kept in a live set, so a room change destroys them all at once. Instances hang on
// the ModelData node they draw; the first node's instance is the object's main drawing model, and an
// extra node's instance follows the main model's bones by key.
//
// A source is dropped with its cache class: 1 for the current room, any other value for the stage.
// Releasing a source empties the live instances still drawn from it, and destroying an instance takes
// it off the others that follow its bones, so no model is left pointing at a deleted one.
//
// The communicator screen's two portrait models (faces with morph targets) are cached apart.
#pragma once

#include <cstddef>
#include <string>

class DwrModel;
class ModelData;
class ModelObject;

enum : int { MODEL_PMD_CLASS_STAGE = 0, MODEL_PMD_CLASS_ROOM = 1 };

// The cached source of the file, loaded on a miss; null (nothing cached) when it cannot be loaded.
DwrModel* ModelPmdFindOrLoad(const std::string& name, int cacheClass);
// An empty model in the live set.
DwrModel* ModelPmdCreate();
// A live instance of the file's source, or null.
DwrModel* ModelPmdInstance(const std::string& name, int cacheClass);
// An instance hung on the node (or on the object's first node, then also its main drawing model), or
// null with nothing attached.
DwrModel* ModelPmdAttach(const std::string& name, ModelObject* model, ModelData* node, int cacheClass);
// One live instance cleared and deleted (one not in the set is ignored); null: every live instance.
void ModelPmdDestroy(DwrModel* instance);
// Every cached source of the class (0: every source).
void ModelPmdCacheRelease(int cacheClass);
// Every instance, then every source.
void ModelPmdReleaseAll();
// Every source, then the portraits.
void ModelPmdCacheReset();

// The portrait of kind 0 or 1 ("XFile\Sub\tel\tel0001_%d.pmd", kind 1 "tel0003"), with ten morph
// targets, and the second portrait by kind mod 3 (tel0101, tel0201, tel0301) with nine; loaded when
// the kind changes, and following the object's main drawing model's bones.
DwrModel* ModelPortraitA(int kind, ModelObject* object);
DwrModel* ModelPortraitB(int kind, ModelObject* object);
void ModelPortraitRelease();

// For tests: the live instances, the cached sources, a portrait's kind (-1 none).
size_t ModelPmdLiveCount();
size_t ModelPmdCacheCount();
int ModelPortraitKind(int which);
