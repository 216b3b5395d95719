#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test twice: in the development build
# (warnings are errors), then in its own build folder under AddressSanitizer and
# UndefinedBehaviorSanitizer with leak detection (the "asan" test preset sets the options; any
# report fails the run). Leak detection needs no suppressions: the suite reports no leak of the
# toolkit's own (Qt 6.4.2 offscreen, QML, keychain over D-Bus).
#   scripts/test.sh           both runs
#   scripts/test.sh --dev     the development run only, for a quick check
set -euo pipefail
cd "$(dirname "$0")/.."

presets=(dev asan)
[[ "${1:-}" == "--dev" ]] && presets=(dev)

scripts/install-deps.sh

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

    if [[ "$preset" == dev ]]; then
        echo "== qmllint"
        cmake --build --preset dev --target all_qmllint
    fi

    echo "== tests ($preset)"
    # A suite that fails once fails the run: a failure that comes and goes is a fault to find.
    scripts/session-services.sh -- ctest --preset "$preset" -j2
done
