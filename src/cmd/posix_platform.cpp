#include "cmd/posix_platform.hpp"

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

// How often a fresh name for the temporary output file is tried.
constexpr int kTempNameAttempts = 100;
// Symbolic links followed to the file they name before giving up, as the
// system does.
constexpr int kMaxLinkHops = 40;

std::string fileError(std::string_view op, std::string_view path, int err) {
  std::string message(op);
  message += ' ';
  message += path;
  message += ": ";
  message += std::strerror(err);
  return message;
}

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

// Writes `text` whole; returns errno on failure, 0 on success.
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

std::string directoryPart(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The file a chain of symbolic links ends at, which need not exist yet: the
// new text replaces the target, never the link. A link that cannot be read
// is left for the open to report.
std::string linkTarget(std::string path) {
  for (int hop = 0; hop < kMaxLinkHops; ++hop) {
    char buffer[PATH_MAX];
    const ssize_t n = ::readlink(path.c_str(), buffer, sizeof buffer);
    if (n <= 0 || static_cast<std::size_t>(n) >= sizeof buffer) return path;
    std::string target(buffer, static_cast<std::size_t>(n));
    path = target.front() == '/' ? target : directoryPart(path) + "/" + target;
  }
  return path;
}

// Opens `path` and writes `data` into it in place, as for a FIFO or a device.
std::optional<std::string> writeInPlace(const std::string& path, std::string_view data) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return fileError("open", path, errno);
  if (const int err = writeAll(fd, data)) {
    ::close(fd);
    return fileError("write", path, err);
  }
  if (::close(fd) != 0) return fileError("close", path, errno);
  return std::nullopt;
}

// A name beside `target` that no one else is likely to pick.
std::string tempName(const std::string& target, int attempt) {
  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  std::uint64_t mix = static_cast<std::uint64_t>(now.tv_nsec) * 0x9E3779B97F4A7C15u ^
                      static_cast<std::uint64_t>(::getpid()) << 20 ^
                      static_cast<std::uint64_t>(attempt);
  std::string name = directoryPart(target) + "/.yamlgen-";
  for (int i = 0; i < 12; ++i, mix >>= 5)
    name += "abcdefghijklmnopqrstuvwxyz012345"[mix & 31];
  return name;
}

// The new text in a file of its own beside the target, to be renamed over
// it. Null `name` with `err` when none could be made.
struct TempFile {
  int fd = -1;
  std::string name;
  int err = 0;
};

TempFile createTemp(const std::string& target) {
  TempFile temp;
  for (int attempt = 0; attempt < kTempNameAttempts; ++attempt) {
    temp.name = tempName(target, attempt);
    // 0644 here is reduced by the umask, like any new file of ours.
    temp.fd = ::open(temp.name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (temp.fd >= 0) return temp;
    if (errno != EEXIST) break;
  }
  temp.err = errno;
  temp.name.clear();
  return temp;
}

// Fills the temporary file and renames it over `target`; on any failure the
// temporary file is removed and the target is as it was.
std::optional<std::string> replaceWith(const std::string& path, const std::string& target,
                                       TempFile& temp, const struct stat* existing,
                                       std::string_view data) {
  std::optional<std::string> error;
  if (existing != nullptr) {
    // The replacement keeps the permissions (and, where allowed, the owner)
    // of the file it replaces.
    ::fchmod(temp.fd, existing->st_mode & 07777);
    if (::fchown(temp.fd, existing->st_uid, existing->st_gid) == 0) {
      ::fchmod(temp.fd, existing->st_mode & 07777);  // chown clears set-id bits
    }
  }
  if (const int err = writeAll(temp.fd, data)) {
    error = fileError("write", path, err);
  } else if (::fsync(temp.fd) != 0 && errno != EINVAL && errno != EROFS) {
    error = fileError("write", path, errno);
  }
  if (::close(temp.fd) != 0 && !error) error = fileError("close", path, errno);
  if (!error && ::rename(temp.name.c_str(), target.c_str()) != 0) {
    error = fileError("rename", path, errno);
  }
  if (error) ::unlink(temp.name.c_str());
  return error;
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

// A regular file is replaced whole, so that a reader, a concurrent run or a
// failure midway sees the old text or the new one, never a mixture or a
// prefix. Anything else (a FIFO, a terminal, a device) is written in place.
std::optional<std::string> PosixHost::writeFile(const std::string& path,
                                                std::string_view data) const {
  if (holdsNul(path)) return fileError("open", path, EINVAL);
  const std::string target = linkTarget(path);
  struct stat info {};
  const bool exists = ::stat(target.c_str(), &info) == 0;
  if (!exists && errno != ENOENT) return writeInPlace(path, data);
  if (exists && !S_ISREG(info.st_mode)) return writeInPlace(path, data);
  TempFile temp = createTemp(target);
  if (temp.fd < 0) {
    // A file we may write in a directory we may not: written in place, as
    // before, where the open reports any other refusal.
    if (temp.err == EACCES || temp.err == EPERM) return writeInPlace(path, data);
    return fileError("open", path, temp.err);
  }
  return replaceWith(path, target, temp, exists ? &info : nullptr, data);
}

}  // namespace yamlgen::cmd
