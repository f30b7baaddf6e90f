"""The Python test toolkit: one home for what every test and tool around
the game needs.

  codes       the 4536 codes, the fourteen answers, honest scoring
  cases       the input cases every build's transcript tests play
  generators  the first rand() after srand(t) on each C library the game meets
  model       an independent version of the game that predicts its output
              (play_on_terminal: the same, as a terminal shows it with echo)
  runner      start any build of the game under a frozen clock, compare output
              (stopping a game at its first line that differs)
  terminal    a game on a pseudo-terminal, its screen followed against the model's
  failfast    run a test module that stops after a handful of failing cases
  platforms   a build's platform from its path: how to run it, its generator
              (node_game.cjs runs the emscripten build under node)
  transcript  command line: the model's transcript and screen for a game
  facts       command line: the game's texts, codes and honest answers as JSON
  player      an honest user that reads the game's output and answers it
  seeds       seeds for tests that draw random input, printed with their replay line
  faults      command line: the faults to plant in the game (tools/plant_fault.py)

The tests, kodrell-selfplay, the benchmark and tools/plant_fault.py find it on PYTHONPATH (set
once by CTest and by the Makefile) and import from here:

    from kodrell_toolkit import codes, model, runner
"""
