// Process-wide values of the platform layer: the [SCREEN] settings and the post-effect parameters.
#pragma once

#include <cstdint>

struct DwrScreenConfigValues {
  int32_t SizeX = 800;
  int32_t SizeY = 600;
  int32_t Mode = 1;  // 0 full screen, any other value a captioned window
  int32_t Type = 1;
};

struct DwrPlatformSettingsValues {
  int32_t languageIndex = 1;
  int32_t quitTextCount = 16;
  int32_t alphaRef = 8;
  int32_t glowEnable = 1;
  float glowLevel = 0.5f;
  float glowSigma = 4.0f;
  float glowScale[3] = {4.0f, 4.0f, 4.0f};
  float glowStep = 0.005f;
  float bloomSigma = 1.0f;
  float bloomZoom = 1.0f;
  float bloomStep = 0.005f;
  float afterimageAlpha = 0.5f;
  float afterimageZoom = 1.01f;
  int32_t vertexShaderEnable = 0;
  int32_t pixelShaderEnable = 0;
  int32_t archiveCache = 0;
};

extern DwrScreenConfigValues DwrScreenConfig;
extern DwrPlatformSettingsValues DwrPlatformSettings;
