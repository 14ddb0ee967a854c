#pragma once
// Libraries the engine opens (the sound library and its ALSA layer, the GL
// driver) write their own diagnostics to standard error: nine lines of
// "ALSA lib ..." on a machine without a sound card. While a guard lives,
// what they write there is dropped, unless chatter is shown (--verbose). The
// engine's own outcome of the same step (a warning that it runs without
// sound) still goes to the log.
namespace platform {

// Whether library chatter reaches standard error; off unless set.
void showLibraryChatter(bool shown);
bool libraryChatterShown();

// Drops what is written to standard error (file descriptor 2) from its
// making to its end, when chatter is not shown. Keep its life to the
// library call: the engine's own log lines in that time are dropped too.
class LibraryChatterGuard {
 public:
  LibraryChatterGuard();
  ~LibraryChatterGuard();
  LibraryChatterGuard(const LibraryChatterGuard&) = delete;
  LibraryChatterGuard& operator=(const LibraryChatterGuard&) = delete;

 private:
  int saved_ = -1;  // the real standard error while it is held
};

}  // namespace platform
