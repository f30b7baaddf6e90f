"""Tests that stop after a handful of failing cases.

A fault in the game fails most cases of a test the same way; the first few
show it, and playing the rest only delays the run. `main()` runs a test
module like unittest.main, but stops the run after LIMIT failing cases
(subtests and tests alike) and says how many it did not run: the rest of
the table the last failure came from, when it iterates with
`Cases.each`, and the tests not started.

    class Games(unittest.TestCase, failfast.Cases):
        def test_lies(self):
            for lie in self.each(cases.LIES):
                with self.subTest(lie=lie):
                    ...

    if __name__ == "__main__":
        failfast.main()
"""

import unittest

LIMIT = 3


class Cases:
    """Mixin for unittest.TestCase: `each(table)` yields the table's cases
    and keeps count of those left, for the report of a stopped run."""

    cases_left = 0

    def each(self, table):
        table = list(table)
        for index, case in enumerate(table):
            self.cases_left = len(table) - index - 1
            yield case
        self.cases_left = 0


class StopAfterLimit(unittest.TextTestResult):
    """Counts failing cases; from the LIMIT-th on it acts as unittest's
    failfast, which ends the test at its failing subtest and the run
    before its next test."""

    def __init__(self, *args, **kwargs):
        super().__init__(*args, **kwargs)
        self.failed_cases = 0
        self.stopped_in = None

    @property
    def failfast(self):
        return self.failed_cases >= LIMIT

    @failfast.setter
    def failfast(self, value):
        pass  # set by TestResult and the runner; the count decides

    def _count(self, test):
        self.failed_cases += 1
        if self.failed_cases == LIMIT:
            self.stopped_in = test

    def addFailure(self, test, err):
        self._count(test)
        super().addFailure(test, err)

    def addError(self, test, err):
        self._count(test)
        super().addError(test, err)

    def addSubTest(self, test, subtest, err):
        if err is not None:
            self._count(test)
        super().addSubTest(test, subtest, err)


class Runner(unittest.TextTestRunner):
    resultclass = StopAfterLimit

    def run(self, test):
        total = test.countTestCases()
        result = super().run(test)
        # A skipped check says so with its reason at any verbosity (one
        # line each, "skipped NAME: REASON"), so that a system where some
        # cannot run shows which.
        for skipped, reason in result.skipped:
            self.stream.writeln("skipped %s: %s" % (skipped.id().rsplit(".", 1)[-1], reason))
        if result.stopped_in is not None:
            left = getattr(result.stopped_in, "cases_left", 0)
            others = total - result.testsRun
            self.stream.writeln(
                "Stopped after %d failing cases; not run: %d more cases of %s, and %d more tests."
                % (result.failed_cases, left, result.stopped_in.id().rsplit(".", 1)[-1], others))
            self.stream.flush()
        return result


def main(argv=None, verbosity=1):
    """unittest.main for this module's tests, stopping after LIMIT failing
    cases."""
    unittest.main(module="__main__", argv=argv, testRunner=Runner, verbosity=verbosity)
