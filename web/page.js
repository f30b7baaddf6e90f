// The page: an xterm.js terminal (its DOM renderer, which assistive
// technology and tests can read) on a pseudo-terminal from xterm-pty, whose
// line discipline echoes what is typed and handles Backspace, Enter, Ctrl-D
// and Ctrl-C as a console does. The game itself runs in worker.js.
//
// `?t=SECONDS` freezes the game's clock at that second, so that a game can
// be replayed exactly. `?reader=1` starts in screen reader mode.
// window.kodrell tells how the game stands: state ("playing", "over", or
// "unavailable" when the page is not cross-origin isolated and so cannot run
// the game), status (the exit status; null when the game was stopped) and
// games (how many have been started).
"use strict";

(() => {
  const params = new URLSearchParams(window.location.search);
  // The worker reads the clock second (t) from the same query.
  const workerUrl = "worker.js" + window.location.search;

  const statusLine = document.getElementById("status");
  const againButton = document.getElementById("again");
  const readerBox = document.getElementById("reader");

  const term = new Terminal({
    cols: 80,
    rows: 30,
    scrollback: 5000,
    cursorBlink: true,
    screenReaderMode: params.get("reader") === "1",
  });
  term.open(document.getElementById("terminal"));
  readerBox.checked = term.options.screenReaderMode;
  readerBox.addEventListener("change", () => {
    term.options.screenReaderMode = readerBox.checked;
    term.focus();
  });

  const page = { term, state: "starting", status: null, games: 0 };
  window.kodrell = page;
  let game = null;

  function start() {
    term.reset();
    if (!window.crossOriginIsolated) {
      // No SharedArrayBuffer, so the game could not wait for a line.
      const text = "This page cannot run the game: the web server must send the headers " +
        "Cross-Origin-Opener-Policy: same-origin and Cross-Origin-Embedder-Policy: require-corp.";
      term.write("\x1b[1m" + text + "\x1b[0m\r\n");
      statusLine.textContent = text;
      page.state = "unavailable";
      return;
    }
    const { master, slave } = openpty();
    term.loadAddon(master);
    const worker = window.kodrellFirstWorker || new Worker(workerUrl);
    window.kodrellFirstWorker = null;
    const server = new TtyServer(slave);
    const current = { worker, server, master, slave };
    game = current;
    server.start(worker, (message) => {
      if (message.data && message.data.kodrell === "exit") {
        finish(current, message.data.status, "The game is over.", "");
      }
    });
    // Ctrl-C (or Ctrl-\) stops the game, as it would stop the console game.
    // The line discipline echoes "^C" after telling us: end after that.
    slave.onSignal((signal) => {
      if (signal === "SIGINT" || signal === "SIGQUIT") {
        setTimeout(() => finish(current, null, "The game was stopped.", "\n"), 0);
      }
    });
    worker.onerror = (event) => {
      event.preventDefault();
      finish(current, null, "The game could not run: " + event.message, "\n");
    };
    page.state = "playing";
    page.status = null;
    page.games += 1;
    againButton.hidden = true;
    statusLine.textContent = "";
    term.focus();
  }

  // `before` ends a line the game left open (the game's own ends close theirs).
  function finish(current, status, text, before) {
    if (current !== game || page.state !== "playing") return;
    current.server.stop();
    current.worker.terminate();
    // Keys no longer reach the game's line discipline; Enter starts anew.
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
