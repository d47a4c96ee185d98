#include "cmd/windows_platform.hpp"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>
#include <cstddef>
#include <limits>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "frontend/paths.hpp"

namespace yamlgen::cmd {
namespace {

// ReadFile and WriteFile count in 32 bits: larger texts go in pieces.
constexpr DWORD kMaxIoBytes = DWORD{1} << 30;
// Reads grow the text by this much at a time.
constexpr DWORD kReadChunkBytes = DWORD{1} << 16;
// Standard input asks for at most this much at a time: a read may touch the
// whole buffer it is given (Wine does), and the room ahead of a growing
// buffer is committed but should stay untouched until data arrives.
constexpr DWORD kStdinReadBytes = DWORD{1} << 20;
// The text for a console is converted to UTF-16 piece by piece, so that a
// large output does not need a second copy of itself at once.
constexpr std::size_t kConsolePieceBytes = std::size_t{1} << 16;
// The longest path the system hands out, in UTF-16 units with the final NUL.
constexpr std::size_t kMaxPathUnits = 32768;
// How often a writer that waited its turn opens the output again, because
// the writer before replaced it.
constexpr int kMaxReopenings = 8;
// The conversion functions count in int.
constexpr std::size_t kMaxConvertible = static_cast<std::size_t>(std::numeric_limits<int>::max());

// The system's own description of an error, as one line.
std::string systemDescription(DWORD code) {
  wchar_t* buffer = nullptr;
  const DWORD flags =
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
  const DWORD length =
      FormatMessageW(flags, nullptr, code, 0, reinterpret_cast<LPWSTR>(&buffer), 0, nullptr);
  std::wstring_view text(buffer, buffer != nullptr ? length : 0);
  // Descriptions end with a line break; the message around them adds its own.
  while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ')) {
    text.remove_suffix(1);
  }
  std::string description = utf8FromWide(text);
  if (buffer != nullptr) LocalFree(buffer);
  if (description.empty()) description = "system error " + std::to_string(code);
  return description;
}

std::string fileError(std::string_view op, std::string_view path, DWORD code) {
  std::string message(op);
  message += ' ';
  message += path;
  message += ": ";
  message += systemDescription(code);
  return message;
}

// A path for the wide-character file functions. Text that is not UTF-8 is
// refused rather than patched with replacement characters, which could name
// some other file; so is a NUL, which would cut the path short.
struct WidePath {
  std::wstring text;
  DWORD error = 0;
};

WidePath widePath(std::string_view path) {
  WidePath result;
  if (path.find('\0') != std::string_view::npos) {
    result.error = ERROR_INVALID_NAME;
  } else if (path.size() > kMaxConvertible) {
    result.error = ERROR_FILENAME_EXCED_RANGE;
  } else if (!path.empty()) {
    const int size = static_cast<int>(path.size());
    const int units =
        MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(), size, nullptr, 0);
    if (units == 0) {
      result.error = GetLastError();
    } else {
      result.text.resize(static_cast<std::size_t>(units));
      MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.data(), size, result.text.data(),
                          units);
    }
  }
  return result;
}

// For display only: a byte sequence that is not UTF-8 shows as U+FFFD.
std::wstring wideForDisplay(std::string_view text) {
  std::wstring wide;
  const int size = static_cast<int>(text.size());
  const int units = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
  if (units <= 0) return wide;
  wide.resize(static_cast<std::size_t>(units));
  MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), units);
  return wide;
}

// Owns a handle from CreateFileW.
class FileHandle {
 public:
  explicit FileHandle(HANDLE handle) : handle_(handle) {}
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  ~FileHandle() {
    if (valid()) CloseHandle(handle_);
  }

  bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
  HANDLE get() const { return handle_; }
  // Closes now: returns the error, or 0.
  DWORD close() {
    const HANDLE handle = std::exchange(handle_, INVALID_HANDLE_VALUE);
    return CloseHandle(handle) ? 0 : GetLastError();
  }

