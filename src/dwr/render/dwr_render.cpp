#include "dwr/render/dwr_render.h"

namespace {
DwrRenderEnv* g_currentEnv = nullptr;
uint32_t g_spriteDraws = 0;
DwrFilterNode g_filterNodes[DWR_FILTER_NODES];
}  // namespace

void DwrRenderEnv::MakeCurrent() {
  DwrTheDevice().SetViewport(viewport_);
  g_currentEnv = this;
}

DwrRenderEnv* DwrRenderEnv::Current() { return g_currentEnv; }

void DwrSprite::Draw() { ++g_spriteDraws; }

uint32_t DwrSprite::DrawCount() { return g_spriteDraws; }

DwrScreenFilter& DwrTheScreenFilter() {
  static DwrScreenFilter filter;
  return filter;
}

DwrFilterNode* DwrFilterNodeGet(int n) {
  if (n < 0 || n >= DWR_FILTER_NODES) return nullptr;
  return &g_filterNodes[n];
}

int DwrDibImage::LoadFile(const char*) { return 0; }

int DwrSetFilterTexture(const DwrDibImage&) { return 0; }

void DwrCreateFilterTargets() {}
