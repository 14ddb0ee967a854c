// tinygltf, and the stb picture decoder and writer it reads textures with,
// compiled here: the desktop build links Debian's libtinygltf and libstb,
// which are built for this machine only.
#define TINYGLTF_IMPLEMENTATION
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <tiny_gltf.h>
