// The runner's wrapper for a Windows program under Wine:
//   e2e_launcher.exe [--fill-low-addresses] PROGRAM ARGV0 ARGS...
// starts PROGRAM with a command line whose argument 0 is ARGV0 exactly (a
// program started by Wine would see its full path there), with the
// launcher's standard streams, and exits with the program's exit status.
// The command line is quoted so that the C runtime's conventional rules
// split it back into exactly these arguments. Built for Windows only.
//
// --fill-low-addresses reserves the program's free address space below
// 4 GiB, all but a few small holes, before the program runs. Under an
// address-space limit that keeps Wine from mapping anything large
// elsewhere, no thread with a large stack can then be started.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <algorithm>
#include <cwchar>
#include <string>
#include <string_view>

namespace {

// What --fill-low-addresses leaves free: room for the program's heap and
// libraries, but no block of 128 MiB.
constexpr SIZE_T kHoleBytes = SIZE_T{32} << 20;
constexpr int kHoles = 8;
// Filling far beyond this is slow under Wine, which keeps a byte per page.
constexpr ULONG_PTR kFillEnd = ULONG_PTR{1} << 32;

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

// Reserves as much as it can at `base`, at most `size` bytes; returns how
// much it reserved.
SIZE_T reserveAt(HANDLE process, char* base, SIZE_T size, SIZE_T granularity) {
  for (SIZE_T want = size - size % granularity; want >= granularity;
       want = want / 2 - want / 2 % granularity) {
    if (VirtualAllocEx(process, base, want, MEM_RESERVE, PAGE_NOACCESS) != nullptr) return want;
  }
  return 0;
}

// Reserves one free block but, while holes are wanted, its first kHoleBytes.
void fillBlock(HANDLE process, char* base, char* end, SIZE_T granularity, int& holes) {
  const ULONG_PTR aligned = reinterpret_cast<ULONG_PTR>(base) + granularity - 1;
  base = reinterpret_cast<char*>(aligned - aligned % granularity);
  if (holes < kHoles && end > base && static_cast<SIZE_T>(end - base) >= 2 * kHoleBytes) {
    base += kHoleBytes;
    ++holes;
  }
  while (end > base && static_cast<SIZE_T>(end - base) >= granularity) {
    const SIZE_T reserved = reserveAt(process, base, static_cast<SIZE_T>(end - base), granularity);
    if (reserved == 0) return;
    base += reserved;
  }
}

void fillLowAddresses(HANDLE process) {
  SYSTEM_INFO system;
  GetSystemInfo(&system);
  auto* at = static_cast<char*>(system.lpMinimumApplicationAddress);
  auto* const end = reinterpret_cast<char*>(kFillEnd);
  int holes = 0;
  MEMORY_BASIC_INFORMATION block;
  while (at < end && VirtualQueryEx(process, at, &block, sizeof block) == sizeof block) {
    char* const blockEnd = std::min(static_cast<char*>(block.BaseAddress) + block.RegionSize, end);
    if (block.State == MEM_FREE) {
      fillBlock(process, static_cast<char*>(block.BaseAddress), blockEnd,
                system.dwAllocationGranularity, holes);
    }
    at = blockEnd;
  }
}

// Waits for the program; returns its status, or a failure already said.
int statusOf(HANDLE process) {
  DWORD status = 0;
  if (WaitForSingleObject(process, INFINITE) != WAIT_OBJECT_0 ||
      !GetExitCodeProcess(process, &status)) {
    complain(L"cannot learn how the program ended: " + systemError(GetLastError()));
    return kExitLauncherFailed;
  }
  // An exception code (0xC0000005) would reach the runner cut to its low
  // byte, and one ending in 00 as 1: said whole instead.
  if (status > kLargestStatus) {
    complain(L"the program ended with status " + hex(status));
    return kExitLauncherFailed;
  }
  return static_cast<int>(status);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const bool fill = argc > 1 && std::wstring_view(argv[1]) == L"--fill-low-addresses";
  if (fill) {
    --argc;
    ++argv;
  }
  if (argc < 3) {
    complain(L"usage: e2e_launcher.exe [--fill-low-addresses] PROGRAM ARGV0 ARGS...");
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
  if (!CreateProcessW(argv[1], line.data(), nullptr, nullptr, TRUE, fill ? CREATE_SUSPENDED : 0,
                      nullptr, nullptr, &startup, &process)) {
    complain(std::wstring(L"cannot start ") + argv[1] + L": " + systemError(GetLastError()));
    return kExitLauncherFailed;
  }
  if (fill) {
    fillLowAddresses(process.hProcess);
    if (ResumeThread(process.hThread) == static_cast<DWORD>(-1)) {
      complain(L"cannot resume the program: " + systemError(GetLastError()));
      TerminateProcess(process.hProcess, kExitLauncherFailed);
      return kExitLauncherFailed;
    }
  }
  CloseHandle(process.hThread);
  const int status = statusOf(process.hProcess);
  CloseHandle(process.hProcess);
  return status;
}
