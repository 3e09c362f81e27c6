// The sub-screen open delay: frames during which the pause buttons open no screen.
#pragma once

// Set sets it; Raise sets it only when it is below `frames`.
void SsSetOpenDelay(int frames);
void SsRaiseOpenDelay(int frames);
int SsOpenDelay();
