// The floor of the benchmark: the least a C++ program built like the game
// costs, loader and iostream start-up included.
#include <iostream>

int main() {
    std::cout << "Hello, world!" << std::endl;
    return 0;
}