 private:
  HANDLE handle_;
};

// Reads `handle` to its end; returns the error, or 0. A pipe whose writer
// has gone reports a broken pipe: that is its end.
DWORD readAll(HANDLE handle, std::string& out) {
  for (;;) {
    const std::size_t used = out.size();
    out.resize(used + kReadChunkBytes);
    DWORD got = 0;
    const BOOL ok = ReadFile(handle, out.data() + used, kReadChunkBytes, &got, nullptr);
    out.resize(used + got);
    if (!ok) {
      const DWORD error = GetLastError();
      return error == ERROR_BROKEN_PIPE ? 0 : error;
    }
    if (got == 0) return 0;
  }
}

DWORD writeAll(HANDLE handle, std::string_view text) {
  while (!text.empty()) {
    const auto piece = static_cast<DWORD>(std::min<std::size_t>(text.size(), kMaxIoBytes));
    DWORD written = 0;
    if (!WriteFile(handle, text.data(), piece, &written, nullptr)) return GetLastError();
    // A write that takes nothing would loop for ever.
    if (written == 0) return ERROR_WRITE_FAULT;
    text.remove_prefix(written);
  }
  return 0;
}

// Where to cut `text` at most `limit` bytes in without splitting a UTF-8
// sequence (a sequence has at most three continuation bytes).
std::size_t pieceEnd(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return text.size();
  std::size_t end = limit;
  while (end + 3 > limit && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
    --end;
  }
  return end;
}

// A console shows UTF-16 characters; the bytes of the text would be read in
// the console's legacy code page instead. Returns the error, or 0.
DWORD writeConsole(HANDLE console, std::string_view text) {
  while (!text.empty()) {
    const std::size_t end = pieceEnd(text, kConsolePieceBytes);
    const std::wstring wide = wideForDisplay(text.substr(0, end));
    std::wstring_view rest(wide);
    while (!rest.empty()) {
      DWORD written = 0;
      if (!WriteConsoleW(console, rest.data(), static_cast<DWORD>(rest.size()), &written,
                         nullptr)) {
        return GetLastError();
      }
      if (written == 0) return ERROR_WRITE_FAULT;
      rest.remove_prefix(written);
    }
    text.remove_prefix(end);
  }
  return 0;
}

// Returns the error, or 0. No stream at all is no error.
DWORD writeStandard(DWORD which, std::string_view text) {
  const HANDLE handle = GetStdHandle(which);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return 0;
  DWORD mode = 0;
  if (GetConsoleMode(handle, &mode)) return writeConsole(handle, text);
  return writeAll(handle, text);
}

// A reader that closed the pipe (or is closing it), or a stream that is
// not there: the output is not wanted, which is no failure.
bool outputUnwanted(DWORD error) {
  // Windows reports a closed reader as "no data", Wine as "not connected".
  return error == ERROR_BROKEN_PIPE || error == ERROR_NO_DATA ||
         error == ERROR_PIPE_NOT_CONNECTED || error == ERROR_INVALID_HANDLE;
}

