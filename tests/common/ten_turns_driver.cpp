// Runs the game's own main() with the guess counter already advanced, so the
// end after the tenth turn can be reached without playing nine turns first.
// Usage: kodrell_ten_turns [FIRST_GUESS_NUMBER]   (default 10)

#include "class_Kodrellv2.h"

#include <cstdlib>

int kodrell_main();  // src/main.cpp, compiled with main renamed

int main(int argc, char **argv) {
    Kodrell::guess_count = argc > 1 ? std::atoi(argv[1]) : 10;
    return kodrell_main();
}
