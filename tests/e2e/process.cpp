#include "process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <thread>
#include <utility>

namespace yamlgen::e2e {
namespace {

// A program that prints without end must not exhaust memory before its time
// runs out; no expected output comes near this.
constexpr size_t kMaxCapturedBytes = size_t{16} << 20;
constexpr size_t kReadChunk = 64 * 1024;
// How often to look again for a child that closed its outputs but has not
// exited yet; short, because most children exit at once.
constexpr auto kReapInterval = std::chrono::milliseconds(1);

using Clock = std::chrono::steady_clock;

class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Fd& operator=(Fd&& other) noexcept {
    reset();
    fd_ = std::exchange(other.fd_, -1);
    return *this;
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { reset(); }

  int get() const { return fd_; }
  bool open() const { return fd_ >= 0; }
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
};

struct Pipe {
  Fd read;
  Fd write;
};

// Both ends close on exec; the child's dup2 onto 0, 1 and 2 clears that.
bool makePipe(Pipe& pipe) {
  int fds[2];
  if (::pipe(fds) != 0) return false;
  pipe.read = Fd(fds[0]);
  pipe.write = Fd(fds[1]);
  return ::fcntl(fds[0], F_SETFD, FD_CLOEXEC) == 0 && ::fcntl(fds[1], F_SETFD, FD_CLOEXEC) == 0;
}

// What a child that could not start reports through its exec pipe.
struct StartFailure {
  int stage = 0;  // 0: chdir, 1: exec
  int error = 0;
};

// Runs in the forked child: only async-signal-safe calls.
[[noreturn]] void execChild(const ProcessSpec& spec, char* const argv[], int in, int out, int err,
                            int report) {
  ::setpgid(0, 0);
  struct sigaction defaultAction {};
  defaultAction.sa_handler = SIG_DFL;
  ::sigaction(SIGPIPE, &defaultAction, nullptr);  // the runner ignores it; the program must not
  ::dup2(in, 0);
  ::dup2(out, 1);
  ::dup2(err, 2);
  StartFailure failure;
  if (::chdir(spec.workingDir.c_str()) == 0) {
    ::execvp(spec.program.c_str(), argv);
    failure.stage = 1;
  }
  failure.error = errno;
  [[maybe_unused]] auto written = ::write(report, &failure, sizeof failure);
  ::_exit(127);
}

std::string describeStartFailure(const StartFailure& failure, const ProcessSpec& spec) {
  const bool inChdir = failure.stage == 0;
  return std::string(inChdir ? "cannot enter " : "cannot execute ") +
         (inChdir ? spec.workingDir : spec.program) + ": " + std::strerror(failure.error);
}

// Feeds standard input and drains both outputs until the child closes its
// outputs or the deadline passes.
class Exchange {
 public:
  Exchange(Fd stdinWrite, Fd out, Fd err, std::string_view input)
      : in_(std::move(stdinWrite)), out_(std::move(out)), err_(std::move(err)), pending_(input) {
    if (in_.open()) ::fcntl(in_.get(), F_SETFL, O_NONBLOCK);
    if (pending_.empty()) in_.reset();
  }

  // Returns false when the deadline passed first.
  bool run(Clock::time_point deadline, ProcessOutcome& outcome) {
    while (out_.open() || err_.open()) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
      if (left.count() <= 0) return false;
      std::array<pollfd, 3> fds{};
      nfds_t count = 0;
      for (Fd* fd : {&out_, &err_, &in_}) {
        const short events = fd == &in_ ? POLLOUT : POLLIN;
        if (fd->open()) fds[count++] = {fd->get(), events, 0};
      }
      if (::poll(fds.data(), count, static_cast<int>(left.count())) < 0 && errno != EINTR) {
        return false;
      }
      for (size_t i = 0; i < count; ++i) {
        if (fds[i].revents != 0) serve(fds[i].fd, outcome);
      }
    }
    return true;
  }