// 0 when `path` is a directory, ERROR_ALREADY_EXISTS when something else is
// there (what creating a directory in its place meets), or the error that
// hid the answer (not found when nothing is there).
DWORD directoryState(std::string_view path) {
  const WidePath wide = widePath(path);
  if (wide.error != 0) return wide.error;
  const DWORD attributes = GetFileAttributesW(wide.text.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return GetLastError();
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? 0 : ERROR_ALREADY_EXISTS;
}

// Nothing at the path, or something above it is not a directory: the walk
// up goes on to find out which.
bool isMissing(DWORD error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_DIRECTORY;
}

DWORD createDirectory(std::string_view path) {
  const WidePath wide = widePath(path);
  if (wide.error != 0) return wide.error;
  if (CreateDirectoryW(wide.text.c_str(), nullptr)) return 0;
  const DWORD error = GetLastError();
  // Created by someone else meanwhile: fine if it is a directory.
  if (error == ERROR_ALREADY_EXISTS && directoryState(path) == 0) return 0;
  return error;
}

// The output is opened as a redirection would open it: for writing,
// created when missing, never cut yet, through any link, shared with
// readers and with whoever replaces or deletes it meanwhile.
HANDLE openForWriting(const std::wstring& wide) {
  return CreateFileW(wide.c_str(), GENERIC_WRITE,
                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Runs writing one file take turns. The lock is on a byte far past any
// text: a lock on the text itself would shut out readers too, since the
// system enforces its locks.
void waitForOtherWriters(HANDLE file) {
  OVERLAPPED at{};
  at.Offset = 0xFFFFFFFEu;
  at.OffsetHigh = 0x7FFFFFFFu;
  // Without the lock the run still writes: only the turn-taking is lost.
  (void)LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &at);
}

// Whether `path` still names the opened file.
bool stillAt(HANDLE file, const std::wstring& path) {
  FileHandle current(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  BY_HANDLE_FILE_INFORMATION opened{};
  BY_HANDLE_FILE_INFORMATION named{};
  return current.valid() && GetFileInformationByHandle(file, &opened) &&
         GetFileInformationByHandle(current.get(), &named) &&
         opened.dwVolumeSerialNumber == named.dwVolumeSerialNumber &&
         opened.nFileIndexHigh == named.nFileIndexHigh &&
         opened.nFileIndexLow == named.nFileIndexLow;
}

// The file's real location, as the system resolved the links to it.
std::optional<std::wstring> finalPathOf(HANDLE file) {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        GetFinalPathNameByHandleW(file, path.data(), static_cast<DWORD>(path.size()), 0);
    if (length == 0) return std::nullopt;
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    // Too small: the length asked for counts the final NUL.
    if (length > kMaxPathUnits) return std::nullopt;
    path.resize(length);
  }
}

// A colon in a path's last part names a stream of a file ("out.yaml:notes"),
// which no rename can reach; a drive ("C:name") is not one.
bool namesStream(std::wstring_view path) {
  const std::size_t separator = path.find_last_of(L"\\/");
  std::wstring_view name = separator == std::wstring_view::npos ? path : path.substr(separator + 1);
  if (separator == std::wstring_view::npos && name.size() >= 2 && name[1] == L':') {
    name.remove_prefix(2);
  }
  return name.find(L':') != std::wstring_view::npos;
}

// Where the file may be replaced whole, when that keeps everything the
// file has: a file with more than one name keeps its other names only if
// written in place, and so does a stream of a file.
std::optional<std::wstring> replaceableAt(HANDLE file, std::wstring_view typed) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(file, &info) || info.nNumberOfLinks != 1 ||
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 || namesStream(typed)) {
    return std::nullopt;
  }
  std::optional<std::wstring> final = finalPathOf(file);
  if (!final || namesStream(*final)) return std::nullopt;
  return final;
}

// The owner in a file's security descriptor, read through ntdll, which
// every process has loaded already: the usual functions would load
// advapi32 and the libraries it needs at every start.
extern "C" {
LONG NTAPI NtQuerySecurityObject(HANDLE, SECURITY_INFORMATION, PSECURITY_DESCRIPTOR, ULONG, PULONG);
LONG NTAPI RtlGetOwnerSecurityDescriptor(PSECURITY_DESCRIPTOR, PSID*, PBOOLEAN);
BOOLEAN NTAPI RtlEqualSid(PSID, PSID);
}

// A descriptor that holds only an owner: its header and one SID.
struct OwnerOnly {
  alignas(void*) unsigned char bytes[sizeof(SECURITY_DESCRIPTOR) + SECURITY_MAX_SID_SIZE];
  PSID owner = nullptr;
};

