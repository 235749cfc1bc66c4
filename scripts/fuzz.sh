#!/usr/bin/env bash
# Fuzzes the diagram renderer for a fixed time (seconds, default 60): builds it
# with clang, libFuzzer and AddressSanitizer into build-fuzz/, writes the seed
# corpus (syntax pages' examples, gallery, hostile sources) and runs from it.
# Inputs that crash or run longer than 10 s are kept in build-fuzz/findings/.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
jobs=$(( $(nproc) < 6 ? $(nproc) : 6 ))
build="$top/build-fuzz"
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DQV_FUZZ=ON -DQV_SANITIZE=address,undefined >/dev/null
cmake --build "$build" -j "$jobs" --target mermaid_fuzz mermaid_fuzz_seeds >/dev/null
rm -rf "$build/corpus"
mkdir -p "$build/corpus" "$build/findings"
"$build/fuzz/mermaid_fuzz_seeds" "$build/corpus"
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1:allocator_may_return_null=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
"$build/fuzz/mermaid_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -max_len=8192 \
  -dict="$top/fuzz/mermaid.dict" -artifact_prefix="$build/findings/" -print_final_stats=1 "$build/corpus" 2>&1 |
  grep -E "^#[0-9]+ +DONE|^stat::number_of_executed_units|ERROR|SUMMARY|==[0-9]+==|Test unit written|^[[:space:]]+#[0-9]+ " | head -80
status=${PIPESTATUS[0]}
if [ "$status" -ne 0 ]; then
  echo "fuzz: failed (exit $status), inputs in $build/findings/" >&2
  exit "$status"
fi
echo "fuzz: no findings in ${seconds} s"
