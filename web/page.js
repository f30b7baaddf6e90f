// The page: an xterm.js terminal (its DOM renderer, which assistive
// technology and tests can read) on a pseudo-terminal from xterm-pty, whose
// line discipline echoes what is typed and handles Backspace, Enter, Ctrl-D
// and Ctrl-C as a console does, and the game (kodrell-game.js, the console
// game built by emscripten) on the page's own thread.
//
// The game's terminal is web/kodrell_io.js: a write goes to the
// pseudo-terminal at once; a read takes the next hand-over of the line
// discipline (a line on Enter, what is typed so far on Ctrl-D; an empty one
// is end of input), and the game sleeps until there is one.
//
// `?t=SECONDS` freezes the game's clock at that second, so that a game can
// be replayed exactly. `?reader=1` (or `?reader=0`) starts with screen reader
// mode on (off); otherwise the page starts as the player last left it.
//
// The keyboard: Tab and Shift+Tab leave the terminal as they leave any
// field, and Escape leaves it for the controls after it; none of them
// reaches the game's line. In screen reader mode the page announces, in a
// polite live region, what the game wrote each time it waits for a key: its
// lines in order, a listing of codes by its size only; at the end, the status
// line says how the game ended and how to play again.
// window.kodrell tells how the game stands: term (the terminal), state
// ("playing" or "over"), reading (true while the game sleeps until it is
// handed input), status (the exit status; null when the game was stopped),
// games (how many have been started), lineLimit (the longest line the
// game is handed) and blocked (what the browser refused under the page's
// Content-Security-Policy: nothing, or the page has a fault).
"use strict";

