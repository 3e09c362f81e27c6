/*
 * Copies a camera record's field of view, eye and target into the matching render view's camera; a
 * null record changes nothing.
 */
#include "prog/world/view/render_handoff.h"

#include "prog/runtime/draw/frame_draw.h"
#include "prog/world/view/camera_view.h"

void RenderViewHandOff(int view, const CamRendererRecord* record) {
  if (!record) return;
  DwrCamera& camera = g_RenderViews[view != 0 ? 1 : 0].camera;
  camera.SetFieldOfView(record->fov);
  camera.SetPosition(record->eye.x, record->eye.y, record->eye.z);
  camera.SetTarget(record->target.x, record->target.y, record->target.z);
}
