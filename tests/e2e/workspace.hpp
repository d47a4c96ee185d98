// The fresh temporary directory that one case runs in: the files and
// directories a case sets up there, and the files it expects afterwards.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace yamlgen::e2e {

// A file found (or not) after a run.
struct FoundFile {
  bool exists = false;
  std::string text;   // when it is a readable regular file
  std::string error;  // not empty: it exists but cannot be read as a file
};

class Workspace {
 public:
  struct Created;
  // Makes a new directory under the system's temporary directory; its path
  // is resolved, so it matches what the program sees as its directory.
  static Created create();

  Workspace(Workspace&& other) noexcept;
  Workspace& operator=(Workspace&&) = delete;
  Workspace(const Workspace&) = delete;
  Workspace& operator=(const Workspace&) = delete;
  ~Workspace();  // removes the directory unless kept

  const std::filesystem::path& root() const { return root_; }
  void keep() { kept_ = true; }

  // Each returns an error message, or nothing on success. Paths are relative
  // to the root; missing parents are created. Directories get mode 0755 and
  // files 0644 whatever the umask, so runs do not depend on the caller.
  std::optional<std::string> makeDirs(std::string_view relative) const;
  std::optional<std::string> writeFile(std::string_view relative, std::string_view text) const;
  std::optional<std::string> copyProgram(const std::filesystem::path& from,
                                         std::string_view relative) const;

  FoundFile readFile(std::string_view relative) const;

 private:
  explicit Workspace(std::filesystem::path root) : root_(std::move(root)) {}

  std::filesystem::path root_;
  bool kept_ = false;
};

struct Workspace::Created {
  std::optional<Workspace> workspace;
  std::string error;
};

}  // namespace yamlgen::e2e
