# The window backend of the web build (included by
# platform/backends/window/CMakeLists.txt when the compiler is Emscripten):
# the same renderer, meshes, UI drawing and overlay as the desktop window,
# on WebGL2 (OpenGL ES 3.0) in the page's canvas instead of SDL2 and
# libepoxy (platform/backends/web/web_window.cpp). Dear ImGui is compiled
# from Debian's sources (scripts/deps-web.sh) with the OpenGL 3 backend the
# Debian package ships, told it runs on OpenGL ES 3.
arbook_web_dep(imgui_dir imgui)
set(imgui_backends_dir /usr/share/doc/libimgui-dev/examples/backends)
if(NOT EXISTS ${imgui_backends_dir}/imgui_impl_opengl3.cpp OR NOT EXISTS /usr/include/imgui/imgui.h)
  message(FATAL_ERROR "web build: Dear ImGui's headers or OpenGL 3 backend are missing (scripts/deps-web.sh installs libimgui-dev)")
endif()
set(imgui_headers ${CMAKE_BINARY_DIR}/host-headers-imgui)
file(MAKE_DIRECTORY ${imgui_headers})
file(CREATE_LINK /usr/include/imgui ${imgui_headers}/imgui SYMBOLIC)
set(imgui_sources ${imgui_dir}/imgui.cpp ${imgui_dir}/imgui_draw.cpp ${imgui_dir}/imgui_tables.cpp
    ${imgui_dir}/imgui_widgets.cpp ${imgui_backends_dir}/imgui_impl_opengl3.cpp)
# Not our code: no warnings of ours.
set_source_files_properties(${imgui_sources} ${PROJECT_SOURCE_DIR}/platform/backends/web/model_libraries.cpp
  PROPERTIES COMPILE_OPTIONS "-w")
set_source_files_properties(${imgui_backends_dir}/imgui_impl_opengl3.cpp PROPERTIES COMPILE_DEFINITIONS IMGUI_IMPL_OPENGL_ES3)

find_package(OpenCV REQUIRED COMPONENTS core imgproc imgcodecs)

set(window_dir ${PROJECT_SOURCE_DIR}/platform/backends/window)
add_library(arbook_window
  ${window_dir}/frontend.cpp
  ${window_dir}/input.cpp
  ${window_dir}/meshes.cpp
  ${window_dir}/ui_font.cpp
  ${window_dir}/ui_pictures.cpp
  ${window_dir}/model_file_reader.cpp
  ${window_dir}/overlay.cpp
  ${window_dir}/renderer.cpp
  ${window_dir}/shaders.cpp
  ${window_dir}/ui_layout.cpp
  ${window_dir}/view.cpp
  ${PROJECT_SOURCE_DIR}/platform/backends/web/web_window.cpp
  ${PROJECT_SOURCE_DIR}/platform/backends/web/model_libraries.cpp
  ${imgui_sources}
)
target_include_directories(arbook_window PUBLIC ${PROJECT_SOURCE_DIR})
# <imgui.h> and <backends/imgui_impl_opengl3.h> as the desktop build finds them.
target_include_directories(arbook_window SYSTEM PUBLIC ${imgui_headers}/imgui)
target_include_directories(arbook_window PRIVATE ${imgui_headers}/imgui/backends)
# <stb_image.h>, as tinygltf and the model reader include it.
target_include_directories(arbook_window SYSTEM PRIVATE ${CMAKE_BINARY_DIR}/host-headers/stb)
target_compile_definitions(arbook_window PUBLIC ARBOOK_GL_ES3)
target_link_libraries(arbook_window PUBLIC arbook_components opencv_core opencv_imgproc opencv_imgcodecs
  PRIVATE TinyGLTF::TinyGLTF)
# WebGL2 only; html5.h and the GL library are Emscripten's own.
target_link_options(arbook_window INTERFACE -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2)
