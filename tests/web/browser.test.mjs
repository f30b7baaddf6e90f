// Whole games of Kodrell on its page, in headless Chromium (Debian's, driven
// by playwright-core), served by web/serve.py on 127.0.0.1.
//
// The screen is read from the terminal's buffer (window.kodrell.term), as a
// person sees it: typed answers echoed after the prompt, lines without their
// trailing blanks. Answers are typed only once the game asks for one.
// Environment: see page_helpers.mjs (tests/web/CMakeLists.txt sets it).
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import {
  CLOSING, CODES, OVER, PROMPT, RULES_FIRST_LINE, asScreen, firstDifference, gameLines,
  launchBrowser, modelGame, nextQuestion, playHonestly, screen, startServer, waitFor,
} from "./page_helpers.mjs";

let server;
let browser;
// Console errors, uncaught exceptions and requests to any other host, of
// any page or worker.
const problems = [];

async function openPage(query = "") {
  const page = await browser.newPage();
  page.on("console", (message) => {
    if (message.type() === "error") problems.push(`console: ${message.text()}`);
  });
  page.on("pageerror", (error) => problems.push(`page error: ${error.message}`));
  page.on("request", (request) => {
    const url = request.url();
    if (!url.startsWith(server.origin + "/") && !url.startsWith("data:")) {
      problems.push(`request to another host: ${url}`);
    }
  });
  page.on("worker", (worker) => {
    worker.on("console", (message) => {
      if (message.type() === "error") problems.push(`worker console: ${message.text()}`);
    });
  });
  await page.goto(server.origin + "/" + query);
  return page;
}

// After the closing text the game must still wait; Enter ends it with
// status 0, and the page says so.
async function endWithEnter(page) {
  await new Promise((resolve) => setTimeout(resolve, 300));
  assert.equal(await page.evaluate(() => window.kodrell.state), "playing",
    "the game did not wait for Enter after the closing text");
  assert.equal((await screen(page)).at(-1), CLOSING);
  await page.keyboard.press("Enter");
  const lines = await waitFor(page, "end of the game",
    (l, s) => s.state === "over" && l.at(-1) === OVER);
  assert.equal(await page.evaluate(() => window.kodrell.status), 0);
  return lines;
}

before(async () => {
  server = await startServer();
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  server?.stop();
});

describe("the page plays the game", () => {
  test("a replayed game, typed with Backspace corrections, shows the model's screen", async () => {
    const clock = 1700000000;
    const game = modelGame(clock, ["--secret", "5012"]);
    assert.ok(game.lines.length >= 4, "a game of a few turns");
    const page = await openPage(`?t=${clock}`);
    // Every answer is first mistyped, then corrected with Backspace.
    const typing = async (answer) => {
      await page.keyboard.type(answer + "x-");
      await page.keyboard.press("Backspace");
      await page.keyboard.press("Backspace");
      if (answer.length > 0) {
        await page.keyboard.press("Backspace");
        await page.keyboard.type(answer.slice(-1));
      }
    };
    await playHonestly(page, "5012", typing);
    const lines = await endWithEnter(page);
    const problem = firstDifference(gameLines(lines), asScreen(game.screen));
    assert.equal(problem, null, problem);
    assert.match(game.stdout, /I found your code 5012 in \d+ guesses/);
    await page.close();
  });

  test("honest games on the real clock, one after the other on one page", async () => {
    const page = await openPage();
    // The second secret follows the suite's seed rule: fixed under CI=true,
    // KODRELL_SEED to replay, fresh otherwise; printed either way.
    const seed = process.env.KODRELL_SEED !== undefined ? Number(process.env.KODRELL_SEED)
      : process.env.CI === "true" ? 20261215 : Math.floor(Math.random() * 1e9);
    const secrets = ["9876", CODES[seed % CODES.length]];
    console.log(`browser test seed: ${seed} (secret ${secrets[1]}); replay with KODRELL_SEED=${seed}`);
    for (const [round, secret] of secrets.entries()) {
      if (round > 0) {
        await page.keyboard.press("Enter");  // play again
        await waitFor(page, "a new game",
          (lines, s) => s.state === "playing" && lines[0] === RULES_FIRST_LINE);
      }
      const lines = await playHonestly(page, secret);
      assert.match(lines.at(-3),
        new RegExp(`^Computer: I found your code ${secret} in \\d+ guesses\\. Can you beat me\\?$`),
        `secret ${secret}`);
      await endWithEnter(page);
    }
    assert.equal(await page.evaluate(() => window.kodrell.games), 2);
    await page.close();
  });

  test("screen reader mode gives assistive technology the game's text", async () => {
    const page = await openPage("?reader=1");
    await nextQuestion(page, 1);
    // The tree follows the screen after a short debounce.
    await page.waitForFunction(() => /guess out of 4536 feasible solution is: \d{4}/.test(
      document.querySelector(".xterm-accessibility-tree")?.textContent ?? ""), null, { timeout: 5000 });
    assert.ok(await page.locator("#reader").isChecked());
    await page.close();
  });

  test("served without the isolation headers, the page says what the host must send", async () => {
    const page = await browser.newPage();
    page.on("pageerror", (error) => problems.push(`page error: ${error.message}`));
    await page.route("**/*", async (route) => {
      const response = await route.fetch();
      const headers = { ...response.headers() };
      delete headers["cross-origin-opener-policy"];
      delete headers["cross-origin-embedder-policy"];
      await route.fulfill({ response, headers });
    });
    await page.goto(server.origin + "/");
    const lines = await waitFor(page, "the page's explanation", (_, s) => s.state === "unavailable");
    assert.match(lines.join(" "), new RegExp("must send the headers Cross-Origin-Opener-Policy: " +
      "same-origin and Cross-Origin-Embedder-Policy: require-corp"));
    await page.close();
  });
});

