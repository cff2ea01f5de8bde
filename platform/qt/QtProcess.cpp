#include "platform/qt/QtProcess.h"

#include <QSocketNotifier>

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

// ---- the working folder ---------------------------------------------------------------

// FNV-1a: a short, stable name for a path of any length.
std::uint64_t name_hash(const std::string& text) {
  std::uint64_t hash = 14695981039346656037ull;
  for (unsigned char c : text) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  return hash;
}

std::string lock_file_path() {
  std::error_code error;
  std::filesystem::path folder = std::filesystem::canonical(std::filesystem::current_path(error), error);
  if (error) folder = std::filesystem::current_path(error);
  char hash[17];
  std::snprintf(hash, sizeof hash, "%016" PRIx64, name_hash(folder.string()));
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && runtime[0] == '/') return std::string(runtime) + "/velmorix-folder-" + hash + ".lock";
  // /tmp is shared by every user: the user id keeps the names apart, and the file is checked
  // to be this user's own below.
  return "/tmp/velmorix-" + std::to_string(::getuid()) + "-folder-" + hash + ".lock";
}

// Kept open until the process ends: closing it would let go of the lock.
int held_lock = -1;

}  // namespace

bool lock_working_folder_of_process(int wait_ms) {
  if (held_lock >= 0) return true;
  const std::string path = lock_file_path();
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0600);
  struct stat status;
  if (fd < 0 || ::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != ::geteuid()) {
    std::fprintf(stderr, "velmorix: cannot use the lock file %s; a second instance in this folder is not stopped.\n",
                 path.c_str());
    if (fd >= 0) ::close(fd);
    return true;
  }
  constexpr int kStep = 100;
  for (int waited = 0;; waited += kStep) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      held_lock = fd;
      return true;
    }
    if (errno != EWOULDBLOCK && errno != EINTR) {
      std::fprintf(stderr, "velmorix: cannot lock %s; a second instance in this folder is not stopped.\n", path.c_str());
      ::close(fd);
      return true;
    }
    if (waited >= wait_ms) break;
    ::usleep(kStep * 1000);
  }
  ::close(fd);
  return false;
}

// ---- the signals that end a session ---------------------------------------------------

namespace {

constexpr int kEndSignals[] = {SIGTERM, SIGINT, SIGHUP};
volatile sig_atomic_t signal_pipe_input = -1;

// Runs in the signal handler: only a write to the pipe, which the event loop then notices.
extern "C" void note_end_signal(int) {
  const int saved_errno = errno;
  const char byte = 1;
  if (signal_pipe_input >= 0) (void)!::write(signal_pipe_input, &byte, 1);
  errno = saved_errno;
}

}  // namespace

EndSignals::EndSignals(std::function<void()> on_signal) : on_signal_(std::move(on_signal)) {
  if (::pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0) {
    std::fprintf(stderr, "velmorix: no pipe for signals; SIGTERM ends the program at once.\n");
    return;
  }
  notifier_ = std::make_unique<QSocketNotifier>(pipe_[0], QSocketNotifier::Read);
  QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] {
    char bytes[64];
    while (::read(pipe_[0], bytes, sizeof bytes) > 0) {
    }
    on_signal_();
  });
  signal_pipe_input = pipe_[1];
  struct sigaction action {};
  action.sa_handler = note_end_signal;
  sigemptyset(&action.sa_mask);
  // Interrupted system calls go on: a file being written is written to its end.
  action.sa_flags = SA_RESTART;
  for (int signal_number : kEndSignals) {
    // A signal ignored from the start (nohup, a background job) stays ignored.
    struct sigaction before {};
    if (::sigaction(signal_number, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
    ::sigaction(signal_number, &action, nullptr);
    handled_.push_back(signal_number);
  }
}

EndSignals::~EndSignals() {
  if (pipe_[0] < 0) return;
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  for (int signal_number : handled_) ::sigaction(signal_number, &action, nullptr);
  signal_pipe_input = -1;
  notifier_.reset();
  ::close(pipe_[0]);
  ::close(pipe_[1]);
}
