#include "cmd/posix_platform.hpp"

#include "cmd/posix_io.hpp"
#include "cmd/posix_output_file.hpp"

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>

namespace yamlgen::cmd {
namespace {

// A stream a parent left non-blocking reports EAGAIN while it is not ready:
// wait until it is, then go on. Returns false with errno set when waiting fails.
bool awaitReady(int fd, short events) {
  pollfd entry{fd, events, 0};
  for (;;) {
    if (::poll(&entry, 1, -1) >= 0) return true;
    if (errno != EINTR) return false;
  }
}

bool notReady(int err) {
  return err == EAGAIN || err == EWOULDBLOCK;
}

// Reads from `fd`, waiting while it is not ready. Returns what read returns.
ssize_t readSome(int fd, char* data, std::size_t size) {
  for (;;) {
    const ssize_t n = ::read(fd, data, size);
    if (n >= 0) return n;
    if (errno == EINTR) continue;
    if (!notReady(errno) || !awaitReady(fd, POLLIN)) return -1;
  }
}

// Reads `fd` to its end; returns errno on failure, 0 on success. The buffer
// is on the heap: the main thread's stack may be as small as the system
// allows.
int readAll(int fd, std::string& out) {
  constexpr std::size_t kChunkBytes = std::size_t{1} << 16;
  const auto buffer = std::make_unique_for_overwrite<char[]>(kChunkBytes);
  for (;;) {
    const ssize_t n = readSome(fd, buffer.get(), kChunkBytes);
    if (n < 0) return errno;
    if (n == 0) return 0;
    out.append(buffer.get(), static_cast<std::size_t>(n));
  }
}

// 0 when `path` is a directory, ENOTDIR when something else is there, ENOENT
// when nothing is, or the error that hid the answer.
int directoryState(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return errno;
  return S_ISDIR(info.st_mode) ? 0 : ENOTDIR;
}

}  // namespace

std::string fileError(std::string_view op, std::string_view path, int err) {
  std::string message(op);
  message += ' ';
  message += path;
  message += ": ";
  message += std::strerror(err);
  return message;
}

int writeAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n > 0) {
      text.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    // A write that takes nothing would loop for ever: report it as an I/O error.
    if (n == 0) return EIO;
    if (errno == EINTR) continue;
    if (!notReady(errno)) return errno;
    if (!awaitReady(fd, POLLOUT)) return errno;
  }
  return 0;
}

bool holdsNul(const std::string& path) {
  return path.find('\0') != std::string::npos;
}

bool PosixConsole::stdinIsCharacterDevice() const {
  struct stat info {};
  // Without a usable standard input there is nothing to pipe: console mode.
  if (::fstat(STDIN_FILENO, &info) != 0) return true;
  return S_ISCHR(info.st_mode);
}

// Read straight into pages that grow without copying: piped documents can
// be large.
StdinRead PosixConsole::readStdin() {
  StdinRead result;
  auto buffer = std::make_unique<support::ByteBuffer>();
  struct stat info {};
  // A file's size is known: one block, with a byte to spare for seeing the end.
  if (::fstat(STDIN_FILENO, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
    const auto size = static_cast<std::uint64_t>(info.st_size);
    buffer->spare(static_cast<std::size_t>(std::min<std::uint64_t>(size, kMaxTrustedStdinBytes)) +
                  1);
  }
  for (;;) {
    const std::span<char> spare = buffer->spare(1);
    const ssize_t n = readSome(STDIN_FILENO, spare.data(), spare.size());
    if (n < 0) {
      result.error = fileError("read", "/dev/stdin", errno);
      return result;
    }
    if (n == 0) break;
    buffer->commit(static_cast<std::size_t>(n));
  }
  result.bytes = support::SharedBytes::take(std::move(buffer));
  return result;
}

std::optional<std::string> PosixConsole::writeStdout(std::string_view text) {
  const int err = writeAll(STDOUT_FILENO, text);
  // A reader that left early, or no standard output at all, is no failure.
  if (err == 0 || err == EPIPE || err == EBADF) return std::nullopt;
  return std::string(std::strerror(err));
}

void PosixConsole::writeStderr(std::string_view text) {
  // Where a message cannot go there is no one left to tell.
  (void)writeAll(STDERR_FILENO, text);
}

frontend::FileRead PosixHost::readFile(const std::string& path) const {
  frontend::FileRead result;
  if (holdsNul(path)) {
    result.error = fileError("open", path, EINVAL);
    return result;
  }
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    result.error = fileError("open", path, errno);
    return result;
  }
  // A regular file's size is known: room for it at once, instead of a text
  // that doubles, copying itself, as it is read. The size is only a hint,
  // trusted as far as standard input's.
  struct stat info {};
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
    const auto size = static_cast<std::uint64_t>(info.st_size);
    result.contents.reserve(
        static_cast<std::size_t>(std::min<std::uint64_t>(size, kMaxTrustedStdinBytes)) + 1);
  }
  if (int err = readAll(fd, result.contents)) {
    result.contents.clear();
    result.error = fileError("read", path, err);
  }
  ::close(fd);
  return result;
}

// Paths are read into the heap, not the stack: see readAll.
std::string PosixHost::executablePath() const {
  std::string path(PATH_MAX, '\0');
  const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
  if (n <= 0 || static_cast<std::size_t>(n) >= path.size()) return {};
  path.resize(static_cast<std::size_t>(n));
  return path;
}

std::string PosixHost::workingDirectory() const {
  std::string path(PATH_MAX, '\0');
  if (::getcwd(path.data(), path.size()) == nullptr) return {};
  path.resize(std::char_traits<char>::length(path.c_str()));
  return path;
}

std::optional<std::string> PosixHost::makeDirectories(const std::string& path) const {
  // Walks down from the top, creating what is missing. Existing directories
  // are looked at, not re-created: mkdir on them can fail with EACCES or
  // EROFS instead of EEXIST. Anything else in the way is reported under its
  // own name.
  if (holdsNul(path)) return fileError("mkdir", path, EINVAL);
  for (std::size_t end = 1; end <= path.size(); ++end) {
    if (end != path.size() && path[end] != '/') continue;
    const std::string prefix = path.substr(0, end);
    int err = directoryState(prefix);
    if (err == ENOENT) {
      if (::mkdir(prefix.c_str(), 0755) == 0) continue;
      err = errno;
      // Created by someone else meanwhile: fine if it is a directory.
      if (err == EEXIST && directoryState(prefix) == 0) continue;
    }
    if (err != 0) return fileError("mkdir", prefix, err);
  }
  return std::nullopt;
}

// The policy is written down at writeOutputFile.
std::optional<std::string> PosixHost::writeFile(const std::string& path,
                                                std::string_view data) const {
  return writeOutputFile(path, data, outputFileOptions_);
}

}  // namespace yamlgen::cmd
