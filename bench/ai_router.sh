#!/usr/bin/env bash
# 500 sequential requests through the language-model router beside the services' own Python
# client libraries (PyPI `anthropic` and `openai`, in a virtual environment under the build
# folder), all against the same mock services on 127.0.0.1: nothing reaches a real service, so
# no request and no token is spent there.
# Usage: bench/ai_router.sh [BUILD_DIR] [N]   (configured with -DFOLIO_BUILD_BENCH=ON)
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
build="${1:-${TMPDIR:-/tmp}/folio-build-bench}"
n="${2:-500}"

if [[ ! -f "$build/build.ninja" ]]; then
  cmake -S "$here/.." -B "$build" -G Ninja -DFOLIO_BUILD_HOST=OFF -DFOLIO_BUILD_TESTS=OFF \
    -DFOLIO_BUILD_BENCH=ON -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$build" -j"${FOLIO_BENCH_JOBS:-4}" --target ai_router_bench >/dev/null

venv="$build/ai-sdk-venv"
if [[ ! -x "$venv/bin/python" ]]; then
  python3 -m venv "$venv"
  "$venv/bin/pip" install -q anthropic openai
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"; [[ -n "${driver_pid:-}" ]] && kill "$driver_pid" 2>/dev/null || true' EXIT
mkfifo "$work/in"
"$build/bin/ai_router_bench" "$n" <"$work/in" >"$work/out" &
driver_pid=$!
exec 3>"$work/in"
until grep -q '^ready' "$work/out" 2>/dev/null; do
  kill -0 "$driver_pid" 2>/dev/null || { cat "$work/out"; echo "ai_router: driver failed" >&2; exit 1; }
  sleep 0.1
done
port="$(awk '/^port/ {print $2}' "$work/out")"

cat >"$work/sdk.py" <<'PY'
import sys, time
import anthropic, openai

port, n = sys.argv[1], int(sys.argv[2])
base = f"http://127.0.0.1:{port}"
prompt = "Rewrite this sentence so that it reads more smoothly, please."

a = anthropic.Anthropic(api_key="sk-bench-not-a-real-key", base_url=f"{base}/anthropic")
start = time.perf_counter()
tin = tout = 0
for _ in range(n):
    m = a.messages.create(model="claude-sonnet-4-6", max_tokens=256,
                          system="You are an editor.",
                          messages=[{"role": "user", "content": prompt}])
    tin += m.usage.input_tokens; tout += m.usage.output_tokens
print("sdk anthropic", time.perf_counter() - start, n, tin, tout)

o = openai.OpenAI(api_key="sk-bench-not-a-real-key", base_url=f"{base}/openai")
start = time.perf_counter()
tin = tout = 0
for _ in range(n):
    c = o.chat.completions.create(model="gpt-4o-mini", max_completion_tokens=256, temperature=0,
                                  messages=[{"role": "system", "content": "You are an editor."},
                                            {"role": "user", "content": prompt}])
    tin += c.usage.prompt_tokens; tout += c.usage.completion_tokens
print("sdk openai", time.perf_counter() - start, n, tin, tout)
PY
"$venv/bin/python" "$work/sdk.py" "$port" "$n" >"$work/sdk"
echo count >&3
sleep 0.3
exec 3>&-
wait "$driver_pid" || true

echo "Sequential requests against the mock services on 127.0.0.1 (N=$n per service):"
printf '  %-10s %-9s %9s %9s %9s %9s\n' side service seconds requests tokensIn tokensOut
grep -E '^(router|sdk)' "$work/out" "$work/sdk" -h | while read -r side service secs reqs tin tout; do
  printf '  %-10s %-9s %9.3f %9s %9s %9s\n' "$side" "$service" "$secs" "$reqs" "$tin" "$tout"
done
for service in anthropic openai; do
  r="$(awk -v s="$service" '$1=="router" && $2==s {print $3}' "$work/out")"
  s="$(awk -v s="$service" '$1=="sdk" && $2==s {print $3}' "$work/sdk")"
  awk -v r="$r" -v s="$s" -v name="$service" \
    'BEGIN { printf "  %s: router %.3f s, SDK %.3f s, ratio %.3f (goal <= 0.5)\n", name, r, s, r / s }'
done
echo "  mock requests served in total: $(awk '/^count/ {print $2}' "$work/out")"
echo "  requests and tokens spent against real services: 0 (every address is 127.0.0.1)"
