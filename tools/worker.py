#!/usr/bin/env python3
"""Write the web app's service worker from its template (web/sw.js).

Usage: python3 tools/worker.py TEMPLATE OUT RELEASE DIR FILE...

The worker keeps "./" (the app's page, DIR/index.html) and each FILE of
DIR. Its cache is named kodrell-RELEASE-HASH, HASH from the bytes of those
files: a changed page or icon makes a new worker, which browsers install as
an update.
"""

import hashlib
import json
import os
import sys


def main():
    if len(sys.argv) < 5:
        sys.exit(__doc__)
    template, out, release, folder = sys.argv[1:5]
    files = sys.argv[5:]
    digest = hashlib.sha256()
    for name in ["index.html"] + files:
        with open(os.path.join(folder, name), "rb") as f:
            data = f.read()
        digest.update(b"%s %d\n" % (name.encode(), len(data)))
        digest.update(data)
    with open(template, encoding="utf-8") as f:
        text = f.read()
    for key, value in (("@CACHE@", "kodrell-%s-%s" % (release, digest.hexdigest()[:16])),
                       ("@FILES@", json.dumps(["./"] + files))):
        if key not in text:
            sys.exit("%s has no %s" % (template, key))
        text = text.replace(key, value)
    with open(out, "w", encoding="utf-8") as f:
        f.write(text)


if __name__ == "__main__":
    main()
