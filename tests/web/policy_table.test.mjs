// The page's Content-Security-Policy as built (tools/inline.py writes it into
// the page's meta tag), read and parsed as a browser does, against a table
// of what each directive may allow. Anything more fails: a wildcard, a bare
// scheme, a host, 'unsafe-inline', 'unsafe-eval' or any keyword not in the
// table, a hash of anything but the page's own inline scripts and
// stylesheets, an unknown or repeated directive, a directive that does not
// fall back on default-src left out, or the policy itself missing or set
// after what it must govern. The violations a browser reports through whole
// games are policy.mjs's, in every engine.
// Environment: see site.mjs (tests/web/CMakeLists.txt sets it).
import { describe, test } from "node:test";
import assert from "node:assert/strict";
import crypto from "node:crypto";
import fs from "node:fs";
import path from "node:path";
import { PAGE } from "./site.mjs";

// What each directive may name. SCRIPTS and STYLES stand for the hashes of
// the page's own inline scripts and stylesheets, every one of them and
// nothing else. Left out, a fetch directive falls back on default-src
// ('none'); those that do not fall back must be given.
const SCRIPTS = Symbol("the page's scripts");
const STYLES = Symbol("the page's stylesheets");
const ALLOWED = {
  "default-src": ["'none'"],
  // 'wasm-unsafe-eval': WebAssembly, and no eval of JavaScript.
  "script-src": [SCRIPTS, "'wasm-unsafe-eval'"],
  "style-src": [STYLES],
  // The game's inlined WebAssembly, fetched from its data: URL, and the
  // host's robots.txt, which crawlers' and auditors' tools read from
  // within the page.
  "connect-src": ["'self'", "data:"],
  // The empty data: icon, and the app's icons.
  "img-src": ["'self'", "data:"],
  "manifest-src": ["'self'"],
  "worker-src": ["'self'"],
  "base-uri": ["'none'"],
  "form-action": ["'none'"],
};
const REQUIRED = ["default-src", "base-uri", "form-action"];
// Every directive of CSP Level 3 and its drafts that a meta tag may set.
const KNOWN = new Set(["default-src", "script-src", "script-src-elem", "script-src-attr", "style-src",
  "style-src-elem", "style-src-attr", "img-src", "font-src", "connect-src", "media-src", "object-src",
  "frame-src", "child-src", "worker-src", "manifest-src", "prefetch-src", "base-uri", "form-action",
  "upgrade-insecure-requests", "block-all-mixed-content", "require-trusted-types-for", "trusted-types",
  "webrtc", "fenced-frame-src"]);

const sha256 = (text) => `'sha256-${crypto.createHash("sha256").update(text, "utf8").digest("base64")}'`;

// What a source is, for a complaint.
function kind(source) {
  if (source.includes("*")) return "a wildcard";
  if (/^[a-z][a-z0-9+.-]*:$/i.test(source)) return "a bare scheme";
  if (/^'(sha256|sha384|sha512)-/.test(source)) return "a hash of nothing on the page";
  if (/^'.*'$/.test(source)) return "a keyword";
  return "a host";
}

// The page's policy and its inline elements: what the policy allows beyond
// the table, one complaint a line (none for a policy that allows no more).
export function complaints(html) {
  const metas = [...html.matchAll(/<meta\b[^>]*http-equiv="content-security-policy"[^>]*>/gi)];
  if (metas.length !== 1) return [`${metas.length} policies in meta tags, not one`];
  const governed = html.search(/<(script|style|link)\b/i);
  const found = [];
  if (governed !== -1 && governed < metas[0].index) found.push("the policy comes after a script, stylesheet or link");
  const content = metas[0][0].match(/\bcontent="([^"]*)"/i)?.[1] ?? "";
  const own = {
    [SCRIPTS]: new Set([...html.matchAll(/<script>([\s\S]*?)<\/script>/g)].map((m) => sha256(m[1]))),
    [STYLES]: new Set([...html.matchAll(/<style>([\s\S]*?)<\/style>/g)].map((m) => sha256(m[1]))),
  };
  const seen = new Set();
  // As a browser parses it: directives split at ";", tokens at blanks, the
  // name lower-cased; an empty one skipped, a repeated one ignored.
  for (const directive of content.split(";").map((d) => d.trim()).filter((d) => d !== "")) {
    const [rawName, ...sources] = directive.split(/[\t\n\f\r ]+/);
    const name = rawName.toLowerCase();
    if (seen.has(name)) {
      found.push(`${name} given twice (a browser ignores the second)`);
      continue;
    }
    seen.add(name);
    if (!KNOWN.has(name)) {
      found.push(`unknown directive ${name}`);
      continue;
    }
    const allowed = ALLOWED[name];
    if (!allowed) {
      found.push(`${name}: not in the table`);
      continue;
    }
    const hashes = allowed.filter((a) => typeof a === "symbol").map((a) => own[a]);
    for (const source of sources) {
      if (allowed.includes(source) || hashes.some((set) => set.has(source))) continue;
      found.push(`${name} allows ${source} (${kind(source)})`);
    }
    for (const set of hashes) {
      for (const hash of set) if (!sources.includes(hash)) found.push(`${name} lacks the page's own ${hash}`);
    }
  }
  for (const name of REQUIRED) if (!seen.has(name)) found.push(`${name} missing (it does not fall back on default-src)`);
  return found;
}

