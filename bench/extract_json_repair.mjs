// The same corpus through npm jsonrepair and JSON.parse, timed in-process like the C++ tool:
//   <file> <bytes> <median ms per call> <recovered 0|1> -
import { createRequire } from "node:module";
import { readdirSync, readFileSync } from "node:fs";
import { join, resolve } from "node:path";

const require = createRequire(import.meta.url);
const [dir, minSecondsArg, modules] = process.argv.slice(2);
const { jsonrepair } = require(resolve(modules, "jsonrepair"));
const minSeconds = Number(minSecondsArg ?? 0.5);

const canonical = (v) => {
  if (Array.isArray(v)) return v.map(canonical);
  if (v && typeof v === "object")
    return Object.fromEntries(
      Object.keys(v)
        .sort()
        .map((k) => [k, canonical(v[k])]),
    );
  return v;
};

for (const name of readdirSync(dir)
  .filter((n) => n.endsWith(".txt"))
  .sort()) {
  const text = readFileSync(join(dir, name), "utf8");
  const expected = JSON.stringify(
    canonical(
      JSON.parse(
        readFileSync(
          join(dir, name.replace(/\.txt$/, ".expected.json")),
          "utf8",
        ),
      ),
    ),
  );
  const times = [];
  let value = null;
  const begin = performance.now();
  do {
    const t0 = performance.now();
    try {
      value = JSON.parse(jsonrepair(text));
    } catch {
      value = null;
    }
    times.push(performance.now() - t0);
  } while (
    times.length < 3 ||
    (performance.now() - begin < minSeconds * 1000 && times.length < 200)
  );
  times.sort((a, b) => a - b);
  const recovered =
    value !== null && JSON.stringify(canonical(value)) === expected;
  console.log(
    `${name} ${Buffer.byteLength(text)} ${times[Math.floor(times.length / 2)].toFixed(3)} ${recovered ? 1 : 0} -`,
  );
}
