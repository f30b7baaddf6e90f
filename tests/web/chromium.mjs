// The scenarios' browser driver for Debian's Chromium, through
// playwright-core (see scenarios.mjs for the interface). It also keeps what
// went wrong on any page: console errors, uncaught exceptions, and requests
// for anything but the page itself.
//
// KODRELL_CHROMIUM names the browser (default /usr/bin/chromium).
import { createRequire } from "node:module";
import path from "node:path";
import { NPM_DIR, env } from "./site.mjs";

const { chromium } = createRequire(path.join(NPM_DIR, "package.json"))("playwright-core");
const KEYS = { "Enter": "Enter", "Backspace": "Backspace", "Ctrl-D": "Control+d", "Ctrl-C": "Control+c",
  "Tab": "Tab", "Shift-Tab": "Shift+Tab", "Escape": "Escape", "Space": "Space" };
const PHONE = { viewport: { width: 390, height: 844 }, deviceScaleFactor: 3, isMobile: true, hasTouch: true };

export async function launch() {
  const browser = await chromium.launch({ executablePath: env("KODRELL_CHROMIUM", "/usr/bin/chromium") });
  const problems = [];
  return {
    problems,
    raw: browser,
    // Colour schemes a page can be switched to (by emulation).
    schemes: ["light", "dark"],
    close: () => browser.close(),
    async open(url, { phone = false } = {}) {
      const context = await browser.newContext(phone ? PHONE : {});
      const page = await context.newPage();
      // The page's own address, without its query: the one thing it may ask for.
      const own = url.split("?")[0];
      page.on("console", (message) => {
        if (message.type() === "error") problems.push(`console: ${message.text()}`);
      });
      page.on("pageerror", (error) => problems.push(`page error: ${error.message}`));
      page.on("request", (request) => {
        if (request.url().split("?")[0] !== own) problems.push(`request: ${request.url()}`);
      });
      await page.goto(url);
      return {
        raw: page,
        type: (text) => page.keyboard.type(text),
        press: (key) => page.keyboard.press(KEYS[key]),
        tap: (name) => page.getByRole("button", { name, exact: true }).tap(),
        evaluate: (fn, arg) => page.evaluate(fn, arg),
        reload: () => page.reload(),
        resize: (width, height) => page.setViewportSize({ width, height }),
        scheme: (colorScheme) => page.emulateMedia({ colorScheme }),
        close: () => context.close(),
      };
    },
  };
}
