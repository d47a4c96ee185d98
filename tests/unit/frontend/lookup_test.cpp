/*
 * Checks how a template is found, by key or through a payload, against a host that lives in
 * memory. A test fills a FakeHost with files, directories, a program path and a working directory,
 * runs the lookup on it and compares the text or the error, and in places the recorded reads. A
 * key gives two candidates, first beside the program and then under the working directory, and the
 * first one that can be read ends the search. A payload's template file comes before its key.
 */
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "frontend/host.hpp"
#include "frontend/template_lookup.hpp"

namespace yamlgen::frontend {
namespace {

// Files and directories held in memory; every read is recorded.
class FakeHost final : public Host {
 public:
  FakeHost(PathStyle style, std::string exe, std::string cwd)
      : style_(style), exe_(std::move(exe)), cwd_(std::move(cwd)) {}

  std::map<std::string, std::string> files;
  std::set<std::string> directories;
  // Mutable because readFile is const. The list keeps the order of the reads and grows over the
  // life of the host, so a test that compares it exactly needs a fresh host.
  mutable std::vector<std::string> reads;

  PathStyle pathStyle() const override { return style_; }
  // Directories are looked up before files, so a path in both fails as a directory. A failure
  // carries its reason in the second field, and the test for a missing template file expects this
  // text inside the final error, so the two must change together.
  FileRead readFile(const std::string& path) const override {
    reads.push_back(path);
    if (directories.count(path)) return {{}, "read " + path + ": Is a directory"};
    auto it = files.find(path);
    if (it == files.end()) return {{}, "open " + path + ": No such file or directory"};
    return {it->second, {}};
  }
  std::string executablePath() const override { return exe_; }
  std::string workingDirectory() const override { return cwd_; }
  // The lookup may only read. A call to this method, or to writeFile below, fails the running
  // test, and the empty result lets the test carry on.
  std::optional<std::string> makeDirectories(const std::string&) const override {
    ADD_FAILURE() << "lookup must not create directories";
    return std::nullopt;
  }
  std::optional<std::string> writeFile(const std::string&, std::string_view) const override {
    ADD_FAILURE() << "lookup must not write files";
    return std::nullopt;
  }

