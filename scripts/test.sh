#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test twice: in the development build
# (warnings are errors), then in its own build folder under AddressSanitizer and
# UndefinedBehaviorSanitizer with leak detection on (the "asan" test preset sets the options).
# The sanitizers write their reports into build/asan/sanitizer-reports, the servers the tests
# start included; any report there fails the run, as does any failing test. Leaks of the toolkit
# itself that the suite confirmed are suppressed in scripts/lsan-suppressions.txt, each with its
# reason.
#   scripts/test.sh           both runs
#   scripts/test.sh --dev     the development run only, for a quick check
set -euo pipefail
cd "$(dirname "$0")/.."

presets=(dev asan)
[[ "${1:-}" == "--dev" ]] && presets=(dev)

# Each phase says how long it took as it ends; the test runs' own summaries stay the last lines.
phase_started=$SECONDS
end_phase() {
    echo "== $1 took $((SECONDS - phase_started)) s"
    phase_started=$SECONDS
}

scripts/install-deps.sh
end_phase install

# Compiler caching: a rebuild of unchanged files, in this clone or another one of the same
# machine, takes the cached objects. Paths are taken relative to the clone so clones share them.
if command -v ccache >/dev/null; then
    export CMAKE_CXX_COMPILER_LAUNCHER=ccache CMAKE_C_COMPILER_LAUNCHER=ccache
    export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true
    # Lets the cache take files compiled with precompiled headers.
    export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
fi

echo "== formatting"
mapfile -t cxx_files < <(git ls-files --cached --others --exclude-standard -- '*.cpp' '*.h')
if ! clang-format --dry-run --Werror "${cxx_files[@]}"; then
    echo "C++ files above are not formatted: run clang-format -i on them" >&2
    exit 1
fi

for preset in "${presets[@]}"; do
    echo "== build ($preset)"
    cmake --preset "$preset" >/dev/null
    cmake --build --preset "$preset" -j"$(nproc)"
    end_phase "build $preset"

    if [[ "$preset" == dev ]]; then
        echo "== qmllint"
        cmake --build --preset dev --target all_qmllint
        end_phase qmllint

        echo "== translation catalogue"
        cmake --build --preset dev --target olvista_lupdate >/dev/null
        if ! git diff --exit-code --stat -- i18n/; then
            echo "i18n/olvista_en.ts is not current: build olvista_lupdate and commit it" >&2
            exit 1
        fi
        end_phase "translation catalogue"
    fi

    echo "== tests ($preset)"
    reports=build/asan/sanitizer-reports
    if [[ "$preset" == asan ]]; then
        rm -rf "$reports"
        mkdir -p "$reports"
    fi
    # A suite that fails once fails the run: a failure that comes and goes is a fault to find.
    status=0
    scripts/session-services.sh -- ctest --preset "$preset" -j2 || status=$?
    if [[ "$preset" == asan ]] && [[ -n "$(ls -A "$reports")" ]]; then
        echo "sanitizer reports:" >&2
        cat "$reports"/* >&2
        status=1
    fi
    [[ $status -eq 0 ]] || exit $status
    [[ "$preset" == "${presets[-1]}" ]] || end_phase "tests $preset"
done
