#pragma once
// The renderer's GLSL programs: their sources (GLSL 3.30 or GLSL ES 3.00,
// after the version line gl.hpp supplies) and the one way they are built.
#include "platform/backends/window/gl.hpp"

namespace platform::window {

namespace shaders {
// Models: instanced, lit, textured; a glow lifts sparkle specks.
extern const char* const kMeshVertex;
extern const char* const kMeshFragment;
// The camera picture behind the scene.
extern const char* const kPictureVertex;
extern const char* const kPictureFragment;
// Dear ImGui's draw lists.
extern const char* const kUiVertex;
extern const char* const kUiFragment;
}  // namespace shaders

// Compiles and links a program from two sources; throws WindowError naming
// what the driver said when one does not build.
GLuint buildProgram(const char* vertex, const char* fragment);

}  // namespace platform::window
