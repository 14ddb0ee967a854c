# The window backend of the web build (platform/backends/window/CMakeLists.txt
# includes this when the compiler is Emscripten): the same renderer, meshes,
# UI drawing and overlay as the desktop window, on WebGL2 (OpenGL ES 3.0) in
# the page's canvas instead of SDL2 and libepoxy
# (platform/backends/web/web_window.cpp). Dear ImGui is compiled from
# Debian's sources (scripts/deps-web.sh) with the OpenGL 3 backend the Debian
# package ships, told it runs on OpenGL ES 3.
#
# Gives web_window_imgui (Dear ImGui's sources) and
# arbook_web_window(TARGET), which sets the library up.
arbook_web_dep(imgui_dir imgui)
set(imgui_backends_dir /usr/share/doc/libimgui-dev/examples/backends)
if(NOT EXISTS ${imgui_backends_dir}/imgui_impl_opengl3.cpp OR NOT EXISTS /usr/include/imgui/imgui.h)
  message(FATAL_ERROR "web build: Dear ImGui's headers or OpenGL 3 backend are missing (scripts/deps-web.sh installs libimgui-dev)")
endif()
set(imgui_headers ${CMAKE_BINARY_DIR}/host-headers-imgui)
file(MAKE_DIRECTORY ${imgui_headers})
file(CREATE_LINK /usr/include/imgui ${imgui_headers}/imgui SYMBOLIC)
set(web_window_imgui ${imgui_dir}/imgui.cpp ${imgui_dir}/imgui_draw.cpp ${imgui_dir}/imgui_tables.cpp
    ${imgui_dir}/imgui_widgets.cpp ${imgui_backends_dir}/imgui_impl_opengl3.cpp)
# Not our code: no warnings of ours.
set_source_files_properties(${web_window_imgui} ${PROJECT_SOURCE_DIR}/platform/backends/web/model_libraries.cpp
  PROPERTIES COMPILE_OPTIONS "-w")
set_source_files_properties(${imgui_backends_dir}/imgui_impl_opengl3.cpp PROPERTIES COMPILE_DEFINITIONS IMGUI_IMPL_OPENGL_ES3)

find_package(OpenCV REQUIRED COMPONENTS core imgproc imgcodecs)

function(arbook_web_window target)
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  # <imgui.h> and <backends/imgui_impl_opengl3.h> as the desktop build finds them.
  target_include_directories(${target} SYSTEM PUBLIC ${imgui_headers}/imgui)
  target_include_directories(${target} PRIVATE ${imgui_headers}/imgui/backends)
  # <stb_image.h>, as tinygltf and the model reader include it.
  target_include_directories(${target} SYSTEM PRIVATE ${CMAKE_BINARY_DIR}/host-headers/stb)
  target_compile_definitions(${target} PUBLIC ARBOOK_GL_ES3)
  target_link_libraries(${target} PUBLIC arbook_components arbook_ui_layout opencv_core opencv_imgproc opencv_imgcodecs
    PRIVATE TinyGLTF::TinyGLTF)
  # WebGL2 only; html5.h and the GL library are Emscripten's own.
  target_link_options(${target} INTERFACE -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2)
endfunction()
