// The tweak panel drawn with the immediate-mode UI library (its SDL2 platform part, and a renderer of
// our own on the platform's GL loader), as an overlay in the game's window. Input reaches it through an SDL event watch, so the platform's own event loop
// stays as it is.
#include "dwr/tweak/dwr_tweak_view.h"

#include <SDL.h>
#include <backends/imgui_impl_sdl.h>
#include <imgui.h>
#include <imgui_stdlib.h>

#include <string>

#include "dwr/entry/dwr_window.h"
#include "dwr/input/dwr_pad_script.h"
#include "dwr/tweak/dwr_tweak.h"
#include "dwr/tweak/dwr_tweak_gl.h"
#include "host/host.h"

namespace {

struct View {
  bool active = false;
  bool failed = false;
  ImGuiContext* context = nullptr;
  SDL_Window* window = nullptr;
};

View g_view;

int WatchEvent(void*, SDL_Event* event) {
  // A scripted run takes no input but its script: the panel changes nothing while one drives.
  if (g_view.active && g_view.context && !DwrPadScripted()) {
    ImGuiContext* previous = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(g_view.context);
    ImGui_ImplSDL2_ProcessEvent(event);
    ImGui::SetCurrentContext(previous);
  }
  return 0;
}

bool StartView() {
  if (g_view.failed) return false;
  if (!host::Current().HasGL()) return false;
  SDL_Window* window = SDL_GL_GetCurrentWindow();
  SDL_GLContext gl = SDL_GL_GetCurrentContext();
  if (!window || !gl) return false;
  IMGUI_CHECKVERSION();
  g_view.context = ImGui::CreateContext();
  ImGui::SetCurrentContext(g_view.context);
  ImGui::GetIO().IniFilename = nullptr;  // no layout file in the working folder
  ImGui::StyleColorsDark();
  if (!ImGui_ImplSDL2_InitForOpenGL(window, gl)) {
    ImGui::DestroyContext(g_view.context);
    g_view = {};
    g_view.failed = true;
    return false;
  }
  if (!DwrTweakGlInit()) {
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext(g_view.context);
    g_view = {};
    g_view.failed = true;
    return false;
  }
  SDL_AddEventWatch(WatchEvent, nullptr);
  g_view.window = window;
  g_view.active = true;
  return true;
}

}  // namespace

bool DwrTweakViewDraw(int width, int height) {
  // A new game window (or none) since the view started: start again on the current one.
  if (g_view.active && (!host::Current().HasGL() || SDL_GL_GetCurrentWindow() != g_view.window))
    DwrTweakViewShutdown();
  if (!g_view.active && !StartView()) return false;
  ImGui::SetCurrentContext(g_view.context);
  ImGui_ImplSDL2_NewFrame();
  ImGui::NewFrame();

  const int rows = DwrTweakPanelRowCount();
  const float w = width == CW_USEDEFAULT ? float(DWR_TWEAK_TRACKBAR_X + DWR_TWEAK_TRACKBAR_WIDTH + 24) : float(width);
  const float h = height == CW_USEDEFAULT ? float(rows * DWR_TWEAK_ROW_PITCH + 48) : float(height);
  ImGui::SetNextWindowSize(ImVec2(w, h), ImGuiCond_FirstUseEver);
  ImGui::SetNextWindowPos(ImVec2(8, 8), ImGuiCond_FirstUseEver);
  ImGui::Begin("ManipulateWindow");
  const float left = ImGui::GetCursorPosX();
  for (int i = 0; i < rows; ++i) {
    const DwrTweakRowInfo row = DwrTweakPanelRow(i);
    ImGui::PushID(i);
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(row.label.c_str());
    ImGui::SameLine(left + float(DWR_TWEAK_EDIT_X));
    ImGui::SetNextItemWidth(DWR_TWEAK_EDIT_WIDTH);
    std::string text = DwrTweakPanelEditText(i);
    const ImGuiInputTextFlags flags = row.kind == DWR_TWEAK_TEXT ? ImGuiInputTextFlags_ReadOnly : 0;
    if (ImGui::InputText("##edit", &text, flags)) DwrTweakPanelType(i, text);
    if (row.hasTrackbar) {
      ImGui::SameLine(left + float(DWR_TWEAK_TRACKBAR_X));
      ImGui::SetNextItemWidth(DWR_TWEAK_TRACKBAR_WIDTH);
      int pos = DwrTweakPanelTrackbarPos(i);
      if (ImGui::SliderInt("##track", &pos, 0, static_cast<int>(row.steps))) DwrTweakPanelMoveTrackbar(i, pos);
    }
    ImGui::PopID();
  }
  ImGui::End();
  DwrTweakPanelSetFocus(ImGui::GetIO().WantTextInput);

  ImGui::Render();
  DwrTweakGlRender(ImGui::GetDrawData());
  return true;
}

bool DwrTweakViewActive() { return g_view.active; }

void DwrTweakViewShutdown() {
  if (!g_view.active) {
    g_view.failed = false;
    return;
  }
  SDL_DelEventWatch(WatchEvent, nullptr);
  ImGui::SetCurrentContext(g_view.context);
  DwrTweakGlShutdown(host::Current().HasGL());
  ImGui_ImplSDL2_Shutdown();
  ImGui::DestroyContext(g_view.context);
  g_view = {};
}
