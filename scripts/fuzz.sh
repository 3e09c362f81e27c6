#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs every one briefly from its seed corpus, on a total
# time budget that does not grow with the number of targets: FUZZ_BUDGET seconds (240) of wall time
# shared by all of them, FUZZ_JOBS (one per core) running at once, each at least FUZZ_MIN_SECONDS (5).
# FUZZ_SECONDS gives every target that many seconds instead. Corpora, artifacts (crash-, leak-,
# timeout-, slow-unit- files) and logs stay under build/fuzz; a target that fails shows its log and
# fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
if ! ls tests/fuzz/*.cpp >/dev/null 2>&1; then
  exit 0
fi
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz --target fuzz_all -- -j"$(nproc)"

targets=(build/fuzz/fuzz/fuzz_*)
count=${#targets[@]}
jobs="${FUZZ_JOBS:-$(nproc)}"
budget="${FUZZ_BUDGET:-240}"
least="${FUZZ_MIN_SECONDS:-5}"
if [ -n "${FUZZ_SECONDS:-}" ]; then
  seconds="$FUZZ_SECONDS"
else
  # ceil(count / jobs) rounds of `seconds` each fill the budget.
  rounds=$(( (count + jobs - 1) / jobs ))
  seconds=$(( budget / rounds ))
  [ "$seconds" -ge "$least" ] || seconds="$least"
fi
echo "fuzzing $count targets, $jobs at a time, ${seconds}s each"

out=build/fuzz/runs
mkdir -p "$out"
run_one() {
  local target="$1" seconds="$2" out="$3"
  local name corpus artifacts log
  name=$(basename "$target")
  corpus="build/fuzz/corpus/$name"
  artifacts="build/fuzz/artifacts/$name"
  log="$out/$name.log"
  mkdir -p "$corpus" "$artifacts"
  # A target writes its seed inputs into FUZZ_WRITE_SEEDS (from LLVMFuzzerInitialize) and exits.
  FUZZ_WRITE_SEEDS="$corpus" "$target" -runs=0 >/dev/null 2>&1 || true
  local code=0
  "$target" -max_total_time="$seconds" -print_final_stats=1 -artifact_prefix="$artifacts/" "$corpus" >"$log" 2>&1 ||
    code=$?
  local runs cov
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  cov=$(grep -o 'cov: [0-9]*' "$log" | tail -n 1 | cut -d' ' -f2)
  # One write per target, so that the lines of targets running at once do not mix.
  if [ "$code" -eq 0 ]; then
    printf '== %s: %s runs, coverage %s\n' "$name" "${runs:-0}" "${cov:-?}"
  else
    printf '== %s FAILED (exit %s); its log (%s) ends:\n%s\n   artifacts: %s\n' "$name" "$code" "$log" \
      "$(tail -n 40 "$log")" "$artifacts"
  fi
  [ "$code" -eq 0 ]
}
export -f run_one
printf '%s\n' "${targets[@]}" | xargs -P "$jobs" -I{} bash -c 'run_one "$@"' _ {} "$seconds" "$out"
