#!/usr/bin/env bash
# The test command: installs what is missing, builds the sanitizer tree once and
# runs every test label. Extra arguments go to ctest (for example -L unit).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

bash tools/install-deps.sh all

export CCACHE_BASEDIR="$root"
export CCACHE_NOHASHDIR=1
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-8G}
# intercept_tls_get_addr=0: the leak checker misreads the dynamic TLS blocks
# the GL driver's libraries hold and its tracer crashes at exit (which
# binaries it hits depends on their layout alone).
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:strict_string_checks=1:intercept_tls_get_addr=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/tools/lsan.supp:print_suppressions=0}

# VELMO_JOBS bounds the build and ctest jobs (all cores by default) on a
# machine others share.
jobs=${VELMO_JOBS:-$(nproc)}
cmake --preset asan-ubsan >/dev/null
cmake --build --preset asan-ubsan -j "$jobs"
# Each test runs once and any failure fails the run; a test that passes only
# when run again is a fault. The one exception (tools/ctest_once.py): the leak
# checker's tracer can crash while the GL driver's worker threads exit, after
# the test passed ("Tracer caught signal" and "LeakSanitizer has encountered a
# fatal error", nothing else wrong). Such a test is run once more and, when it
# passes, reported by name as a "known leak-checker crash at exit". A test
# that did not run (a client case skipped for a missing tool) fails the run,
# named: this command installs every tool, so a skip is a fault of the set-up.
python3 tools/ctest_once.py build/asan --output-on-failure -j "$jobs" --no-tests=error "$@"

# ThreadSanitizer over the tests labelled thread (tests/CMakeLists.txt says
# which); velmo_thread_tests builds the binaries holding them, which never
# start the script engine. The shared socket lives for the whole process, so
# its last, ended threads are joined at the next connect, never at exit:
# thread-leak reports are off.
export TSAN_OPTIONS=${TSAN_OPTIONS:-suppressions=$root/tools/tsan.supp:halt_on_error=1:report_thread_leaks=0}
cmake --preset tsan >/dev/null
cmake --build build/tsan -j "$jobs" --target velmo_thread_tests
python3 tools/ctest_once.py build/tsan --output-on-failure -j "$jobs" -L '^thread$' "$@"