const PAGES = { "kodrell.html": PAGE, "the app's index.html": path.join(path.dirname(PAGE), "index.html") };

describe("the page's policy allows what its table allows and nothing more", () => {
  for (const [name, file] of Object.entries(PAGES)) {
    test(name, () => {
      assert.deepEqual(complaints(fs.readFileSync(file, "utf8")), []);
    });
  }
});

// The policy of `html` with `from` replaced by `to` (a regular expression
// or a string, within the policy alone).
function edited(html, from, to) {
  return html.replace(/(http-equiv="Content-Security-Policy" content=")([^"]*)/,
    (all, head, policy) => head + policy.replace(from, to));
}

// Loosened policies, each with what the check must say of it.
const LOOSENED = [
  ["the policy dropped", (h) => h.replace(/<meta http-equiv="Content-Security-Policy"[^>]*>/, ""), /0 policies/],
  ["script-src *", (h) => edited(h, /script-src [^;]*/, "script-src *"), /script-src allows \* \(a wildcard\)/],
  ["connect-src * data:", (h) => edited(h, "connect-src 'self' data:", "connect-src * data:"), /connect-src allows \*/],
  ["'unsafe-inline' for the scripts' hashes", (h) => edited(h, /script-src [^;]*/, "script-src 'unsafe-inline' 'wasm-unsafe-eval'"),
    /script-src allows 'unsafe-inline' \(a keyword\)/],
  ["'unsafe-inline' styles", (h) => edited(h, /style-src [^;]*/, "style-src 'unsafe-inline'"), /style-src allows 'unsafe-inline'/],
  ["'unsafe-eval'", (h) => edited(h, "'wasm-unsafe-eval'", "'unsafe-eval'"), /script-src allows 'unsafe-eval'/],
  ["a bare scheme", (h) => edited(h, "img-src 'self'", "img-src https: 'self'"), /img-src allows https: \(a bare scheme\)/],
  ["a host", (h) => edited(h, "worker-src 'self'", "worker-src 'self' cdn.example.org"), /worker-src allows cdn\.example\.org \(a host\)/],
  ["a script that is not the page's", (h) => edited(h, "'wasm-unsafe-eval'", `'wasm-unsafe-eval' ${sha256("alert(1)")}`),
    /a hash of nothing on the page/],
  ["default-src left out", (h) => edited(h, "default-src 'none'; ", ""), /default-src missing/],
  ["form-action left out", (h) => edited(h, "; form-action 'none'", ""), /form-action missing/],
  ["a directive misspelt", (h) => edited(h, "connect-src", "conect-src"), /unknown directive conect-src/],
  ["a directive given twice", (h) => edited(h, "default-src 'none'", "default-src *; default-src 'none'"), /default-src given twice|allows \*/],
  ["frames allowed", (h) => edited(h, "base-uri", "frame-src 'self'; base-uri"), /frame-src: not in the table/],
  ["the policy after a script", (h) => h.replace(/(<meta http-equiv="Content-Security-Policy"[^>]*>)([\s\S]*?<\/script>)/, "$2$1"),
    /after a script/],
];

test("each way of loosening the built page's policy fails the check", () => {
  const html = fs.readFileSync(PAGE, "utf8");
  const before = complaints(html);
  for (const [what, loosen, expected] of LOOSENED) {
    const loosened = loosen(html);
    // A page that is as loose already must say so already.
    const said = loosened === html ? before : complaints(loosened).filter((c) => !before.includes(c));
    assert.ok(said.some((c) => expected.test(c)), `${what}: the check said ${JSON.stringify(said)}`);
  }
});
