"""Every test of the build has a time limit, so that a hanging test fails
the run in minutes rather than at CI's limit.

Usage: python3 test_registered_tests.py CTEST BUILD_DIR

Reads CTest's own list of the tests (`ctest --show-only=json-v1`), so a
test registered by hand, without kodrell_test, is seen as well.
"""

import json
import subprocess
import sys
import unittest

CTEST = BUILD = None


class Registered(unittest.TestCase):
    def test_every_test_has_a_time_limit(self):
        listing = subprocess.run([CTEST, "--show-only=json-v1"], cwd=BUILD, check=True,
                                 capture_output=True, text=True, timeout=20).stdout
        tests = json.loads(listing)["tests"]
        self.assertIn("registered_tests", [test["name"] for test in tests])
        limits = {test["name"]: next((p["value"] for p in test.get("properties", [])
                                      if p["name"] == "TIMEOUT"), None)
                  for test in tests}
        self.assertEqual(sorted(name for name, limit in limits.items()
                                if not limit or limit <= 0), [])


if __name__ == "__main__":
    CTEST, BUILD = sys.argv[1:3]
    unittest.main(argv=sys.argv[:1] + sys.argv[3:])