(() => {
  const blocked = [];
  document.addEventListener("securitypolicyviolation", (event) => {
    blocked.push(`${event.effectiveDirective} ${event.blockedURI}`);
  });
  const params = new URLSearchParams(window.location.search);
  const statusLine = document.getElementById("status");
  const againButton = document.getElementById("again");
  const readerBox = document.getElementById("reader");
  const box = document.getElementById("terminal");
  const log = document.getElementById("announcements");

  if (typeof Terminal === "undefined" || typeof KodrellGame === "undefined") {
    // The source web/index.html, opened as it is: its scripts are not beside it.
    box.textContent = "This is the page's source. Build the game with `make web` and open " +
      "build/web/kodrell.html (see doc/web.md).";
    return;
  }

  const frozen = /^[0-9]+$/.test(params.get("t") ?? "") ? Number(params.get("t")) * 1000 : null;
  // A finger for a pointer: answer keys on the page, and no focus on the
  // terminal's text field, which would bring up the phone's own keyboard.
  const touch = window.matchMedia("(pointer: coarse)").matches;

  // The widest terminal that fits, in whole codes of a listing (five
  // characters each), at most 80 columns; text no smaller than 12 px.
  const fontSize = window.innerWidth < 640 ? 12 : 15;
  const fontFamily = "courier-new, courier, monospace";
  function fittingColumns() {
    const probe = document.createElement("span");
    probe.style.cssText = `font: ${fontSize}px ${fontFamily}; position: absolute; visibility: hidden; white-space: pre`;
    probe.textContent = "0".repeat(100);
    document.body.appendChild(probe);
    const cell = probe.getBoundingClientRect().width / 100;
    probe.remove();
    const style = window.getComputedStyle(box);
    const room = box.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
    return Math.max(20, Math.min(80, Math.floor(room / cell / 5) * 5));
  }

  // The terminal's colours are the page's (kodrell.css), light or dark as the
  // player's system asks; the terminal keeps its text at AA contrast.
  const darkScheme = window.matchMedia("(prefers-color-scheme: dark)");
  function theme() {
    const style = window.getComputedStyle(document.documentElement);
    const colour = (name) => style.getPropertyValue(name).trim();
    return {
      background: colour("--terminal-bg"), foreground: colour("--terminal-fg"),
      cursor: colour("--terminal-fg"), cursorAccent: colour("--terminal-bg"),
      selectionBackground: colour("--selection"),
    };
  }

  const term = new Terminal({
    cols: fittingColumns(),
    rows: 30,
    fontSize,
    fontFamily,
    scrollback: 5000,
    cursorBlink: !window.matchMedia("(prefers-reduced-motion: reduce)").matches,
    theme: theme(),
    minimumContrastRatio: 4.5,
  });
  term.open(box);
  // The first words a screen reader says in the terminal's field name the
  // way to screen reader mode (#reader-hint: never shown, never typed).
  box.querySelector(".xterm-helper-textarea")?.setAttribute("aria-describedby", "reader-hint");
  darkScheme.addEventListener("change", () => { term.options.theme = theme(); });

  // As many rows as fit the window's height (at most 30, at least 8), so
  // that at a large zoom or on a small screen the whole terminal, and so the
  // prompt's row, can be in view at once.
  function fittingRows() {
    const row = box.querySelector(".xterm-rows > div");
    const height = row ? row.getBoundingClientRect().height : 0;
    if (!(height > 0)) return term.rows;
    const style = window.getComputedStyle(box);
    const frame = parseFloat(style.paddingTop) + parseFloat(style.paddingBottom) +
      parseFloat(style.borderTopWidth) + parseFloat(style.borderBottomWidth);
    return Math.max(8, Math.min(30, Math.floor((window.innerHeight - frame - 8) / height)));
  }
  function fit() {
    const cols = fittingColumns();
    const rows = fittingRows();
    if (cols !== term.cols || rows !== term.rows) term.resize(cols, rows);
  }
  fit();

  // After the game writes or a key is typed, the cursor's row (the prompt's,
  // where the next answer goes) is brought into the window if it is out of
  // it. The rows' places do not wait for their text: xterm.js draws no text
  // while the terminal is out of view.
  let following = false;
  function followCursor() {
    if (following) return;
    following = true;
    window.requestAnimationFrame(() => {
      following = false;
      const row = box.querySelectorAll(".xterm-rows > div")[term.buffer.active.cursorY];
      if (!row) return;
      const { top, bottom } = row.getBoundingClientRect();
      const margin = 4;
      if (bottom > window.innerHeight) window.scrollBy(0, bottom - window.innerHeight + margin);
      else if (top < 0) window.scrollBy(0, top - margin);
    });
  }
  term.onWriteParsed(followCursor);
  term.onData(followCursor);
  // A change of zoom is one of the window's size.
  window.addEventListener("resize", () => {
    fit();
    followCursor();
  });

  // Keys that move the focus leave the terminal, as from any field, and never
  // reach the game: Tab and Shift+Tab (the browser moves the focus), Escape
  // (to the first control after the terminal).
  term.attachCustomKeyEventHandler((event) => {
    if (event.ctrlKey || event.altKey || event.metaKey) return true;
    if (event.key === "Tab") return false;
    if (event.key === "Escape") {
      if (event.type === "keydown") readerBox.focus();
      return false;
    }
    return true;
  });

  // Screen reader mode: xterm.js's accessibility tree of the rows, whose own
  // live region (which reads out every line at once, listings included) is
  // replaced by the page's announcements.
  const STORED = "kodrell-screen-reader";
  function remembered() {
    try {
      return window.localStorage.getItem(STORED) === "1";
    } catch {
      return false;  // No storage here (a file:// page in some browsers).
    }
  }
  function setReader(on) {
    term.options.screenReaderMode = on;
    box.querySelector(".xterm-accessibility .live-region")?.remove();
    // The new rows are redrawn within their first second (the option draws
    // the screen again): hidden until that is over (below).
    if (on) {
      showRows(false);
      afterDrawn(showRowsWhenFinal);
    }
    readerBox.checked = on;
    clearLog();
    // What the game last said, for whoever has just turned the mode on.
    if (on && turns.length > 0) announce(turns.at(-1));
  }
  readerBox.addEventListener("change", () => {
    setReader(readerBox.checked);
    try {
      window.localStorage.setItem(STORED, readerBox.checked ? "1" : "0");
    } catch {
      // Not remembered where the browser keeps no storage.
    }
  });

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
    if (!term.options.screenReaderMode) return;
    const p = document.createElement("p");
    lines.forEach((line, i) => p.append(...(i > 0 ? [document.createElement("br")] : []), line));
    held.push(p);
    if (held.length === 1) release();
  }
  // A paragraph is added once the page has loaded and settled, after the
  // frame that draws what the game wrote, when the browser is next idle.
  // Paragraphs go one at a time. When the page opens as the browser starts,
  // Orca, still catching up with the browser, can drop what a live region
  // says until the focus moves into the page ("not in active tab"), and
  // Firefox tells of that focus only once its accessibility tree has caught
  // up with the page, under load well after the load event: so the first
  // waits until two frames have passed with nothing in the page changed.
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

  // The rows for assistive technology: xterm.js redraws them after each
  // drawing of the screen, at most once a second (a drawing within a second
  // of the last redraw is followed when that second is over), giving each
  // row drawn its text anew: some 120 changes for a screen. Orca drops what
  // it is told of amid such a flood (more than 50 changes waiting), an
  // announcement too. So the rows are hidden while anything is written, and
  // shown in one change once they are final: every drawing followed, the
  // cursor's row as the terminal holds it. The announcement comes after
  // that change if the rows are final by then, before it if not.
  let drawn = 0;
  let redrawn = 0;
  let whenFinal = null;
  let hidings = 0;
  term.onRender(() => { drawn += 1; });
  new MutationObserver((records) => {
    if (records.some((record) => record.target.closest?.(".xterm-accessibility-tree"))) redrawn = drawn;
    if (whenFinal && rowsFinal()) {
      const then = whenFinal;
      whenFinal = null;
      then();
    }
  }).observe(box, { childList: true, subtree: true });
  // Whether the rows have followed every drawing of the screen and show the
  // cursor's row (when it is in view) as the terminal holds it.
  function rowsFinal() {
    if (redrawn !== drawn) return false;
    const buffer = term.buffer.active;
    const line = buffer.baseY + buffer.cursorY;
    const rows = box.querySelectorAll(".xterm-accessibility-tree > div");
    const row = rows[line - buffer.viewportY];
    if (!row) return rows.length > 0 && (line < buffer.viewportY || line >= buffer.viewportY + rows.length);
    // An empty row holds a no-break space; a row not yet drawn has no line
    // number.
    return row.hasAttribute("aria-posinset") && row.textContent.replace(/\u00a0/g, " ").trim() ===
      (buffer.getLine(line)?.translateToString(true) ?? "").trim();
  }
  function showRows(shown) {
    if (!shown) hidings += 1;
    const rows = box.querySelector(".xterm-accessibility-tree");
    if (rows) rows.style.visibility = shown ? "" : "hidden";
  }
  // The rows are shown at once if they are final, else once they are
  // (unless they are hidden again first).
  function showRowsWhenFinal() {
    const hidden = hidings;
    whenFinal = () => {
      if (hidings === hidden) showRows(true);
    };
    if (!rowsFinal()) return;
    whenFinal();
    whenFinal = null;
  }
  const afterDrawn = (fn) => term.write("", () => window.requestAnimationFrame(fn));
  function release() {
    if (!loaded) return;
    const queue = held;
    afterDrawn(() => {
      showRowsWhenFinal();
      idle(() => {
        if (queue !== held) return;  // The log was cleared since.
        log.append(queue.shift());
        if (queue.length > 0) release();
      });
    });
  }
  function clearLog() {
    log.replaceChildren();
    held = [];
  }
  // The game waits (or has ended): what it wrote since is one turn.
  function endTurn() {
    const lines = announcedLines(written);
    written = "";
    if (lines.length === 0) return afterDrawn(showRowsWhenFinal);
    turns.push(lines);
    announce(lines);
  }

  // The answer keys type as the keyboard does; pressing one does not take
  // the focus from where it is.
  for (const key of document.querySelectorAll("#keys button")) {
    key.addEventListener("mousedown", (event) => event.preventDefault());
    key.addEventListener("click", () => term.input(key.dataset.key, true));
  }

  // A console's line discipline keeps at most 4095 characters of a line
  // (Linux's: 4096 with the line end); what is typed or pasted beyond that
  // is dropped, not echoed, until the line ends. xterm-pty's has no limit,
  // and a line of some 200 KB overflowed its stack when handed over.
  const LINE_LIMIT = 4095;
  function limitLines(ldisc) {
    const input = ldisc.inputFromLowerWithPreprocess.bind(ldisc);
    ldisc.inputFromLowerWithPreprocess = (byte) => {
      const ends = byte === 10 || byte === 13;
      if (ldisc.termios.ICANON_P && !ends && ldisc.toUpperBuf.length >= LINE_LIMIT) return;
      input(byte);
    };
  }

  // lineLimit: the longest line the game can be handed.
  const page = { term, state: "starting", reading: false, status: null, games: 0, lineLimit: LINE_LIMIT,
    blocked };
  window.kodrell = page;
  let game = null;

  function start() {
    term.reset();
    const { master, slave } = openpty();
    limitLines(master.ldisc);
    term.loadAddon(master);
    const current = { master, slave };
    game = current;
    // Hand-overs not yet read, and the read waiting for one.
    const handed = [];
    let waiting = null;
    slave.onReadable(() => {
      const bytes = slave.read();
      if (waiting) {
        const wake = waiting;
        waiting = null;
        page.reading = false;
        wake(bytes);
      } else {
        handed.push(bytes);
      }
    });
    // Ctrl-C (or Ctrl-\) stops the game, as it would stop the console game.
    // The line discipline echoes "^C" after telling us: end after that.
    slave.onSignal((signal) => {
      if (signal === "SIGINT" || signal === "SIGQUIT") {
        setTimeout(() => finish(current, null, "The game was stopped.", "\n"), 0);
      }
    });
    page.state = "playing";
    page.reading = false;
    page.status = null;
    page.games += 1;
    againButton.hidden = true;
    statusLine.textContent = "";
    written = "";
    turns = [];
    clearLog();
    if (!touch) term.focus();
    KodrellGame({
      kodrellRead: () => {
        if (current === game) endTurn();
        if (handed.length > 0) return handed.shift();
        if (current === game) page.reading = true;
        return new Promise((resolve) => { waiting = resolve; });
      },
      kodrellWrite: (fd, bytes) => {
        if (current !== game || page.state !== "playing") return;
        if (term.options.screenReaderMode) showRows(false);
        slave.write(Array.from(bytes));
        written += latin1.decode(bytes);
      },
      kodrellNow: frozen === null ? undefined : () => frozen,
      onExit: (status) => finish(current, status, "The game is over.", ""),
    }).catch((error) => finish(current, null, "The game could not run: " + error, "\n"));
  }

  // How a game that has ended ended, in its own words: what it wrote after
  // it last read an answer, less its closing line, whose key has been
  // pressed (or whose input has ended); the closing line itself when it is
  // all the game wrote (the end after ten guesses).
  function finalReport() {
    const last = written.trim() !== "" ? announcedLines(written) : (turns.at(-1) ?? []);
    return (last.length > 1 ? last.slice(0, -1) : last).join(" ");
  }

  // `before` ends a line the game left open (the game's own ends close theirs).
  function finish(current, status, text, before) {
    if (current !== game || page.state !== "playing") return;
    const report = status === null ? "" : finalReport() + " ";
    endTurn();
    // Keys no longer reach the game's line discipline; Enter starts anew.
    // A game stopped while it waits for a line never gets one.
    current.master.dispose();
    page.reading = false;
    if (term.options.screenReaderMode) showRows(false);
    current.slave.write(before + "\x1b[1m" + text + " Press Enter to play again.\x1b[0m\n");
    afterDrawn(showRowsWhenFinal);
    page.state = "over";
    page.status = status;
    statusLine.textContent = report + text + " Press Enter or the button to play again.";
    againButton.hidden = false;
  }

  term.onData((data) => {
    if (page.state === "over" && /[\r\n]/.test(data)) start();
  });
  againButton.addEventListener("click", start);
  const asked = params.get("reader");
  setReader(asked === "1" || (asked !== "0" && remembered()));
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
