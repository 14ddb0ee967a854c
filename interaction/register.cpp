#include "interaction/register.hpp"

namespace arbook {

void registerInteractionClasses() {}

}  // namespace arbook
