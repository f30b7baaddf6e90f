#!/usr/bin/env python3
"""Write a page as one self-contained file: its stylesheets and scripts inlined.

Usage: python3 inline.py TEMPLATE OUT NAME=PATH...

Every `<link rel="stylesheet" href="NAME">` and `<script src="NAME"></script>`
of the template is replaced by the file given for NAME, as a <style> or
<script> element; a NAME the template uses without a file given is an error,
and so is a file given that the template does not use.
"""

import re
import sys

TAG = re.compile(r'<link rel="stylesheet" href="([^"]+)">|<script src="([^"]+)"></script>')


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    template, out = sys.argv[1], sys.argv[2]
    files = dict(arg.split("=", 1) for arg in sys.argv[3:])
    used = set()

    def inline(match):
        name = match.group(1) or match.group(2)
        if name not in files:
            sys.exit("%s: no file given for %s" % (template, name))
        used.add(name)
        with open(files[name], encoding="utf-8") as f:
            text = f.read()
        if match.group(1):
            return "<style>\n%s\n</style>" % text.replace("</style", "<\\/style")
        # Inside a script element only "</script" would end it early.
        return "<script>\n%s\n</script>" % text.replace("</script", "<\\/script")

    with open(template, encoding="utf-8") as f:
        page = TAG.sub(inline, f.read())
    unused = set(files) - used
    if unused:
        sys.exit("%s does not use %s" % (template, ", ".join(sorted(unused))))
    with open(out, "w", encoding="utf-8") as f:
        f.write(page)


if __name__ == "__main__":
    main()
