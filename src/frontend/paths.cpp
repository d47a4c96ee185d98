#include "frontend/paths.hpp"

#include <algorithm>
#include <cstddef>

namespace yamlgen::frontend {
namespace {

bool isSeparator(char c, PathStyle style) {
  return c == '/' || (style == PathStyle::Windows && c == '\\');
}

char separatorOf(PathStyle style) {
  return style == PathStyle::Windows ? '\\' : '/';
}

std::string_view separatorsOf(PathStyle style) {
  return style == PathStyle::Windows ? "\\/" : "/";
}

bool isAsciiLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// \\host\share: the volume ends before the separator that follows the share.
std::size_t uncVolumeLength(std::string_view path) {
  int separators = 0;
  for (std::size_t i = 2; i < path.size(); ++i) {
    if (isSeparator(path[i], PathStyle::Windows) && ++separators == 2) return i;
  }
  return path.size();
}

// \\. or \\? or \??, standing alone or followed by a separator.
bool hasDevicePrefix(std::string_view path) {
  auto sep = [](char c) { return isSeparator(c, PathStyle::Windows); };
  if (path.size() < 3 || !sep(path[0])) return false;
  const bool local = sep(path[1]) && (path[2] == '.' || path[2] == '?');
  const bool root = path[1] == '?' && path[2] == '?';
  return (local || root) && (path.size() == 3 || sep(path[3]));
}

std::size_t volumeNameLength(std::string_view path, PathStyle style) {
  if (style != PathStyle::Windows) return 0;
  if (path.size() >= 2 && isAsciiLetter(path[0]) && path[1] == ':') return 2;
  if (path.empty() || !isSeparator(path[0], style)) return 0;
  if (hasDevicePrefix(path)) {
    // The element after the prefix names the device (\\?\C:, \\.\pipe) and
    // belongs to the volume, so cleaning never climbs out of it.
    const std::size_t next = path.find_first_of(separatorsOf(style), 4);
    return path.size() <= 4 || next == std::string_view::npos ? path.size() : next;
  }
  if (path.size() >= 2 && isSeparator(path[1], style)) return uncVolumeLength(path);
  return 0;
}

// The volume name as written in results: with the host's own separator.
std::string volumeText(std::string_view volume, PathStyle style) {
  std::string text(volume);
  if (style == PathStyle::Windows) std::replace(text.begin(), text.end(), '/', '\\');
  return text;
}

// Collects the cleaned text after the volume name and notes whether any
// byte it writes differs from the input at the same offset; only dropping
// a tail of the input does not count as a change.
class CleanOutput {
 public:
  explicit CleanOutput(std::string_view input) : input_(input) {}

  void put(char c) {
    const std::size_t at = text_.size();
    if (at >= input_.size() || input_[at] != c) changed_ = true;
    text_ += c;
  }
  void put(std::string_view s) {
    for (char c : s)
      put(c);
  }
  void truncate(std::size_t size) { text_.resize(size); }

  std::size_t size() const { return text_.size(); }
  char at(std::size_t i) const { return text_[i]; }
  bool changed() const { return changed_; }
  std::string& text() { return text_; }

 private:
  std::string_view input_;
  std::string text_;
  bool changed_ = false;
};

// Removes the last element written, never going below `floor` (the root, or
// the ".." elements a relative path cannot climb past).
void dropLastElement(CleanOutput& out, std::size_t floor, PathStyle style) {
  std::size_t end = out.size() - 1;
  while (end > floor && !isSeparator(out.at(end), style))
    --end;
  out.truncate(end);
}

// Cleans the part of a path after its volume name; `rest` is not empty.
CleanOutput cleanElements(std::string_view rest, PathStyle style) {
  CleanOutput out(rest);
  const bool rooted = isSeparator(rest[0], style);
  const std::size_t base = rooted ? 1 : 0;
  std::size_t floor = base;
  if (rooted) out.put(separatorOf(style));
  for (std::size_t i = 0; i < rest.size();) {
    if (isSeparator(rest[i], style)) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < rest.size() && !isSeparator(rest[end], style))
      ++end;
    const std::string_view element = rest.substr(i, end - i);
    i = end;
    if (element == ".") continue;
    if (element == "..") {
      if (out.size() > floor) {
        dropLastElement(out, floor, style);
      } else if (!rooted) {
        if (out.size() > 0) out.put(separatorOf(style));
        out.put("..");
        floor = out.size();
      }
      continue;
    }
    if (out.size() > base) out.put(separatorOf(style));
    out.put(element);
  }
  if (out.size() == 0) out.put('.');
  return out;
}

// A cleaned relative path must not turn into something with a volume name:
// a\..\c: would become the drive path c:, and \a\..\??\c: the device path
// \??\c:. Such results keep a harmless ".\" or "\." in front.
void guardAgainstNewVolume(std::string& text) {
  const std::size_t firstEnd = text.find_first_of("\\/");
  if (text.substr(0, firstEnd).find(':') != std::string::npos) {
    text.insert(0, ".\\");
  } else if (text.size() >= 3 && text[0] == '\\' && text[1] == '?' && text[2] == '?') {
    text.insert(0, "\\.");
  }
}

}  // namespace

std::string joinPath(std::span<const std::string_view> elements, PathStyle style) {
  std::string joined;
  for (std::string_view element : elements) {
    if (element.empty()) continue;
    if (joined.empty()) {
      joined = element;
      continue;
    }
    if (isSeparator(joined.back(), style)) {
      // No doubled separator: joining "\" and "\x" must not make a UNC path.
      while (!element.empty() && isSeparator(element.front(), style))
        element.remove_prefix(1);
      // Likewise "\" and "??" must not make the device prefix \??.
      if (style == PathStyle::Windows && joined.size() == 1 && element.starts_with("??") &&
          (element.size() == 2 || isSeparator(element[2], style))) {
        joined += ".\\";
      }
    } else if (style != PathStyle::Windows || joined.back() != ':') {
      joined += separatorOf(style);
    }
    joined += element;
  }
  if (joined.empty()) return joined;
  return cleanPath(joined, style);
}

std::string cleanPath(std::string_view path, PathStyle style) {
  const std::size_t volumeLength = volumeNameLength(path, style);
  std::string volume = volumeText(path.substr(0, volumeLength), style);
  const std::string_view rest = path.substr(volumeLength);
  if (rest.empty()) {
    // A UNC share stands alone; C: becomes C:. so it stays drive-relative.
    const bool unc = volumeLength > 1 && isSeparator(path[0], style) && isSeparator(path[1], style);
    return unc ? volume : volume + ".";
  }
  CleanOutput out = cleanElements(rest, style);
  if (style == PathStyle::Windows && volumeLength == 0 && out.changed()) {
    guardAgainstNewVolume(out.text());
  }
  return volume + out.text();
}

std::string dirOf(std::string_view path, PathStyle style) {
  const std::size_t volumeLength = volumeNameLength(path, style);
  const std::size_t lastSeparator = path.find_last_of(separatorsOf(style));
  std::string_view parent;
  if (lastSeparator != std::string_view::npos && lastSeparator >= volumeLength) {
    parent = path.substr(volumeLength, lastSeparator + 1 - volumeLength);
  }
  std::string directory = cleanPath(parent, style);
  std::string volume = volumeText(path.substr(0, volumeLength), style);
  // A share or device with nothing after it is its own directory.
  if (directory == "." && volumeLength > 2) return volume;
  return volume + directory;
}

}  // namespace yamlgen::frontend
