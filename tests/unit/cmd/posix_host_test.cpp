// The file services against a real, private temporary directory.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>

#include "cmd/posix_platform.hpp"

namespace yamlgen::cmd {
namespace {

namespace fs = std::filesystem;

// Gives each test its own directory and a default PosixHost. Googletest builds a new fixture for
// each test, so no files carry over.
class PosixHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "yamlgen-host-XXXXXX").string();
    // mkdtemp writes the final name into pattern, so root_ is taken from it afterwards.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    // The permission bits asked for are reduced by the process's mask.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // umask can be read only by setting it, so it was set to 0 and put straight back. With a mask
    // of 027, 0755 & ~mask_ gives 0750.
    mask_ = mask;
  }
  void TearDown() override { fs::remove_all(root_); }

  std::string path(const std::string& relative) const { return root_ + "/" + relative; }
  // The temporary stream closes at the end of the statement, so the bytes are in the file before
  // the next step.
  void putFile(const std::string& relative, const std::string& bytes) const {
    std::ofstream(path(relative), std::ios::binary) << bytes;
  }
  // A file that cannot be opened reads as empty text.
  std::string fileText(const std::string& relative) const {
    std::ifstream in(path(relative), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Lists direct children, dot files included, so a leftover temporary file shows up in the
  // comparison.
  std::set<std::string> entries(const std::string& relative) const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(path(relative))) {
      names.insert(entry.path().filename().string());
    }
    return names;
  }
  // stat follows links, so for a link this gives the mode of its target.
  mode_t permissions(const std::string& relative) const {
    struct stat info {};
    EXPECT_EQ(::stat(path(relative).c_str(), &info), 0);
    return info.st_mode & 0777;
  }

  PosixHost host_;
  std::string root_;
  mode_t mask_ = 0;
};

TEST_F(PosixHostTest, MakeDirectoriesCreatesMissingParentsAndAcceptsExistingOnes) {
  EXPECT_EQ(host_.makeDirectories(path("a/b/c")), std::nullopt);
  EXPECT_TRUE(fs::is_directory(path("a/b/c")));
  // Looks at a parent made on the way, not only at the last directory.
  EXPECT_EQ(permissions("a/b"), 0755 & ~mask_);
  EXPECT_EQ(host_.makeDirectories(path("a/b/c")), std::nullopt);
  // Empty and "." parts and a final slash add nothing to create.
  EXPECT_EQ(host_.makeDirectories(path("a//b/./c/")), std::nullopt);
  EXPECT_EQ(host_.makeDirectories("."), std::nullopt);
  EXPECT_EQ(host_.makeDirectories("/"), std::nullopt);
}

TEST_F(PosixHostTest, MakeDirectoriesNamesWhatIsInTheWay) {
  putFile("file", "x");
  // The message names the first part that is in the way, not the full path asked for.
  EXPECT_EQ(host_.makeDirectories(path("file/sub/deeper")),
            "mkdir " + path("file") + ": Not a directory");
  EXPECT_EQ(host_.makeDirectories(path("file")), "mkdir " + path("file") + ": Not a directory");
  // mkdir does not follow a dangling link and finds the name taken, hence "File exists". The
  // link's target must not be created either.
  fs::create_symlink(path("nowhere"), path("dangling"));
  EXPECT_EQ(host_.makeDirectories(path("dangling/sub")),
            "mkdir " + path("dangling") + ": File exists");
  EXPECT_FALSE(fs::exists(path("nowhere")));
}

TEST_F(PosixHostTest, MakeDirectoriesWalksThroughLinkedDirectories) {
  fs::create_directory(path("real"));
  fs::create_directory_symlink(path("real"), path("link"));
  EXPECT_EQ(host_.makeDirectories(path("link/sub")), std::nullopt);
  EXPECT_TRUE(fs::is_directory(path("real/sub")));
}

