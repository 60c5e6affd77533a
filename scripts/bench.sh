#!/usr/bin/env bash
# Builds the benchmark programs of bench/ (only those) into build/ (or $VEX_BUILD_DIR) and
# runs each, printing one line per figure (its name, median, spread, aim and MEETS or
# MISSES), then a summary and the figures that miss their aim. Each program's own output is
# kept in <build>/bench-output/.
#
#   scripts/bench.sh [--quick] [program...]
#
# --quick runs a third of the rounds. Extra CMake settings come from $VEX_CMAKE_ARGS; $VEX_JOBS
# caps the build's parallel jobs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VEX_BUILD_DIR:-$root/build}

quick=0
programs=()
for arg in "$@"; do
    case $arg in
    --quick) quick=1 ;;
    -h | --help)
        sed -n '2,10p' "$0" | sed 's/^# \{0,1\}//'
        exit 0
        ;;
    -*)
        echo "bench.sh: unknown option $arg" >&2
        exit 2
        ;;
    *) programs+=("$arg") ;;
    esac
done
if [[ ${#programs[@]} -eq 0 ]]; then
    for dir in "$root"/bench/*/; do
        [[ -f $dir/CMakeLists.txt ]] && programs+=("$(basename "$dir")")
    done
fi

# shellcheck disable=SC2086
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=${VEX_BUILD_TYPE:-RelWithDebInfo} \
    ${VEX_CMAKE_ARGS:-} >/dev/null
cmake --build "$build" -j "${VEX_JOBS:-$(nproc)}" --target "${programs[@]}"

export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
export VEX_BENCH_QUICK=$quick
out=$build/bench-output
mkdir -p "$out"
figures=$out/figures.tsv
: >"$figures"
failed=()
start=$SECONDS
for program in "${programs[@]}"; do
    echo "== $program"
    log=$out/$program.txt
    status=0
    "$build/bench/$program/$program" >"$log" 2>&1 || status=$?
    if [[ $status -ne 0 ]]; then
        failed+=("$program")
        echo "   FAILED (exit status $status): see $log"
        awk '/^benchmark stopped: /{ shown = 1 } shown && n++ < 8 { print "   " $0 }' "$log"
    fi
    # "@figure name median min max rounds aim" -> program, name, ..., verdict
    awk -F'\t' -v program="$program" -v OFS='\t' '
        $1 == "@figure" {
            aim = $7; verdict = "-"
            if (aim ~ /^<=/) verdict = ($3 + 0 <= substr(aim, 3) + 0) ? "MEETS" : "MISSES"
            if (aim ~ /^>=/) verdict = ($3 + 0 >= substr(aim, 3) + 0) ? "MEETS" : "MISSES"
            print program, $2, $3, $4, $5, $6, aim, verdict
        }' "$log" | tee -a "$figures" |
        awk -F'\t' '{ printf "   %-58s %8.3f  (%.3f..%.3f, %d rounds)  aim %-6s %s\n",
                      $2, $3, $4, $5, $6, $7, $8 }'
done

awk -F'\t' -v seconds=$((SECONDS - start)) '
    { n++; count[$8]++ }
    $8 == "MISSES" { missed[++m] = sprintf("   %s: %s %.3f (aim %s)", $1, $2, $3, $7) }
    END {
        printf "\n%d figures: %d meet their aim, %d miss it, %d have none (%d s)\n",
               n, count["MEETS"], count["MISSES"], count["-"], seconds
        if (m) { print "Missed aims:"; for (i = 1; i <= m; i++) print missed[i] }
    }' "$figures"
if [[ ${#failed[@]} -gt 0 ]]; then
    echo "Programs that failed: ${failed[*]}"
    exit 1
fi
