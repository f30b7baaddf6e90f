#!/usr/bin/env python3
"""Write a page as one self-contained file: its stylesheets, scripts and texts inlined.

Usage: python3 inline.py TEMPLATE OUT NAME=PATH...

Every `<link rel="stylesheet" href="NAME">` and `<script src="NAME"></script>`
of the template is replaced by the file given for NAME, as a <style> or
<script> element; every `<!--inline NAME-->` by a comment holding the text
of that file, and every `<pre data-inline="NAME"></pre>` by a <pre> element
holding it (the licence notices, at the page's top and in its Licences
section). A NAME the template uses without a file given is an error, and so
is a file given that the template does not use.
"""

import html
import re
import sys

TAG = re.compile(r'<link rel="stylesheet" href="([^"]+)">|<script src="([^"]+)"></script>'
                 r'|<!--inline ([^ ]+)-->|<pre data-inline="([^"]+)"></pre>')
# What would end a comment early, or is not allowed in one.
NOT_IN_A_COMMENT = ("-->", "--!>", "<!--")


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    template, out = sys.argv[1], sys.argv[2]
    files = dict(arg.split("=", 1) for arg in sys.argv[3:])
    used = set()

    def inline(match):
        style, script, comment, pre = match.groups()
        name = style or script or comment or pre
        if name not in files:
            sys.exit("%s: no file given for %s" % (template, name))
        used.add(name)
        with open(files[name], encoding="utf-8") as f:
            text = f.read()
        if style:
            return "<style>\n%s\n</style>" % text.replace("</style", "<\\/style")
        if script:
            # Inside a script element only "</script" would end it early.
            return "<script>\n%s\n</script>" % text.replace("</script", "<\\/script")
        if comment:
            for bad in NOT_IN_A_COMMENT:
                if bad in text:
                    sys.exit("%s holds %r, which a comment cannot" % (files[name], bad))
            return "<!--\n%s-->" % text
        return "<pre>%s</pre>" % html.escape(text, quote=False)

    with open(template, encoding="utf-8") as f:
        page = TAG.sub(inline, f.read())
    unused = set(files) - used
    if unused:
        sys.exit("%s does not use %s" % (template, ", ".join(sorted(unused))))
    with open(out, "w", encoding="utf-8") as f:
        f.write(page)


if __name__ == "__main__":
    main()
