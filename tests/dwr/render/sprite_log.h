// The sprite draws of a recording backend's log (its vertex log on), one line each: the target, the
// stage-0 texture and the blend in force, the colour of the first vertex, the first and last vertex
// positions and their texture coordinates. Surfaces and textures are named by the caller.
#pragma once

#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "host/d3d/device.h"

namespace spritelog {

using Names = std::map<std::string, std::string>;  // "#id" (or "back", "-") to a name

inline std::string Name(const Names& names, const std::string& id) {
  auto it = names.find(id);
  return it == names.end() ? id : it->second;
}

// "name" for a texture's resource id.
inline void Add(Names& names, const host::d3d::Texture* t, const std::string& name) {
  if (t) names["#" + std::to_string(t->Id())] = name;
}

inline std::string Blend(const std::string& state) {
  if (state == "1 5 6 15") return "normal";
  if (state == "1 5 2 15") return "add";
  if (state == "1 1 3 15") return "multiply";
  return state;
}

// A vertex line's position and texture coordinates as "x,y" and "u,v", and its colour.
inline void Vertex(const std::string& line, std::string& xy, std::string& uv, std::string& colour) {
  float x = 0, y = 0, z = 0, w = 0, u = 0, v = 0;
  char diffuse[16] = {}, specular[16] = {};
  std::sscanf(line.c_str(), "vertex %f %f %f %f; %15[^;]; %15[^;]; %f %f", &x, &y, &z, &w, diffuse, specular, &u, &v);
  char buf[64];
  std::snprintf(buf, sizeof buf, "%g,%g", double(x), double(y));
  xy = buf;
  std::snprintf(buf, sizeof buf, "%g,%g", double(u), double(v));
  uv = buf;
  colour = diffuse;
}

// What the log has set so far (the device sends a state only when it changes).
struct State {
  std::string target = "back", texture = "-", blend = "?";
};

inline std::vector<std::string> Draws(const std::vector<std::string>& log, const Names& names, State& state) {
  std::vector<std::string> out;
  std::string& target = state.target;
  std::string& texture = state.texture;
  std::string& blend = state.blend;
  for (size_t i = 0; i < log.size(); ++i) {
    const std::string& l = log[i];
    if (l.rfind("target ", 0) == 0) target = l.substr(7, l.find(' ', 7) - 7);
    if (l.rfind("texture 0 ", 0) == 0) texture = l.substr(10);
    if (l.rfind("blend ", 0) == 0) blend = l.substr(6);
    if (l.rfind("stretch ", 0) == 0) {
      std::istringstream in(l.substr(8));
      std::string from, to, skip;
      in >> from >> skip >> skip >> skip >> skip >> skip >> to;
      out.push_back("copy " + Name(names, from) + " to " + Name(names, to));
    }
    if (l.rfind("drawuser tristrip 4 ", 0) == 0 && i + 4 < log.size()) {
      std::string xy0, uv0, c0, xy3, uv3, c3;
      Vertex(log[i + 1], xy0, uv0, c0);
      Vertex(log[i + 4], xy3, uv3, c3);
      out.push_back(Name(names, target) + " " + Name(names, texture) + " " + Blend(blend) + " " + c0 + " " + xy0 +
                    " " + xy3 + " uv " + uv0 + " " + uv3);
    }
  }
  return out;
}

}  // namespace spritelog
