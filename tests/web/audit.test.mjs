// The page audited by Lighthouse on its phone and its desktop (audit.mjs):
// first contentful paint, layout shift and the four categories' scores
// within their goals (audit.mjs's GOALS). A failure gives the figures and
// the audits that cost the categories their points.
// Environment: see site.mjs (tests/web/CMakeLists.txt sets it).
import { after, before, test } from "node:test";
import assert from "node:assert/strict";
import { FORM_FACTORS, describe, openAuditor, shortfalls } from "./audit.mjs";

let auditor;

before(async () => {
  auditor = await openAuditor();
});

after(() => auditor?.close());

for (const formFactor of FORM_FACTORS) {
  test(`Lighthouse on its ${formFactor}: first paint, layout shift and scores within their goals`, async () => {
    const result = await auditor.audit(formFactor);
    console.log(describe(result));
    assert.deepEqual(shortfalls(result), [], `the audits short of full marks: ${result.missed.join(", ")}`);
  });
}
