// Where the world core hands its view to the renderer: the renderer's camera of a view takes the
// record's field of view, eye and target. Least body in prog/world/pending.cpp until the renderer's
// game side connects it.
#pragma once

struct CamRendererRecord;

// View 0 the game camera, 1 the event camera; called once per frame by CamPublishToRenderer.
void RenderViewHandOff(int view, const CamRendererRecord* record);
