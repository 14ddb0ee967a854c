#include "audio/register.hpp"

namespace arbook {

void registerAudioClasses() {}

}  // namespace arbook
