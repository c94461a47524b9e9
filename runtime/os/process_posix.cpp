// The POSIX side of os.h's processes: posix_spawn with a pipe, bounded waits.
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "runtime/os/os.h"

extern char** environ;

namespace os {
namespace {

// The pointers point into the caller's strings, so the returned vector is valid only while
// `arguments` lives; the trailing null ends the list for posix_spawnp.
std::vector<char*> argv_of(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  return argv;
}

int exit_code_of(int status) {
  // A child ended by a signal has no exit status and yields -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Waits at most `timeout_ms` for the child (a negative bound waits for ever), then kills it;
// with `stopped`, a stop request kills it too. Its exit code, -1 when it was killed or did not
// exit normally.
int wait_bounded(pid_t pid, int timeout_ms, bool* timed_out, bool* stopped = nullptr) {
  int status = 0;
  const auto start = std::chrono::steady_clock::now();
  // It polls with WNOHANG only when a bound or a stop check needs the loop to come back; otherwise
  // waitpid blocks until the child ends.
  const bool polls = timeout_ms >= 0 || stopped;
  for (;;) {
    const pid_t done = waitpid(pid, &status, polls ? WNOHANG : 0);
    if (done == pid) return exit_code_of(status);
    if (done < 0 && errno != EINTR) return -1;
    const bool expired =
        timeout_ms >= 0 && std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(timeout_ms);
    const bool stop = stopped && stop_request() != 0;
    if (expired || stop) {
      kill(pid, SIGKILL);
      // It reaps the killed child, so no zombie is left behind; EINTR retries.
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      // When the bound and a stop request come together, only `timed_out` is set.
      if (expired && timed_out) *timed_out = true;
      if (!expired && stop) *stopped = true;
      return -1;
    }
    // The 5 ms pause sets the polling rate: a 1000 ms bound checks about 200 times.
    if (polls) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

}  // namespace

bool program_on_path(const std::string& program) {
  const char* path = std::getenv("PATH");
  if (!path) return false;
  const std::string dirs = path;
  size_t start = 0;
  // Using `<=` lets a trailing colon yield one last empty entry. For example, "/bin:" is searched
  // as "/bin" and then ".".
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    // An empty entry, as in "a::b", stands for the current directory.
    const std::string dir = end > start ? dirs.substr(start, end - start) : ".";
    const std::string candidate = dir + "/" + program;
    struct stat st {};
    if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(candidate.c_str(), X_OK) == 0)
      return true;
    start = end + 1;
  }
  return false;
}

struct PipedProcess::State {
  pid_t pid = -1;
  int fd = -1;
};

PipedProcess::~PipedProcess() {
  if (state_) finish(10000);
}

bool PipedProcess::start(const std::vector<std::string>& arguments, std::string& reason) {
  int fds[2];
  // With O_CLOEXEC the child does not inherit the writing end. If it did, its own copy would keep
  // the pipe open, and it would never see end of input.
  if (pipe2(fds, O_CLOEXEC) != 0) {
    reason = std::string("cannot make a pipe: ") + std::strerror(errno);
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // dup2 in the child clears close-on-exec on descriptor 0, so the reading end survives exec as
  // standard input.
  posix_spawn_file_actions_adddup2(&actions, fds[0], 0);
  std::vector<char*> argv = argv_of(arguments);
  pid_t pid = -1;
  const int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent drops the reading end, so that once the child exits, a write fails instead of
  // waiting.
  close(fds[0]);
  if (failed) {
    close(fds[1]);
    reason = arguments[0] + ": cannot start: " + std::strerror(failed);
    return false;
  }
  // Non-blocking, so that a write waits in poll() with a bound instead of in write() for ever.
  fcntl(fds[1], F_SETFL, fcntl(fds[1], F_GETFL) | O_NONBLOCK);
  state_ = new State{pid, fds[1]};
  return true;
}

bool PipedProcess::write(const void* bytes, size_t size, int timeout_ms) {
  // After start fails or finish has run, there is no state, and every write fails.
  if (!state_ || state_->fd < 0) return false;
  const auto* p = static_cast<const uint8_t*>(bytes);
  while (size > 0) {
    pollfd ready{state_->fd, POLLOUT, 0};
    const int polled = poll(&ready, 1, timeout_ms);
    if (polled < 0 && errno == EINTR) continue;
    // A zero from poll means nothing could be written within `timeout_ms`. The bound applies to
    // each wait between partial writes, not to the whole buffer.
    if (polled <= 0) return false;  // no progress for timeout_ms, or the pipe is gone
    const ssize_t n = ::write(state_->fd, p, size);
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (n <= 0) return false;
    p += n;
    size -= size_t(n);
  }
  return true;
}

int PipedProcess::finish(int timeout_ms) {
  if (!state_) return -1;
  // Closing the writing end first gives the child end of input, so a child that reads until the
  // end can exit before the wait.
  if (state_->fd >= 0) close(state_->fd);
  const int code = wait_bounded(state_->pid, timeout_ms, nullptr);
  delete state_;
  state_ = nullptr;
  return code;
}

ProgramResult run_program(const std::vector<std::string>& arguments, int timeout_ms, bool keep_output,
                          bool stop_on_request) {
  ProgramResult result;
  int out[2] = {-1, -1};
  // If the pipe cannot be made, the result is returned as default-constructed and nothing is
  // started.
  if (keep_output && pipe2(out, O_CLOEXEC) != 0) return result;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (keep_output) {
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, out[1], 2);
  }
  std::vector<char*> argv = argv_of(arguments);
  pid_t pid = -1;
  const int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (keep_output) {
    // The parent closes its copy of the writing end, so read returns 0 once the child and anything
    // it started have closed theirs.
    close(out[1]);
    if (!failed) {
      // Read until the child closes its end or the bound passes.
      const auto start = std::chrono::steady_clock::now();
      char buffer[4096];
      for (;;) {
        int left = -1;
        if (timeout_ms >= 0) {
          const auto spent =
              std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
                  .count();
          // With a 3000 ms bound and 1200 ms spent, `left` is 1800. A negative bound leaves -1,
          // which makes poll wait without limit.
          left = int(std::max<long long>(0, timeout_ms - spent));
        }
        pollfd ready{out[0], POLLIN, 0};
        const int polled = poll(&ready, 1, left);
        if (polled < 0 && errno == EINTR) continue;
        if (polled <= 0) break;
        const ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        result.output.append(buffer, size_t(n));
      }
    }
    close(out[0]);
  }
  // A spawn failure leaves `exit_code` and the flags as the default-constructed result holds them.
  if (failed) return result;
  // The wait has the whole bound again: a child may close its output and still run on.
  result.exit_code =
      wait_bounded(pid, timeout_ms, &result.timed_out, stop_on_request ? &result.stopped : nullptr);
  return result;
}

}  // namespace os
