#!/usr/bin/env bash
# Set-up, build, run and test Tickwise on Debian 12.
#   ./build.sh run [ARGS] install what is missing, build the program and its tools (no tests), and start it
#                         (without ARGS: the window with the example portfolio of examples/; without a
#                         display, update and export it)
#   ./build.sh test       install what is missing, build, and run every test
#   ./build.sh sanitize   build the Qt-free code and its tests with AddressSanitizer and UBSan and run them
#   ./build.sh tsan       build the thread tests with ThreadSanitizer and run them
#   ./build.sh bench      build and run the benchmarks
#   ./build.sh fuzz [SECS] build the fuzz targets with clang and libFuzzer, run each over its corpus, then
#                         fuzz each for SECS seconds (default 0: the corpus run only)
# Every mode runs JOBS compile and test jobs at a time (default: one per core).
set -euo pipefail
cd "$(dirname "$0")"
mode=${1:-test}

packages=(build-essential cmake ninja-build ccache pkg-config git
          libgtest-dev libgmock-dev libbenchmark-dev
          libpcre2-dev libcurl4-openssl-dev zlib1g-dev libminizip-dev libisal-dev libmuparser-dev openssl
          libssl-dev unzip qt6-base-dev qt6-svg-dev libgl-dev python3-xlrd
          locales  # the sources and codesets of the locales that tests build with localedef
          desktop-file-utils shared-mime-info)  # what the README's install step runs after cmake --install
# Only for `./build.sh fuzz`: the normal build and CI do not need clang.
fuzz_packages=(clang libclang-rt-14-dev)

install_missing() {
    local missing=()
    for p in "${packages[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    local sudo=""
    [ "$(id -u)" -ne 0 ] && sudo="sudo"
    echo "Installing: ${missing[*]}"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
}

jobs=${JOBS:-$(nproc)}
if ! [[ $jobs =~ ^[1-9][0-9]*$ ]]; then
    echo "JOBS must be a positive number of jobs, not '$jobs'" >&2
    exit 2
fi
# Test names that exercise threads; these also run under ThreadSanitizer (a GoogleTest filter).
tsan_tests='*Thread*:*Concurren*:*Download*:*Transport*:*Sync*:*JobQueue*:*Registry*:*LogTest*:*Logger*'
# The sanitizer modes run each test program as this many processes, each taking its share of the cases:
# starting and ending a process under a sanitizer costs more than most cases, and there are a thousand.
sanitizer_shards=12

export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/tickwise-ccache}
# Paths relative to the checkout, so that another checkout of the same sources reuses the cache.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}
export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}

configure_build() {  # dir, extra cmake args...
    local dir=$1; shift
    cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
    cmake --build "$dir" -j "$jobs" ${targets:+--target $targets}
}

run_ctest() {  # dir, extra ctest args...
    local dir=$1; shift
    ctest --test-dir "$dir" -j "$jobs" --output-on-failure --timeout 300 "$@"
}

case "$mode" in
    run)
        install_missing
        # Only what running needs: a first build of every test suite would take several times as long.
        targets=program configure_build build
        if [ $# -gt 1 ]; then
            ./build/src/tickwise "${@:2}"
        else
            # Without arguments: the example portfolio, whose items read the pages shipped with it.
            mkdir -p build/example
            [ -f build/example/depot.tkw ] ||
                ./build/src/tickwise-example examples/pages build/example/depot.tkw
            if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
                ./build/src/tickwise build/example/depot.tkw
            else
                # No display: update and export it as a cron job would, and show the quotations.
                ./build/src/tickwise -u build/example/depot.tkw
                ./build/src/tickwise -e build/example/depot.tkw
                echo "--- build/example/depot.csv"
                cat build/example/depot.csv
            fi
        fi
        ;;
    test)
        install_missing
        configure_build build
        run_ctest build
        ;;
    sanitize)
        install_missing
        # The logic without the windows: everything Qt-free, its tests and the fuzz corpora.
        configure_build build-asan -DTW_SANITIZE=ON -DTW_BUILD_BENCH=OFF -DTW_WITH_UI=OFF \
            -DTW_TEST_SHARDS=$sanitizer_shards -DTW_TEST_FILTER='*'
        ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
            LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp" run_ctest build-asan
        ;;
    tsan)
        install_missing
        # Only the suites that run threads: the platform primitives, the transport and the downloads.
        cmake -S . -B build-tsan -G Ninja -DTW_TSAN=ON -DTW_BUILD_BENCH=OFF -DTW_WITH_UI=OFF \
            -DTW_TEST_SHARDS=$sanitizer_shards -DTW_TEST_FILTER="$tsan_tests" >/dev/null
        cmake --build build-tsan -j "$jobs" --target platform_tests core_tests
        TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
            run_ctest build-tsan -R '^(platform|core)_tests\.shard'
        ;;
    fuzz)
        packages+=("${fuzz_packages[@]}")
        install_missing
        cmake -S . -B build-fuzz -G Ninja -DTW_FUZZ=ON -DTW_BUILD_BENCH=OFF \
            -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
        fuzzers=()
        for src in fuzz/*.cpp; do
            name=$(basename "$src" .cpp)
            [ -d "fuzz/corpus/$name" ] && fuzzers+=("$name")
        done
        cmake --build build-fuzz -j "$jobs" $(printf -- '--target fuzz_%s ' "${fuzzers[@]}")
        run_ctest build-fuzz -R FuzzCorpus
        secs=${2:-0}
        if [ "$secs" -gt 0 ]; then
            for name in "${fuzzers[@]}"; do
                # New inputs go to a scratch folder; the corpus in the repository stays small.
                mkdir -p "build-fuzz/found/$name"
                "build-fuzz/fuzz/fuzz_$name" -max_total_time="$secs" -rss_limit_mb=4096 \
                    "build-fuzz/found/$name" "fuzz/corpus/$name"
            done
        fi
        ;;
    bench)
        install_missing
        configure_build build -DTW_BUILD_BENCH=ON
        for b in build/bench/bench_*; do "$b"; done
        ;;
    *)
        echo "usage: $0 run|test|sanitize|tsan|bench|fuzz" >&2
        exit 2
        ;;
esac
