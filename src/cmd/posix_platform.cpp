#include "cmd/posix_platform.hpp"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <span>

namespace yamlgen::cmd {
namespace {

std::string fileError(std::string_view op, std::string_view path, int err) {
  std::string message(op);
  message += ' ';
  message += path;
  message += ": ";
  message += std::strerror(err);
  return message;
}

// Reads `fd` to its end; returns errno on failure, 0 on success.
int readAll(int fd, std::string& out) {
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      out.append(buffer, static_cast<std::size_t>(n));
    } else if (n == 0) {
      return 0;
    } else if (errno != EINTR) {
      return errno;
    }
  }
}

void writeAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
}

// 0 when `path` is a directory, ENOTDIR when something else is there, ENOENT
// when nothing is, or the error that hid the answer.
int directoryState(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return errno;
  return S_ISDIR(info.st_mode) ? 0 : ENOTDIR;
}

// A path is handed to the system as a C string: an embedded NUL would cut it
// short and name a different file, so such a path is refused.
bool holdsNul(const std::string& path) {
  return path.find('\0') != std::string::npos;
}

}  // namespace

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
    buffer->spare(static_cast<std::size_t>(info.st_size) + 1);
  }
  for (;;) {
    const std::span<char> spare = buffer->spare(1);
    const ssize_t n = ::read(STDIN_FILENO, spare.data(), spare.size());
    if (n > 0) {
      buffer->commit(static_cast<std::size_t>(n));
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      result.error = fileError("read", "/dev/stdin", errno);
      return result;
    }
  }
  result.bytes = support::SharedBytes::take(std::move(buffer));
  return result;
}

void PosixConsole::writeStdout(std::string_view text) {
  writeAll(STDOUT_FILENO, text);
}
void PosixConsole::writeStderr(std::string_view text) {
  writeAll(STDERR_FILENO, text);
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
  if (int err = readAll(fd, result.contents)) {
    result.contents.clear();
    result.error = fileError("read", path, err);
  }
  ::close(fd);
  return result;
}

std::string PosixHost::executablePath() const {
  char buffer[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer);
  if (n <= 0 || static_cast<std::size_t>(n) >= sizeof buffer) return {};
  return std::string(buffer, static_cast<std::size_t>(n));
}

std::string PosixHost::workingDirectory() const {
  char buffer[PATH_MAX];
  if (::getcwd(buffer, sizeof buffer) == nullptr) return {};
  return buffer;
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

std::optional<std::string> PosixHost::writeFile(const std::string& path,
                                                std::string_view data) const {
  if (holdsNul(path)) return fileError("open", path, EINVAL);
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return fileError("open", path, errno);
  while (!data.empty()) {
    const ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write that takes nothing would loop for ever: report it as an I/O error.
      const int err = n < 0 ? errno : EIO;
      ::close(fd);
      return fileError("write", path, err);
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  if (::close(fd) != 0) return fileError("close", path, errno);
  return std::nullopt;
}

}  // namespace yamlgen::cmd
