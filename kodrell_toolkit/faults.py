#!/usr/bin/env python3
"""Faults to plant in the game and in its page, two tables: each fault
replaces a text of a source file that occurs there exactly once by
another, so that an edit elsewhere in the source never breaks a fault, and
a fault whose text has gone is named rather than planted somewhere near.

    python3 -m kodrell_toolkit.faults plant NAME TREE   plant NAME in the tree TREE
    python3 -m kodrell_toolkit.faults list [--page]     every fault of the game (of
                                                        the page): name, what it breaks

tools/plant_fault.py times how soon `make check` fails on each of the
game's, and with --page how soon the web tests fail on each of the page's;
the self-play tests build three of the game's (tests/selfplay/CMakeLists.txt).
"""

import collections
import os
import sys

HEADER = "src/class_Kodrellv2.h"
MAIN = "src/main.cpp"

# NAME, the file, what the fault breaks, the text it replaces, the text it puts in.
Fault = collections.namedtuple("Fault", "name file breaks replaces puts")

FAULTS = [
    Fault("accept-empty", HEADER,
          "The acceptance rule refuses an empty line.",
          r"if (feedback.size() <= 4 && (feedback.empty() || has_sign)) return feedback;",
          r"if (feedback.size() <= 4 && has_sign) return feedback;"),
    Fault("accept-length", HEADER,
          "The acceptance rule takes five characters.",
          r"if (feedback.size() <= 4 && (feedback.empty() || has_sign)) return feedback;",
          r"if (feedback.size() <= 5 && (feedback.empty() || has_sign)) return feedback;"),
    Fault("accept-sign", HEADER,
          "The acceptance rule sees only the plus sign.",
          r"""const bool has_sign = feedback.find_first_of("+-") != std::string::npos;""",
          r"""const bool has_sign = feedback.find_first_of("+") != std::string::npos;"""),
    Fault("carriage-return-kept", HEADER,
          "A carriage return at the end of a line is kept.",
          r"if (!feedback.empty() && feedback.back() == '\r') feedback.pop_back();",
          r""),
    Fault("carriage-returns-all", HEADER,
          "Every carriage return at the end of a line is dropped.",
          r"if (!feedback.empty() && feedback.back() == '\r') feedback.pop_back();",
          r"while (!feedback.empty() && feedback.back() == '\r') feedback.pop_back();"),
    Fault("clock-second-later", HEADER,
          "The generator seeded from the next second.",
          r"std::srand(static_cast<unsigned>(std::time(nullptr)));",
          r"std::srand(static_cast<unsigned>(std::time(nullptr) + 1));"),
    Fault("clock-seeded-once", HEADER,
          "The generator seeded from the clock once, not before every guess.",
          r"""std::srand(static_cast<unsigned>(std::time(nullptr)));
        if (guess_count == 1) {""",
          r"""if (guess_count == 1) {
            std::srand(static_cast<unsigned>(std::time(nullptr)));"""),
    Fault("closing-case", HEADER,
          'The closing line of every end inside a turn with "enter" in lower case.',
          r'''"\nPress [Enter] to exit"''',
          r'''"\nPress [enter] to exit"'''),
    Fault("closing-no-wait", HEADER,
          "Every end inside a turn leaves without waiting for its key.",
          r"""std::getchar();
    std::exit(0);""",
          r"std::exit(0);"),
    Fault("closing-status", HEADER,
          "Every end inside a turn leaves with status 1.",
          r"std::exit(0);",
          r"std::exit(1);"),
    Fault("count-line", HEADER,
          "The count line counts one code too many.",
          r"""std::cout << "Computer: There is " << counter << " feasible solution left" << std::endl;""",
          r"""std::cout << "Computer: There is " << counter + 1 << " feasible solution left" << std::endl;"""),
    Fault("end-liar-no-wait", HEADER,
          "The liar report ends without its closing line and key wait.",
          r""""and play legit"
                      << std::endl;""",
          r""""and play legit"
                      << std::endl;
            std::exit(0);"""),
    Fault("end-named-count", HEADER,
          "The one code left is named with one guess fewer.",
          r"""<< guess_count << " guesses. Can you beat me?" << std::endl;""",
          r"""<< guess_count - 1 << " guesses. Can you beat me?" << std::endl;"""),
    Fault("end-named-no-wait", HEADER,
          "The one code left is named without the closing line and key wait.",
          r"""<< guess_count << " guesses. Can you beat me?" << std::endl;
            kodrell::closing_sequence();""",
          r"""<< guess_count << " guesses. Can you beat me?" << std::endl;
            std::exit(0);"""),
    Fault("end-none-no-wait", HEADER,
          "No code left ends without its closing line and key wait.",
          r"""std::cout << "Computer: There is no feasible solution" << std::endl;
            kodrell::closing_sequence();""",
          r"""std::cout << "Computer: There is no feasible solution" << std::endl;
            std::exit(0);"""),
    Fault("end-of-input-refused", HEADER,
          "A refused line at the end of input closes only once the next read fails.",
          r"if (std::cin.eof() || std::cin.fail()) kodrell::closing_sequence();",
          r"if (std::cin.fail()) kodrell::closing_sequence();"),
    Fault("end-win-no-wait", HEADER,
          "The win ends without its closing line and key wait.",
          r"""guess_count
                      << " guesses. Can you beat me?" << std::endl;""",
          r"""guess_count
                      << " guesses. Can you beat me?" << std::endl;
            std::exit(0);"""),
    Fault("first-guess-count", HEADER,
          "The guess counter not raised after the first guess: every later turn is taken "
          "for the first.",
          r"""++guess_count;
            return;""",
          r"return;"),
    Fault("first-guess-line", HEADER,
          "The first guess line without its number.",
          r"""std::cout << "Computer: My " << guess_count
                      << ". guess out of 4536 feasible solution is: " << Guess << std::endl;""",
          r"""std::cout << "Computer: My "
                      << "guess out of 4536 feasible solution is: " << Guess << std::endl;"""),
    Fault("guess-line", HEADER,
          "Later guess lines numbered one too high.",
          r"""std::cout << "\nComputer: My " << guess_count << ". guess out of " << temp""",
          r"""std::cout << "\nComputer: My " << guess_count + 1 << ". guess out of " << temp"""),
    Fault("listing-width", HEADER,
          "The listing with sixteen codes to a line.",
          r"if (counter3 % 15 == 0) std::cout << std::endl;",
          r"if (counter3 % 16 == 0) std::cout << std::endl;"),
    Fault("prompt", HEADER,
          "The feedback prompt without its trailing blank.",
          r"""std::cout << "Make a feedback: ";""",
          r"""std::cout << "Make a feedback:";"""),
    Fault("rejection-line", HEADER,
          "The line that asks again, one letter changed.",
          r"""std::cout << "Please Enter a valid feedback\n";""",
          r"""std::cout << "Please enter a valid feedback\n";"""),
    Fault("rules-answer-list", HEADER,
          "Rules text, the list of answers: one of the fourteen left out.",
          r""""[+-]\n", "[+--]\n", "[+---]\n", "[++-]\n", "[++--]\n",""",
          r""""[+-]\n", "[+--]\n", "[++-]\n", "[++--]\n","""),
    Fault("rules-first-line", HEADER,
          "Rules text, its first line: one word changed.",
          r""""Welcome to the Kodrell solver. I solve your code in\n",""",
          r""""Welcome to the Kodrell solver. I break your code in\n","""),
    Fault("rules-last-line", HEADER,
          'Rules text, its last line: the blank line before "Good luck!" gone.',
          r""""\nGood luck!\n",""",
          r""""Good luck!\n","""),
    Fault("short-plus-sweep", HEADER,
          'One position sweep of the "+" answer cut short: codes with the guess digit in '
          "place at position 3 stay.",
          r"""{"+", one_shared, {{Test::out_of_place, "0123"}}},""",
          r"""{"+", one_shared, {{Test::out_of_place, "012"}}},"""),
    Fault("sweep-empty", HEADER,
          "The empty answer strikes as if one digit were shared.",
          r"""{"", none_shared, {}},""",
          r"""{"", one_shared, {}},"""),
    Fault("sweep-four-minus", HEADER,
          'The "----" answer strikes as if three digits were shared.',
          r"""{"----", four_shared, {Test::any_in_place}},""",
          r"""{"----", three_shared, {Test::any_in_place}},"""),
    Fault("sweep-minus", HEADER,
          'The "-" answer without its position sweep: codes with the shared digit in place '
          "stay.",
          r"""{"-", one_shared, {Test::any_in_place}},""",
          r"""{"-", one_shared, {}},"""),
    Fault("sweep-plus-minus", HEADER,
          'The "+-" answer without the sweeps that strike codes with two or more in place.',
          r"""{"+-", two_shared, one_in_place},""",
          r"""{"+-", two_shared, {{Test::out_of_place, "0123"}}},"""),
    Fault("sweep-plus-three-minus", HEADER,
          'The "+---" answer strikes as if three digits were shared.',
          r"""{"+---", four_shared, one_in_place},""",
          r"""{"+---", three_shared, one_in_place},"""),
    Fault("sweep-plus-two-minus", HEADER,
          'The "+--" answer strikes as if two digits were shared.',
          r"""{"+--", three_shared, one_in_place},""",
          r"""{"+--", two_shared, one_in_place},"""),
    Fault("sweep-three-minus", HEADER,
          'The "---" answer without its position sweep.',
          r"""{"---", three_shared, {Test::any_in_place}},""",
          r"""{"---", three_shared, {}},"""),
    Fault("sweep-three-plus", HEADER,
          'The "+++" answer with one of its position sweeps left out.',
          r"""{Test::out_of_place, "12"}, {Test::out_of_place, "13"}, {Test::out_of_place, "23"}}},""",
          r"""{Test::out_of_place, "12"}, {Test::out_of_place, "13"}}},"""),
    Fault("sweep-two-minus", HEADER,
          'The "--" answer strikes as if three digits were shared.',
          r"""{"--", two_shared, {Test::any_in_place}},""",
          r"""{"--", three_shared, {Test::any_in_place}},"""),
    Fault("sweep-two-plus", HEADER,
          'The "++" answer with one of its position sweeps left out.',
          r"""{Test::out_of_place, "023"}, {Test::out_of_place, "123"}}},""",
          r"""{Test::out_of_place, "023"}}},"""),
    Fault("sweep-two-plus-minus", HEADER,
          'The "++-" answer with one of its position sweeps left out.',
          r"""{Test::in_place, "023"}, {Test::in_place, "123"},
        {Test::only_in_place, "0"}, {Test::only_in_place, "1"},
        {Test::only_in_place, "2"}, {Test::only_in_place, "3"}}},""",
          r"""{Test::in_place, "023"}, {Test::in_place, "123"},
        {Test::only_in_place, "0"}, {Test::only_in_place, "1"},
        {Test::only_in_place, "2"}}},"""),
    Fault("sweep-two-plus-two-minus", HEADER,
          'The "++--" answer with one of its position sweeps left out.',
          r"""{Test::in_place, "012"},
        {Test::only_in_place, "0"}, {Test::only_in_place, "1"},
        {Test::only_in_place, "2"}, {Test::only_in_place, "3"}}},""",
          r"""{Test::in_place, "012"},
        {Test::only_in_place, "0"}, {Test::only_in_place, "1"},
        {Test::only_in_place, "2"}}},"""),
    Fault("table-order", HEADER,
          "The table in another order: the last two digits written the other way round.",
          r"""slot[2] = digit2;
                    slot[3] = digit3;""",
          r"""slot[2] = digit3;
                    slot[3] = digit2;"""),
    Fault("ten-turn-closing", MAIN,
          "The ten-turn closing text with a line end.",
          r"""std::cout << "\nPress [enter] to exit game...";""",
          r"""std::cout << "\nPress [enter] to exit game...\n";"""),
    Fault("ten-turn-limit", MAIN,
          "Nine turns, not ten.",
          r"while (Kodrell::guess_count <= 10) {",
          r"while (Kodrell::guess_count < 10) {"),
    Fault("ten-turn-no-wait", MAIN,
          "The end after ten turns leaves without waiting for its key.",
          r"""std::cout << "\nPress [enter] to exit game...";
    std::getchar();""",
          r"""std::cout << "\nPress [enter] to exit game..." << std::flush;"""),
    Fault("unflushed-closing", HEADER,
          "The closing line of every end inside a turn written without a flush: the game "
          "waits for its key with the line still in the buffer.",
          r"""std::cout << "\nPress [Enter] to exit" << std::endl;""",
          r"""std::cout << "\nPress [Enter] to exit\n";"""),
    Fault("win-count", HEADER,
          'The "++++" answer reports one guess more than were made.',
          r"""--guess_count;
            std::cout""",
          r"std::cout"),
]
PAGE = "web/page.js"
INLINE = "tools/inline.py"