 private:
  void serve(int fd, ProcessOutcome& outcome) {
    if (fd == in_.get()) return feed();
    drain(fd == out_.get() ? out_ : err_, fd == out_.get() ? outcome.out : outcome.err, outcome);
  }

  void feed() {
    const auto written = ::write(in_.get(), pending_.data(), pending_.size());
    if (written < 0 && errno == EAGAIN) return;
    // A program may well exit without reading its input: the pipe breaks.
    if (written < 0) return in_.reset();
    pending_.remove_prefix(static_cast<size_t>(written));
    if (pending_.empty()) in_.reset();
  }

  static void drain(Fd& fd, std::string& sink, ProcessOutcome& outcome) {
    char buffer[kReadChunk];
    const auto got = ::read(fd.get(), buffer, sizeof buffer);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) return;
    if (got <= 0) return fd.reset();
    const auto room = kMaxCapturedBytes - std::min(sink.size(), kMaxCapturedBytes);
    if (static_cast<size_t>(got) > room) outcome.outputCut = true;
    sink.append(buffer, std::min(static_cast<size_t>(got), room));
  }

  Fd in_;
  Fd out_;
  Fd err_;
  std::string_view pending_;
};

// Waits for the child to end, killing its process group at the deadline.
void reap(pid_t pid, Clock::time_point deadline, ProcessOutcome& outcome) {
  int status = 0;
  pid_t done = 0;
  while (!outcome.timedOut && (done = ::waitpid(pid, &status, WNOHANG)) == 0) {
    if (Clock::now() >= deadline) {
      outcome.timedOut = true;
    } else {
      std::this_thread::sleep_for(kReapInterval);
    }
  }
  if (outcome.timedOut) {
    ::kill(-pid, SIGKILL);
    done = ::waitpid(pid, &status, 0);
  }
  if (done != pid) return;
  if (WIFEXITED(status)) outcome.exitStatus = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) outcome.signal = WTERMSIG(status);
}

std::vector<char*> argvPointers(const std::vector<std::string>& args) {
  std::vector<char*> pointers;
  for (const auto& arg : args) {
    pointers.push_back(const_cast<char*>(arg.c_str()));
  }
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

ProcessOutcome runProcess(const ProcessSpec& spec) {
  ProcessOutcome outcome;
  Pipe input, out, err, report;
  Fd nullDevice(::open("/dev/null", O_RDONLY | O_CLOEXEC));
  if (!makePipe(input) || !makePipe(out) || !makePipe(err) || !makePipe(report) ||
      !nullDevice.open()) {
    outcome.startError = std::string("cannot create pipes: ") + std::strerror(errno);
    return outcome;
  }
  const auto argv = argvPointers(spec.argv);
  const int childIn = spec.stdinText ? input.read.get() : nullDevice.get();
  const auto deadline = Clock::now() + spec.timeout;
  const pid_t pid = ::fork();
  if (pid < 0) {
    outcome.startError = std::string("cannot fork: ") + std::strerror(errno);
    return outcome;
  }
  if (pid == 0) {
    execChild(spec, argv.data(), childIn, out.write.get(), err.write.get(), report.write.get());
  }
  ::setpgid(pid, pid);  // also in the child: whichever runs first wins the race
  input.read.reset();
  out.write.reset();
  err.write.reset();
  report.write.reset();

  StartFailure failure;
  if (::read(report.read.get(), &failure, sizeof failure) == sizeof failure) {
    outcome.startError = describeStartFailure(failure, spec);
    ::waitpid(pid, nullptr, 0);
    return outcome;
  }
  Exchange exchange(std::move(input.write), std::move(out.read), std::move(err.read),
                    spec.stdinText ? std::string_view(*spec.stdinText) : std::string_view{});
  if (!exchange.run(deadline, outcome)) outcome.timedOut = true;
  reap(pid, deadline, outcome);
  return outcome;
}

}  // namespace yamlgen::e2e
