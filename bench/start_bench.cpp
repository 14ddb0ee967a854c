// A whole process: the `arbook` program started, a small scene run, the
// process ended, beside a headless engine peer (Godot 3's server build)
// starting a small scene of its own and leaving after its first frame, in
// one run (docs/performance.md, "Start of a command"):
//
//   build/rel/bench/start_bench --benchmark_repetitions=10
//   ARBOOK_START_BASELINE=old/arbook build/rel/bench/start_bench   and an older build beside it
//
// Without the peer (scripts/deps-bench.sh installs it) its case is skipped.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

// Runs `args` (the first an absolute path: no search) with `env` added to
// this process's environment, its output thrown away; gives the exit status.
int runProcess(std::vector<std::string> args, const std::vector<std::string>& env = {}) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> vars(env);
  for (char** e = environ; *e; ++e) vars.emplace_back(*e);
  std::vector<char*> envp;
  for (std::string& v : vars) envp.push_back(v.data());
  envp.push_back(nullptr);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void runEach(benchmark::State& state, const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
  if (runProcess(args, env) != 0) {
    state.SkipWithError(("cannot run " + args[0]).c_str());
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(runProcess(args, env));
}

const std::string kContent = ARBOOK_SOURCE_DIR "/content";

// The start scene, 60 frames: what the 30 ms goal is about.
void ArbookRunSmallScene(benchmark::State& state) {
  runEach(state, {ARBOOK_PROGRAM, "run", "--content", kContent, "--scene", "Intro", "--quiet"});
}
BENCHMARK(ArbookRunSmallScene)->Unit(benchmark::kMillisecond)->UseRealTime();

// The program's start alone: loading, the command line, nothing run.
void ArbookVersion(benchmark::State& state) { runEach(state, {ARBOOK_PROGRAM, "--version"}); }
BENCHMARK(ArbookVersion)->Unit(benchmark::kMillisecond)->UseRealTime();

// The scene list: the catalogue and each scene's page anchors read, no
// scene built (no model or sound read).
void ArbookScenes(benchmark::State& state) { runEach(state, {ARBOOK_PROGRAM, "scenes", "--content", kContent}); }
BENCHMARK(ArbookScenes)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same scene from the synthetic camera: the vision module and OpenCV
// opened, the page tracker built, two frames.
void ArbookRunWithCamera(benchmark::State& state) {
  runEach(state, {ARBOOK_PROGRAM, "run", "--content", kContent, "--scene", "Narration", "--synthetic", "--frames", "2",
                  "--quiet"});
}
BENCHMARK(ArbookRunWithCamera)->Unit(benchmark::kMillisecond)->UseRealTime();

// The peer: its project folder bench/peer, its user data in a scratch folder.
void PeerStartScene(benchmark::State& state) {
  const std::string peer = ARBOOK_PEER;
  if (peer.empty()) {
    state.SkipWithError("no headless peer (godot3-server) was found when the build was configured");
    return;
  }
  const std::filesystem::path home = std::filesystem::temp_directory_path() / "arbook-start-bench-peer";
  std::filesystem::create_directories(home);
  runEach(state, {peer, "--path", ARBOOK_SOURCE_DIR "/bench/peer", "--quit"}, {"HOME=" + home.string()});
}
BENCHMARK(PeerStartScene)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

// ARBOOK_START_BASELINE=PROGRAM adds the small scene run and the scene list
// by another build of arbook (an older one, say), in the same run.
int main(int argc, char** argv) {
  if (const char* baseline = std::getenv("ARBOOK_START_BASELINE"); baseline && *baseline) {
    const std::string program = std::filesystem::absolute(baseline).string();
    benchmark::RegisterBenchmark("BaselineRunSmallScene",
                                 [program](benchmark::State& state) {
                                   runEach(state, {program, "run", "--content", kContent, "--scene", "Intro",
                                                   "--quiet"});
                                 })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("BaselineScenes",
                                 [program](benchmark::State& state) {
                                   runEach(state, {program, "scenes", "--content", kContent});
                                 })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
