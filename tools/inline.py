#!/usr/bin/env python3
"""Write a page as one self-contained file: its stylesheets, scripts and texts inlined.

Usage: python3 tools/inline.py TEMPLATE OUT NAME=PATH...

Every `<link rel="stylesheet" href="NAME">` and `<script src="NAME"></script>`
of the template is replaced by the file given for NAME, as a <style> or
<script> element; every `<!--inline NAME-->` by a comment holding the text
of that file, and every `<pre data-inline="NAME"></pre>` by a <pre> element
holding it (the licence notices, after the head's charset and in its
Licences section). A NAME the template uses without a file given is an error, and so
is a file given that the template does not use.

The template's `<meta http-equiv="Content-Security-Policy">` is given the
page's policy (POLICY), its scripts and stylesheets allowed by their
SHA-256 hashes.
"""

import base64
import hashlib
import html
import os
import re
import sys

TAG = re.compile(r'<link rel="stylesheet" href="([^"]+)">|<script src="([^"]+)"></script>'
                 r'|<!--inline ([^ ]+)-->|<pre data-inline="([^"]+)"></pre>')
CSP_META = '<meta http-equiv="Content-Security-Policy">'
# What the page may do: run its own inline scripts and take its own inline
# stylesheets, each by its SHA-256 hash, and run the game's WebAssembly,
# whose single-file build fetches its inlined bytes from a data: URL; let
# crawlers' and auditors' tools, which read the host's robots.txt from
# within the page, connect to its own origin (the page's scripts fetch
# nothing there); show its empty data: icon, which keeps browsers from
# asking its host for a favicon (blocked, it is an error in every engine's
# console); take the app's manifest, icons and service worker from its own
# origin (page.js adds their links only where the page is the app). Nothing
# else: no other script or style (none written by a script, no style
# attribute), connection, frame, font or form.
POLICY = ("default-src 'none'; script-src {scripts} 'wasm-unsafe-eval'; style-src {styles}; "
          "connect-src 'self' data:; img-src 'self' data:; manifest-src 'self'; worker-src 'self'; "
          "base-uri 'none'; form-action 'none'")
# The page's own sources: web/, beside this script's folder.
PAGE_SOURCES = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "web")
# A line that holds only a // comment.
OWN_COMMENT = re.compile(r"^[ \t]*//.*\n?$")
# What would end a comment early, or is not allowed in one.
NOT_IN_A_COMMENT = ("-->", "--!>", "<!--")


def hashes(texts):
    """The policy's sources for the inline elements holding `texts`."""
    return " ".join("'sha256-%s'" % base64.b64encode(hashlib.sha256(text.encode("utf-8")).digest()).decode()
                    for text in texts)


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    template, out = sys.argv[1], sys.argv[2]
    files = dict(arg.split("=", 1) for arg in sys.argv[3:])
    used = set()
    scripts = []
    styles = []

    def inline(match):
        style, script, comment, pre = match.groups()
        name = style or script or comment or pre
        if name not in files:
            sys.exit("%s: no file given for %s" % (template, name))
        used.add(name)
        with open(files[name], encoding="utf-8") as f:
            text = f.read()
        if style:
            styles.append("\n%s\n" % text.replace("</style", "<\\/style"))
            return "<style>%s</style>" % styles[-1]
        if script:
            # The page's own scripts lose their whole-line comments, which
            # are for their readers: some 2 KB of the page, gzipped.
            if os.path.dirname(os.path.abspath(files[name])) == PAGE_SOURCES:
                text = "".join(line for line in text.splitlines(True) if not OWN_COMMENT.match(line))
            # Inside a script element only "</script" would end it early.
            scripts.append("\n%s\n" % text.replace("</script", "<\\/script"))
            return "<script>%s</script>" % scripts[-1]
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
    if page.count(CSP_META) != 1:
        sys.exit("%s needs one %s before its scripts" % (template, CSP_META))
    policy = POLICY.format(scripts=hashes(scripts), styles=hashes(styles))
    page = page.replace(CSP_META, '<meta http-equiv="Content-Security-Policy" content="%s">' % policy)
    with open(out, "w", encoding="utf-8") as f:
        f.write(page)


if __name__ == "__main__":
    main()
