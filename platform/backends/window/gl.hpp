#pragma once
// The OpenGL the window draws with, chosen at build time: desktop OpenGL 3.3
// core through libepoxy, or OpenGL ES 3.0 where ARBOOK_GL_ES3 is defined
// (WebGL2 in a browser, the web build). The renderer keeps to what both
// have: no base-vertex draws, and no buffer bound both as vertices and as
// indices (WebGL refuses that).
//
// The GLSL sources start after their version line: kGlslPreamble is
// prepended when they are built (GLSL 3.30, or GLSL ES 3.00 with its
// default precisions).
#ifdef ARBOOK_GL_ES3
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
#endif

namespace platform::window {

#ifdef ARBOOK_GL_ES3
inline constexpr const char* kGlslPreamble =
    "#version 300 es\nprecision highp float;\nprecision highp int;\nprecision highp sampler2D;\n";
// What Dear ImGui's OpenGL 3 backend is told.
inline constexpr const char* kImGuiGlslVersion = "#version 300 es";
#else
inline constexpr const char* kGlslPreamble = "#version 330 core\n";
inline constexpr const char* kImGuiGlslVersion = "#version 330 core";
#endif

}  // namespace platform::window
