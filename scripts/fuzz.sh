#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (AddressSanitizer and UBSan on) in build-fuzz and runs the
# saved-state and deal-text targets for the given number of seconds (default 20) and the smaller readers
# (layouts, content texts, sound headers) for half of it, starting from the committed seed inputs. A crash, a leak or a
# time-out of one input fails the script. Usage: scripts/fuzz.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
SECONDS_EACH="${1:-20}"
BUILD_DIR="${FUZZ_BUILD_DIR:-build-fuzz}"
FULL_TARGETS=(document_fuzzer deal_text_fuzzer)
HALF_TARGETS=(layout_fuzzer content_text_fuzzer clip_length_fuzzer)
TARGETS=("${FULL_TARGETS[@]}" "${HALF_TARGETS[@]}")
HALF_SECONDS=$(((SECONDS_EACH + 1) / 2))

if [ ! -f "$BUILD_DIR/build.ninja" ]; then
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSPADES_FUZZ=ON -DSPADES_SANITIZE=ON \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
fi
cmake --build "$BUILD_DIR" --target "${TARGETS[@]}" -j "${JOBS:-$(nproc)}"

for target in "${TARGETS[@]}"; do
  seconds="$SECONDS_EACH"
  for half in "${HALF_TARGETS[@]}"; do
    [ "$target" = "$half" ] && seconds="$HALF_SECONDS"
  done
  corpus="$BUILD_DIR/corpus/$target"
  mkdir -p "$corpus"
  echo "== $target for ${seconds}s"
  ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$BUILD_DIR/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
      -print_final_stats=1 "$corpus" "fuzz/corpus/$target"
done