bool readOwner(HANDLE file, OwnerOnly& out) {
  ULONG needed = 0;
  BOOLEAN defaulted = FALSE;
  return NtQuerySecurityObject(file, OWNER_SECURITY_INFORMATION, out.bytes, sizeof out.bytes,
                               &needed) >= 0 &&
         RtlGetOwnerSecurityDescriptor(out.bytes, &out.owner, &defaulted) >= 0 &&
         out.owner != nullptr;
}

// Both files have one owner: otherwise the replacement would hand the
// caller a file that belonged to someone else.
bool sameOwner(const std::wstring& path, HANDLE other) {
  FileHandle file(CreateFileW(path.c_str(), READ_CONTROL,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  OwnerOnly old;
  OwnerOnly replacement;
  return file.valid() && readOwner(file.get(), old) && readOwner(other, replacement) &&
         RtlEqualSid(old.owner, replacement.owner);
}

// Marks a file to go when its last handle closes, or takes the mark back.
bool setDeleteOnClose(HANDLE file, bool remove) {
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = remove ? TRUE : FALSE;
  return SetFileInformationByHandle(file, FileDispositionInfo, &disposition, sizeof disposition) !=
         0;
}

// A name beside `wide` for the new text: its folder, then a name of our own.
std::wstring tempNameBeside(const std::wstring& wide, unsigned attempt) {
  std::size_t folderEnd = wide.find_last_of(L"\\/");
  folderEnd = folderEnd == std::wstring::npos ? 0 : folderEnd + 1;
  if (folderEnd == 0 && wide.size() >= 2 && wide[1] == L':') folderEnd = 2;  // C:name
  const unsigned long long mix = (static_cast<unsigned long long>(GetCurrentProcessId()) << 32) ^
                                 GetTickCount64() * 0x9E3779B97F4A7C15ull ^ attempt;
  std::wstring name = wide.substr(0, folderEnd) + L".yamlgen-";
  for (int i = 0; i < 12; ++i)
    name += L"abcdefghijklmnopqrstuvwxyz012345"[(mix >> (5 * i)) & 31];
  return name + L".tmp";
}

// The new text's file beside the old one: hidden and temporary, and gone
// when its handle closes (a killed run included) until it is taken back
// at the end.
struct TempFile {
  std::wstring path;
  HANDLE handle = INVALID_HANDLE_VALUE;
  bool deletedOnClose = false;
};

TempFile createTempBeside(const std::wstring& target) {
  TempFile temp;
  for (unsigned attempt = 0; attempt < 100 && temp.handle == INVALID_HANDLE_VALUE; ++attempt) {
    temp.path = tempNameBeside(target, attempt);
    temp.handle =
        CreateFileW(temp.path.c_str(), GENERIC_WRITE | DELETE | READ_CONTROL, 0, nullptr,
                    CREATE_NEW, FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY, nullptr);
    if (temp.handle == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) break;
  }
  if (temp.handle != INVALID_HANDLE_VALUE)
    temp.deletedOnClose = setDeleteOnClose(temp.handle, true);
  return temp;
}

// The temporary file gets the old file's attributes and is kept when
// closed. Read-only waits for the replacement, which carries it over: a
// read-only file could not be moved or deleted. Returns the error, or 0.
DWORD finishTemp(HANDLE temp, DWORD attributes) {
  FILE_BASIC_INFO basic{};  // times of 0 are left as they are
  attributes &= ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY);
  basic.FileAttributes = attributes != 0 ? attributes : FILE_ATTRIBUTE_NORMAL;
  if (!SetFileInformationByHandle(temp, FileBasicInfo, &basic, sizeof basic)) return GetLastError();
  return setDeleteOnClose(temp, false) ? 0 : GetLastError();
}

// ReplaceFileW keeps the old file's attributes, permissions and streams,
// and fails rather than drop what it cannot carry over. When the old file
// went away meanwhile (another run replacing it), the new one is moved
// into its place instead.
bool putInPlace(const std::wstring& target, const std::wstring& temp) {
  if (ReplaceFileW(target.c_str(), temp.c_str(), nullptr, 0, nullptr, nullptr)) return true;
  const DWORD error = GetLastError();
  if (error != ERROR_FILE_NOT_FOUND && error != ERROR_UNABLE_TO_MOVE_REPLACEMENT) return false;
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
  }
  return false;
}

