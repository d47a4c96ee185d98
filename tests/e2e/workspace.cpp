/*
 * Makes a temporary directory, fills it with files and programs, reads files back and removes the
 * whole tree at the end. Workspace::create() makes the root and hands it to one Workspace, and the
 * other methods join their relative path to that root. The writing methods first send the parent
 * part through makeDirs, which creates one level at a time. Failures come back as message text,
 * and the destructor does the removal unless the object was kept or moved from.
 */
#include "workspace.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <system_error>

namespace yamlgen::e2e {
namespace {

namespace fs = std::filesystem;

constexpr mode_t kDirMode = 0755;
constexpr mode_t kFileMode = 0644;
constexpr mode_t kProgramMode = 0755;

// Reads errno, so call it right after the failing system call, before another call can change it.
std::string systemError(std::string_view operation, const fs::path& path) {
  return std::string(operation) + " " + path.string() + ": " + std::strerror(errno);
}

// The umask cuts the mode given to mkdir, so chmod sets it again. A directory that was already
// there keeps its mode.
std::optional<std::string> makeOneDir(const fs::path& path) {
  if (::mkdir(path.c_str(), kDirMode) == 0) {
    if (::chmod(path.c_str(), kDirMode) != 0) return systemError("chmod", path);
    return std::nullopt;
  }
  std::error_code ignored;
  if (errno == EEXIST && fs::is_directory(path, ignored)) return std::nullopt;
  return systemError("mkdir", path);
}

// One write may take only part of the text: if 4 of 10 bytes go out, the loop goes on with the
// other 6. A call interrupted by a signal is repeated.
std::optional<std::string> writeAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const auto written = ::write(fd, text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return std::string(std::strerror(errno));
    text.remove_prefix(static_cast<size_t>(written));
  }
  return std::nullopt;
}

}  // namespace

Workspace::Created Workspace::create() {
  std::error_code error;
  const auto base = fs::temp_directory_path(error);
  if (error) return {std::nullopt, "no temporary directory: " + error.message()};
  std::string pattern = (base / "yamlgen-e2e-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    return {std::nullopt, systemError("mkdtemp", pattern)};
  }
  auto root = fs::canonical(pattern, error);
  if (error) return {std::nullopt, "cannot resolve " + pattern + ": " + error.message()};
  return {Workspace(std::move(root)), {}};
}

Workspace::Workspace(Workspace&& other) noexcept
    : root_(std::move(other.root_)), kept_(other.kept_) {
  // A moved-from path need not be empty, and the destructor takes an empty root as nothing to
  // remove. Without this the source could delete the directory its new owner uses.
  other.root_.clear();
}

Workspace::~Workspace() {
  if (kept_ || root_.empty()) return;
  std::error_code ignored;  // a leftover temporary directory is not worth failing a case
  fs::remove_all(root_, ignored);
}

std::optional<std::string> Workspace::makeDirs(std::string_view relative) const {
  fs::path current = root_;
  for (const auto& part : fs::path(relative)) {
    // "a/./b/" splits into "a", ".", "b" and an empty part, so only a and a/b are made.
    if (part.empty() || part == ".") continue;
    current /= part;
    if (auto error = makeOneDir(current)) return error;
  }
  return std::nullopt;
}

std::optional<std::string> Workspace::writeFile(std::string_view relative,
                                                std::string_view text) const {
  const fs::path path = root_ / relative;
  if (auto error = makeDirs(fs::path(relative).parent_path().string())) return error;
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, kFileMode);
  if (fd < 0) return systemError("open", path);
  auto error = writeAll(fd, text);
  // The mode given to open is cut by the umask and ignored for an existing file, so it is set here
  // for both.
  if (!error && ::fchmod(fd, kFileMode) != 0) error = std::strerror(errno);
  // Closes even after a failed write, but keeps the earlier error.
  if (::close(fd) != 0 && !error) error = std::strerror(errno);
  if (error) return "write " + path.string() + ": " + *error;
  return std::nullopt;
}

std::optional<std::string> Workspace::copyProgram(const fs::path& from,
                                                  std::string_view relative) const {
  const fs::path to = root_ / relative;
  if (auto error = makeDirs(fs::path(relative).parent_path().string())) return error;
  std::error_code error;
  fs::copy_file(from, to, fs::copy_options::overwrite_existing, error);
  if (!error) fs::permissions(to, static_cast<fs::perms>(kProgramMode), error);
  if (error) return "copy " + from.string() + " to " + to.string() + ": " + error.message();
  return std::nullopt;
}

FoundFile Workspace::readFile(std::string_view relative) const {
  const fs::path path = root_ / relative;
  std::error_code error;
  const auto status = fs::status(path, error);
  FoundFile found;
  found.exists = fs::exists(status);
  if (!found.exists) return found;
  if (fs::is_directory(status)) {
    found.error = "is a directory";
    return found;
  }
  std::ifstream in(path, std::ios::binary);
  found.text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (!in.good() && !in.eof()) found.error = "cannot be read";
  return found;
}

}  // namespace yamlgen::e2e
