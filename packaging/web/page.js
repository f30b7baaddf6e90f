// The page: an xterm.js terminal (its DOM renderer, which assistive
// technology and tests can read) on a pseudo-terminal from xterm-pty, whose
// line discipline echoes what is typed and handles Backspace, Enter, Ctrl-D
// and Ctrl-C as a console does, and the game (kodrell-game.js, the console
// game built by emscripten) on the page's own thread.
//
// The game's terminal is packaging/web/kodrell_io.js: a write goes to the
// pseudo-terminal at once; a read takes the next hand-over of the line
// discipline (a line on Enter, what is typed so far on Ctrl-D; an empty one
// is end of input), and the game sleeps until there is one.
//
// `?t=SECONDS` freezes the game's clock at that second, so that a game can
// be replayed exactly. `?reader=1` starts in screen reader mode.
// window.kodrell tells how the game stands: term (the terminal), state
// ("playing" or "over"), status (the exit status; null when the game was
// stopped), games (how many have been started) and lineLimit (the longest
// line the game is handed).
"use strict";

(() => {
  const params = new URLSearchParams(window.location.search);
  const statusLine = document.getElementById("status");
  const againButton = document.getElementById("again");
  const readerBox = document.getElementById("reader");
  const box = document.getElementById("terminal");

  if (typeof Terminal === "undefined" || typeof KodrellGame === "undefined") {
    // The source packaging/web/index.html, opened as it is: its scripts are not beside it.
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

  const term = new Terminal({
    cols: fittingColumns(),
    rows: 30,
    fontSize,
    fontFamily,
    scrollback: 5000,
    cursorBlink: true,
    screenReaderMode: params.get("reader") === "1",
  });
  term.open(box);
  window.addEventListener("resize", () => {
    const cols = fittingColumns();
    if (cols !== term.cols) term.resize(cols, term.rows);
  });
  readerBox.checked = term.options.screenReaderMode;
  readerBox.addEventListener("change", () => {
    term.options.screenReaderMode = readerBox.checked;
    if (!touch) term.focus();
  });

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
  const page = { term, state: "starting", status: null, games: 0, lineLimit: LINE_LIMIT };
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
    page.status = null;
    page.games += 1;
    againButton.hidden = true;
    statusLine.textContent = "";
    if (!touch) term.focus();
    KodrellGame({
      kodrellRead: () => (handed.length > 0 ? handed.shift()
        : new Promise((resolve) => { waiting = resolve; })),
      kodrellWrite: (fd, bytes) => {
        if (current === game && page.state === "playing") slave.write(Array.from(bytes));
      },
      kodrellNow: frozen === null ? undefined : () => frozen,
      onExit: (status) => finish(current, status, "The game is over.", ""),
    }).catch((error) => finish(current, null, "The game could not run: " + error, "\n"));
  }

  // `before` ends a line the game left open (the game's own ends close theirs).
  function finish(current, status, text, before) {
    if (current !== game || page.state !== "playing") return;
    // Keys no longer reach the game's line discipline; Enter starts anew.
    // A game stopped while it waits for a line never gets one.
    current.master.dispose();
    current.slave.write(before + "\x1b[1m" + text + " Press Enter to play again.\x1b[0m\n");
    page.state = "over";
    page.status = status;
    statusLine.textContent = text + " Press Enter or the button to play again.";
    againButton.hidden = false;
  }

  term.onData((data) => {
    if (page.state === "over" && /[\r\n]/.test(data)) start();
  });
  againButton.addEventListener("click", start);
  start();
})();
