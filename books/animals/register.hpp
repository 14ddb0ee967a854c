#pragma once

namespace arbook {

// Adds the animals books' component classes to the class database, so the
// scene data can name them.
void registerAnimalsClasses();

}  // namespace arbook