# The page's faults, as a player would meet them in a browser.
PAGE_FAULTS = [
    Fault("page-policy-hashes", INLINE,
          "The policy's hashes are taken over the scripts' text trimmed: the browser runs none of them.",
          r"policy = POLICY.format(scripts=hashes(scripts), styles=hashes(styles))",
          r"policy = POLICY.format(scripts=hashes(s.strip() for s in scripts), styles=hashes(styles))"),
    Fault("page-listing-read", PAGE,
          "A listing is announced code by code, not folded into its size.",
          r"const LISTING_ROW = /^([0-9]{4}\|)+$/;",
          r"const LISTING_ROW = /^(?!)/;"),
    Fault("page-no-echo", PAGE,
          "A line sent is not echoed after the prompt.",
          r"show(line, true);",
          r""),
    Fault("page-ctrl-d", PAGE,
          "Ctrl-D hands nothing over.",
          r'event.ctrlKey && key === "d"',
          r'event.ctrlKey && key === "D"'),
    Fault("page-line-limit", PAGE,
          "A line is cut one character past a console's limit.",
          r"const LINE_LIMIT = 4095;",
          r"const LINE_LIMIT = 4096;"),
    Fault("page-worker-on-disk", PAGE,
          "The app's page opened from disk links the app and registers its worker.",
          r"/^https?:$/.test(window.location.protocol)",
          r"/^(https?|file):$/.test(window.location.protocol)"),
    Fault("page-ctrl-c-selection", PAGE,
          "Ctrl-C stops the game with signs selected, instead of copying them.",
          r"field.selectionStart === field.selectionEnd && window.getSelection().isCollapsed",
          r"true"),
    Fault("page-clock", PAGE,
          "?t=SECONDS freezes the clock a second late.",
          r'Number(params.get("t")) * 1000',
          r'(Number(params.get("t")) + 1) * 1000'),
    Fault("page-paste-lines", PAGE,
          "A paste of several lines sends none of them.",
          r"if (!/[\r\n]/.test(pasted)",
          r"if (true"),
    Fault("page-touch-focus", PAGE,
          "On a touch screen the field takes the focus, and the phone's keyboard shows.",
          r"if (!touch) field.focus({ preventScroll: true });",
          r"field.focus({ preventScroll: true });"),
    Fault("page-status-report", PAGE,
          "The status line at the game's closing wait leaves out how the game ended.",
          r"const said = `${finalReport()} The game is over.",
          r"const said = `The game is over."),
]
BY_NAME = {fault.name: fault for fault in FAULTS + PAGE_FAULTS}
assert len(BY_NAME) == len(FAULTS) + len(PAGE_FAULTS), "two faults of one name"


