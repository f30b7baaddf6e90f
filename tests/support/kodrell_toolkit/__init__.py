"""The Python test toolkit: one home for what every test and tool around
the game needs.

  codes       the 4536 codes, the fourteen answers, honest scoring
  generators  the first rand() after srand(t) on each C library the game meets
  model       an independent version of the game that predicts its output
  runner      start any build of the game under a frozen clock, compare output
  player      an honest user that reads the game's output and answers it

Tests put tests/support on sys.path and import from here:

    from kodrell_toolkit import codes, model, runner
"""
