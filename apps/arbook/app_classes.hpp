#pragma once

namespace arbook {

// Registers the engine's classes and every app class, so scene data can name them.
void registerAllClasses();

}  // namespace arbook
