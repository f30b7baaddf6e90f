// The game's terminal, as an emscripten JavaScript library (emcc
// --js-library): its reads, writes and clock go to functions that whoever
// runs the game hands over in the module object.
//
//   kodrellWrite(fd, bytes)  a write to standard output (1) or error (2),
//                            whole, at once (a prompt without a newline shows);
//   kodrellRead()            the next hand-over of input: an array of bytes,
//                            or a promise of one; an empty one is end of input;
//   kodrellNow()             optional: milliseconds since 1970 for time(),
//                            instead of Date.now().
//
// A read that must wait for its promise sleeps through Asyncify (fd_read is
// the one asynchronous import, named in cmake/web.cmake): the game's stack is
// saved, the page's thread goes on, and the stack is rewound when the
// hand-over comes. Before waiting, the C library's output buffers are
// flushed: its getchar() does not flush standard output, and the prompt
// after the tenth turn must stand on the screen while the game waits.
//
// The game's end reaches the module's onExit(status) in both ways it can end:
// exit() inside a turn, and main()'s return after a wait (which the runtime
// would not report by itself, its main having returned when the first wait
// began).

mergeInto(LibraryManager.library, {
  $kodrellInput: { bytes: null, used: 0, watching: false },

  fd_read__deps: ['$kodrellInput', '$Asyncify'],
  fd_read: function(fd, iov, iovcnt, pnum) {
    return Asyncify.handleSleep(function(wakeUp) {
      var input = kodrellInput;
      // Copies what is pending (nothing: end of input) into the buffers.
      function deliver() {
        var num = 0;
        var at = iov;
        for (var i = 0; i < iovcnt; i++, at += 8) {
          var ptr = HEAPU32[at >> 2];
          var len = HEAPU32[(at + 4) >> 2];
          var n = input.bytes ? Math.min(len, input.bytes.length - input.used) : 0;
          HEAPU8.set(input.bytes ? input.bytes.slice(input.used, input.used + n) : [], ptr);
          input.used += n;
          num += n;
        }
        if (input.bytes && input.used >= input.bytes.length) input.bytes = null;
        HEAPU32[pnum >> 2] = num;
        wakeUp(0);
      }
      var wanted = 0;
      for (var i = 0; i < iovcnt; i++) wanted += HEAPU32[(iov + 8 * i + 4) >> 2];
      // musl asks for two buffers at once, the first often empty: a read of
      // nothing takes no hand-over (nor an end of input meant for the next).
      if (wanted === 0 || input.bytes) return deliver();
      _fflush(0);
      var next = Module['kodrellRead']();
      if (typeof next.then !== 'function') {
        input.bytes = next;
        input.used = 0;
        return deliver();
      }
      next.then(function(bytes) {
        if (ABORT) return;
        if (!input.watching) {
          // The rest of the game now runs from here: learn how it ends.
          input.watching = true;
          Asyncify.whenDone().then(function(status) {
            try { exit(status); } catch (e) { if (!(e instanceof ExitStatus)) throw e; }
          }, function(e) {
            if (!(e instanceof ExitStatus)) throw e;
          });
        }
        input.bytes = bytes;
        input.used = 0;
        deliver();
      });
    });
  },

  fd_write: function(fd, iov, iovcnt, pnum) {
    var num = 0;
    for (var i = 0; i < iovcnt; i++, iov += 8) {
      var ptr = HEAPU32[iov >> 2];
      var len = HEAPU32[(iov + 4) >> 2];
      if (len > 0) Module['kodrellWrite'](fd, HEAPU8.slice(ptr, ptr + len));
      num += len;
    }
    HEAPU32[pnum >> 2] = num;
    return 0;
  },

  time: function(ptr) {
    var now = Module['kodrellNow'] ? Module['kodrellNow']() : Date.now();
    var seconds = (now / 1000) | 0;
    if (ptr) HEAP32[ptr >> 2] = seconds;
    return seconds;
  },
});