class NotPlanted(Exception):
    pass


def planted(fault, text):
    """`text` (the source of fault.file) with `fault` planted."""
    count = text.count(fault.replaces)
    if count != 1:
        raise NotPlanted("planted fault %s: the text it replaces occurs %d times in %s, not once:"
                         " write it again against the game's source\n  %r"
                         % (fault.name, count, fault.file, fault.replaces))
    return text.replace(fault.replaces, fault.puts)


def plant(name, tree):
    """Plants the fault `name` in the copy of the source tree at `tree`."""
    if name not in BY_NAME:
        raise NotPlanted("no planted fault named %r (python3 %s list)" % (name, sys.argv[0]))
    fault = BY_NAME[name]
    path = os.path.join(tree, fault.file)
    with open(path) as source:
        text = planted(fault, source.read())
    with open(path, "w") as source:
        source.write(text)


def main(argv):
    if argv[:1] == ["list"] and argv[1:] in ([], ["--page"]):
        for fault in PAGE_FAULTS if argv[1:] else FAULTS:
            print("%s\t%s" % (fault.name, fault.breaks))
        return 0
    if argv[:1] == ["plant"] and len(argv) == 3:
        try:
            plant(argv[1], argv[2])
        except NotPlanted as problem:
            print(problem, file=sys.stderr)
            return 1
        return 0
    print(__doc__.strip().split("\n\n")[1], file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