TEST_F(PosixHostTest, WriteFileCreatesOrTruncates) {
  EXPECT_EQ(host_.writeFile(path("new.yaml"), "a: 1\n"), std::nullopt);
  EXPECT_EQ(fileText("new.yaml"), "a: 1\n");
  EXPECT_EQ(permissions("new.yaml"), 0644 & ~mask_);

  // The old text is longer than the new, so a write without truncation would leave its tail
  // behind.
  putFile("old.yaml", "a much longer earlier text");
  EXPECT_EQ(host_.writeFile(path("old.yaml"), "b"), std::nullopt);
  EXPECT_EQ(fileText("old.yaml"), "b");
  EXPECT_EQ(host_.writeFile(path("old.yaml"), ""), std::nullopt);
  EXPECT_EQ(fileText("old.yaml"), "");

  // The length is explicit because a plain C string would end at the NUL. The literal is split
  // because the letter a is a hex digit and would be read as part of \xBF.
  const std::string bytes(
      "\xEF\xBB\xBF"
      "a\r\n\0\xFF",
      7);
  EXPECT_EQ(host_.writeFile(path("raw"), bytes), std::nullopt);
  EXPECT_EQ(fileText("raw"), bytes);
}

// The text replaces a regular file whole; what users see of the file stays.
TEST_F(PosixHostTest, WriteFileKeepsModeLinksAndLeavesNothingBehind) {
  putFile("private.yaml", "old");
  ::chmod(path("private.yaml").c_str(), 0600);
  EXPECT_EQ(host_.writeFile(path("private.yaml"), "new"), std::nullopt);
  EXPECT_EQ(fileText("private.yaml"), "new");
  EXPECT_EQ(permissions("private.yaml"), 0600u);

  fs::create_directory(path("real"));
  putFile("real/target.yaml", "old");
  // A relative target counts from the link's own directory, not from the working directory.
  // Writing through chained-link passes two links to reach real/target.yaml, and dangling-link
  // gets its missing target created.
  fs::create_symlink("real/target.yaml", path("relative-link"));
  fs::create_symlink(path("relative-link"), path("chained-link"));
  fs::create_symlink("real/new.yaml", path("dangling-link"));
  EXPECT_EQ(host_.writeFile(path("chained-link"), "through"), std::nullopt);
  EXPECT_EQ(host_.writeFile(path("dangling-link"), "created"), std::nullopt);
  // Replacing the link itself would have left a regular file here.
  EXPECT_TRUE(fs::is_symlink(path("relative-link")));
  EXPECT_EQ(fileText("real/target.yaml"), "through");
  EXPECT_EQ(fileText("real/new.yaml"), "created");

  EXPECT_EQ(entries(""), (std::set<std::string>{"chained-link", "dangling-link", "private.yaml",
                                                "real", "relative-link"}));
  EXPECT_EQ(entries("real"), (std::set<std::string>{"new.yaml", "target.yaml"}));
}

TEST_F(PosixHostTest, WriteFileWritesInPlaceWhereItCannotReplace) {
  ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0644), 0);
  std::string received;
  // Opening a fifo for writing waits for a reader, so the reader needs its own thread. It finishes
  // when the writer closes.
  std::thread reader([&] { received = fileText("fifo"); });
  EXPECT_EQ(host_.writeFile(path("fifo"), "to a reader"), std::nullopt);
  reader.join();
  EXPECT_EQ(received, "to a reader");
  EXPECT_EQ(host_.writeFile("/dev/null", "x"), std::nullopt);

  // A file we may write in a directory we may not add to (root may anyway).
  if (::geteuid() != 0) {
    // Mode 0555 forbids new entries, so no temporary file can be put beside app.yaml, though the
    // file itself stays writable. The mode is restored afterwards so that TearDown can empty the
    // directory.
    fs::create_directory(path("locked"));
    putFile("locked/app.yaml", "old");
    ::chmod(path("locked").c_str(), 0555);
    EXPECT_EQ(host_.writeFile(path("locked/app.yaml"), "new"), std::nullopt);
    EXPECT_EQ(fileText("locked/app.yaml"), "new");
    ::chmod(path("locked").c_str(), 0755);
  }
}

