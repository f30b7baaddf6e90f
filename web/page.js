// The page: the console game (kodrell-game.js, built by emscripten) on the
// page's own thread, its text in the page's own HTML. What the game writes
// goes into the transcript as plain text; the line it leaves open (its
// prompt) stands before a native text field, in which the player edits an
// answer as in any field. Enter hands the game the line with its line end
// and echoes it after the prompt, as a console does; Ctrl-D hands over what
// is typed (nothing, on an empty field: end of input); Ctrl-C, with nothing
// selected, stops the game.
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
// (the exit status; null when the game was stopped), games (how many have
// been started), lineLimit (the longest line the game is handed), blocked
// (what the browser refused under the page's Content-Security-Policy:
// nothing, or the page has a fault) and text (the game's text so far as a
// console shows it: what it wrote and every line sent).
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
  // The open line's place in the window, where the next answer goes.
  let following = false;
  function followPrompt() {
    if (following) return;
    following = true;
    window.requestAnimationFrame(() => {
      following = false;
      field.parentElement.scrollIntoView({ block: "nearest", inline: "nearest" });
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
    }));
  }
  function clearLog() {
    log.replaceChildren();
    held = [];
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
      else send("\n");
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
        else send("\n");
        return;
      }
      let start_ = field.selectionStart ?? field.value.length;
      const end = field.selectionEnd ?? start_;
      if (sign === "Backspace") {
        if (start_ === end && start_ > 0) start_ -= 1;
        field.setRangeText("", start_, end, "end");
      } else if (field.value.length - (end - start_) < LINE_LIMIT) {
        field.setRangeText(sign, start_, end, "end");
      }
    });
  }

  function start() {
    const current = { handed: [], waiting: null, readings: [] };
    game = current;
    page.state = "playing";
    page.reading = false;
    page.status = null;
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
    if (!touch) field.focus();
    KodrellGame({
      kodrellRead: () => {
        if (current !== game) return new Promise(() => {});
        endTurn();
        if (current.handed.length > 0) return current.handed.shift();
        page.reading = true;
        return new Promise((resolve) => { current.waiting = resolve; });
      },
      kodrellWrite: (fd, bytes) => {
        if (current === game && page.state === "playing") showOutput(latin1.decode(bytes));
      },
      kodrellNow: clockReading,
      onExit: (status) => finish(current, status, "The game is over."),
    }).catch((error) => finish(current, null, "The game could not run: " + error));
  }

  // How a game that has ended ended, in its own words: what it wrote after
  // it last read an answer, less its closing line, whose key has been
  // pressed (or whose input has ended); the closing line itself when it is
  // all the game wrote (the end after ten guesses).
  function finalReport() {
    const last = written.trim() !== "" ? announcedLines(written) : (turns.at(-1) ?? []);
    return (last.length > 1 ? last.slice(0, -1) : last).join(" ");
  }

  function finish(current, status, text) {
    if (current !== game || page.state !== "playing") return;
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
