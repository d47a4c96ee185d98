#include "cmd/posix_output_file.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "cmd/posix_io.hpp"

namespace yamlgen::cmd {
namespace {

// How often a fresh name for a temporary file is tried.
constexpr int kTempNameAttempts = 100;
// The signals a user, `timeout` or a job runner sends to stop a run: a named
// temporary file is removed on them before the run ends as they ask.
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kStopSignalCount = sizeof kStopSignals / sizeof kStopSignals[0];
// The one extended attribute that every file carries where a security
// module labels files; the replacement is given the old file's label.
constexpr char kSecurityLabel[] = "security.selinux";
// Whether a replacement is flushed to the disk before it is renamed over an
// existing file: see the manual page on what a power loss can do.
constexpr bool kSyncReplacement = true;

// Owns a descriptor.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Fd& operator=(Fd&& other) noexcept {
    if (this != &other) {
      reset();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { reset(); }

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  // Closes the descriptor; returns errno on failure, 0 on success.
  int close() {
    const int fd = std::exchange(fd_, -1);
    return ::close(fd) == 0 ? 0 : errno;
  }

 private:
  int fd_;
};

bool sameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

std::string directoryPart(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string namePart(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

Fd openDirectory(const std::string& path) {
  return Fd(::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
}

// The absolute path the system gives for an open descriptor, or empty. The
// buffer is on the heap: the program runs with a main-thread stack as small
// as 16 KiB.
std::string pathOf(int fd) {
  std::string path(PATH_MAX + 1, '\0');
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t n = ::readlink(link.c_str(), path.data(), path.size());
  if (n <= 0 || static_cast<std::size_t>(n) >= path.size() || path[0] != '/') return {};
  path.resize(static_cast<std::size_t>(n));
  return path;
}

// A short name no one else is likely to pick: temporary files live beside
// the target, so a long name would not fit where the target's path barely does.
std::string randomName() {
  std::uint64_t bits = 0;
  if (::getrandom(&bits, sizeof bits, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bits)) {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    bits = static_cast<std::uint64_t>(now.tv_nsec) * 0x9E3779B97F4A7C15u ^
           static_cast<std::uint64_t>(::getpid()) << 32;
  }
  std::string name = ".yamlgen-";
  for (int i = 0; i < 10; ++i, bits >>= 5)
    name += "abcdefghijklmnopqrstuvwxyz012345"[bits & 31];
  return name;
}

// The names of a file's extended attributes (ACLs among them), or false
// when they cannot be listed. A file system without them has none.
bool attributeNames(int fd, std::string& names) {
  for (int attempt = 0; attempt < 4; ++attempt) {
    const ssize_t size = ::flistxattr(fd, nullptr, 0);
    if (size < 0) return errno == ENOTSUP;
    names.resize(static_cast<std::size_t>(size));
    if (size == 0) return true;
    const ssize_t n = ::flistxattr(fd, names.data(), names.size());
    if (n >= 0) {
      names.resize(static_cast<std::size_t>(n));
      return true;
    }
    if (errno != ERANGE) return false;  // ERANGE: they grew meanwhile
  }
  return false;
}

// True when the only extended attribute, if any, is the security label.
bool onlySecurityLabel(const std::string& names) {
  for (std::size_t at = 0; at < names.size();) {
    const std::size_t end = names.find('\0', at);
    if (names.compare(at, end - at, kSecurityLabel) != 0) return false;
    at = end == std::string::npos ? names.size() : end + 1;
  }
  return true;
}

std::string securityLabel(int fd) {
  std::string label(4096, '\0');  // on the heap, as in pathOf
  const ssize_t n = ::fgetxattr(fd, kSecurityLabel, label.data(), label.size());
  label.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  return label;
}

// The state the stop-signal handler needs to remove a named temporary file.
// One output file is written at a time.
struct PendingTemp {
  int dir = -1;
  char name[32] = {};
  struct sigaction previous[kStopSignalCount] = {};
  bool installed[kStopSignalCount] = {};
};
PendingTemp pendingTemp;
volatile sig_atomic_t pendingTempArmed = 0;

void removePendingTemp(int signal) {
  if (pendingTempArmed) ::unlinkat(pendingTemp.dir, pendingTemp.name, 0);
  pendingTempArmed = 0;
  // Then the run ends as the signal asks, once the handler returns.
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

// Holds back the stop signals while a temporary file changes hands.
class StopSignalsHeld {
 public:
  StopSignalsHeld() {
    sigset_t set;
    ::sigemptyset(&set);
    for (const int signal : kStopSignals)
      ::sigaddset(&set, signal);
    ::pthread_sigmask(SIG_BLOCK, &set, &previous_);
  }
  ~StopSignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
  StopSignalsHeld(const StopSignalsHeld&) = delete;
  StopSignalsHeld& operator=(const StopSignalsHeld&) = delete;

 private:
  sigset_t previous_;
};

// Called with the stop signals held. A signal the run ignores stays ignored.
void armRemoval(int dir, const std::string& name) {
  pendingTemp.dir = dir;
  std::memcpy(pendingTemp.name, name.c_str(), name.size() + 1);
  for (int i = 0; i < kStopSignalCount; ++i) {
    struct sigaction handler {};
    handler.sa_handler = removePendingTemp;
    ::sigemptyset(&handler.sa_mask);
    pendingTemp.installed[i] =
        ::sigaction(kStopSignals[i], nullptr, &pendingTemp.previous[i]) == 0 &&
        pendingTemp.previous[i].sa_handler != SIG_IGN &&
        ::sigaction(kStopSignals[i], &handler, nullptr) == 0;
  }
  pendingTempArmed = 1;
}

void disarmRemoval() {
  const StopSignalsHeld held;
  pendingTempArmed = 0;
  for (int i = 0; i < kStopSignalCount; ++i) {
    if (pendingTemp.installed[i]) ::sigaction(kStopSignals[i], &pendingTemp.previous[i], nullptr);
    pendingTemp.installed[i] = false;
  }
}

// The new text, in a file of the target's directory that has no name until
// it is linked into place (or, where the file system lacks such files, a
// short random name removed on the stop signals and on failure).
class TempFile {
 public:
  TempFile(int dir, mode_t mode, const OutputFileOptions& options) : dir_(dir) {
    if (options.unnamedTemporaryFiles) {
      fd_ = Fd(::openat(dir, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, mode));
      if (fd_ || !lacksUnnamedFiles(errno)) {
        err_ = fd_ ? 0 : errno;
        return;
      }
    }
    const StopSignalsHeld held;
    for (int attempt = 0; attempt < kTempNameAttempts; ++attempt) {
      name_ = randomName();
      fd_ = Fd(
          ::openat(dir, name_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
      if (fd_) {
        armRemoval(dir, name_);
        return;
      }
      if (errno != EEXIST) break;
    }
    err_ = errno;
    name_.clear();
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  ~TempFile() { discard(); }

  int fd() const { return fd_.get(); }
  int error() const { return err_; }

  // Closes a named file before it is linked, so that a late write error is
  // reported while the target is still as it was. Returns errno or 0.
  int closeNamed() { return name_.empty() ? 0 : fd_.close(); }

  // Links the file under `name`, which must not exist yet. Returns errno or 0.
  int linkAs(const std::string& name) {
    if (name_.empty()) return linkUnnamed(name);
    const StopSignalsHeld held;
    if (::linkat(dir_, name_.c_str(), dir_, name.c_str(), 0) != 0) return errno;
    discard();
    return 0;
  }

  // Renames the file over `name`. Returns errno or 0, and the target is as
  // it was on failure.
  int renameOver(const std::string& name) {
    if (!name_.empty()) {
      const StopSignalsHeld held;
      if (::renameat(dir_, name_.c_str(), dir_, name.c_str()) != 0) return errno;
      name_.clear();
      disarmRemoval();
      return 0;
    }
    // An unnamed file is given a name first; the stop signals wait until it
    // has the target's, so only SIGKILL in between could leave it behind.
    const StopSignalsHeld held;
    std::string staging;
    int err = EEXIST;
    for (int attempt = 0; attempt < kTempNameAttempts && err == EEXIST; ++attempt) {
      staging = randomName();
      err = linkUnnamed(staging);
    }
    if (err != 0) return err;
    if (::renameat(dir_, staging.c_str(), dir_, name.c_str()) != 0) {
      err = errno;
      ::unlinkat(dir_, staging.c_str(), 0);
      return err;
    }
    return 0;
  }

  int close() { return fd_ ? fd_.close() : 0; }

 private:
  static bool lacksUnnamedFiles(int err) {
    return err == EOPNOTSUPP || err == EISDIR || err == EINVAL || err == ENOENT;
  }

  int linkUnnamed(const std::string& name) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd_.get());
    if (::linkat(AT_FDCWD, self.c_str(), dir_, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
    // Without /proc, linking by descriptor needs a privilege most runs lack.
    if (errno != ENOENT) return errno;
    return ::linkat(fd_.get(), "", dir_, name.c_str(), AT_EMPTY_PATH) == 0 ? 0 : errno;
  }

  void discard() {
    fd_.reset();
    if (name_.empty()) return;
    ::unlinkat(dir_, name_.c_str(), 0);
    name_.clear();
    disarmRemoval();
  }

  int dir_;
  Fd fd_;
  std::string name_;  // empty for an unnamed file
  int err_ = 0;
};

// What became of an attempt to put the text in place whole.
enum class Outcome { Done, Failed, WriteInPlace };

struct Attempt {
  Outcome outcome;
  std::optional<std::string> error;
};

Attempt writeInPlaceInstead() {
  return {Outcome::WriteInPlace, std::nullopt};
}

// Fills the temporary file. An error that writing in place may avoid (a
// replacement needs room for both texts) asks for that instead.
Attempt fill(const std::string& path, TempFile& temp, std::string_view data, bool sync) {
  int err = writeAll(temp.fd(), data);
  if (err == 0 && sync && ::fdatasync(temp.fd()) != 0 && errno != EINVAL) err = errno;
  if (err == 0) err = temp.closeNamed();
  if (err == 0) return {Outcome::Done, std::nullopt};
  if (err == ENOSPC || err == EDQUOT) return writeInPlaceInstead();
  return {Outcome::Failed, fileError("write", path, err)};
}

// A file that did not exist is made whole before it gets its name, so no one
// sees it partly written. Anything in the way asks for the shell's open.
Attempt createWhole(const std::string& path, std::string_view data,
                    const OutputFileOptions& options) {
  const std::string name = namePart(path);
  if (name.empty() || name == "." || name == "..") return writeInPlaceInstead();
  const Fd dir = openDirectory(directoryPart(path));
  if (!dir) return writeInPlaceInstead();
  TempFile temp(dir.get(), 0644, options);
  if (temp.error() != 0) return writeInPlaceInstead();
  if (const int err = writeAll(temp.fd(), data)) {
    return {Outcome::Failed, fileError("write", path, err)};
  }
  if (const int err = temp.closeNamed()) return {Outcome::Failed, fileError("close", path, err)};
  if (temp.linkAs(name) != 0) return writeInPlaceInstead();
  if (const int err = temp.close()) return {Outcome::Failed, fileError("close", path, err)};
  return {Outcome::Done, std::nullopt};
}

// Other descriptors of this run on the same file: someone outside (the
// shell's redirection, a `/dev/fd/N`) holds it open and keeps writing to it.
struct Holders {
  bool any = false;
  int writable = -1;  // one of them open for writing, standard output first
};

bool writableDescriptor(int fd) {
  const int flags = ::fcntl(fd, F_GETFL);
  return flags >= 0 && (flags & O_ACCMODE) != O_RDONLY;
}

Holders holdersOf(const struct stat& file, int own) {
  Holders holders;
  auto consider = [&](int fd) {
    struct stat info {};
    if (fd == own || ::fstat(fd, &info) != 0 || !sameFile(info, file)) return;
    holders.any = true;
    if (!writableDescriptor(fd)) return;
    const bool better = holders.writable < 0 || fd == STDOUT_FILENO ||
                        (fd == STDERR_FILENO && holders.writable != STDOUT_FILENO);
    if (better) holders.writable = fd;
  };
  DIR* listing = ::opendir("/proc/self/fd");
  if (listing == nullptr) {
    for (int fd = 0; fd <= STDERR_FILENO; ++fd)
      consider(fd);
    return holders;
  }
  while (const dirent* entry = ::readdir(listing)) {
    if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
    const int fd = std::atoi(entry->d_name);
    if (fd != ::dirfd(listing)) consider(fd);
  }
  ::closedir(listing);
  return holders;
}

// `/dev/stdout`, `/dev/fd/N`, `/proc/PID/fd/N`: names of descriptors, not
// of a place where a file could be replaced.
bool namesDescriptor(const std::string& path) {
  const Fd dir = openDirectory(directoryPart(path));
  std::string real = dir ? pathOf(dir.get()) : std::string();
  if (real.empty()) real = directoryPart(path);
  return real == "/dev" || real.rfind("/dev/fd", 0) == 0 || real.rfind("/proc/", 0) == 0;
}

// Where the open file really lives: its directory and its name there, found
// from the descriptor, so that no link in the path is resolved by hand.
struct Location {
  Fd dir;
  std::string name;
};

bool locate(int fd, const struct stat& file, Location& where) {
  const std::string real = pathOf(fd);
  if (real.empty()) return false;
  where.dir = openDirectory(directoryPart(real));
  where.name = namePart(real);
  struct stat entry {};
  return where.dir && !where.name.empty() &&
         ::fstatat(where.dir.get(), where.name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) == 0 &&
         sameFile(entry, file);
}

// Replacing by rename loses nothing only for a file of the caller's own,
// with one name, no holder, nothing in its attributes that a new file would
// not get, at a place found from the descriptor.
bool replaceable(int fd, const struct stat& file, Location& where) {
  std::string names;
  return file.st_nlink == 1 && file.st_uid == ::geteuid() && attributeNames(fd, names) &&
         onlySecurityLabel(names) && !holdersOf(file, fd).any && locate(fd, file, where);
}

// The replacement gets the old file's group, permission bits and label, or
// the file is written in place.
bool keepAttributes(int fd, int old, const struct stat& file) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return false;
  if (info.st_gid != file.st_gid && ::fchown(fd, static_cast<uid_t>(-1), file.st_gid) != 0) {
    return false;
  }
  if (::fchmod(fd, file.st_mode & 07777) != 0) return false;
  // A default ACL of the directory would give the new file entries the old
  // one lacked.
  std::string names;
  if (!attributeNames(fd, names) || !onlySecurityLabel(names)) return false;
  const std::string label = securityLabel(old);
  if (label.empty() || label == securityLabel(fd)) return true;
  return ::fsetxattr(fd, kSecurityLabel, label.data(), label.size(), 0) == 0;
}

Attempt replaceWhole(const std::string& path, int old, const struct stat& file,
                     const Location& where, std::string_view data,
                     const OutputFileOptions& options) {
  TempFile temp(where.dir.get(), file.st_mode & 0777, options);
  if (temp.error() != 0 || !keepAttributes(temp.fd(), old, file)) return writeInPlaceInstead();
  const Attempt filled = fill(path, temp, data, kSyncReplacement);
  if (filled.outcome != Outcome::Done) return filled;
  // Busy (a mount point), another device, not permitted (a sticky
  // directory): writing in place still works.
  if (temp.renameOver(where.name) != 0) return writeInPlaceInstead();
  if (const int err = temp.close()) return {Outcome::Failed, fileError("close", path, err)};
  return {Outcome::Done, std::nullopt};
}

// A FIFO, a terminal, a device or a socket: the text is written to it,
// nothing else is done to it.
std::optional<std::string> writeStream(const std::string& path, int fd, std::string_view data) {
  if (const int err = writeAll(fd, data)) return fileError("write", path, err);
  return std::nullopt;
}

// Writing in place, in turn with other runs: the room is reserved before the
// first byte changes, so a full disk leaves the old text whole.
std::optional<std::string> writeInPlace(const std::string& path, int fd, std::string_view data) {
  while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
  }
  rlimit fileSize{};
  if (::getrlimit(RLIMIT_FSIZE, &fileSize) == 0 && fileSize.rlim_cur != RLIM_INFINITY &&
      data.size() > fileSize.rlim_cur) {
    return fileError("write", path, EFBIG);
  }
  if (!data.empty() &&
      ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(data.size())) != 0 &&
      (errno == ENOSPC || errno == EDQUOT || errno == EFBIG)) {
    return fileError("write", path, errno);
  }
  if (const int err = writeAll(fd, data)) return fileError("write", path, err);
  // Files of the system's own (/proc, /sys) cannot be cut and need not be.
  struct stat info {};
  const auto size = static_cast<off_t>(data.size());
  if (::fstat(fd, &info) == 0 && info.st_size > size && ::ftruncate(fd, size) != 0 &&
      errno != EINVAL) {
    return fileError("write", path, errno);
  }
  return std::nullopt;
}

std::optional<std::string> closeFile(const std::string& path, Fd& file,
                                     std::optional<std::string> error) {
  const int err = file.close();
  if (!error && err != 0) return fileError("close", path, err);
  return error;
}

}  // namespace

// The output file, as careful writers of users' files treat them:
// - The target is opened for writing as a shell's `>` opens it, without
//   truncating: the kernel follows links with its protections (protected
//   symlinks, regular files and FIFOs) and checks permission. Any refusal
//   is "open PATH: REASON" and nothing is written. A FIFO blocks until its
//   reader opens.
// - A name where nothing exists gets a new file made whole before it is
//   linked there, so readers see no file or all of it.
// - What is open, not the path, decides the rest. A FIFO, terminal, device
//   or socket is only written. A regular file is replaced by rename only
//   when that loses nothing: one link, owned by the caller, no extended
//   attribute but the security label (no ACL, no user.*), not held open by
//   another descriptor of this run (a shell's redirection) nor named as a
//   descriptor (/dev/stdout, /dev/fd/N), found again from the descriptor in
//   a directory where the caller may create and rename. The replacement
//   keeps the group, the permission bits and the label, and is flushed to
//   the disk before the rename.
// - A file named as a descriptor that this run holds open for writing is
//   written through that descriptor, at its position, never truncated.
// - Any other regular file, and any replacement that fails (busy, another
//   device, not permitted, no room for two texts), is written in place:
//   under an exclusive advisory lock, with the new text's room reserved
//   first where the file system allows it, then truncated to the new size.
// - A temporary file has no name until it is linked into place; where the
//   file system lacks such files it has a short random name and is removed
//   on failure and on SIGINT, SIGTERM and SIGHUP.
std::optional<std::string> writeOutputFile(const std::string& path, std::string_view data,
                                           const OutputFileOptions& options) {
  if (holdsNul(path)) return fileError("open", path, EINVAL);
  struct stat named {};
  if (::lstat(path.c_str(), &named) != 0 && errno == ENOENT) {
    Attempt created = createWhole(path, data, options);
    if (created.outcome != Outcome::WriteInPlace) return created.error;
  }
  Fd file(::open(path.c_str(), O_WRONLY | O_CREAT | O_NOCTTY | O_CLOEXEC, 0644));
  if (!file) return fileError("open", path, errno);
  struct stat info {};
  if (::fstat(file.get(), &info) != 0) return fileError("open", path, errno);
  if (!S_ISREG(info.st_mode)) return closeFile(path, file, writeStream(path, file.get(), data));

  const bool descriptor = namesDescriptor(path);
  if (descriptor) {
    const Holders holders = holdersOf(info, file.get());
    if (holders.writable >= 0) {
      return closeFile(path, file, writeStream(path, holders.writable, data));
    }
  }
  Location where;
  if (!descriptor && replaceable(file.get(), info, where)) {
    Attempt replaced = replaceWhole(path, file.get(), info, where, data, options);
    if (replaced.outcome != Outcome::WriteInPlace) {
      file.reset();
      return replaced.error;
    }
  }
  return closeFile(path, file, writeInPlace(path, file.get(), data));
}

}  // namespace yamlgen::cmd
