/*
 * Holds the GLSL text of three vertex and fragment pairs, for models, the camera picture and the
 * UI, and turns such a pair into a linked program. buildProgram compiles both sources, each behind
 * the shared preamble, links them and checks the result. Within a pair the out and in variables
 * must agree in name and type, and the attribute locations must match the vertex layout set up by
 * the drawing code.
 */
#include "platform/backends/window/shaders.hpp"

#include <fmt/format.h>

#include "platform/backends/window/window.hpp"

namespace platform::window {

namespace shaders {

// Position and normal come out in camera axes, where the eye is the origin; the fragment shader's
// lighting relies on that. The normal has its own matrix because an uneven scale in iModelView
// would tilt it.
const char* const kMeshVertex = R"(layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec3 aColor;
layout(location = 3) in vec2 aUv;
layout(location = 4) in mat4 iModelView;  // 4 to 7
layout(location = 8) in mat3 iNormal;     // 8 to 10
layout(location = 11) in vec4 iColor;     // red, green, blue, glow
uniform mat4 uProjection;
out vec3 vNormal;
out vec3 vColor;
out vec3 vPosition;
out vec2 vUv;
out float vGlow;
void main() {
  vec4 position = iModelView * vec4(aPosition, 1.0);
  gl_Position = uProjection * position;
  vPosition = position.xyz;
  vNormal = iNormal * aNormal;
  vColor = aColor * iColor.rgb;
  vUv = aUv;
  vGlow = iColor.a;
}
)";

// uLight must be a unit vector in camera axes, pointing towards the light. Brightness runs from
// 0.45 unlit to 1.05 fully lit, and the glow blends towards the plain colour: with lit 0.5 the
// factor is 0.75 at glow 0, 0.875 at glow 0.5 and 1 at glow 1.
const char* const kMeshFragment = R"(in vec3 vNormal;
in vec3 vColor;
in vec3 vPosition;
in vec2 vUv;
in float vGlow;
uniform vec3 uLight;
uniform sampler2D uTexture;
out vec4 fragColor;
void main() {
  // Lit on the side the camera sees, so open surfaces light from both sides.
  vec3 n = normalize(vNormal);
  if (dot(n, vPosition) > 0.0) n = -n;
  float lit = max(dot(n, uLight), 0.0);
  vec3 base = vColor * texture(uTexture, vUv).rgb;
  fragColor = vec4(mix(base * (0.45 + 0.6 * lit), base, vGlow), 1.0);
}
)";

// Needs no vertex buffer: vertex ids 0 to 3 give the corners (0,0), (1,0), (0,1) and (1,1), in
// triangle strip order. The v coordinate is flipped because picture rows run from the top while
// clip space y runs up.
const char* const kPictureVertex = R"(uniform vec4 uRect;  // clip space: x0, y0, x1, y1
out vec2 vUv;
void main() {
  vec2 corner = vec2(gl_VertexID & 1, gl_VertexID >> 1);
  vUv = vec2(corner.x, 1.0 - corner.y);
  gl_Position = vec4(mix(uRect.xy, uRect.zw, corner), 0.0, 1.0);
}
)";

// The picture's bytes as the camera gave them, blue, green, red, in a
// one-channel texture three times as wide; filtered linearly here.
const char* const kPictureFragment = R"(in vec2 vUv;
uniform sampler2D uPicture;
uniform ivec2 uSize;  // the picture's size in pixels
out vec4 fragColor;
vec3 pixel(ivec2 p) {
  p = clamp(p, ivec2(0), uSize - 1);
  int x = 3 * p.x;
  return vec3(texelFetch(uPicture, ivec2(x + 2, p.y), 0).r, texelFetch(uPicture, ivec2(x + 1, p.y), 0).r,
              texelFetch(uPicture, ivec2(x, p.y), 0).r);
}
void main() {
  vec2 at = vUv * vec2(uSize) - 0.5;
  ivec2 i = ivec2(floor(at));
  vec2 f = at - floor(at);
  vec3 top = mix(pixel(i), pixel(i + ivec2(1, 0)), f.x);
  vec3 bottom = mix(pixel(i + ivec2(0, 1)), pixel(i + ivec2(1, 1)), f.x);
  fragColor = vec4(mix(top, bottom, f.y), 1.0);
}
)";

const char* const kUiVertex = R"(layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec2 aUv;
layout(location = 2) in vec4 aColor;
uniform mat4 uProjection;
out vec2 vUv;
out vec4 vColor;
void main() {
  vUv = aUv;
  vColor = aColor;
  gl_Position = uProjection * vec4(aPosition, 0.0, 1.0);
}
)";

// ImGui points plain shapes at a white texel of its font texture, so this one product draws both
// text and boxes.
const char* const kUiFragment = R"(in vec2 vUv;
in vec4 vColor;
uniform sampler2D uTexture;
out vec4 fragColor;
void main() { fragColor = vColor * texture(uTexture, vUv); }
)";

}  // namespace shaders

namespace {

// The preamble must come first, as GLSL allows nothing but comments and blanks before the version
// line. A driver log longer than the buffer is cut short.
GLuint compile(GLenum kind, const char* source) {
  GLuint s = glCreateShader(kind);
  const char* parts[] = {kGlslPreamble, source};
  glShaderSource(s, 2, parts, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[512] = {};
    glGetShaderInfoLog(s, sizeof log, nullptr, log);
    throw WindowError(fmt::format("the OpenGL driver cannot build a shader: {}", log));
  }
  return s;
}

}  // namespace

GLuint buildProgram(const char* vertex, const char* fragment) {
  GLuint p = glCreateProgram();
  const GLuint v = compile(GL_VERTEX_SHADER, vertex), f = compile(GL_FRAGMENT_SHADER, fragment);
  glAttachShader(p, v);
  glAttachShader(p, f);
  glLinkProgram(p);
  // Attached shaders are only marked here; GL frees them once the program, which the caller owns,
  // is deleted.
  glDeleteShader(v);
  glDeleteShader(f);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) throw WindowError("the OpenGL driver cannot link a shader program");
  return p;
}

}  // namespace platform::window