// The new text in a file of its own beside the target, then put in its
// place. False when nothing was replaced (the folder takes no new file,
// the owners differ, the disk is full, the system refused): the old text
// is then still there to be written in place. Closes `target` before the
// replacement, which some systems refuse while it is open.
bool replaceWhole(FileHandle& target, const std::wstring& finalPath, bool existed,
                  std::string_view data) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(target.get(), &info)) return false;
  TempFile temp = createTempBeside(finalPath);
  if (temp.handle == INVALID_HANDLE_VALUE) return false;
  FileHandle file(temp.handle);
  // A replacement that an existing file's text depends on is flushed
  // first, so that a power cut cannot leave the name with neither text.
  bool ready = sameOwner(finalPath, file.get()) && writeAll(file.get(), data) == 0 &&
               (!existed || FlushFileBuffers(file.get()));
  if (ready) ready = finishTemp(file.get(), info.dwFileAttributes) == 0;
  if (!ready && temp.deletedOnClose) {
    file.close();
    return false;
  }
  ready = file.close() == 0 && ready;
  if (ready) {
    target.close();
    ready = putInPlace(finalPath, temp.path);
  }
  if (!ready) DeleteFileW(temp.path.c_str());
  return ready;
}

// CON opened for writing only: the console's mode cannot be read through
// such a handle, but writing no characters to it shows what it is.
bool isConsole(HANDLE file) {
  DWORD mode = 0;
  DWORD written = 0;
  return GetConsoleMode(file, &mode) ||
         (GetFileType(file) == FILE_TYPE_CHAR && WriteConsoleW(file, L"", 0, &written, nullptr));
}

// Moves the file's position; returns the error, or 0.
DWORD seekTo(HANDLE file, unsigned long long offset) {
  LARGE_INTEGER at{};
  at.QuadPart = static_cast<LONGLONG>(offset);
  return SetFilePointerEx(file, at, nullptr, FILE_BEGIN) ? 0 : GetLastError();
}

// Makes room for `wanted` bytes in a file of `size` before a byte of it
// changes, so that a full disk leaves the old text whole. Where the file
// system cannot reserve room, zeros are written after the old text, and
// cut off again if they do not fit. Returns the error, or 0.
DWORD reserveRoom(HANDLE file, unsigned long long size, std::size_t wanted) {
  if (wanted <= size) return 0;
  FILE_ALLOCATION_INFO room{};
  room.AllocationSize.QuadPart = static_cast<LONGLONG>(wanted);
  if (SetFileInformationByHandle(file, FileAllocationInfo, &room, sizeof room)) return 0;
  DWORD error = GetLastError();
  if (error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL) return error;
  const std::string zeros(std::min<std::size_t>(wanted - size, kReadChunkBytes), '\0');
  error = seekTo(file, size);
  for (unsigned long long left = wanted - size; error == 0 && left > 0;) {
    const std::size_t piece =
        static_cast<std::size_t>(std::min<unsigned long long>(left, zeros.size()));
    error = writeAll(file, std::string_view(zeros.data(), piece));
    left -= piece;
  }
  if (error != 0) {
    // The old text's own end, whatever else failed.
    if (seekTo(file, size) == 0) SetEndOfFile(file);
    return error;
  }
  return seekTo(file, 0);
}

