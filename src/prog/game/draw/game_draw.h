// The frame loop's drawing steps around the task pass: GameFrameDraw (the render frame's set-up, then
// the particles, effects, sprite slots, cloth, filters and screen fill, then every pool's units
// register their models), the afterimage choice and RenderTargetCompose (the off-screen node lists
// drawn into their render textures), and the view defaults of every soft-reset turn.
#pragma once

// The 2D screen constants, the view's global near and far distances, and FrameStep = 2.
void ViewDefaultsSet();
void GameFrameDraw();
void AfterimageSelect();
void RenderTargetCompose();
