#!/usr/bin/env bash
# Builds the map loader's fuzzer with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs it from a copy of the seed corpus.
# Exits non-zero on any crash, leak, timeout or sanitizer report.
#   tools/fuzz.sh [seconds]        (default 60)
set -euo pipefail
zrodla="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
budowa="${MELVAN_FUZZ_DIR:-$zrodla/build-fuzz}"
sekundy="${1:-60}"

if ! command -v clang++ >/dev/null; then
    echo "fuzz.sh: clang++ is missing; install it with: apt-get install clang" >&2
    exit 1
fi

# The preset: -O1 -g without NDEBUG, so asserts stay on and stacks readable.
cmake -S "$zrodla" --preset fuzz -B "$budowa" >/dev/null
cmake --build "$budowa" --target fuzz_wczytywanie -j"$(nproc)"

# The run works on a copy: new inputs it finds do not end up in the repo.
praca="$budowa/fuzz-run"
rm -rf "$praca"
mkdir -p "$praca/corpus" "$praca/artefakty"
cp "$zrodla"/tests/fuzz/corpus/* "$praca/corpus/"

# The loader takes grids up to half the physical memory, allocated lazily:
# a large calloc is legitimate and costs nothing until cells are written, so
# only the resident size is held tight.
status=0
ASAN_OPTIONS="${ASAN_OPTIONS:-}:allocator_may_return_null=0:detect_leaks=1" \
UBSAN_OPTIONS="${UBSAN_OPTIONS:-}:print_stacktrace=1:halt_on_error=1" \
"$budowa/tests/fuzz/fuzz_wczytywanie" \
    -max_total_time="$sekundy" -timeout=10 -rss_limit_mb=4096 -malloc_limit_mb=16384 \
    -max_len=4096 -print_final_stats=1 \
    -artifact_prefix="$praca/artefakty/" \
    "$praca/corpus" 2>&1 | tee "$praca/log.txt" || status=$?

if [ "$status" -ne 0 ] || compgen -G "$praca/artefakty/*" >/dev/null; then
    echo "fuzz.sh: the fuzzer failed (exit $status); inputs kept in $praca/artefakty/:" >&2
    for plik in "$praca"/artefakty/*; do
        [ -e "$plik" ] || continue
        echo "--- $plik" >&2
        xxd "$plik" | head -20 >&2
    done
    exit 1
fi
# A sanitizer report that did not stop the run still fails it.
if grep -qE 'runtime error:|ERROR: (Address|Leak|Undefined)Sanitizer' "$praca/log.txt"; then
    echo "fuzz.sh: sanitizer report in $praca/log.txt" >&2
    exit 1
fi
echo "fuzz.sh: no crash in ${sekundy} s"