// Writes over the opened file. Only a file on a disk has an end to cut;
// a device or a pipe is only written.
std::optional<std::string> writeInPlace(const std::string& path, FileHandle& file,
                                        std::string_view data) {
  const HANDLE handle = file.get();
  const bool disk = GetFileType(handle) == FILE_TYPE_DISK;
  LARGE_INTEGER size{};
  if (disk && GetFileSizeEx(handle, &size)) {
    const DWORD error =
        reserveRoom(handle, static_cast<unsigned long long>(size.QuadPart), data.size());
    if (error != 0) return fileError("write", path, error);
  }
  DWORD error = !disk && isConsole(handle) ? writeConsole(handle, data) : writeAll(handle, data);
  if (error == 0 && disk && !SetEndOfFile(handle)) error = GetLastError();
  if (error != 0) return fileError("write", path, error);
  if (const DWORD closeError = file.close()) return fileError("close", path, closeError);
  return std::nullopt;
}

}  // namespace

std::string utf8FromWide(std::wstring_view wide) {
  std::string text;
  if (wide.empty() || wide.size() > kMaxConvertible) return text;
  const int size = static_cast<int>(wide.size());
  const int bytes =
      WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return text;
  text.resize(static_cast<std::size_t>(bytes));
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, text.data(), bytes, nullptr, nullptr);
  return text;
}

bool WindowsConsole::stdinIsCharacterDevice() const {
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  // Without a usable standard input there is nothing to pipe: console mode.
  if (input == nullptr || input == INVALID_HANDLE_VALUE) return true;
  SetLastError(NO_ERROR);
  const DWORD type = GetFileType(input);
  if (type == FILE_TYPE_UNKNOWN && GetLastError() != NO_ERROR) return true;
  // A console and the NUL device are both character devices.
  return type == FILE_TYPE_CHAR;
}

// Read straight into pages that grow without copying: piped documents can
// be large.
StdinRead WindowsConsole::readStdin() {
  StdinRead result;
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  if (input == nullptr || input == INVALID_HANDLE_VALUE) {
    result.error = fileError("read", "/dev/stdin", ERROR_INVALID_HANDLE);
    return result;
  }
  auto buffer = std::make_unique<support::ByteBuffer>();
  // A file's size is known: one block, with a byte to spare for seeing the end.
  LARGE_INTEGER size{};
  if (GetFileType(input) == FILE_TYPE_DISK && GetFileSizeEx(input, &size) && size.QuadPart > 0) {
    const auto claimed = static_cast<unsigned long long>(size.QuadPart);
    buffer->spare(
        static_cast<std::size_t>(std::min<unsigned long long>(claimed, kMaxTrustedStdinBytes)) + 1);
  }
  for (;;) {
    const std::span<char> spare = buffer->spare(1);
    const auto wanted = static_cast<DWORD>(std::min<std::size_t>(spare.size(), kStdinReadBytes));
    DWORD got = 0;
    if (!ReadFile(input, spare.data(), wanted, &got, nullptr)) {
      const DWORD error = GetLastError();
      // A pipe whose writer has gone reports a broken pipe: that is its end.
      if (error == ERROR_BROKEN_PIPE) break;
      result.error = fileError("read", "/dev/stdin", error);
      return result;
    }
    if (got == 0) break;
    buffer->commit(got);
  }
  result.bytes = support::SharedBytes::take(std::move(buffer));
  return result;
}

std::optional<std::string> WindowsConsole::writeStdout(std::string_view text) {
  const DWORD error = writeStandard(STD_OUTPUT_HANDLE, text);
  if (error == 0 || outputUnwanted(error)) return std::nullopt;
  return systemDescription(error);
}

void WindowsConsole::writeStderr(std::string_view text) {
  // Where a message cannot go there is no one left to tell.
  (void)writeStandard(STD_ERROR_HANDLE, text);
}

