// The platform's full-screen post effects and the targets and sprites they draw with: the
// afterimage (the previous picture blended over the next, slightly zoomed), the glow (a bright-pass
// blur of the screen added back) and the bloom (a blurred, zoomed copy over the screen). Their
// parameters are the platform settings; the glow and the bloom do nothing in a frame that is not
// drawn.
#pragma once

#include <cstdint>

class DwrRenderTarget;
class DwrSprite;

// Creates the targets and sprites for a back buffer of the given size: the afterimage target at half
// the size; the glow's full-size target and targets A and B of 256 x 256; the bloom's targets C and D
// of 512 x 512.
void DwrPostEffectsCreate(int sizeX, int sizeY);
void DwrPostEffectsRelease();

// The afterimage sprite over the back buffer: the kept copy, cropped symmetrically by the zoom,
// white with the alpha (x 255, truncated) in its top byte.
void DwrAfterimageDraw(float alpha, float zoom);
// The back buffer into the afterimage target; 1 copied.
int DwrAfterimageCopy();

void DwrGlowPass();
void DwrBloomPass();

// The source-rectangle margin of a zoom: (1 - 1 / zoom) x 0.5.
float DwrZoomMargin(float zoom);

enum : int {
  DWR_POST_AFTERIMAGE = 0,
  DWR_POST_GLOW_FULL = 1,
  DWR_POST_GLOW_A = 2,
  DWR_POST_GLOW_B = 3,
  DWR_POST_BLOOM_C = 4,
  DWR_POST_BLOOM_D = 5,
  DWR_POST_TARGETS = 6,
};
// The effects' targets and the sprite that shows each, for tests; null outside 0 to 5.
DwrRenderTarget* DwrPostTarget(int n);
DwrSprite* DwrPostSprite(int n);
