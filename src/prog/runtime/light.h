// Model lights and the view frustum.
#pragma once

void LightDefaultInit();
void FrustumInit();