describe("control keys", () => {
  test("Ctrl-D on an empty line is end of input, as on a console", async () => {
    const clock = 1234567890;
    const page = await openPage(`?t=${clock}`);
    await nextQuestion(page, 1);
    await page.keyboard.type("--");
    await page.keyboard.press("Enter");
    await nextQuestion(page, 2);
    await page.keyboard.press("Control+d");
    // The game reads the end of its input and runs to an end by itself.
    const lines = await waitFor(page, "end of the game",
      (l, s) => s.state === "over" && l.at(-1) === OVER);
    assert.equal(await page.evaluate(() => window.kodrell.status), 0);
    const game = modelGame(clock, ["--input=--\\n"]);
    const problem = firstDifference(gameLines(lines), asScreen(game.screen));
    assert.equal(problem, null, problem);
    await page.close();
  });

  test("Ctrl-D after part of a line hands that part over; the line goes on", async () => {
    const page = await openPage();
    const first = await nextQuestion(page, 1);
    const guess = first.at(-2).slice(-4);
    await page.keyboard.type("++");
    await page.keyboard.press("Control+d");
    await page.keyboard.type("++");
    await page.keyboard.press("Enter");
    const lines = await waitFor(page, "closing text", (l) => l.at(-1) === CLOSING);
    assert.ok(lines.includes(`Computer: I found your code ${guess} in 1 guesses. Can you beat me?`),
      lines.slice(-4).join("\n"));
    await endWithEnter(page);
    await page.close();
  });

  test("Ctrl-C stops the game and a new one can be played", async () => {
    const page = await openPage();
    await nextQuestion(page, 1);
    await page.keyboard.type("+-");
    await page.keyboard.press("Control+c");
    const lines = await waitFor(page, "stopped game",
      (l, s) => s.state === "over" && l.at(-1).startsWith("The game was stopped."));
    assert.equal(await page.evaluate(() => window.kodrell.status), null);
    assert.deepEqual(lines.slice(-2),
      [`${PROMPT} +-^C`, "The game was stopped. Press Enter to play again."]);
    await page.keyboard.press("Enter");
    const again = await nextQuestion(page, 1);
    assert.equal(again[0], RULES_FIRST_LINE);
    await page.keyboard.type("++++");
    await page.keyboard.press("Enter");
    await waitFor(page, "closing text", (l) => l.at(-1) === CLOSING);
    await endWithEnter(page);
    await page.close();
  });
});

test("no page or worker wrote a console error, threw, or asked another host", () => {
  assert.deepEqual(problems, []);
});
