/*
 * Loads drawing models from files once per name and hands out instances made from those shared
 * sources; two portrait models are kept apart from both. The cache owns the sources, while the
 * live set holds every instance made here and decides whether a pointer may still be deleted. A
 * source can be released while instances use it: they are cleared first but stay in the live set.
 * Full teardown destroys the instances, then the cache.
 */
#include "prog/world/model/model_pmd.h"

#include <map>
#include <memory>
#include <set>

#include "dwr/render/model/dwr_model.h"
#include "dwr/text/dwr_string.h"
#include "prog/world/model/model_data.h"
#include "prog/world/objects/model_object.h"

namespace {

struct CachedSource {
  std::unique_ptr<DwrModel> model;
  int cacheClass;
};

struct Portrait {
  std::unique_ptr<DwrModel> model;
  int kind = -1;
};

std::map<std::string, CachedSource>& Cache() {
  static auto* cache = new std::map<std::string, CachedSource>();
  return *cache;
}

std::set<DwrModel*>& Live() {
  static auto* live = new std::set<DwrModel*>();
  return *live;
}

Portrait g_portraits[2];

// The live instances drawn from a source no longer have it.
void ForgetSource(const DwrModel* source) {
  for (DwrModel* m : Live())
    if (m->GeometrySource() == source) m->Clear();
}

// Nothing live follows or hangs from the instance any more.
void ForgetInstance(const DwrModel* instance) {
  for (DwrModel* m : Live()) {
    if (m->MatrixSource() == instance) m->SetMatrixSource(nullptr);
    if (m->AttachParent() == instance) m->AttachToBone(nullptr, std::string());
  }
}

DwrModel* MainModel(ModelObject* object) { return object ? object->drawModel : nullptr; }

// A repeated kind only renews the matrix source, since the object may differ. Otherwise the old
// portrait is freed, which ends pointers returned earlier; file 0 serves as both the base model
// and morph target 0.
DwrModel* PortraitLoad(Portrait& p, int kind, ModelObject* object, const char* pattern, int targets) {
  if (p.model && p.kind == kind) {
    p.model->SetMatrixSource(MainModel(object));
    return p.model.get();
  }
  p.model = std::make_unique<DwrModel>();
  p.model->Load(DwrStringFormat(pattern, 0));
  p.model->SetMatrixSource(MainModel(object));
  for (int i = 0; i < targets; ++i) p.model->LoadMorphTarget(i, DwrStringFormat(pattern, i));
  p.model->SetMorphMode(1);
  p.kind = kind;
  return p.model.get();
}

}  // namespace

// A cached name keeps the class of its first load. A failed load is not stored, so the next call
// tries the file again.
DwrModel* ModelPmdFindOrLoad(const std::string& name, int cacheClass) {
  auto it = Cache().find(name);
  if (it != Cache().end()) return it->second.model.get();
  auto model = std::make_unique<DwrModel>();
  if (!model->Load(name)) return nullptr;
  DwrModel* source = model.get();
  Cache().emplace(name, CachedSource{std::move(model), cacheClass});
  return source;
}

DwrModel* ModelPmdCreate() {
  auto* m = new DwrModel();
  Live().insert(m);
  return m;
}

DwrModel* ModelPmdInstance(const std::string& name, int cacheClass) {
  DwrModel* source = ModelPmdFindOrLoad(name, cacheClass);
  if (!source) return nullptr;
  DwrModel* instance = ModelPmdCreate();
  instance->MakeInstance(source);
  return instance;
}

DwrModel* ModelPmdAttach(const std::string& name, ModelObject* model, ModelData* node, int cacheClass) {
  DwrModel* instance = ModelPmdInstance(name, cacheClass);
  if (!instance) return nullptr;
  if (!model) {
    if (node) node->drawModel = instance;
  } else if (!node || node == model->dataList) {
    if (model->dataList) model->dataList->drawModel = instance;
    model->drawModel = instance;
  } else {
    node->drawModel = instance;
    // The first node carries the main model, so it must be attached before later nodes for them to
    // have matrices to follow.
    instance->SetMatrixSource(model->drawModel);
  }
  return instance;
}

void ModelPmdDestroy(DwrModel* instance) {
  std::set<DwrModel*>& live = Live();
  if (!instance) {
    std::set<DwrModel*> all;
    all.swap(live);
    // Every instance is cleared before any is deleted, since they may point at each other.
    for (DwrModel* m : all) m->Clear();
    for (DwrModel* m : all) delete m;
    return;
  }
  const auto it = live.find(instance);
  if (it == live.end()) return;
  live.erase(it);
  ForgetInstance(instance);
  instance->Clear();
  delete instance;
}

void ModelPmdDestroyInstance(DwrModel* instance) {
  // Null must stop here, because ModelPmdDestroy takes it to mean every instance.
  if (instance) ModelPmdDestroy(instance);
}

void ModelPmdCacheRelease(int cacheClass) {
  auto& cache = Cache();
  for (auto it = cache.begin(); it != cache.end();) {
    if (cacheClass != 0 && it->second.cacheClass != cacheClass) {
      ++it;
      continue;
    }
    // Must precede the erase, which frees the source the instances were made from.
    ForgetSource(it->second.model.get());
    it->second.model->Clear();
    it = cache.erase(it);
  }
}

void ModelPmdReleaseAll() {
  ModelPmdDestroy(nullptr);
  ModelPmdCacheRelease(0);
}

void ModelPmdCacheReset() {
  ModelPmdCacheRelease(0);
  ModelPortraitRelease();
}

DwrModel* ModelPortraitA(int kind, ModelObject* object) {
  return PortraitLoad(g_portraits[0], kind, object,
                      kind == 1 ? "XFile\\Sub\\tel\\tel0003_%d.pmd" : "XFile\\Sub\\tel\\tel0001_%d.pmd", 10);
}

DwrModel* ModelPortraitB(int kind, ModelObject* object) {
  static const char* const kPatterns[3] = {"XFile\\Sub\\tel\\tel0101_%d.pmd", "XFile\\Sub\\tel\\tel0201_%d.pmd",
                                           "XFile\\Sub\\tel\\tel0301_%d.pmd"};
  // The remainder is folded to 0 to 2 for negative kinds too: -1 gives (-1 + 3) % 3 = 2.
  // PortraitLoad compares the unfolded kind, so 1 and 4 share files but still reload.
  const int m = ((kind % 3) + 3) % 3;
  return PortraitLoad(g_portraits[1], kind, object, kPatterns[m], 9);
}

void ModelPortraitRelease() {
  for (Portrait& p : g_portraits) {
    p.model.reset();
    p.kind = -1;
  }
}

size_t ModelPmdLiveCount() { return Live().size(); }
size_t ModelPmdCacheCount() { return Cache().size(); }
int ModelPortraitKind(int which) { return which == 0 || which == 1 ? g_portraits[which].kind : -1; }
