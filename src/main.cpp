// Kodrell: the entry point and the turn loop.

#include "class_Kodrellv2.h"

int Kodrell::guess_count = 1;

int main() {
    Kodrell mas;
    // At most ten guesses; every other end of the game happens inside a turn.
    while (Kodrell::guess_count <= 10) {
        mas.guess();
        mas.update(mas.get_feedback());
    }
    std::cout << "\nPress [enter] to exit game...";
    std::getchar();
    return 0;
}
