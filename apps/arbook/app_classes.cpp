/*
 * Fills the class registry in one call, starting with the engine's own classes and audio backends
 * and going on to each app module; it has to run before scene data naming those classes is read.
 */
#include "apps/arbook/app_classes.hpp"

#include "audio/register.hpp"
#include "books/alphabet_produce/register.hpp"
#include "books/animals/register.hpp"
#include "interaction/register.hpp"
#include "platform/backends/audio_backends.hpp"
#include "platform/components/engine_classes.hpp"
#include "platform/runtime/engine.hpp"
#include "shell/register.hpp"

namespace arbook {

void registerAllClasses() {
  platform::registerEngineClasses();
  platform::registerAudioBackends();
  registerShellClasses();
  registerAnimalsClasses();
  registerInteractionClasses();
  registerAlphabetProduceClasses();
  registerAudioClasses();
}

}  // namespace arbook
