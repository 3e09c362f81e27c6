/*
 * Turns the UI library's draw data into OpenGL calls, using one set of GL objects held in g_gl.
 * Init builds the shader program, the vertex layout and the font texture once, and needs the UI
 * context as well as the GL context because it reads the font atlas from it. Render then uploads
 * each draw list and issues its commands between SavedState's Take and Restore. A nonzero program
 * name marks the renderer as ready: Init returns early on it, Render does nothing without it, and
 * Shutdown clears it.
 */
#include "dwr/tweak/dwr_tweak_gl.h"

#include <epoxy/gl.h>
#include <imgui.h>

#include <cstddef>
#include <cstdint>

namespace {

// Zero means not created. The uniform locations start at -1, a location that glUniform calls
// silently ignore.
struct GlObjects {
  GLuint program = 0;
  GLint projection = -1;
  GLint sampler = -1;
  GLuint vao = 0, vbo = 0, ebo = 0;
  GLuint font = 0;
};

GlObjects g_gl;

// The attribute locations 0, 1 and 2 must match the glVertexAttribPointer calls in DwrTweakGlInit.
constexpr char kVertexShader[] = R"(#version 330 core
layout(location = 0) in vec2 position;
layout(location = 1) in vec2 uv;
layout(location = 2) in vec4 colour;
uniform mat4 projection;
out vec2 fragUv;
out vec4 fragColour;
void main() {
  fragUv = uv;
  fragColour = colour;
  gl_Position = projection * vec4(position, 0.0, 1.0);
}
)";

constexpr char kFragmentShader[] = R"(#version 330 core
in vec2 fragUv;
in vec4 fragColour;
uniform sampler2D atlas;
layout(location = 0) out vec4 outColour;
void main() { outColour = fragColour * texture(atlas, fragUv); }
)";

// Returns 0 when compilation fails, with the failed shader already deleted, so the caller has
// nothing to release.
GLuint Compile(GLenum kind, const char* source) {
  const GLuint shader = glCreateShader(kind);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

// What the renderer changes, taken before drawing and put back after.
struct SavedState {
  // Signed because glGetIntegerv writes GLint; Restore casts them back to the names and enums they
  // are.
  GLint program, texture, activeTexture, sampler, arrayBuffer, vao, drawFramebuffer;
  GLint viewport[4], scissorBox[4];
  GLint blendSrcRgb, blendDstRgb, blendSrcAlpha, blendDstAlpha, blendEqRgb, blendEqAlpha;
  GLboolean blend, cull, depth, stencil, scissor;
  GLint unpackRowLength, unpackAlignment;

  void Take() {
    // The caller's active unit must be read before switching to unit 0. The texture and sampler
    // queries below then report unit 0, the only unit the renderer binds to.
    glGetIntegerv(GL_ACTIVE_TEXTURE, &activeTexture);
    glActiveTexture(GL_TEXTURE0);
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
    glGetIntegerv(GL_SAMPLER_BINDING, &sampler);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer);
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vao);
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &drawFramebuffer);
    glGetIntegerv(GL_VIEWPORT, viewport);
    glGetIntegerv(GL_SCISSOR_BOX, scissorBox);
    glGetIntegerv(GL_BLEND_SRC_RGB, &blendSrcRgb);
    glGetIntegerv(GL_BLEND_DST_RGB, &blendDstRgb);
    glGetIntegerv(GL_BLEND_SRC_ALPHA, &blendSrcAlpha);
    glGetIntegerv(GL_BLEND_DST_ALPHA, &blendDstAlpha);
    glGetIntegerv(GL_BLEND_EQUATION_RGB, &blendEqRgb);
    glGetIntegerv(GL_BLEND_EQUATION_ALPHA, &blendEqAlpha);
    blend = glIsEnabled(GL_BLEND);
    cull = glIsEnabled(GL_CULL_FACE);
    depth = glIsEnabled(GL_DEPTH_TEST);
    stencil = glIsEnabled(GL_STENCIL_TEST);
    scissor = glIsEnabled(GL_SCISSOR_TEST);
  }

  static void Enable(GLenum cap, GLboolean on) {
    if (on) {
      glEnable(cap);
    } else {
      glDisable(cap);
    }
  }

  void Restore() const {
    glUseProgram(static_cast<GLuint>(program));
    // Relies on unit 0 still being active, as Take left it. Bringing the caller's unit back first
    // would put this texture on the wrong unit.
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture));
    glBindSampler(0, static_cast<GLuint>(sampler));
    glActiveTexture(static_cast<GLenum>(activeTexture));
    // The element buffer binding belongs to the vertex array, so the caller's returns with it and
    // needs no field of its own.
    glBindVertexArray(static_cast<GLuint>(vao));
    glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(arrayBuffer));
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, static_cast<GLuint>(drawFramebuffer));
    glBlendEquationSeparate(static_cast<GLenum>(blendEqRgb), static_cast<GLenum>(blendEqAlpha));
    glBlendFuncSeparate(static_cast<GLenum>(blendSrcRgb), static_cast<GLenum>(blendDstRgb),
                        static_cast<GLenum>(blendSrcAlpha), static_cast<GLenum>(blendDstAlpha));
    Enable(GL_BLEND, blend);
    Enable(GL_CULL_FACE, cull);
    Enable(GL_DEPTH_TEST, depth);
    Enable(GL_STENCIL_TEST, stencil);
    Enable(GL_SCISSOR_TEST, scissor);
    glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    glScissor(scissorBox[0], scissorBox[1], scissorBox[2], scissorBox[3]);
  }
};

}  // namespace