frontend::FileRead WindowsHost::readFile(const std::string& path) const {
  frontend::FileRead result;
  const WidePath wide = widePath(path);
  if (wide.error != 0) {
    result.error = fileError("open", path, wide.error);
    return result;
  }
  // A directory cannot be opened this way: it fails at "open", access denied.
  FileHandle file(CreateFileW(wide.text.c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) {
    result.error = fileError("open", path, GetLastError());
    return result;
  }
  LARGE_INTEGER size{};
  if (GetFileSizeEx(file.get(), &size) && size.QuadPart > 0 &&
      static_cast<unsigned long long>(size.QuadPart) < result.contents.max_size()) {
    result.contents.reserve(static_cast<std::size_t>(size.QuadPart));
  }
  if (const DWORD error = readAll(file.get(), result.contents)) {
    result.contents.clear();
    result.error = fileError("read", path, error);
  }
  return result;
}

std::string WindowsHost::executablePath() const {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (length == 0) return {};
    // A path that filled the buffer may have been cut: try a larger one.
    if (length < buffer.size()) return utf8FromWide(std::wstring_view(buffer.data(), length));
    if (buffer.size() >= kMaxPathUnits) return {};
    buffer.resize(buffer.size() * 2);
  }
}

std::string WindowsHost::workingDirectory() const {
  const DWORD needed = GetCurrentDirectoryW(0, nullptr);
  if (needed == 0) return {};
  std::wstring buffer(needed, L'\0');
  const DWORD length = GetCurrentDirectoryW(needed, buffer.data());
  if (length == 0 || length >= needed) return {};
  return utf8FromWide(std::wstring_view(buffer.data(), length));
}

std::optional<std::string> WindowsHost::makeDirectories(const std::string& path) const {
  // Walks up to the nearest existing directory, then creates what is missing
  // from the top down. Going up rather than down never asks about the parts
  // of a volume name (a drive, a \\host\share) that are not directories.
  // Anything else in the way is reported under its own name. New
  // directories take their permissions from the one they are made in.
  // The walk ends at the top (a root, a share or "."), which is its own
  // parent.
  std::vector<std::string> missing;
  for (std::string current = path;;) {
    const DWORD state = directoryState(current);
    if (state == 0) break;
    if (!isMissing(state)) return fileError("mkdir", current, state);
    missing.push_back(current);
    std::string parent = frontend::dirOf(current, frontend::PathStyle::Windows);
    if (parent == current) break;
    current = std::move(parent);
  }
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    if (const DWORD error = createDirectory(*it)) return fileError("mkdir", *it, error);
  }
  return std::nullopt;
}

// The output is opened as a redirection opens it, and what was opened
// decides the rest. A file on a disk is replaced whole when that keeps
// everything it has, so that a reader or a failure midway sees the old
// text or the new one, never a part; otherwise it is written in place.
// Anything else (a device such as NUL or CON, a pipe) is only written.
std::optional<std::string> WindowsHost::writeFile(const std::string& path,
                                                  std::string_view data) const {
  const WidePath wide = widePath(path);
  if (wide.error != 0) return fileError("open", path, wide.error);
  for (int attempt = 0;; ++attempt) {
    FileHandle target(openForWriting(wide.text));
    if (!target.valid()) return fileError("open", path, GetLastError());
    const bool existed = GetLastError() == ERROR_ALREADY_EXISTS;
    if (GetFileType(target.get()) != FILE_TYPE_DISK) return writeInPlace(path, target, data);
    waitForOtherWriters(target.get());
    // The writer before may have replaced the file meanwhile: the new one
    // at the path is the one to write (a few times over at most, since
    // writing the old one would still do no harm).
    if (attempt < kMaxReopenings && !stillAt(target.get(), wide.text)) continue;
    const std::optional<std::wstring> finalPath = replaceableAt(target.get(), wide.text);
    if (!finalPath) return writeInPlace(path, target, data);
    if (replaceWhole(target, *finalPath, existed, data)) return std::nullopt;
    if (target.valid()) return writeInPlace(path, target, data);
    // Closed for a replacement that did not happen: opened again, as before.
    FileHandle again(openForWriting(wide.text));
    if (!again.valid()) return fileError("open", path, GetLastError());
    if (GetFileType(again.get()) == FILE_TYPE_DISK) waitForOtherWriters(again.get());
    return writeInPlace(path, again, data);
  }
}

}  // namespace yamlgen::cmd
