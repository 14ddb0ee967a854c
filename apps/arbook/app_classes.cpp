#include "apps/arbook/app_classes.hpp"

#include "audio/register.hpp"
#include "books/alphabet_produce/register.hpp"
#include "books/animals/register.hpp"
#include "interaction/register.hpp"
#include "shell/register.hpp"
#include "platform/engine.hpp"

namespace arbook {

void registerAllClasses() {
  platform::registerEngineClasses();
  registerShellClasses();
  registerAnimalsClasses();
  registerInteractionClasses();
  registerAlphabetProduceClasses();
  registerAudioClasses();
}

}  // namespace arbook
