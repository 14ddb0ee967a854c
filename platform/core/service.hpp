#pragma once
// App-wide engine services (device settings, links, audio, ...): one object of
// each kind per engine, made on first use, living as long as the engine and
// so across scene switches.
namespace platform {

class Engine;

class EngineService {
 public:
  virtual ~EngineService() = default;
  // Runs once per frame, after removals and before a scene switch.
  virtual void endOfFrame(Engine& /*engine*/) {}
};

}  // namespace platform
