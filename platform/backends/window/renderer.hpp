#pragma once
// Draws a frame the way the camera sees it: the camera picture filling the
// background, then every shown MeshView through the camera's intrinsics,
// with a depth test and one light, then the UI's Dear ImGui lists. All GL of
// a frame is here.
//
// A frame costs few calls: the views are gathered into instances, one per
// primitive or model (a sparkle speck is one too), grouped by mesh, and each
// group is one instanced draw. The instances and the UI's vertices go to the
// GPU in one buffer update per frame and the UI's indices in a second, into
// the next of three pairs of buffers in turn, so a frame never waits for the
// one before it.
#include <opencv2/core.hpp>

#include <filesystem>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <map>
#include <string>
#include <vector>

#include "platform/backends/vision/camera_source.hpp"
#include "platform/backends/window/meshes.hpp"
#include "platform/backends/window/view.hpp"
#include "platform/components/camera.hpp"
#include "platform/runtime/engine.hpp"

struct ImDrawData;

namespace platform::window {

// The colour of the window where nothing is drawn and there is no picture.
inline constexpr float kBackdrop[3] = {0.16f, 0.17f, 0.20f};

struct Caption {
  glm::vec2 pixel;           // under what the object draws, below its origin; top left origin
  const std::string* text;   // a MeshView's label
};

class SceneRenderer {
 public:
  // Model files are found relative to `contentFolder`. Needs a current GL
  // 3.3 context; throws WindowError when its shaders do not build.
  explicit SceneRenderer(std::filesystem::path contentFolder);
  ~SceneRenderer();
  SceneRenderer(const SceneRenderer&) = delete;
  SceneRenderer& operator=(const SceneRenderer&) = delete;

  // Looks at every MeshView of the running scene now, loading its model
  // file; throws AssetError for the first model that cannot be used. Views
  // added later are looked at when first drawn; a bad model then is logged
  // and draws nothing.
  void prepare(Engine& engine);

  // The camera picture behind the scene (8-bit BGR); an empty one clears it.
  // Its bytes go to the GPU as they are (a one-channel texture three times
  // as wide) and the shader reads the colours out of them.
  void setPicture(const cv::Mat& bgr);

  // A frame in two steps: gather what the scene shows (and the captions),
  // then, once the UI has been built, draw it all into the current
  // framebuffer with the UI's lists (null: no UI) on top.
  void collect(Engine& engine, const View& view);
  void submit(const View& view, const ImDrawData* ui);
  // The labels of the MeshViews gathered by the last collect.
  const std::vector<Caption>& captions() const { return captions_; }
  // GL draw calls made by the last submit: picture, scene and UI.
  std::size_t drawCount() const { return drawCount_; }
  // Instances drawn by the last submit.
  std::size_t instanceCount() const { return instanceCount_; }

 private:
  struct Gpu;
  // What one instance of a mesh is drawn with; the vertex layout of the
  // instance attributes.
  struct Instance {
    float modelView[16];
    float normal[9];  // the normal matrix, camera axes
    float color[4];   // red, green, blue, glow
  };
  struct Item {
    int mesh;
    Instance instance;
  };
  int resolve(MeshView& view, Engine& engine, bool strict);
  int addMesh(const MeshData& data, bool closed);
  void gather(SceneObject& object, const glm::mat4& parent, Engine& engine, const View& view);
  void add(int mesh, const glm::mat4& modelView, const glm::vec3& color, float glow);
  void caption(MeshView& view, const glm::mat4& world, std::size_t firstItem, const View& v);
  void uploadMeshes();
  void drawPicture(const View& view);
  void drawUi(const ImDrawData& ui, std::size_t vertexOffset);

  std::filesystem::path content_;
  std::unique_ptr<Gpu> gpu_;
  std::map<std::string, int, std::less<>> models_;  // model file -> mesh, filled when views are first seen
  std::vector<Item> items_;
  std::vector<int> groupStart_;  // per mesh, where its instances start in the frame's buffer; one more at the end
  std::vector<unsigned char> staging_;  // the frame's buffer before it goes to the GPU
  std::vector<Caption> captions_;
  glm::mat4 viewMatrix_{1.0f};
  float pixelsPerUnit_ = 1.0f;
  std::size_t drawCount_ = 0;
  std::size_t instanceCount_ = 0;
  float time_ = 0.0f;
  bool picture_ = false;
  cv::Size pictureSize_;
};

}  // namespace platform::window