// Where the file system has no unnamed temporary files, the text goes to a
// named one, which the replaced file or a stop signal leaves no trace of.
TEST_F(PosixHostTest, WriteFileWithNamedTemporaryFilesLeavesNothingBehind) {
  // Turning the option off forces the named route even where unnamed files would work.
  const PosixHost named(OutputFileOptions{.unnamedTemporaryFiles = false});
  EXPECT_EQ(named.writeFile(path("new.yaml"), "a: 1\n"), std::nullopt);
  putFile("old.yaml", "a much longer earlier text");
  ::chmod(path("old.yaml").c_str(), 0600);
  EXPECT_EQ(named.writeFile(path("old.yaml"), "b"), std::nullopt);
  EXPECT_EQ(fileText("new.yaml"), "a: 1\n");
  EXPECT_EQ(fileText("old.yaml"), "b");
  EXPECT_EQ(permissions("old.yaml"), 0600u);
  EXPECT_EQ(entries(""), (std::set<std::string>{"new.yaml", "old.yaml"}));

  // A child writes a large text and is stopped while its temporary file exists.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The child leaves through _exit, so it never returns into the test and its TearDown cannot
  // remove the directory the parent still uses.
  if (child == 0) {
    (void)named.writeFile(path("old.yaml"), std::string(64 << 20, 'x'));
    ::_exit(0);
  }
  bool seen = false;
  // Two files exist already, so a third entry is the temporary one. The 64 MiB text keeps the
  // child busy long enough to catch it, and waitpid gives 0 while the child runs, so the loop also
  // ends if the child finishes first.
  while (!seen && ::waitpid(child, nullptr, WNOHANG) == 0) {
    seen = entries("").size() > 2;
  }
  ::kill(child, SIGTERM);
  // If the loop has already collected the child, the next waitpid fails and status stays 0, which
  // does not count as ended by a signal.
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(seen);
  // Tidying up must not hide the signal: the child has to die of SIGTERM, not exit normally.
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
  EXPECT_EQ(entries(""), (std::set<std::string>{"new.yaml", "old.yaml"}));
  // The stopped write never reached the target, which still has its earlier text whole.
  EXPECT_EQ(fileText("old.yaml"), "b");
}

TEST_F(PosixHostTest, WriteFileReportsTheOpen) {
  fs::create_directory(path("dir"));
  EXPECT_EQ(host_.writeFile(path("dir"), "x"), "open " + path("dir") + ": Is a directory");
  // writeFile makes no parents; that is left to makeDirectories. The message names the path asked
  // for, not a temporary file.
  EXPECT_EQ(host_.writeFile(path("missing/x"), "x"),
            "open " + path("missing/x") + ": No such file or directory");
}

TEST_F(PosixHostTest, ReadFileKeepsBytesAndNamesTheFailingStep) {
  const std::string bytes(
      "\xEF\xBB\xBF"
      "a: 1\r\n\0\xFF",
      10);
  putFile("t.tmpl", bytes);
  const frontend::FileRead read = host_.readFile(path("t.tmpl"));
  EXPECT_EQ(read.error, std::nullopt);
  EXPECT_EQ(read.contents, bytes);

  EXPECT_EQ(host_.readFile(path("gone")).error,
            "open " + path("gone") + ": No such file or directory");
  fs::create_directory(path("dir"));
  // A directory can be opened for reading and fails only when read, so the step named here is
  // "read", not "open".
  EXPECT_EQ(host_.readFile(path("dir")).error, "read " + path("dir") + ": Is a directory");
}

TEST_F(PosixHostTest, ProgramAndWorkingDirectoryAreAbsolute) {
  const std::string exe = host_.executablePath();
  ASSERT_FALSE(exe.empty());
  EXPECT_EQ(exe.front(), '/');
  EXPECT_TRUE(fs::is_regular_file(exe));
  EXPECT_EQ(fs::path(host_.workingDirectory()), fs::current_path());
}

}  // namespace
}  // namespace yamlgen::cmd