bool DwrTweakGlInit() {
  if (g_gl.program) return true;
  const GLuint vs = Compile(GL_VERTEX_SHADER, kVertexShader);
  const GLuint fs = Compile(GL_FRAGMENT_SHADER, kFragmentShader);
  // Either shader may have compiled while the other failed, so whichever exists is deleted.
  if (!vs || !fs) {
    if (vs) glDeleteShader(vs);
    if (fs) glDeleteShader(fs);
    return false;
  }
  g_gl.program = glCreateProgram();
  glAttachShader(g_gl.program, vs);
  glAttachShader(g_gl.program, fs);
  glLinkProgram(g_gl.program);
  // A deleted shader stays alive while attached, so from here the program alone keeps both.
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint linked = 0;
  glGetProgramiv(g_gl.program, GL_LINK_STATUS, &linked);
  if (!linked) {
    // Deletes the program and zeroes g_gl, so a later call starts afresh instead of taking the
    // failed program for a ready one.
    DwrTweakGlShutdown();
    return false;
  }
  g_gl.projection = glGetUniformLocation(g_gl.program, "projection");
  g_gl.sampler = glGetUniformLocation(g_gl.program, "atlas");

  // The bindings and unpack settings that the setup below changes, put back before returning.
  GLint arrayBuffer = 0, vao = 0, texture = 0, rowLength = 0, alignment = 0;
  glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer);
  glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vao);
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
  glGetIntegerv(GL_UNPACK_ROW_LENGTH, &rowLength);
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);

  glGenVertexArrays(1, &g_gl.vao);
  glGenBuffers(1, &g_gl.vbo);
  glGenBuffers(1, &g_gl.ebo);
  glBindVertexArray(g_gl.vao);
  glBindBuffer(GL_ARRAY_BUFFER, g_gl.vbo);
  // Recorded in the vertex array bound above, so Render gets the index buffer back just by binding
  // that array.
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g_gl.ebo);
  glEnableVertexAttribArray(0);
  glEnableVertexAttribArray(1);
  glEnableVertexAttribArray(2);
  // Each pointer call captures the buffer bound to GL_ARRAY_BUFFER at that moment, so the vertex
  // buffer has to be bound first.
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(ImDrawVert),
                        reinterpret_cast<const void*>(offsetof(ImDrawVert, pos)));
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(ImDrawVert),
                        reinterpret_cast<const void*>(offsetof(ImDrawVert, uv)));
  // Normalised: a colour byte of 255 reaches the shader as 1.0 and 0 as 0.0.
  glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(ImDrawVert),
                        reinterpret_cast<const void*>(offsetof(ImDrawVert, col)));

  unsigned char* pixels = nullptr;
  int width = 0, height = 0;
  // The atlas is built here if it has not been, so fonts must be added beforehand. The atlas keeps
  // ownership of the pixels.
  ImGui::GetIO().Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
  glGenTextures(1, &g_gl.font);
  glBindTexture(GL_TEXTURE_2D, g_gl.font);
  // Only level 0 is uploaded. The default minifying filter expects mipmaps and would leave the
  // texture incomplete.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // The atlas rows are tightly packed, and a row length or alignment left by the caller could skew
  // the upload.
  glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
  // The library hands this id back in its draw commands, where Render casts it to a texture name
  // again.
  ImGui::GetIO().Fonts->SetTexID(reinterpret_cast<ImTextureID>(static_cast<intptr_t>(g_gl.font)));

  glPixelStorei(GL_UNPACK_ROW_LENGTH, rowLength);
  glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture));
  glBindVertexArray(static_cast<GLuint>(vao));
  glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(arrayBuffer));

  ImGuiIO& io = ImGui::GetIO();
  io.BackendRendererName = "dwr_gl3";
  // Promises that Render honours a command's VtxOffset, which lets one list exceed 65536 vertices
  // with 16-bit indices.
  io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
  return true;
}

void DwrTweakGlShutdown(bool contextAlive) {
  // The names mean nothing once their context is gone, and in a new context they could belong to
  // other objects. The UI context is not touched on this path.
  if (!contextAlive) {
    g_gl = {};
    return;
  }
  if (g_gl.font) glDeleteTextures(1, &g_gl.font);
  if (g_gl.vbo) glDeleteBuffers(1, &g_gl.vbo);
  if (g_gl.ebo) glDeleteBuffers(1, &g_gl.ebo);
  if (g_gl.vao) glDeleteVertexArrays(1, &g_gl.vao);
  if (g_gl.program) glDeleteProgram(g_gl.program);
  // GetIO needs a UI context, which may already have been destroyed.
  if (ImGui::GetCurrentContext()) {
    ImGui::GetIO().Fonts->SetTexID(nullptr);
    ImGui::GetIO().BackendRendererName = nullptr;
  }
  g_gl = {};
}

