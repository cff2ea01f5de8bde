// The Linux program's process: one instance per working folder, and the signals that end a
// session (SIGTERM at a logout, SIGHUP when the terminal goes, SIGINT for [Ctrl]+[C]).
#pragma once

#include <functional>
#include <memory>
#include <vector>

class QSocketNotifier;

// Claims the current working folder for this process: flock on a file named after the
// folder's canonical path in $XDG_RUNTIME_DIR (without it, in /tmp with the user id in the
// name). The file stays open for the life of the process, so the kernel lets go when the
// process ends, also when it crashes; nothing is written into the folder itself. Waits up to
// wait_ms while another process holds it; true when claimed, and also when no lock file can
// be had (the program then runs unguarded rather than not at all).
bool lock_working_folder_of_process(int wait_ms);

// While it lives, SIGTERM, SIGINT and SIGHUP no longer kill the process: each one runs
// `on_signal` from the event loop, as soon as events are next processed. A signal that was
// ignored when the program started (nohup) stays ignored. Needs a QCoreApplication; only one
// may exist at a time.
class EndSignals {
 public:
  explicit EndSignals(std::function<void()> on_signal);
  ~EndSignals();
  EndSignals(const EndSignals&) = delete;
  EndSignals& operator=(const EndSignals&) = delete;

 private:
  std::function<void()> on_signal_;
  std::vector<int> handled_;  // the signals whose handling this changed
  int pipe_[2] = {-1, -1};
  std::unique_ptr<QSocketNotifier> notifier_;
};
