#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
#   scripts/test.sh           development build (warnings are errors)
#   scripts/test.sh --asan    the same under AddressSanitizer and UndefinedBehaviorSanitizer
set -euo pipefail
cd "$(dirname "$0")/.."

preset=dev
[[ "${1:-}" == "--asan" ]] && preset=asan

scripts/install-deps.sh

echo "== formatting"
mapfile -t cxx_files < <(git ls-files --cached --others --exclude-standard -- '*.cpp' '*.h')
if ! clang-format --dry-run --Werror "${cxx_files[@]}"; then
    echo "C++ files above are not formatted: run clang-format -i on them" >&2
    exit 1
fi

echo "== build ($preset)"
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset" -j"$(nproc)"

echo "== qmllint"
cmake --build --preset "$preset" --target all_qmllint

echo "== tests"
export ASAN_OPTIONS=detect_leaks=0
# A suite that fails once fails the run: a failure that comes and goes is a fault to find.
scripts/session-services.sh -- ctest --preset "$preset" -j2
