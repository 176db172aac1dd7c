#!/usr/bin/env bash
# build.sh's modes, run against stand-ins for cmake, ctest, the package tools and the program, which write down
# how they were called: what each mode builds and how many jobs it runs.
#   BuildScriptTest.sh BUILD_SH
set -euo pipefail
script=$(realpath "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# A checkout with nothing but the script, a fuzz target with its corpus and the programs that `run` starts.
tree=$work/tree
mkdir -p "$tree/fuzz/corpus/sample" "$tree/build/src" "$tree/build/bench" "$work/bin"
cp "$script" "$tree/build.sh"
touch "$tree/fuzz/sample.cpp"
calls=$work/calls
stub() {  # name, extra shell after the call is written down
    printf '#!/bin/sh\necho "%s $*" >> "%s"\n%s\n' "$1" "$calls" "${2:-}" > "$3"
    chmod +x "$3"
}
for tool in cmake ctest apt-get sudo; do stub "$tool" "" "$work/bin/$tool"; done
stub dpkg-query "printf 'install ok installed'" "$work/bin/dpkg-query"
stub nproc "echo 6" "$work/bin/nproc"
stub tickwise '[ "$1" != -e ] || touch "${2%.tkw}.csv"' "$tree/build/src/tickwise"
stub tickwise-example "touch \"\$2\"" "$tree/build/src/tickwise-example"
stub bench_sample "" "$tree/build/bench/bench_sample"

run_mode() {  # JOBS value ('' for unset), mode args...
    local jobs=$1; shift
    : > "$calls"
    (cd "$work" && env -u DISPLAY -u WAYLAND_DISPLAY -u JOBS ${jobs:+JOBS=$jobs} PATH="$work/bin:$PATH" \
        HOME="$work" bash "$tree/build.sh" "$@") > "$work/out" 2>&1
}
# Whoever runs the tests may have set JOBS for them (`JOBS=4 ./build.sh test`): no case may see it but the
# value it sets itself. A JOBS of our own, that no case asks for, shows one that leaks through.
export JOBS=5

# Each mode with JOBS set; `run` with arguments starts the program with them, without them (and without a
# display) it updates and exports the example.
for mode in "run --help" run test sanitize tsan bench fuzz; do
    # shellcheck disable=SC2086
    run_mode 3 $mode || { fail "'$mode' failed: $(cat "$work/out")"; continue; }
    grep -q '^cmake --build' "$calls" || fail "'$mode' built nothing"
    if grep -E '^(cmake --build|ctest)' "$calls" | grep -vq -- '-j 3\b'; then
        fail "'$mode' with JOBS=3 does not run 3 jobs: $(grep -E '^(cmake --build|ctest)' "$calls")"
    fi
    grep -q '^apt-get' "$calls" && fail "'$mode' installed what is there"
    case "$mode" in
        run*)
            # The program and its tools only, never every test suite.
            grep '^cmake --build' "$calls" | grep -qv -- '--target program$' &&
                fail "'run' builds more than the program: $(grep '^cmake --build' "$calls")"
            if [ "$mode" = run ]; then
                grep -q '^tickwise -u ' "$calls" && grep -q '^tickwise -e ' "$calls" ||
                    fail "'run' without a display did not update and export the example"
            else
                grep -q '^tickwise --help' "$calls" || fail "'run --help' did not start the program with its arguments"
            fi
            ;;
        test) grep '^cmake --build' "$calls" | grep -q -- '--target' && fail "'test' does not build every test" ;;
    esac
done

# Without JOBS, one job per core; a JOBS that is no number of jobs is refused before anything runs.
run_mode "" test
grep -E '^(cmake --build|ctest)' "$calls" | grep -vq -- '-j 6\b' && fail "without JOBS not one job per core"
for bad in 0 x; do
    run_mode "$bad" test && fail "JOBS=$bad was taken"
    [ -s "$calls" ] && fail "JOBS=$bad ran $(head -1 "$calls")"
done

# On a machine that has none of them, the packages it installs hold every command of the README's install step
# (the README says its commands install what is missing), named by the package that brings the command.
declare -A package_of=([cmake]=cmake [update-mime-database]=shared-mime-info
                       [update-desktop-database]=desktop-file-utils)
stub dpkg-query "exit 1" "$work/bin/dpkg-query"
run_mode 3 run || fail "'run' on a bare machine failed: $(cat "$work/out")"
installed=$(grep -E '^(sudo )?apt-get install' "$calls" || true)
readme=$(dirname "$script")/README.md
steps=$(sed -n '/^To install the program/,/^[^ ]/{/^    /p}' "$readme" | sed 's/#.*//' | tr ';&|' '\n\n\n' |
    sed -E 's/^ *(sudo +)?//')
[ -n "$steps" ] || fail "no install step found in $readme"
while read -r command _; do
    [ -n "$command" ] || continue
    package=${package_of[$command]:-}
    if [ -z "$package" ]; then
        fail "the README's install step runs '$command': name the package that brings it here and in build.sh"
    elif ! grep -qw -- "$package" <<< "$installed"; then
        fail "build.sh does not install $package, which brings the README's '$command'"
    fi
done <<< "$steps"
stub dpkg-query "printf 'install ok installed'" "$work/bin/dpkg-query"

if [ "$failures" -gt 0 ]; then
    echo "$failures failed" >&2
    exit 1
fi
echo "build.sh: every mode builds what it needs with the jobs asked for"
