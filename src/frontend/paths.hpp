#pragma once
// Lexical path rules: joining, cleaning and taking the directory part, for a
// host whose only separator is "/" or for a Windows host, where "\" and "/"
// both separate, "\" is written, and a path may begin with a volume name (a
// drive such as C:, a UNC share \\host\share, or a device such as \\?\C:).
// Nothing here touches the file system.

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "frontend/host.hpp"

namespace yamlgen::frontend {

// Joins the non-empty elements with one separator and cleans the result;
// the empty text when every element is empty. On Windows nothing is put
// after a trailing ":" so that C: and x stay the drive-relative C:x.
std::string joinPath(std::span<const std::string_view> elements, PathStyle style);
inline std::string joinPath(std::initializer_list<std::string_view> elements, PathStyle style) {
  return joinPath(std::span(elements.begin(), elements.size()), style);
}

// The shortest equivalent path by lexical processing: repeated separators,
// "." elements and ".." elements with something before them to remove are
// dropped. The empty path cleans to ".".
std::string cleanPath(std::string_view path, PathStyle style);

// Everything before the last element, cleaned: "." for a bare file name.
std::string dirOf(std::string_view path, PathStyle style);

}  // namespace yamlgen::frontend
