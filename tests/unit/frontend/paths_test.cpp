/*
 * Checks the path functions that work on text alone, with the rules of either system chosen by a
 * PathStyle argument, so both sets run on any platform. Cleaning, taking the directory part and
 * joining are each driven by tables of inputs and expected results. The results of the last two
 * are clean as well, so a change to the cleaning rules can show up in all three groups.
 */
#include "frontend/paths.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace yamlgen::frontend {
namespace {

struct PathCase {
  std::string input;
  std::string expected;
};

// Takes the function as a pointer, since cleanPath and dirOf share one signature and can use the
// same loop.
void expectEach(const std::vector<PathCase>& cases, PathStyle style,
                std::string (*operation)(std::string_view, PathStyle)) {
  for (const PathCase& c : cases) {
    // The brackets make an empty input visible in the failure message.
    SCOPED_TRACE("input: [" + c.input + "]");
    EXPECT_EQ(operation(c.input, style), c.expected);
  }
}

// A ".." removes the element before it; at the root it is dropped, and at the start of a relative
// path it stays. In abc/def/../../../ghi/jkl/../../../mno the first two cancel abc/def, the third
// stays, ghi/jkl is cancelled in the same way and one more stays, which leaves ../../mno.
TEST(CleanPathTest, Slash) {
  expectEach(
      {
          {"", "."},
          {".", "."},
          {"..", ".."},
          {"abc/def/", "abc/def"},
          {"abc//def//ghi", "abc/def/ghi"},
          {"//abc", "/abc"},
          {"/./abc/def", "/abc/def"},
          {"abc/def/../ghi/../jkl", "abc/jkl"},
          {"abc/def/../..", "."},
          {"/abc/def/../../..", "/"},
          {"/../abc", "/abc"},
          {"abc/def/../../../ghi/jkl/../../../mno", "../../mno"},
          {"abc/../../././../def", "../../def"},
          // Backslashes and colons are ordinary characters here.
          {"a\\b/../c", "c"},
          {"C:\\x\\..", "C:\\x\\.."},
          {"a/../c:", "c:"},
      },
      PathStyle::Slash, cleanPath);
}

// Both separators are accepted and written as backslashes. "C:" without a separator means the
// current directory of that drive, not its root, so it becomes "C:." and never "C:\\". For the
// same reason the ".." elements after "c:" are kept, but after "c:\\" they are dropped.
TEST(CleanPathTest, WindowsDrivesAndRelativePaths) {
  expectEach(
      {
          {"", "."},
          {"a/b\\c", "a\\b\\c"},
          {"/", "\\"},
          {"C:", "C:."},
          {"c:\\", "c:\\"},
          {"c:/abc/", "c:\\abc"},
          {"c:abc\\..\\..\\.\\.\\..\\def", "c:..\\..\\def"},
          {"c:\\abc\\def\\..\\..", "c:\\"},
          {"c:\\..\\abc", "c:\\abc"},
          {"c:\\b:\\..\\..\\..\\d", "c:\\d"},
          {"..\\..", "..\\.."},
          {"a\\..\\..\\b", "..\\b"},
      },
      PathStyle::Windows, cleanPath);
}

TEST(CleanPathTest, WindowsNeverMakesAVolumeOutOfARelativePath) {
  expectEach(
      {
          {"a/../c:", ".\\c:"},
          {"a\\..\\c:", ".\\c:"},
          {"a/../c:/a", ".\\c:\\a"},
          {"a/../../c:", "..\\c:"},
          {".\\c:", ".\\c:"},
          {".\\c:foo", ".\\c:foo"},
          // Unchanged by cleaning, or only shortened: left as it is.
          {"foo:bar", "foo:bar"},
          {"foo:bar\\", "foo:bar"},
          {"/a/../?"
           "?/a",
           "\\.\\??\\a"},
          {"\\a\\..\\??", "\\.\\??"},
      },
      PathStyle::Windows, cleanPath);
}

// The volume, such as \\host\share or \\?\C:, is kept whole and ".." cannot climb above it: four
// of them after \\host\share\foo still end at the share. A ".." inside the volume is a name, so
// \\i\..\c$ is unchanged, and only the slashes in it are turned round.
TEST(CleanPathTest, WindowsUncAndDeviceVolumes) {
  expectEach(
      {
          {"\\\\host\\share", "\\\\host\\share"},
          {"\\\\host\\share\\foo\\..\\bar", "\\\\host\\share\\bar"},
          {"//host/share/foo/../baz", "\\\\host\\share\\baz"},
          {"\\\\host\\share\\foo\\..\\..\\..\\..\\bar", "\\\\host\\share\\bar"},
          {"\\\\i\\..\\c$", "\\\\i\\..\\c$"},
          {"\\\\a\\b", "\\\\a\\b"},
          {"//abc", "\\\\abc"},
          {"//abc//", "\\\\abc\\\\"},
          {"\\\\.\\C:\\a\\..\\..\\..\\..\\bar", "\\\\.\\C:\\bar"},
          {"\\\\.\\C:\\\\\\\\a", "\\\\.\\C:\\a"},
          {"\\\\?\\C:\\", "\\\\?\\C:\\"},
          {"\\\\?\\C:\\a\\..\\..", "\\\\?\\C:\\"},
          {"\\\\?\\C:", "\\\\?\\C:"},
          {"\\\\.", "\\\\."},
          {"\\??\\C:\\x\\..\\y", "\\??\\C:\\y"},
          {"/?"
           "?/c:/x",
           "\\??\\c:\\x"},
          // Without the separator this is no device prefix: a UNC path.
          {"\\\\.x\\y\\z\\..", "\\\\.x\\y\\"},
          // Nothing after a device volume: it gets the "." of a bare drive.
          {"\\??\\C:", "\\??\\C:."},
      },
      PathStyle::Windows, cleanPath);
}

// Drops what follows the last separator and cleans the rest. A trailing separator therefore means
// an empty last element: "a/b/" gives "a/b", not "a". With no separator the result is ".", which
// is also what a Windows path gives under this style.
TEST(DirOfTest, Slash) {
  expectEach(
      {
          {"", "."},
          {"out.yaml", "."},
          {"a/b/c.yaml", "a/b"},
          {"/usr/bin/yamlgen", "/usr/bin"},
          {"/yamlgen", "/"},
          {"/", "/"},
          {"a/b/", "a/b"},
          {"a//b//c", "a/b"},
          {"../x", ".."},
          {"C:\\tools\\prog.exe", "."},
      },
      PathStyle::Slash, dirOf);
}

// The volume never counts as the last element. "C:\\prog.exe" keeps its root and gives "C:\\",
// "c:x.yaml" gives "c:." because the file lies in the drive's current directory, and a bare
// \\host\share is returned as it is.
TEST(DirOfTest, Windows) {
  expectEach(
      {
          {"", "."},
          {"out.yaml", "."},
          {"C:\\tools\\prog.exe", "C:\\tools"},
          {"C:\\prog.exe", "C:\\"},
          {"a/b/c.yaml", "a\\b"},
          {"C:", "C:."},
          {"c:.", "c:."},
          {"c:a\\b\\c", "c:a\\b"},
          {"c:x.yaml", "c:."},
          {"\\\\host\\share", "\\\\host\\share"},
          {"\\\\host\\share\\", "\\\\host\\share\\"},
          {"\\\\host\\share\\a", "\\\\host\\share\\"},
          {"//host/share/a/b", "\\\\host\\share\\a"},
          {"\\\\\\\\", "\\\\\\\\"},
          {"\\\\?\\C:", "\\\\?\\C:"},
          {"\\\\?\\C:\\out.yaml", "\\\\?\\C:\\"},
          {"\\??\\C:\\dir\\out.yaml", "\\??\\C:\\dir"},
          {"a\\..\\c:\\x", ".\\c:"},
      },
      PathStyle::Windows, dirOf);
}

// The elements are views, so a row must be built from literals or from strings that outlive it.
struct JoinCase {
  std::vector<std::string_view> elements;
  std::string expected;
};

void expectJoins(const std::vector<JoinCase>& cases, PathStyle style) {
  for (const JoinCase& c : cases) {
    // Lists every element in brackets, so that no elements at all and two empty ones look
    // different in the log: "elements:" against "elements: [] []".
    std::string trace = "elements:";
    for (std::string_view e : c.elements)
      trace += " [" + std::string(e) + "]";
    SCOPED_TRACE(trace);
    EXPECT_EQ(joinPath(c.elements, style), c.expected);
  }
}

// Empty elements are skipped, and if nothing is left the result is empty, not the "." that
// cleaning an empty path gives. A later element with a leading slash does not start again at the
// root: "/abs.yaml.tmpl" stays below /opt/app/templates.
TEST(JoinPathTest, Slash) {
  expectJoins(
      {
          {{}, ""},
          {{"", ""}, ""},
          {{"a", ""}, "a"},
          {{"", "b"}, "b"},
          {{"a", "b"}, "a/b"},
          {{"a/", "/b"}, "a/b"},
          {{"/", "a"}, "/a"},
          {{"c:", "x"}, "c:/x"},
          {{".", "templates", "spring.yaml.tmpl"}, "templates/spring.yaml.tmpl"},
          {{"/opt/app", "templates", "../x.yaml.tmpl"}, "/opt/app/x.yaml.tmpl"},
          {{"/opt/app", "templates", "/abs.yaml.tmpl"}, "/opt/app/templates/abs.yaml.tmpl"},
          {{"/", "templates", "../../../x"}, "/x"},
      },
      PathStyle::Slash);
}

// No separator is put after a bare drive: "C:" and "a" give "C:a", since "C:\\a" would move the
// path from the drive's current directory to its root. Joining must not create a volume either, so
// "\\" followed by "\\\\a\\b" gives a single leading backslash. A later "y:" is a plain name that
// ".." can cancel.
TEST(JoinPathTest, Windows) {
  expectJoins(
      {
          {{}, ""},
          {{"", "", ""}, ""},
          {{"directory", "file"}, "directory\\file"},
          {{"C:\\Windows\\", "System32"}, "C:\\Windows\\System32"},
          {{"C:\\Windows\\", ""}, "C:\\Windows"},
          {{"C:", "a"}, "C:a"},
          {{"C:", "", "b"}, "C:b"},
          {{"C:", ""}, "C:."},
          {{"C:", "\\a"}, "C:\\a"},
          {{"C:.", "a"}, "C:a"},
          {{"C:a", "b", "d"}, "C:a\\b\\d"},
          {{"\\\\host\\share", "foo"}, "\\\\host\\share\\foo"},
          {{"//host/share", "foo/bar"}, "\\\\host\\share\\foo\\bar"},
          {{"\\", "a"}, "\\a"},
          {{"\\\\", "a", "b"}, "\\\\a\\b"},
          // A leading separator of a later element must not make a UNC path.
          {{"\\", "\\\\a\\b", "c"}, "\\a\\b\\c"},
          {{"a:\\b\\c", "x\\..\\y:\\..\\..\\z"}, "a:\\b\\z"},
          {{"\\", "??\\a"}, "\\.\\??\\a"},
          {{"\\", "??", "c:"}, "\\.\\??\\c:"},
          {{"", "templates", "spring.yaml.tmpl"}, "templates\\spring.yaml.tmpl"},
          {{"C:\\tools", "templates", "..\\x.yaml.tmpl"}, "C:\\tools\\x.yaml.tmpl"},
          {{"C:\\tools", "templates", "/x.yaml.tmpl"}, "C:\\tools\\templates\\x.yaml.tmpl"},
      },
      PathStyle::Windows);
}

}  // namespace
}  // namespace yamlgen::frontend
