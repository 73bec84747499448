// Reads a JSON array of texts and prints, for each, what the npm json5 package makes of it
// ({"ok": true, "value": ...} or {"ok": false}) and what JSON.parse does ("strict",
// "strictValue"). Non-finite numbers become the strings "NaN",
// "Infinity" and "-Infinity" so the comparison can see them, and lone surrogates (which UTF-8
// cannot hold) become U+FFFD, as in our reader.
import { createRequire } from "node:module";
import { readFileSync } from "node:fs";

const require = createRequire(import.meta.url);
// The package warns about U+2028 in strings; the corpus has them on purpose.
console.warn = () => {};
const JSON5 = require(process.argv[3] ?? "../../e2e/node_modules/json5");
const texts = JSON.parse(readFileSync(process.argv[2], "utf8"));
const wellFormed = (s) =>
  s.replace(
    /[\ud800-\udbff](?![\udc00-\udfff])|(?<![\ud800-\udbff])[\udc00-\udfff]/g,
    "\ufffd",
  );
const normalize = (v) => {
  if (typeof v === "number" && !Number.isFinite(v)) return String(v);
  if (typeof v === "string") return wellFormed(v);
  if (Array.isArray(v)) return v.map(normalize);
  if (v && typeof v === "object")
    return Object.fromEntries(
      Object.entries(v).map(([k, e]) => [wellFormed(k), normalize(e)]),
    );
  return v;
};
const results = texts.map((t) => {
  try {
    const json5 = { ok: true, value: normalize(JSON5.parse(t)) };
    try {
      return { ...json5, strict: true, strictValue: normalize(JSON.parse(t)) };
    } catch {
      return { ...json5, strict: false };
    }
  } catch {
    try {
      return { ok: false, strict: true, strictValue: normalize(JSON.parse(t)) };
    } catch {
      return { ok: false, strict: false };
    }
  }
});
process.stdout.write(JSON.stringify(results));
