// Frame draw and view set-up.
#pragma once

void MainViewSetup();
void ViewDefaultsSet();
void FilterTexturesSetup();
void ScreenFilterSetup();
void GameFrameDraw();
void AfterimageSelect();
void RenderTargetCompose();
