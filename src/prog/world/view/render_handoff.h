// Where the world core hands its view to the renderer: the camera of the render view takes the
// record's field of view, eye and target.
#pragma once

struct CamRendererRecord;

// View 0 the game camera, 1 the event camera; called once per frame by CamPublishToRenderer.
void RenderViewHandOff(int view, const CamRendererRecord* record);
