#pragma once

namespace arbook {

// Adds this subsystem's component classes to the class database.
void registerAudioClasses();

}  // namespace arbook
