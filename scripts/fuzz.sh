#!/usr/bin/env bash
# Fuzzes one reader of text from outside with libFuzzer for a while:
#   bash scripts/fuzz.sh session 60    the session chunk's XML (seconds to run)
#   bash scripts/fuzz.sh preset 60     a preset file's text
# Further arguments go to libFuzzer as they are (e.g. -max_len=1048576 -len_control=0 for inputs
# up to the session reader's size limit from the start).
# Builds with clang (installed with apt-get when missing) into build-fuzz (or $VORNALT_BUILD_DIR-fuzz),
# with AddressSanitizer and UndefinedBehaviorSanitizer, and starts from the seeds in
# tests/fuzz/corpus/READER; what it learns goes to build-fuzz/corpus/READER, and an input that fails
# is written to build-fuzz/ as crash-*, timeout-* or oom-*. Not part of the CI run.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
reader="${1:?which reader: session or preset}"
seconds="${2:-60}"
shift $(($# < 2 ? $# : 2))
case "$reader" in
    session | preset) ;;
    *) echo "unknown reader: $reader (session or preset)" >&2; exit 2 ;;
esac
build="${VORNALT_BUILD_DIR:-$root/build}-fuzz"
jobs="${VORNALT_JOBS:-$(nproc)}"

bash "$root/scripts/setup.sh"
if ! command -v clang++ >/dev/null; then
    SUDO=""
    [ "$(id -u)" -ne 0 ] && SUDO="sudo"
    $SUDO apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends clang
fi

export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}"
# The JUCE modules with AddressSanitizer only, as in the sanitizer builds; our code with both.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
    -DVORNALT_BUILD_FUZZERS=ON -DVORNALT_SANITIZE=address,undefined -DVORNALT_SANITIZE_JUCE=address \
    -DVORNALT_SANITIZE_EXCLUDE=vptr \
    -DVORNALT_BUILD_TESTS=OFF -DVORNALT_BUILD_BENCHMARKS=OFF -DVORNALT_BUILD_TOOLS=OFF >/dev/null
cmake --build "$build" --parallel "$jobs" --target "vornalt_fuzz_$reader"

corpus="$build/corpus/$reader"
mkdir -p "$corpus"
cd "$build"
# A session text of tens of megabytes is read in milliseconds: one that takes a second is a fault.
ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}" "./tests/fuzz/vornalt_fuzz_$reader" \
    -max_total_time="$seconds" -timeout=2 -rss_limit_mb=4096 -max_len=65536 -print_final_stats=1 \
    "$@" "$corpus" "$root/tests/fuzz/corpus/$reader"
