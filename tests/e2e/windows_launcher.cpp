// The runner's wrapper for a Windows program under Wine:
//   e2e_launcher.exe PROGRAM ARGV0 ARGS...
// starts PROGRAM with a command line whose argument 0 is ARGV0 exactly (a
// program started by Wine would see its full path there), with the
// launcher's standard streams, and exits with the program's exit status.
// The command line is quoted so that the C runtime's conventional rules
// split it back into exactly these arguments. Built for Windows only.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cwchar>
#include <string>
#include <string_view>

namespace {

// The launcher's own failures; the program's statuses are 0 to 2.
constexpr int kExitLauncherFailed = 125;
// What an exit status on the runner's side can hold.
constexpr DWORD kLargestStatus = 255;

// The runner reads standard error as UTF-8 bytes.
void complain(std::wstring_view what) {
  const std::wstring text = L"e2e_launcher: " + std::wstring(what) + L"\n";
  const int units = static_cast<int>(text.size());
  std::string bytes(
      WideCharToMultiByte(CP_UTF8, 0, text.data(), units, nullptr, 0, nullptr, nullptr), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), units, bytes.data(), static_cast<int>(bytes.size()),
                      nullptr, nullptr);
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_ERROR_HANDLE), bytes.data(), static_cast<DWORD>(bytes.size()),
            &written, nullptr);
}

std::wstring hex(DWORD value) {
  wchar_t text[16];
  swprintf(text, 16, L"0x%08lX", static_cast<unsigned long>(value));
  return text;
}

// The code alone: the launcher is a test tool, and the code is what one
// looks up.
std::wstring systemError(DWORD code) {
  return L"system error " + hex(code);
}

// Argument 0 ends at the first blank, or is quoted as a whole: no escapes.
bool appendArgument0(std::wstring& line, std::wstring_view arg) {
  if (arg.find(L'"') != std::wstring_view::npos) return false;
  const bool quote = arg.empty() || arg.find_first_of(L" \t") != std::wstring_view::npos;
  if (quote) line += L'"';
  line += arg;
  if (quote) line += L'"';
  return true;
}

// Backslashes are literal except before a quote, where each pair stands for
// one backslash and an odd one escapes the quote.
void appendArgument(std::wstring& line, std::wstring_view arg) {
  line += L' ';
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring_view::npos) {
    line += arg;
    return;
  }
  line += L'"';
  std::size_t backslashes = 0;
  for (const wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    line.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    line += c;
  }
  line.append(backslashes * 2, L'\\');
  line += L'"';
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) {
    complain(L"usage: e2e_launcher.exe PROGRAM ARGV0 ARGS...");
    return kExitLauncherFailed;
  }
  std::wstring line;
  if (!appendArgument0(line, argv[2])) {
    complain(L"argument 0 cannot hold a double quote");
    return kExitLauncherFailed;
  }
  for (int i = 3; i < argc; ++i) {
    appendArgument(line, argv[i]);
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(argv[1], line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                      &process)) {
    complain(std::wstring(L"cannot start ") + argv[1] + L": " + systemError(GetLastError()));
    return kExitLauncherFailed;
  }
  CloseHandle(process.hThread);
  DWORD status = 0;
  if (WaitForSingleObject(process.hProcess, INFINITE) != WAIT_OBJECT_0 ||
      !GetExitCodeProcess(process.hProcess, &status)) {
    complain(L"cannot learn how the program ended: " + systemError(GetLastError()));
    return kExitLauncherFailed;
  }
  CloseHandle(process.hProcess);
  // An exception code (0xC0000005) would reach the runner cut to its low
  // byte, and one ending in 00 as 1: said whole instead.
  if (status > kLargestStatus) {
    complain(L"the program ended with status " + hex(status));
    return kExitLauncherFailed;
  }
  return static_cast<int>(status);
}
