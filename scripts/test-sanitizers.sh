#!/usr/bin/env bash
# Builds the unit tests with sanitizers, each kind in a build folder of its own,
# and runs them:
#   asan  AddressSanitizer + UndefinedBehaviorSanitizer, every unit test (the
#         JUCE modules with AddressSanitizer only), the built VST3 given
#         blocks longer than it was prepared for and the sample rates, block
#         sizes and block lengths a broken host announces (vornalt_vst3_tests),
#         and the built LV2 given the states and events of hosts that break
#         LV2's rules (vornalt_lv2_tests)
#   tsan  ThreadSanitizer, the tests that run the processor and the equaliser panel from
#         several threads, and the editor's art made on a worker thread
#         (their own executable, vornalt_threading_tests)
# Both build our code with its invariant checks on (VORNALT_INVARIANT_CHECKS):
# a limit that would drop what does not fit its room aborts the test that
# reaches it. With no argument both run. The Standalone, the host
# tests and the benchmarks are not built here. Folders: build-asan and build-tsan (or
# $VORNALT_BUILD_DIR-asan / -tsan).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
base="${VORNALT_BUILD_DIR:-$root/build}"
jobs="${VORNALT_JOBS:-$(nproc)}"
kinds=("$@")
[ ${#kinds[@]} -eq 0 ] && kinds=(asan tsan)

bash "$root/scripts/setup.sh"
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}"

# -O1 keeps the sanitizers' reports exact and the build affordable; -g1 gives
# their stack traces file and line. (RelWithDebInfo is used for its name only:
# JUCE adds -O3 to Release builds, which would double the build time.)
flags="-O1 -g1 -DNDEBUG"

for kind in "${kinds[@]}"; do
    case "$kind" in
        asan)
            # GCC leaves float-cast-overflow out of "undefined": a NaN or huge
            # value cast to an index is the fault DSP code most often has. The
            # vptr, alignment and null checks are left out for the build time
            # they cost (a null access fails the test all the same).
            sanitize=address,undefined,float-cast-overflow
            sanitizeJuce=address
            excluded=vptr,alignment,null
            targets=(vornalt_tests vornalt_vst3_tests vornalt_lv2_tests)
            filter=()
            export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
            export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
            ;;
        tsan)
            sanitize=thread
            sanitizeJuce=
            excluded=
            targets=(vornalt_threading_tests)
            filter=(-R '^(ProcessorThreading|NodeGraphThreading|ScaledArtTest)\.')
            export TSAN_OPTIONS="${TSAN_OPTIONS:-halt_on_error=1:second_deadlock_stack=1}"
            ;;
        *)
            echo "unknown sanitizer build: $kind (asan or tsan)" >&2
            exit 2
            ;;
    esac

    build="$base-$kind"
    echo "== $kind: building the unit tests in $build"
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=$flags" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=$flags" \
        -DVORNALT_SANITIZE="$sanitize" -DVORNALT_SANITIZE_JUCE="$sanitizeJuce" \
        -DVORNALT_SANITIZE_EXCLUDE="$excluded" -DVORNALT_INVARIANT_CHECKS=ON \
        -DVORNALT_BUILD_TESTS=ON -DVORNALT_BUILD_HOST_TESTS=OFF \
        -DVORNALT_BUILD_BENCHMARKS=OFF >/dev/null
    cmake --build "$build" --parallel "$jobs" --target "${targets[@]}"

    echo "== $kind: running"
    # The sanitizers' allocators are not safe across fork(): a child JUCE forks
    # to run a helper program (the desktop's dark-mode query) can hang inside
    # them for good, spinning on a core, after its test has ended and passed.
    # No test is left to check there. The run gets a session of its own, whose
    # id is its first process's, and what is left of that session when the run
    # ends (or this script is stopped) is ended: nothing this run did not start.
    status=0
    (cd "$build" && exec setsid xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" \
        ctest --output-on-failure --parallel "$jobs" "${filter[@]}") &
    run=$!
    trap 'kill -KILL -- "-$run" 2>/dev/null; exit 130' INT TERM
    wait "$run" || status=$?
    kill -KILL -- "-$run" 2>/dev/null || true
    trap - INT TERM
    [ "$status" -eq 0 ] || exit "$status"
done
