// The page: the console game (kodrell-game.js, built by emscripten) on the
// page's own thread, its text in the page's own HTML. What the game writes
// goes into the transcript as plain text; the line it leaves open (its
// prompt) stands before a native text field, in which the player edits an
// answer as in any field. Enter hands the game the line with its line end
// and echoes it after the prompt, as a console does; Ctrl-D hands over what
// is typed (nothing, on an empty field: end of input); Ctrl-C, with nothing
// selected, stops the game.
//
// Beside the game stand the aids for a player who errs (web/aids.js reads
// the game's text and knows its rules): Enter on a line the game would take
// as a lie, or on an answer "Your code" would not give, warns once before
// it hands the line over; "Take back" (Ctrl+Z in the empty field) replays
// the game silently to the guess before its last answer; "Which answer was
// wrong?" names it at an end; the table "Your game" shows each guess. At the
// game's closing line one Enter hands it its key and starts the next game.
//
// The game's terminal is web/kodrell_io.js: a write comes to showOutput() at
// once; a read takes the next hand-over (handOver()), and the game sleeps
// until there is one.
//
// `?t=SECONDS` freezes the game's clock at that second, so that a game can
// be replayed exactly. `?reader=...`, from the time the page had a screen
// reader mode, is accepted and changes nothing.
//
// Each time the game waits, a polite live region announces what it wrote
// since it last waited: its lines in order, a listing of codes by its size
// only. At the end the status line says how the game ended and how to play
// again.
//
// window.kodrell tells how the game stands: state ("playing" or "over"),
// reading (true while the game sleeps until it is handed input), status
// (the exit status of the game that ended last; null when it was stopped or
// none has ended), games (how many have been started; a take-back is not
// one), lineLimit (the longest line the game is handed), blocked (what the
// browser refused under the page's Content-Security-Policy: nothing, or the
// page has a fault) and text (the game's text so far as a console shows it:
// what it wrote and every line sent; after a take-back, the game as
// replayed).
"use strict";