 private:
  PathStyle style_;
  std::string exe_;
  std::string cwd_;
};

// The expected message repeats the key exactly as given, with its spaces, and lists the candidates
// in the order they are tried.
std::string notFound(const std::string& key, const std::string& first, const std::string& second) {
  return "template '" + key + "' not found.\nTried:\n - " + first + "\n - " + second;
}

TEST(FindTemplateByKeyTest, NotFoundListsBothCandidatesInOrder) {
  struct Row {
    const char* name;
    PathStyle style;
    std::string exe, cwd, key, first, second;
  };
  // Each candidate is a directory, "templates" and the key with its ending, joined and then
  // cleaned. So "..\\x" beside C:\bin\yamlgen.exe becomes C:\bin\x.yaml.tmpl, with "templates"
  // cancelled. With neither path known both candidates are the same relative path, which is still
  // tried and listed twice.
  const std::vector<Row> rows = {
      {"windows", PathStyle::Windows, "C:\\tools\\prog.exe", "C:\\work", "spring",
       "C:\\tools\\templates\\spring.yaml.tmpl", "C:\\work\\templates\\spring.yaml.tmpl"},
      {"slash", PathStyle::Slash, "/opt/yamlgen/yamlgen", "/home/u", "spring",
       "/opt/yamlgen/templates/spring.yaml.tmpl", "/home/u/templates/spring.yaml.tmpl"},
      {"unknown exe and cwd", PathStyle::Windows, "", "", "spring", "templates\\spring.yaml.tmpl",
       "templates\\spring.yaml.tmpl"},
      {"untrimmed key", PathStyle::Slash, "/bin/yamlgen", "/w", " spring ",
       "/bin/templates/ spring .yaml.tmpl", "/w/templates/ spring .yaml.tmpl"},
      {"key with a separator", PathStyle::Slash, "/bin/yamlgen", "/w", "sub/x",
       "/bin/templates/sub/x.yaml.tmpl", "/w/templates/sub/x.yaml.tmpl"},
      {"key climbing out", PathStyle::Windows, "C:\\bin\\yamlgen.exe", "C:\\w", "..\\x",
       "C:\\bin\\x.yaml.tmpl", "C:\\w\\x.yaml.tmpl"},
      {"key with a leading separator", PathStyle::Slash, "/bin/yamlgen", "/w", "/x",
       "/bin/templates/x.yaml.tmpl", "/w/templates/x.yaml.tmpl"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    FakeHost host(row.style, row.exe, row.cwd);
    const TemplateSource source = findTemplateByKey(row.key, host);
    EXPECT_EQ(source.error, notFound(row.key, row.first, row.second));
    // The host holds no files, so both candidates must have been read, in the order the message
    // gives.
    EXPECT_EQ(host.reads, (std::vector<std::string>{row.first, row.second}));
  }
}

TEST(FindTemplateByKeyTest, BlankKeyReadsNothing) {
  // A key of white space alone counts as no key, including the ideographic space U+3000. It is
  // rejected before a path is built, unlike " spring " above, which is used untrimmed.
  for (const std::string key : {"", "   ", "\t\n", "\u3000"}) {
    SCOPED_TRACE("key: [" + key + "]");
    FakeHost host(PathStyle::Slash, "/bin/yamlgen", "/w");
    EXPECT_EQ(findTemplateByKey(key, host).error, "no template specified");
    EXPECT_TRUE(host.reads.empty());
  }
}

TEST(FindTemplateByKeyTest, FirstReadableCandidateWins) {
  const std::string besideProgram = "/bin/templates/spring.yaml.tmpl";
  const std::string underCwd = "/w/templates/spring.yaml.tmpl";
  {
    SCOPED_TRACE("both exist: the one beside the program");
    FakeHost host(PathStyle::Slash, "/bin/yamlgen", "/w");
    host.files = {{besideProgram, "first"}, {underCwd, "second"}};
    const TemplateSource source = findTemplateByKey("spring", host);
    EXPECT_FALSE(source.error);
    EXPECT_EQ(source.text, "first");
    // Once the first candidate has been read, the second must not be touched.
    EXPECT_EQ(host.reads, std::vector<std::string>{besideProgram});
  }
  {
    SCOPED_TRACE("a directory beside the program is passed over");
    FakeHost host(PathStyle::Slash, "/bin/yamlgen", "/w");
    // Reading a directory fails like reading a missing file, so the search goes on to the second
    // candidate.
    host.directories = {besideProgram};
    host.files = {{underCwd, "second"}};
    const TemplateSource source = findTemplateByKey("spring", host);
    EXPECT_FALSE(source.error);
    EXPECT_EQ(source.text, "second");
  }
  {
    SCOPED_TRACE("empty file and raw bytes come back unchanged");
    FakeHost host(PathStyle::Slash, "/bin/yamlgen", "/w");
    host.files = {{underCwd, ""}};
    EXPECT_EQ(findTemplateByKey("spring", host).text, "");
    // An empty text alone does not tell an empty file from a failure; the unset error does.
    EXPECT_FALSE(findTemplateByKey("spring", host).error);
    // Holds a byte order mark, a CRLF line end and a byte that is invalid in UTF-8, none of which
    // may be altered. The literal is split because the 'a' would otherwise be taken as a further
    // digit of the \xBF escape.
    const std::string raw =
        "\xEF\xBB\xBF"
        "a: 1\r\n\xFF";
    host.files = {{besideProgram, raw}};
    EXPECT_EQ(findTemplateByKey("spring", host).text, raw);
  }
}

TEST(LoadTemplateSrcTest, TemplateFileWinsUnlessBlank) {
  FakeHost host(PathStyle::Slash, "/bin/yamlgen", "/w");
  host.files = {{"/w/mine.tmpl", "mine"}, {"/bin/templates/spring.yaml.tmpl", "bundled"}};

  // Both fields are set and both would resolve, so the text shows which one was used.
  Payload both;
  both.TemplateFile = "/w/mine.tmpl";
  both.Template = "spring";
  EXPECT_EQ(loadTemplateSrc(both, host).text, "mine");

  Payload missingFile = both;
  // A named file that cannot be read is an error, even though the key would have found a template;
  // there is no fallback from one to the other.
  missingFile.TemplateFile = "/w/gone.tmpl";
  EXPECT_EQ(loadTemplateSrc(missingFile, host).error,
            "read template_file failed: open /w/gone.tmpl: No such file or directory");

  Payload blankFile = both;
  // A name made of spaces counts as not given, so the key is used.
  blankFile.TemplateFile = "  ";
  EXPECT_EQ(loadTemplateSrc(blankFile, host).text, "bundled");

  Payload neither;
  EXPECT_EQ(loadTemplateSrc(neither, host).error, "no template specified");
}

}  // namespace
}  // namespace yamlgen::frontend
