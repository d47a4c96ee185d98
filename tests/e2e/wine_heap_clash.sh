#!/usr/bin/env bash
# Shows, with a program that does nothing but print "ok", why a Windows
# program under this machine's Wine now and then ends with status 1 and no
# word, and that turning off address randomisation rules it out.
#
# Every Windows process has a page at 0x7ffe0000 (the shared user data).
# Wine's loader is a fixed image at 0x7d000000 and, without a preloader, is
# started like any other program: the kernel puts its heap anywhere in the
# GiB above the image. When that heap covers 0x7ffe0000 at the moment Wine
# maps the page, Wine gives up with status 1, naming the reason only on its
# error channel (silent under WINEDEBUG=-all).
#
#   wine_heap_clash.sh [RUNS [STARTS]]
#
# 1. Places the loader's heap over the page on purpose (a preloaded library
#    moves the program break there; the image is at a fixed place once
#    randomisation is off) and shows the silent failure and Wine's reason.
# 2. Measures how much heap the loader has when Wine maps the page.
# 3. Starts a stand-in for the loader (a tiny program linked at 0x7d000000)
#    RUNS times with and without randomisation, and shows where its heap
#    starts: the rate at which Wine fails follows.
# 4. With STARTS, starts Wine itself that many times with randomisation on,
#    as far as mapping the page (it then finds no program to run), and counts
#    the starts that fail there: slow, about a minute per thousand.
# Needs wine, x86_64-w64-mingw32-gcc, gcc and setarch. Exit status 1 when
# anything is not as described.
set -uo pipefail

runs=${1:-2000}
starts=${2:-0}
work=$(mktemp -d)
trap 'wineserver -k 2>/dev/null; rm -rf "$work"' EXIT
export WINEPREFIX=$work/prefix WINEDLLOVERRIDES="mscoree,mshtml=" LC_ALL=C.UTF-8
unset DISPLAY WAYLAND_DISPLAY
page=0x7ffe0000
status=0

cat >"$work/hello.c" <<'EOF'
#include <stdio.h>
int main(void) { puts("ok"); return 0; }
EOF
# Moves the program break of a process whose heap lies below the page to
# GAP bytes below it.
cat >"$work/heap_near.c" <<'EOF'
#include <stdint.h>
#include <stdlib.h>
#include <unistd.h>
__attribute__((constructor)) static void move_break(void) {
  const char* gap = getenv("GAP");
  uintptr_t target = 0x7ffe0000u - (gap ? strtoul(gap, 0, 0) : 0);
  uintptr_t current = (uintptr_t)sbrk(0);
  if (current < target) sbrk((intptr_t)(target - current));
}
EOF
# Where the kernel starts the heap of a program whose image ends where the
# loader's does. With RUNS LOW HIGH, starts itself RUNS times and prints the
# lowest and highest start, and how many starts fell strictly between LOW and
# HIGH.
cat >"$work/heap_start.c" <<'EOF'
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>
static unsigned long start_of_child(const char* self) {
  int fds[2];
  char text[32] = {0};
  if (pipe(fds) != 0) exit(1);
  pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], 1);
    execl("/proc/self/exe", self, (char*)0);
    _exit(127);
  }
  close(fds[1]);
  if (read(fds[0], text, sizeof text - 1) <= 0) exit(1);
  close(fds[0]);
  waitpid(pid, 0, 0);
  return strtoul(text, 0, 16);
}
int main(int argc, char** argv) {
  if (argc < 4) {
    printf("%lx\n", (unsigned long)sbrk(0));
    return 0;
  }
  long runs = atol(argv[1]), clashes = 0;
  unsigned long low = strtoul(argv[2], 0, 0), high = strtoul(argv[3], 0, 0);
  unsigned long lowest = (unsigned long)-1, highest = 0;
  for (long i = 0; i < runs; i++) {
    unsigned long start = start_of_child(argv[0]);
    if (start < lowest) lowest = start;
    if (start > highest) highest = start;
    if (start > low && start < high) clashes++;
  }
  printf("%lx %lx %ld\n", lowest, highest, clashes);
  return 0;
}
EOF
x86_64-w64-mingw32-gcc -O2 "$work/hello.c" -o "$work/hello.exe" &&
  gcc -shared -fPIC -O2 "$work/heap_near.c" -o "$work/heap_near.so" &&
  gcc -no-pie -O2 -Wl,-Ttext-segment=0x7d000000 "$work/heap_start.c" -o "$work/heap_start" ||
  exit 1

mkdir -p "$WINEPREFIX"
wineserver -p
WINEDEBUG=-all setarch -R wine wineboot -i >/dev/null 2>&1

hello() {  # GAP WINEDEBUG: prints "status N, stdout ..., stderr ..."
  local out err code
  out=$(GAP=$1 WINEDEBUG=$2 LD_PRELOAD=$work/heap_near.so setarch -R wine "$work/hello.exe" \
    </dev/null 2>"$work/err")
  code=$?
  err=$(tr -d '\r' <"$work/err")
  echo "status $code, stdout '${out%$'\r'}', stderr '$err'"
}

echo "1. the loader's heap over the page"
silent=$(hello 0 -all)
told=$(hello 0 -all,err+all)
echo "   WINEDEBUG=-all:         $silent"
echo "   WINEDEBUG=-all,err+all: $told"
[[ $silent == "status 1, stdout '', stderr ''" && $told == *"failed to map the shared user data"* ]] ||
  status=1

echo "2. heap the loader holds when Wine maps the page"
reach=0
for gap in $((0x1000)) $((0x8000)) $((0x10000)) $((0x18000)) $((0x20000)) $((0x21000)) \
  $((0x22000)) $((0x28000)) $((0x40000)) $((0x100000)); do
  result=$(hello $gap -all)
  [[ $result == "status 0, stdout 'ok', stderr ''" ]] && break
  reach=$gap
done
printf '   fails with the break up to %d KiB below the page, runs from %d KiB\n' \
  $((reach / 1024)) $((gap / 1024))
((reach > 0)) || status=1
# The heap clashes when it starts less than this far below the page, or on
# the page itself.
window=$((gap + 0x1000))

echo "3. where the kernel starts the heap ($runs starts each)"
for mode in randomised fixed; do
  prefix=()
  [[ $mode == fixed ]] && prefix=(setarch -R)
  read -r lowest highest clashes < <("${prefix[@]}" "$work/heap_start" "$runs" \
    $((page + 0x1000 - window)) $((page + 0x1000)))
  echo "   $mode: from 0x$lowest to 0x$highest, $clashes in the clashing $((window / 1024)) KiB"
  [[ $mode == fixed ]] && ((clashes > 0 || 16#$highest + window > page)) && status=1
done
# The kernel picks the start page uniformly in the GiB above the image.
printf '   so with randomisation one Wine process in %d clashes\n' $(((1 << 30) / window))

if ((starts > 0)); then
  echo "4. Wine started $starts times with randomisation"
  clashes=0
  for ((i = 1; i <= starts; i++)); do
    said=$(WINEDEBUG=-all,err+all wine "$work/missing.exe" </dev/null 2>&1)
    if [[ $said == *"failed to map the shared user data"* ]]; then
      ((clashes += 1))
      echo "   start $i: $said"
    fi
  done
  echo "   $clashes of $starts failed at the page"
fi
exit $status
