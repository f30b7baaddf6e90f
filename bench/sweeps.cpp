// The benchmark's sweep counts, read from the game's own tables by the
// compiler: one line per eliminating feedback line, its number of table
// sweeps, a blank, then the line itself (nothing, for the empty answer).
#include "../src/class_Kodrellv2.h"

#include <iostream>

int main() {
    for (const kodrell::Pattern &pattern : kodrell::eliminating_patterns) {
        long sweeps = 0;
        for (const kodrell::Sweeps &list : {pattern.family, pattern.positions})
            sweeps += list.end() - list.begin();
        std::cout << sweeps << ' ' << pattern.text << '\n';
    }
    return 0;
}
