#pragma once
// Registration of the engine's own component classes.

namespace platform {

// Registers the engine's own component classes (page anchor, UI controls,
// animation player, audio emitter, camera, hit shapes, ...) so scene data can
// name them.
void registerEngineClasses();

}  // namespace platform