void DwrTweakGlRender(const ImDrawData* data) {
  if (!data || !g_gl.program) return;
  const float scaleX = data->FramebufferScale.x, scaleY = data->FramebufferScale.y;
  // Display size is in UI units: 800 by 600 at a scale of 2 covers 1600 by 1200 pixels. A zero
  // size ends the call before any state is touched.
  const int fbWidth = static_cast<int>(data->DisplaySize.x * scaleX);
  const int fbHeight = static_cast<int>(data->DisplaySize.y * scaleY);
  if (fbWidth <= 0 || fbHeight <= 0 || data->CmdListsCount == 0) return;

  SavedState saved;
  saved.Take();
  glEnable(GL_BLEND);
  glBlendEquation(GL_FUNC_ADD);
  // Alpha has its own factors so that coverage adds up: 0.5 drawn over 0.5 leaves 0.5 + 0.5 * 0.5
  // = 0.75.
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glDisable(GL_CULL_FACE);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_STENCIL_TEST);
  glEnable(GL_SCISSOR_TEST);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
  glViewport(0, 0, fbWidth, fbHeight);

  const float l = data->DisplayPos.x, r = data->DisplayPos.x + data->DisplaySize.x;
  const float t = data->DisplayPos.y, b = data->DisplayPos.y + data->DisplaySize.y;
  // Column by column, maps the display rectangle to clip space with y pointing down. For a width
  // of 800 from 0, x = 200 becomes 200 * 2 / 800 - 1 = -0.5, and the top edge becomes +1.
  const float projection[16] = {
      2.0f / (r - l), 0.0f, 0.0f, 0.0f, 0.0f, 2.0f / (t - b), 0.0f, 0.0f,
      0.0f, 0.0f, -1.0f, 0.0f, (r + l) / (l - r), (t + b) / (b - t), 0.0f, 1.0f,
  };
  glUseProgram(g_gl.program);
  glUniform1i(g_gl.sampler, 0);
  glUniformMatrix4fv(g_gl.projection, 1, GL_FALSE, projection);
  // A sampler object left on unit 0 would override the filtering and wrapping set on the texture.
  glBindSampler(0, 0);
  glBindVertexArray(g_gl.vao);
  glBindBuffer(GL_ARRAY_BUFFER, g_gl.vbo);

  const GLenum indexType = sizeof(ImDrawIdx) == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT;
  for (int n = 0; n < data->CmdListsCount; ++n) {
    const ImDrawList* list = data->CmdLists[n];
    // Each list replaces the contents of both buffers, so the offsets in its commands count from
    // its own start.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(list->VtxBuffer.Size * sizeof(ImDrawVert)),
                 list->VtxBuffer.Data, GL_STREAM_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(list->IdxBuffer.Size * sizeof(ImDrawIdx)),
                 list->IdxBuffer.Data, GL_STREAM_DRAW);
    for (int c = 0; c < list->CmdBuffer.Size; ++c) {
      const ImDrawCmd& cmd = list->CmdBuffer[c];
      if (cmd.UserCallback) {
        // The reset value is a marker, not a function that can be called, so it must be told apart
        // first.
        if (cmd.UserCallback != ImDrawCallback_ResetRenderState) cmd.UserCallback(list, &cmd);
        continue;
      }
      const float x1 = (cmd.ClipRect.x - l) * scaleX, y1 = (cmd.ClipRect.y - t) * scaleY;
      const float x2 = (cmd.ClipRect.z - l) * scaleX, y2 = (cmd.ClipRect.w - t) * scaleY;
      // An empty clip rectangle shows nothing, and glScissor rejects negative sizes.
      if (x2 <= x1 || y2 <= y1) continue;
      // Clip rectangles count y from the top, GL from the bottom. In a height of 600, y1 = 100 and
      // y2 = 150 give a lower edge of 450 and a height of 50.
      glScissor(static_cast<GLint>(x1), static_cast<GLint>(static_cast<float>(fbHeight) - y2),
                static_cast<GLsizei>(x2 - x1), static_cast<GLsizei>(y2 - y1));
      glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(reinterpret_cast<intptr_t>(cmd.GetTexID())));
      // IdxOffset counts indices and becomes a byte offset, while VtxOffset is added to every
      // index fetched.
      glDrawElementsBaseVertex(GL_TRIANGLES, static_cast<GLsizei>(cmd.ElemCount), indexType,
                               reinterpret_cast<const void*>(static_cast<intptr_t>(cmd.IdxOffset * sizeof(ImDrawIdx))),
                               static_cast<GLint>(cmd.VtxOffset));
    }
  }
  saved.Restore();
}
