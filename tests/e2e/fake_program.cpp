// A stand-in program for the runner's own tests. Its arguments are commands
// run in order, each showing one thing the runner sets up or captures:
//   out TEXT, err TEXT   write TEXT to standard output or error, nothing added
//   argv0, cwd, exe-dir  print argument 0, the working directory, the
//                        directory of the executable, each with a line feed
//   stdin-kind           print "console" for a character device, else "piped"
//   cat                  copy standard input to standard output
//   read PATH            copy a file to standard output
//   mode PATH            print the permission bits of a file in octal
//   write PATH TEXT      write TEXT to a file
//   sleep SECONDS, exit STATUS, abort
// Started as "-0 ARGV0 PROGRAM ARGS...", it stands in for a user-mode
// emulator instead: it executes PROGRAM with argument 0 ARGV0 and ARGS.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

// Unlike `out << in.rdbuf()`, copying nothing leaves `out` usable.
void copyStream(std::istream& in) {
  std::copy(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>(),
            std::ostreambuf_iterator<char>(std::cout));
}

std::string_view stdinKind() {
  struct stat info {};
  if (::fstat(0, &info) == 0 && S_ISCHR(info.st_mode)) return "console";
  return "piped";
}

// Runs the command at args[i] and moves `i` to its last operand. Returns
// false for an unknown command or a missing operand.
bool runCommand(const std::vector<std::string>& args, size_t& i) {
  const std::string_view command = args[i];
  const size_t left = args.size() - i - 1;
  const auto next = [&]() -> const std::string& { return args[++i]; };
  if (command == "argv0") {
    std::cout << args[0] << "\n";
  } else if (command == "cwd") {
    std::cout << fs::current_path().string() << "\n";
  } else if (command == "exe-dir") {
    std::cout << fs::read_symlink("/proc/self/exe").parent_path().string() << "\n";
  } else if (command == "stdin-kind") {
    std::cout << stdinKind() << "\n";
  } else if (command == "cat") {
    copyStream(std::cin);
  } else if (command == "abort") {
    std::abort();
  } else if (left >= 1 && command == "out") {
    std::cout << next();
  } else if (left >= 1 && command == "err") {
    std::cerr << next();
  } else if (left >= 1 && command == "read") {
    std::ifstream in(next(), std::ios::binary);
    copyStream(in);
  } else if (left >= 1 && command == "mode") {
    struct stat info {};
    if (::stat(next().c_str(), &info) != 0) return false;
    std::cout << std::oct << (info.st_mode & 07777) << std::dec << "\n";
  } else if (left >= 1 && command == "sleep") {
    std::this_thread::sleep_for(std::chrono::seconds(std::stoi(next())));
  } else if (left >= 1 && command == "exit") {
    std::cout.flush();
    std::exit(std::stoi(next()));
  } else if (left >= 2 && command == "write") {
    const std::string& path = next();
    std::ofstream(path, std::ios::binary) << next();
  } else {
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 4 && std::string_view(argv[1]) == "-0") {
    const std::string program = argv[3];
    argv[3] = argv[2];  // argument 0, just before the arguments
    ::execv(program.c_str(), argv + 3);
    std::cerr << "fake: cannot execute " << program << "\n";
    return 125;
  }
  const std::vector<std::string> args(argv, argv + argc);
  for (size_t i = 1; i < args.size(); ++i) {
    if (!runCommand(args, i)) {
      std::cerr << "fake: bad command at argument " << i << "\n";
      return 99;
    }
    std::cout.flush();
  }
  return 0;
}