(() => {
  const blocked = [];
  document.addEventListener("securitypolicyviolation", (event) => {
    blocked.push(`${event.effectiveDirective} ${event.blockedURI}`);
  });
  const params = new URLSearchParams(window.location.search);
  const statusLine = document.getElementById("status");
  const againButton = document.getElementById("again");
  const transcript = document.getElementById("transcript");
  const openLine = document.getElementById("prompt");
  const field = document.getElementById("answer");
  const overLine = document.getElementById("over");
  const log = document.getElementById("announcements");

  if (typeof KodrellGame === "undefined") {
    // The source web/index.html, opened as it is: its scripts are not beside it.
    transcript.textContent = "This is the page's source. Build the game with `make web` and open " +
      "build/web/kodrell.html (see doc/web.md).";
    return;
  }

  const frozen = /^[0-9]+$/.test(params.get("t") ?? "") ? Number(params.get("t")) * 1000 : null;
  // A finger for a pointer: answer keys on the page, and no focus in the
  // field until it is tapped, which would bring up the phone's own keyboard.
  const touch = window.matchMedia("(pointer: coarse)").matches;

  // A console keeps at most 4095 characters of a line (Linux's: 4096 with
  // the line end); the field takes no more (its maxlength), and a pasted
  // line is cut there.
  const LINE_LIMIT = 4095;
  const page = { state: "starting", reading: false, status: null, games: 0, lineLimit: LINE_LIMIT,
    blocked, text: "" };
  window.kodrell = page;

  // The game's clock: the frozen second, or the real one. Every reading the
  // game takes is kept with the game (`readings`).
  function clockReading() {
    const now = frozen ?? Date.now();
    if (game) game.readings.push(now);
    return now;
  }

  // Text into an element, joined to its last text node. A line may break
  // after each bar of a listing's row (<wbr>), which no browser breaks at
  // by itself: its codes wrap whole.
  function addText(element, text) {
    for (const part of text.split(/(?<=\|)/)) {
      if (part === "") continue;
      const last = element.lastChild;
      if (last && last.nodeType === Node.TEXT_NODE) last.appendData(part);
      else element.append(part);
      if (part.endsWith("|")) element.append(document.createElement("wbr"));
    }
  }
  // The open line is finished (a line end came): it joins the transcript.
  function closeLine() {
    for (const node of [...openLine.childNodes]) {
      if (node.nodeType === Node.TEXT_NODE) {
        addText(transcript, node.data);
        node.remove();
      } else {
        transcript.append(node);
      }
    }
    addText(transcript, "\n");
  }
  // The field's accessible name is the open line (the prompt); with none,
  // what the field is for.
  function nameField() {
    const prompt = openLine.textContent.trim();
    if (prompt !== "") field.removeAttribute("aria-label");
    else field.setAttribute("aria-label", page.state === "over" ? "Press Enter to play again" : "Your answer");
  }
  // The open line's place in the window, where the next answer goes (and
  // the page's line under a finished game).
  let following = false;
  function followPrompt() {
    if (following) return;
    following = true;
    window.requestAnimationFrame(() => {
      following = false;
      field.parentElement.scrollIntoView({ block: "nearest", inline: "nearest" });
      if (!overLine.hidden) overLine.scrollIntoView({ block: "nearest", inline: "nearest" });
    });
  }

  // A change of zoom is one of the window's size.
  window.addEventListener("resize", followPrompt);

  // Text shown as a console shows it: the game's own, or a sent line
  // (`sent`), which is set apart. Every line end closes the open line.
  function show(text, sent) {
    page.text += text;
    const lines = text.split("\n");
    lines.forEach((line, i) => {
      if (i > 0) closeLine();
      if (line === "") return;
      if (!sent) return addText(openLine, line);
      const mark = document.createElement("b");
      mark.className = "sent";
      mark.textContent = line;
      openLine.append(mark);
    });
    nameField();
    followPrompt();
  }

  // The one place where the game's output comes to the page.
  function showOutput(text) {
    show(text, false);
    written += text;
  }

  // What the game wrote since it last waited, and what it wrote before each
  // wait of this game, as the lines to announce.
  let written = "";
  let turns = [];
  const latin1 = new TextDecoder("latin1");
  // A listing's rows: codes, each followed by a bar.
  const LISTING_ROW = /^([0-9]{4}\|)+$/;
  function announcedLines(text) {
    const lines = [];
    let listed = 0;
    for (const line of text.split(/\r?\n/).map((l) => l.trim())) {
      if (LISTING_ROW.test(line)) {
        listed += line.split("|").length - 1;
        continue;
      }
      if (listed > 0) lines.push(`${listed} ${listed === 1 ? "code" : "codes"} listed`);
      listed = 0;
      if (line !== "") lines.push(line);
    }
    if (listed > 0) lines.push(`${listed} ${listed === 1 ? "code" : "codes"} listed`);
    return lines;
  }
  // One paragraph for each wait of the game, its lines in order, each after
  // a line break: Chromium reports paragraphs added to a live region at one
  // time in no fixed order, and a screen reader speaks them as reported,
  // while one paragraph is spoken whole. The region holds this game's
  // paragraphs (some 12 at most).
  function announce(lines) {
    const p = document.createElement("p");
    lines.forEach((line, i) => p.append(...(i > 0 ? [document.createElement("br")] : []), line));
    held.push(p);
    if (held.length === 1) release();
  }
  // A paragraph is added once the page has loaded and settled, after the
  // frame that draws what the game wrote, when the browser is next idle.
  // Paragraphs go one at a time. When the page opens as the browser starts,
  // Orca, still catching up with the browser, can drop what a live region
  // says until the focus moves into the page, and Firefox tells of that
  // focus only once its accessibility tree has caught up with the page,
  // under load well after the load event: so the first waits until two
  // frames have passed with nothing in the page changed.
  let held = [];
  let loaded = false;
  const settled = () => whenSettled(() => {
    loaded = true;
    if (held.length > 0) release();
  });
  if (document.readyState === "complete") settled();
  else window.addEventListener("load", settled, { once: true });
  // Calls fn once two frames in a row have drawn no change to the page (at
  // most some 120 frames on: a page that never settles is not kept silent).
  function whenSettled(fn) {
    let changed = true;
    let quiet = 0;
    let frames = 0;
    const changes = new MutationObserver(() => { changed = true; });
    changes.observe(document, { subtree: true, childList: true, attributes: true, characterData: true });
    const frame = () => {
      quiet = changed ? 0 : quiet + 1;
      changed = false;
      frames += 1;
      if (quiet < 2 && frames < 120) return window.requestAnimationFrame(frame);
      changes.disconnect();
      return fn();
    };
    window.requestAnimationFrame(frame);
  }
  // Once the browser is idle: it has told assistive technology of what
  // changed before (WebKit has no idle callback: at the next frame).
  const idle = (fn) => (window.requestIdleCallback ?? window.requestAnimationFrame)(() => fn());
  function release() {
    if (!loaded) return;
    const queue = held;
    window.requestAnimationFrame(() => idle(() => {
      if (queue !== held) return;  // The log was cleared since.
      log.append(queue.shift());
      if (queue.length > 0) release();
      // What waits for the log goes a frame and an idle time later, so that
      // the browser tells of the two changes apart.
      else window.requestAnimationFrame(() => idle(() => afterLog.splice(0).forEach((fn) => fn())));
    }));
  }
  // What waits until the log has said all it holds.
  let afterLog = [];
  function whenLogSaid(fn) {
    if (held.length === 0) fn();
    else afterLog.push(fn);
  }
  function clearLog() {
    log.replaceChildren();
    held = [];
    afterLog = [];
  }
  // The game waits (or has ended): what it wrote since is one turn.
  function endTurn() {
    const lines = announcedLines(written);
    written = "";
    if (lines.length === 0) return;
    turns.push(lines);
    announce(lines);
  }

  let game = null;

  // The one place where input is handed to the game: `line` as typed (a
  // line end at its end if Enter sent it), echoed as a console echoes it.
  // An empty hand-over is end of input.
  function handOver(line) {
    if (!game || page.state !== "playing") return;
    const current = game;
    show(line, true);
    const bytes = new TextEncoder().encode(line);
    if (current.waiting) {
      const wake = current.waiting;
      current.waiting = null;
      page.reading = false;
      wake(bytes);
    } else {
      current.handed.push(bytes);
    }
  }
  // Sends what the field holds, cut to a line's limit, with `end` after it.
  function send(end) {
    const line = field.value.slice(0, LINE_LIMIT);
    field.value = "";
    handOver(line + end);
  }

  // Ctrl-C (or Ctrl-\) stops the game, as it would stop the console game:
  // "^C" shows after what was typed, and the game never gets that line.
  function stop() {
    if (!game || page.state !== "playing") return;
    const typed = field.value.slice(0, LINE_LIMIT);
    field.value = "";
    show(typed, true);
    show("^C\n", false);
    finish(game, null, "The game was stopped.");
  }

  field.addEventListener("keydown", (event) => {
    if (event.isComposing || event.altKey || event.metaKey) return;
    const key = event.key.toLowerCase();
    if (event.key === "Enter" && !event.ctrlKey && !event.shiftKey) {
      event.preventDefault();
      if (page.state === "over") start();
      else if (game.closing) playAgain();
      else sendAnswer();
    } else if (event.ctrlKey && key === "z" && !event.shiftKey && field.value === "") {
      event.preventDefault();
      takeBack();
    } else if (event.ctrlKey && key === "d") {
      event.preventDefault();
      send("");
    } else if (event.ctrlKey && (key === "c" || key === "\\") &&
               field.selectionStart === field.selectionEnd && window.getSelection().isCollapsed) {
      event.preventDefault();
      stop();
    }
  });

  // A paste lands in the field as in any field. Where it holds line ends,
  // each sends the line before it, as on a console; what follows the last
  // stays in the field.
  field.addEventListener("paste", (event) => {
    const pasted = event.clipboardData?.getData("text/plain") ?? "";
    if (!/[\r\n]/.test(pasted) || page.state !== "playing") return;
    event.preventDefault();
    const before = field.value.slice(0, field.selectionStart);
    const after = field.value.slice(field.selectionEnd);
    const lines = (before + pasted).split(/\r\n|\r|\n/);
    const rest = lines.pop();
    for (const line of lines) {
      field.value = line;
      send("\n");
    }
    field.value = (rest + after).slice(0, LINE_LIMIT);
    const caret = Math.min(rest.length, LINE_LIMIT);
    field.setSelectionRange(caret, caret);
  });

  // The answer keys type into the field as the keyboard does; pressing one
  // does not take the focus from where it is.
  for (const key of document.querySelectorAll("#keys button")) {
    key.addEventListener("mousedown", (event) => event.preventDefault());
    key.addEventListener("click", () => {
      const sign = key.dataset.key;
      if (sign === "Enter") {
        if (page.state === "over") start();
        else if (game.closing) playAgain();
        else sendAnswer();
        return;
      }
      let from = field.selectionStart ?? field.value.length;
      const to = field.selectionEnd ?? from;
      if (sign === "Backspace") {
        if (from === to && from > 0) from -= 1;
        field.setRangeText("", from, to, "end");
      } else if (field.value.length - (to - from) < LINE_LIMIT) {
        field.setRangeText(sign, from, to, "end");
      }
    });
  }

  function start() {
    const current = { handed: [], waiting: null, readings: [], live: true, console: "" };
    game = current;
    page.state = "playing";
    page.reading = false;
    page.games += 1;
    page.text = "";
    transcript.replaceChildren();
    openLine.replaceChildren();
    field.value = "";
    overLine.hidden = true;
    overLine.textContent = "";
    againButton.hidden = true;
    statusLine.textContent = "";
    written = "";
    turns = [];
    clearLog();
    nameField();
    resetAids();
    // The open line is scrolled to once the game has written (followPrompt).
    if (!touch) field.focus({ preventScroll: true });
    runGame(current, null);
  }

  // The game's text with each line it was handed where it took it, as a
  // console shows a game that is typed each answer when it asks
  // (current.console: what the aids read). A line typed ahead shows in
  // window.kodrell.text where it was typed.
  const utf8 = new TextDecoder();
  function taken(current, bytes) {
    current.console += utf8.decode(bytes);
    return bytes;
  }

  // Runs a game of `current`: live, or first (with a `replay` plan) silently
  // replayed, its output and hand-overs kept in replay.chunks, until it
  // waits after the plan's last hand-over (replay.done(true)) or goes
  // otherwise than the plan says (replay.done(false)).
  function runGame(current, replay) {
    KodrellGame({
      kodrellRead: () => {
        if (!current.live) {
          if (replay.handOvers.length > 0) {
            const line = replay.handOvers.shift();
            replay.chunks.push([line, true]);
            return new TextEncoder().encode(line);
          }
          replay.done(true);
          return new Promise((resolve) => { current.waiting = (bytes) => resolve(taken(current, bytes)); });
        }
        if (current !== game) return new Promise(() => {});
        endTurn();
        aidsAtWait();
        if (current.handed.length > 0) return taken(current, current.handed.shift());
        page.reading = true;
        return new Promise((resolve) => { current.waiting = (bytes) => resolve(taken(current, bytes)); });
      },
      kodrellWrite: (fd, bytes) => {
        if (!current.live) replay?.chunks.push([latin1.decode(bytes), false]);
        else if (current === game && page.state === "playing") {
          const text = latin1.decode(bytes);
          current.console += text;
          showOutput(text);
        }
      },
      kodrellNow: () => {
        if (current.live) return clockReading();
        const now = replay.clock[current.readings.length] ?? Date.now();
        current.readings.push(now);
        return now;
      },
      onExit: (status) => (current.live ? finish(current, status, "The game is over.") : replay?.done(false)),
    }).catch((error) => (current.live ? finish(current, null, "The game could not run: " + error)
      : replay?.done(false)));
  }

  // How a game that has ended ended, in its own words: what it wrote after
  // it last read an answer, less its closing line, whose key has been
  // pressed (or whose input has ended); the closing line itself when it is
  // all the game wrote (the end after ten guesses).
  function finalReport() {
    const last = written.trim() !== "" ? announcedLines(written) : (turns.at(-1) ?? []);
    return (last.length > 1 ? last.slice(0, -1) : last).map(sentence).join(" ");
  }
  // A line said as a sentence of its own: the game's liar report ends
  // with no full stop.
  const sentence = (line) => (/[.!?]$/.test(line) ? line : `${line}.`);

  function finish(current, status, text) {
    if (current !== game || page.state !== "playing") return;
    // Enter at the game's closing line hands it its key and plays again.
    if (current.again && status !== null) {
      page.status = status;
      start();
      return;
    }
    const report = status === null ? "" : finalReport() + " ";
    endTurn();
    // A game stopped while it waits for a line never gets one.
    current.waiting = null;
    page.reading = false;
    page.state = "over";
    page.status = status;
    overLine.textContent = text + " Press Enter to play again.";
    overLine.hidden = false;
    nameField();
    followPrompt();
    statusLine.textContent = report + text + " Press Enter or the button to play again.";
    againButton.hidden = false;
    aidsAtWait();
  }

  // The aids for a player who errs (web/aids.js): what they say and show
  // beside the game. The game itself is never told: it reads what the
  // player sends, as it stands.
  const aids = window.KodrellAids;
  const warning = document.getElementById("warning");
  const codeField = document.getElementById("code");
  const codeProblem = document.getElementById("code-problem");
  const honestButton = document.getElementById("honest");
  const takeBackButton = document.getElementById("take-back");
  const whichButton = document.getElementById("which");
  const backToButton = document.getElementById("back-to");
  const aidSays = document.getElementById("aid-says");
  const result = document.getElementById("result");
  const table = document.querySelector("#your-game tbody");
  // The game as last read (aids.readGame), and the line last warned of,
  // which goes to the game as it is when it is sent again unchanged.
  let reading = aids.readGame("");
  let warned = null;
  let answered = false;

  // An answer as the player reads it: its signs, then in words.
  const spoken = (answer) => (answer === "" ? aids.answerWords("") : `${answer}, ${aids.answerWords(answer)}`);
  function say(text) {
    aidSays.textContent = text;
  }
  function warn(text) {
    warning.textContent = text;
  }
  function resetAids() {
    reading = aids.readGame("");
    warned = null;
    warn("");
    say("");
    result.hidden = true;
    result.replaceChildren();
    whichButton.hidden = true;
    backToButton.hidden = true;
    table.replaceChildren();
    folded = 0;
  }

  // The guess the game waits for an answer to, when it waits for one.
  function waitingTurn() {
    const turn = reading.turns.at(-1);
    return turn && turn.answer === null && reading.end === null && !answered && page.state === "playing"
      ? turn : null;
  }

  // "Your code", when it holds a code; else null, its problem shown once
  // it is asked for (`asked`) or is four characters long.
  function yourCode(asked) {
    const text = codeField.value.trim();
    const problem = text === "" ? (asked ? "Type your code first: four different digits, the first not 0." : null)
      : aids.codeProblem(text);
    const shown = problem !== null && (asked || text.length >= 4);
    codeProblem.textContent = shown ? problem : "";
    codeProblem.hidden = !shown;
    if (shown) codeField.setAttribute("aria-invalid", "true");
    else codeField.removeAttribute("aria-invalid");
    return problem === null && text !== "" ? text : null;
  }
  codeField.addEventListener("input", () => yourCode(false));
  codeField.addEventListener("change", () => yourCode(codeField.value.trim() !== ""));

  // Enter: the line goes to the game, unless the game would take it as a
  // lie, or "Your code" answers otherwise; then a warning says why, once.
  function sendAnswer() {
    const line = field.value.slice(0, LINE_LIMIT);
    const turn = waitingTurn();
    if (turn && line !== warned) {
      const code = yourCode(false);
      const honest = code && aids.score(code, turn.guess);
      const reason = aids.lieReason(line) ?? (code && aids.passes(line) && line !== honest
        ? `Your code ${code} answers ${turn.guess} with ${spoken(honest)}.` : null);
      if (reason) {
        warned = line;
        warn(`${reason} Press Enter again to send it as it is.`);
        return;
      }
    }
    warned = null;
    warn("");
    say("");
    send("\n");
    // Until the game next waits, no guess waits for an answer.
    answered = true;
  }
  field.addEventListener("input", () => {
    if (field.value !== warned) warn("");
  });

  honestButton.addEventListener("click", () => {
    const code = yourCode(true);
    const turn = waitingTurn();
    if (!code) {
      codeField.focus();
      return;
    }
    if (!turn) {
      say("The game is not waiting for an answer.");
      return;
    }
    const honest = aids.score(code, turn.guess);
    say(`Your code ${code} answers guess ${turn.number}, ${turn.guess}, with ${spoken(honest)}.`);
  });

  // Take back: the game replayed to the guess of `number` (by default the
  // last one answered), silently, with the clock readings it took and the
  // lines it was handed before; shown only when what it writes is what it
  // wrote.
  let replaying = false;
  async function takeBack(number) {
    if (replaying || !game) return;
    say("");
    const plan = aids.takeBack(aids.readGame(game.console), game.readings, number);
    if (!plan) {
      say("There is no answer to take back.");
      return;
    }
    replaying = true;
    const current = { handed: [], waiting: null, readings: [], live: false, console: "" };
    const replay = { handOvers: [...plan.handOvers], clock: plan.clock, chunks: [], done: null };
    const same = await new Promise((resolve) => {
      replay.done = resolve;
      runGame(current, replay);
    });
    replay.done = () => {};
    replaying = false;
    const text = replay.chunks.map(([part]) => part).join("");
    if (!same || text !== plan.text || current.readings.length !== plan.clock.length) {
      say("The game would not replay as it was, so it stays as it is.");
      return;
    }
    current.live = true;
    current.console = text;
    game = current;
    page.state = "playing";
    page.text = "";
    transcript.replaceChildren();
    openLine.replaceChildren();
    field.value = "";
    overLine.hidden = true;
    againButton.hidden = true;
    statusLine.textContent = "";
    for (const [part, sent] of replay.chunks) show(part, sent);
    written = "";
    turns = [];
    clearLog();
    resetAids();
    page.reading = true;
    aidsAtWait();
    const turn = waitingTurn();
    say(`Taken back to guess ${turn.number}, ${turn.guess}, out of ${turn.outOf} codes. ` +
      "Answer it again.");
    if (!touch) field.focus();
  }
  takeBackButton.addEventListener("click", () => takeBack());

  // Which answer was wrong: the first answer that "Your code" would not
  // have given, and the answer it gives.
  whichButton.addEventListener("click", () => {
    const code = yourCode(true);
    if (!code) {
      codeField.focus();
      return;
    }
    const wrong = aids.wrongAnswer(reading, code);
    backToButton.hidden = !wrong;
    if (!wrong) {
      say(`Every answer fits your code ${code}.`);
      return;
    }
    say(`Your answer to guess ${wrong.number}, ${wrong.guess}, was ${wrong.sent || "an empty line"}; ` +
      `your code ${code} answers it with ${spoken(wrong.honest)}.`);
    backToButton.textContent = `Take back to guess ${wrong.number}`;
    backToButton.dataset.number = wrong.number;
  });
  backToButton.addEventListener("click", () => takeBack(Number(backToButton.dataset.number)));

  // The end as a result: a win as a win, in the game's words; the others
  // with the ways to mend them.
  const RESULTS = {
    win: (end) => [`Found in ${end.guesses} guesses`, `The computer found your code ${end.code}.`],
    found: (end) => [`Found in ${end.guesses} guesses`,
      `The computer found your code ${end.code}: the only code that fits your answers.`],
    none: () => ["No code fits your answers", "One of them was wrong: take it back, or find which."],
    liar: () => ["An answer that cannot be", "The game took your last answer as a lie: take it back."],
    ten: () => ["Ten guesses", "The game has made its ten guesses."],
    input: () => ["The input ended", "The game read the end of its input."],
  };

  // Listings of more than a screen, folded to a part of the window with a
  // control that unfolds them: their text stays in the transcript (and in
  // its rendered text: the control's words are drawn by the style sheet,
  // from its data-label, and it is named by its aria-label).
  const LISTING_HEADER = "Here is a list of possible solutions: \n";
  let folded = 0;
  function foldListings() {
    const whole = transcript.textContent;
    const walker = document.createTreeWalker(transcript, NodeFilter.SHOW_TEXT);
    let node = walker.nextNode();
    let base = 0;
    // The text node and offset at `at` in the transcript's text.
    const point = (at) => {
      while (node && base + node.length < at) {
        base += node.length;
        node = walker.nextNode();
      }
      return [node, at - base];
    };
    const found = [];
    for (let at = whole.indexOf(LISTING_HEADER); at >= 0; at = whole.indexOf(LISTING_HEADER, at + 1)) {
      const first = at + LISTING_HEADER.length;
      const rows = whole.slice(first).match(/^(?:\d{4}\|\n?)*\d{4}\|/);
      if (rows) found.push([first, first + rows[0].length, rows[0].split("|").length - 1]);
    }
    for (const [index, [from, to, codes]] of found.entries()) {
      if (index < folded) continue;
      const range = document.createRange();
      range.setStart(...point(from));
      range.setEnd(...point(to));
      const listing = document.createElement("span");
      listing.className = "listing folded";
      range.surroundContents(listing);
      folded = index + 1;
      if (listing.scrollHeight <= listing.clientHeight + 1) {
        listing.classList.remove("folded");
        continue;
      }
      const unfold = document.createElement("button");
      unfold.type = "button";
      unfold.className = "unfold";
      const label = (open) => `${open ? "Fold" : "Show all"} ${codes} codes of the list`;
      unfold.setAttribute("aria-expanded", "false");
      unfold.setAttribute("aria-label", label(false));
      unfold.dataset.label = label(false);
      unfold.addEventListener("click", () => {
        const open = listing.classList.toggle("folded") === false;
        unfold.setAttribute("aria-expanded", String(open));
        unfold.setAttribute("aria-label", label(open));
        unfold.dataset.label = label(open);
      });
      listing.after(unfold);
      // Walk on from the listing's end, in the nodes as they are now.
      walker.currentNode = unfold;
      node = walker.nextNode();
      base = to;
    }
  }

  // Each time the game waits (or has ended): the aids read its text again.
  function aidsAtWait() {
    foldListings();
    reading = aids.readGame(game.console);
    answered = false;
    showTable();
    const end = reading.end;
    if (end && page.state === "playing") atClosing();
    if (end && result.hidden) {
      const [title, text] = RESULTS[end.kind](end);
      const strong = document.createElement("strong");
      strong.textContent = `${title}.`;
      result.replaceChildren(strong, ` ${text}`);
      result.className = `result ${end.kind === "win" || end.kind === "found" ? "won" : "mend"}`;
      result.hidden = false;
      whichButton.hidden = false;
    }
  }

  // "Your game": a row for each guess, its codes left also as a bar on a
  // logarithmic scale (an SVG drawn by its attributes: the page's policy
  // allows no style set from script).
  const SVG = "http://www.w3.org/2000/svg";
  function bar(left) {
    const svg = document.createElementNS(SVG, "svg");
    svg.setAttribute("viewBox", "0 0 100 8");
    svg.setAttribute("preserveAspectRatio", "none");
    svg.setAttribute("aria-hidden", "true");
    svg.setAttribute("class", "bar");
    const rect = document.createElementNS(SVG, "rect");
    rect.setAttribute("height", "8");
    rect.setAttribute("width", (100 * Math.log(left + 1) / Math.log(aids.CODES.length + 1)).toFixed(1));
    svg.append(rect);
    return svg;
  }
  function cell(tag, ...content) {
    const element = document.createElement(tag);
    element.append(...content);
    return element;
  }
  function showTable() {
    table.replaceChildren(...reading.turns.map((turn) => {
      const number = cell("th", String(turn.number));
      number.scope = "row";
      const code = cell("td", ...[...turn.guess].map((digit) => {
        const box = cell("span", digit);
        box.className = "digit";
        return box;
      }));
      code.className = "code";
      const answer = cell("td", turn.answer === null ? "" : turn.answer === "" ? "empty" : turn.answer);
      answer.className = turn.answer === "" ? "answer none" : "answer";
      const left = cell("td", ...(turn.left === null ? [] : [String(turn.left), bar(turn.left)]));
      left.className = "left";
      return cell("tr", number, code, answer, left);
    }));
  }

  // The game waits for the key after its closing line: the page says how it
  // ended, and that Enter (which hands the game its key) or the button
  // plays again.
  function atClosing() {
    if (game.closing || !game.live) return;
    game.closing = true;
    const said = `${finalReport()} The game is over. Press Enter or the button to play again.`;
    // After the log has said the game's last words: a screen reader hears
    // the two in that order.
    const current = game;
    whenLogSaid(() => {
      if (current === game) statusLine.textContent = said;
    });
    againButton.hidden = false;
    window.requestAnimationFrame(() => againButton.scrollIntoView({ block: "nearest" }));
  }
  function playAgain() {
    game.again = true;
    field.value = "";
    send("\n");
  }
  againButton.addEventListener("click", start);
  start();

  // The web app (doc/web.md): where the page is the app's start page (the
  // folder's index, as its manifest names it) and a service worker may run
  // (https, or http on localhost), the manifest and icons are linked and the
  // worker that keeps them offline is registered, once the page has loaded.
  // A lone kodrell.html, or any page opened from disk, asks for nothing
  // beyond itself.
  if (window.isSecureContext && "serviceWorker" in navigator &&
      /^https?:$/.test(window.location.protocol) && /\/(index\.html)?$/.test(window.location.pathname)) {
    document.querySelector("link[rel=icon]")?.remove();
    document.head.append(document.getElementById("app-links").content.cloneNode(true));
    window.addEventListener("load", () => {
      navigator.serviceWorker.register("sw.js").catch(() => {
        // Without its worker the page plays as it is, online.
      });
    });
  }
})();
