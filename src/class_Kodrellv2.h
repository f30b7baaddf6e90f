// Kodrell: the computer breaks a four-digit code that the user holds.
//
// The solver keeps a table of every code that is still possible, guesses at
// random among them, and strikes each code that the user's feedback rules
// out. The strike rules are written out pattern by pattern as data: every
// feedback line owns a fixed list of table sweeps, and no routine ever
// computes the feedback that a candidate would draw.

#ifndef CLASS_KODRELLV2_H
#define CLASS_KODRELLV2_H

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iostream>
#include <string>

namespace kodrell {

/* ============================ Code space ================================ */

// Four different digits, the first not 0: 9 * 9 * 8 * 7 codes.
constexpr int code_count = 4536;

// The candidate table as the solver object holds it.
using Table = std::string[code_count]; // NOLINT(modernize-avoid-c-arrays): the table is a fixed array by design

// A slot holding this text is out of play for the rest of the run.
constexpr const char *struck_marker = "xxxx";

// Whole-string comparison with the struck marker, cheap enough to run on
// every slot of every sweep (one four-byte compare and a length test). The
// characters go first: a live code differs there and needs no second test.
inline bool is_struck(const std::string &slot) {
    return std::memcmp(slot.data(), struck_marker, 4) == 0 && slot.size() == 4;
}

// Every slot holds four characters from the set-up on, a code or the marker,
// so striking overwrites them in place. There is no reassigning fallback: its
// library call would cost every visit of a sweep a register set up for it.
inline void strike(std::string &slot) {
    if (slot.size() == 4) std::memcpy(slot.data(), struck_marker, 4);
}

/* ======================= Closing sequence ============================== */

// Every end of a game inside a turn: show the closing line, wait for one key
// (end of input ends the wait too) and leave with status 0.
[[noreturn]] inline void closing_sequence() {
    std::cout << "\nPress [Enter] to exit" << std::endl;
    std::getchar();
    std::exit(0);
}

/* ============================ Strike tests ============================== */

// Positions are numbered 0 to 3 from the left. Guess digit k is *held* when
// it occurs anywhere in the code; position k is *in place* when the code has
// guess digit k at that very position.
enum class Test {
    held,          // every guess digit at the positions is held
    missing,       // no guess digit at the positions is held
    only_held,     // the one listed guess digit is held, the other three not
    in_place,      // every listed position is in place
    out_of_place,  // no listed position is in place
    only_in_place, // the one listed position is in place, the other three not
    any_in_place,  // at least one of the four positions is in place
    any_held,      // combined sweep: held 0, held 1, held 2, held 3
    any_missing,   // combined sweep: missing 0, missing 1, missing 2, missing 3
    end            // closes a list of sweeps
};

// One visit of the whole table, striking every live slot that meets `test`
// at the positions written in `at` ("02" means positions 0 and 2).
struct Sweep {
    Test test;
    const char *at;
};

// Bit k of a position mask stands for position k.
inline unsigned position_mask(const char *at) {
    unsigned mask = 0;
    for (; *at != '\0'; ++at) mask |= 1U << (*at - '0');
    return mask;
}

inline bool digit_held(const std::string &code, char digit) {
    return code[0] == digit || code[1] == digit || code[2] == digit || code[3] == digit;
}

inline bool digit_in_place(const std::string &code, const std::string &guess, int k) {
    return code[k] == guess[k];
}

// Each test reads the guess afresh and stops as soon as its outcome is settled.
inline bool held_all(const std::string &code, const std::string &guess, unsigned at) {
    for (int k = 0; k < 4; ++k)
        if ((at >> k & 1U) != 0 && !digit_held(code, guess[k])) return false;
    return true;
}

inline bool missing_all(const std::string &code, const std::string &guess, unsigned at) {
    for (int k = 0; k < 4; ++k)
        if ((at >> k & 1U) != 0 && digit_held(code, guess[k])) return false;
    return true;
}

inline bool only_held(const std::string &code, const std::string &guess, unsigned at) {
    for (int k = 0; k < 4; ++k)
        if (digit_held(code, guess[k]) != ((at >> k & 1U) != 0)) return false;
    return true;
}

inline bool in_place_all(const std::string &code, const std::string &guess, unsigned at) {
    for (int k = 0; k < 4; ++k)
        if ((at >> k & 1U) != 0 && !digit_in_place(code, guess, k)) return false;
    return true;
}

inline bool out_of_place_all(const std::string &code, const std::string &guess, unsigned at) {
    for (int k = 0; k < 4; ++k)
        if ((at >> k & 1U) != 0 && digit_in_place(code, guess, k)) return false;
    return true;
}

inline bool only_in_place(const std::string &code, const std::string &guess, unsigned at) {
    for (int k = 0; k < 4; ++k)
        if (digit_in_place(code, guess, k) != ((at >> k & 1U) != 0)) return false;
    return true;
}

inline bool any_in_place(const std::string &code, const std::string &guess, unsigned /*at*/) {
    for (int k = 0; k < 4; ++k)
        if (digit_in_place(code, guess, k)) return true;
    return false;
}

inline bool any_held(const std::string &code, const std::string &guess, unsigned /*at*/) {
    for (int k = 0; k < 4; ++k)
        if (digit_held(code, guess[k])) return true;
    return false;
}

inline bool any_missing(const std::string &code, const std::string &guess, unsigned /*at*/) {
    for (int k = 0; k < 4; ++k)
        if (!digit_held(code, guess[k])) return true;
    return false;
}

using StrikeTest = bool (*)(const std::string &, const std::string &, unsigned);

// The test is fixed for the whole visit, so the compiler inlines it into the
// loop: a visit costs the struck-marker check plus the test itself.
inline void sweep_table(Table &table, const std::string &guess, StrikeTest test, unsigned at) {
    // Most visits find a struck slot; unrolled, the loop's own counting
    // stops weighing on each of them.
#pragma GCC unroll 8
    for (std::string &slot : table)
        if (!is_struck(slot) && test(slot, guess, at)) strike(slot);
}

inline void run_sweep(Table &table, const std::string &guess, const Sweep &sweep) {
    const unsigned at = position_mask(sweep.at);
    switch (sweep.test) {
    case Test::held:          sweep_table(table, guess, held_all, at); break;
    case Test::missing:       sweep_table(table, guess, missing_all, at); break;
    case Test::only_held:     sweep_table(table, guess, only_held, at); break;
    case Test::in_place:      sweep_table(table, guess, in_place_all, at); break;
    case Test::out_of_place:  sweep_table(table, guess, out_of_place_all, at); break;
    case Test::only_in_place: sweep_table(table, guess, only_in_place, at); break;
    case Test::any_in_place:  sweep_table(table, guess, any_in_place, at); break;
    case Test::any_held:      sweep_table(table, guess, any_held, at); break;
    case Test::any_missing:   sweep_table(table, guess, any_missing, at); break;
    case Test::end:           break;
    }
}

inline void run_sweeps(Table &table, const std::string &guess, const Sweep *sweeps) {
    for (; sweeps->test != Test::end; ++sweeps) run_sweep(table, guess, *sweeps);
}

/* =========================== Sweep tables ============================== */

// A family leaves live only the codes that hold exactly as many guess digits
// as its name says.
struct Family {
    Sweep sweeps[13]; // NOLINT(modernize-avoid-c-arrays): a constexpr list walked by pointer to its end marker
};

constexpr Family none_shared = {{{Test::any_held, "0123"}, {Test::end, ""}}};

constexpr Family one_shared = {{
    {Test::missing, "0123"},
    {Test::held, "01"}, {Test::held, "02"}, {Test::held, "03"},
    {Test::held, "12"}, {Test::held, "13"}, {Test::held, "23"},
    {Test::end, ""}}};

constexpr Family two_shared = {{
    {Test::missing, "0123"},
    {Test::only_held, "0"}, {Test::only_held, "1"}, {Test::only_held, "2"}, {Test::only_held, "3"},
    {Test::held, "012"}, {Test::held, "013"}, {Test::held, "023"}, {Test::held, "123"},
    {Test::end, ""}}};

constexpr Family three_shared = {{
    {Test::missing, "0123"},
    {Test::only_held, "0"}, {Test::only_held, "1"}, {Test::only_held, "2"}, {Test::only_held, "3"},
    {Test::missing, "01"}, {Test::missing, "02"}, {Test::missing, "03"},
    {Test::missing, "12"}, {Test::missing, "13"}, {Test::missing, "23"},
    {Test::held, "0123"},
    {Test::end, ""}}};

constexpr Family four_shared = {{{Test::any_missing, "0123"}, {Test::end, ""}}};

// One row per eliminating feedback line: the family for its shared count,
// then its own position sweeps.
struct Pattern {
    const char *text;
    const Family *family;
    Sweep positions[10]; // NOLINT(modernize-avoid-c-arrays): a constexpr list walked by pointer to its end marker
};

constexpr std::array<Pattern, 13> eliminating_patterns = {{
    {"-", &one_shared, {{Test::any_in_place, "0123"}, {Test::end, ""}}},
    {"--", &two_shared, {{Test::any_in_place, "0123"}, {Test::end, ""}}},
    {"---", &three_shared, {{Test::any_in_place, "0123"}, {Test::end, ""}}},
    {"----", &four_shared, {{Test::any_in_place, "0123"}, {Test::end, ""}}},
    {"", &none_shared, {{Test::end, ""}}},
    {"+", &one_shared, {{Test::out_of_place, "0123"}, {Test::end, ""}}},
    {"++", &two_shared, {
        {Test::out_of_place, "012"}, {Test::out_of_place, "013"},
        {Test::out_of_place, "023"}, {Test::out_of_place, "123"},
        {Test::end, ""}}},
    {"+++", &three_shared, {
        {Test::out_of_place, "01"}, {Test::out_of_place, "02"}, {Test::out_of_place, "03"},
        {Test::out_of_place, "12"}, {Test::out_of_place, "13"}, {Test::out_of_place, "23"},
        {Test::end, ""}}},
    {"+-", &two_shared, {
        {Test::out_of_place, "0123"},
        {Test::in_place, "01"}, {Test::in_place, "02"}, {Test::in_place, "03"},
        {Test::in_place, "12"}, {Test::in_place, "13"}, {Test::in_place, "23"},
        {Test::end, ""}}},
    {"+--", &three_shared, {
        {Test::out_of_place, "0123"},
        {Test::in_place, "01"}, {Test::in_place, "02"}, {Test::in_place, "03"},
        {Test::in_place, "12"}, {Test::in_place, "13"}, {Test::in_place, "23"},
        {Test::end, ""}}},
    {"+---", &four_shared, {
        {Test::out_of_place, "0123"},
        {Test::in_place, "01"}, {Test::in_place, "02"}, {Test::in_place, "03"},
        {Test::in_place, "12"}, {Test::in_place, "13"}, {Test::in_place, "23"},
        {Test::end, ""}}},
    {"++-", &three_shared, {
        {Test::out_of_place, "0123"},
        {Test::in_place, "012"}, {Test::in_place, "013"},
        {Test::in_place, "023"}, {Test::in_place, "123"},
        {Test::only_in_place, "0"}, {Test::only_in_place, "1"},
        {Test::only_in_place, "2"}, {Test::only_in_place, "3"},
        {Test::end, ""}}},
    {"++--", &four_shared, {
        {Test::out_of_place, "0123"},
        {Test::in_place, "012"},
        {Test::only_in_place, "0"}, {Test::only_in_place, "1"},
        {Test::only_in_place, "2"}, {Test::only_in_place, "3"},
        {Test::end, ""}}},
}};

constexpr const char *winning_feedback = "++++";

} // namespace kodrell

/* ============================== The solver ============================== */

class Kodrell {
    std::string Guess;                                    // the current guess
    std::string possibility_array[kodrell::code_count];   // the candidate table NOLINT(modernize-avoid-c-arrays): a fixed array by design
    std::string feedback;                                 // the line read last

public:
    static int guess_count;                               // number of the next guess

    Kodrell() {
        // Set in the body, in this order: the members start out empty.
        // cppcheck-suppress useInitializationList
        Guess = "1023";
        initialize_possibility_array();
        fill_possibility_array();
        feedback = kodrell::struck_marker;
        print_welcome_message();
    }

    ~Kodrell() = default;

    /* ---------------------------- the table ----------------------------- */

    void initialize_possibility_array() {
        for (std::string &slot : possibility_array)
            // A moved-in temporary is a few stores; assigning the literal
            // calls into the library for every slot.
            slot = std::string(kodrell::struck_marker);
    }

    // Counts from 1023 to 9876 like an odometer and writes every number whose
    // four digits differ, so slot n holds the code of rank n.
    void fill_possibility_array() {
        char digit0 = '1';
        char digit1 = '0';
        char digit2 = '2';
        char digit3 = '3';
        unsigned index = 0;
        while (!(digit0 == '9' && digit1 == '8' && digit2 == '7' && digit3 == '7')) {
            const bool temp = digit0 != digit1 && digit0 != digit2 && digit0 != digit3 &&
                              digit1 != digit2 && digit1 != digit3 && digit2 != digit3;
            if (temp) {
                std::string &slot = possibility_array[index];
                if (slot.size() == 4) {
                    slot[0] = digit0;
                    slot[1] = digit1;
                    slot[2] = digit2;
                    slot[3] = digit3;
                }
                ++index;
            }
            // The last digit is looked at first: nine steps in ten end there.
            if (digit3 != '9') {
                ++digit3;
            } else if (digit2 != '9') {
                digit3 = '0';
                ++digit2;
            } else if (digit1 != '9') {
                digit2 = digit3 = '0';
                ++digit1;
            } else {
                digit1 = digit2 = digit3 = '0';
                ++digit0;
            }
        }
    }

    /* ---------------------------- guessing ------------------------------ */

    void guess() {
        std::srand(static_cast<unsigned>(std::time(nullptr)));
        if (guess_count == 1) {
            Guess = possibility_array[std::rand() % kodrell::code_count];
            std::cout << "Computer: My " << guess_count
                      << ". guess out of 4536 feasible solution is: " << Guess << std::endl;
            ++guess_count;
            return;
        }

        // These scans are unrolled like the sweeps: after the first turn
        // most slots are struck, and each visit is only the marker check.
        int counter = 0;
#pragma GCC unroll 8
        for (const std::string &slot : possibility_array)
            // cppcheck-suppress useStlAlgorithm ; a plain loop, for the unroll pragma above
            if (!kodrell::is_struck(slot)) ++counter;

        if (counter == 0) {
            std::cout << "Computer: There is no feasible solution" << std::endl;
            kodrell::closing_sequence();
        }
        if (counter == 1) {
            unsigned tmp = 0;
            for (unsigned i = 0; i < kodrell::code_count; ++i)
                if (!kodrell::is_struck(possibility_array[i])) tmp = i;
            std::cout << "Computer: I found your code " << possibility_array[tmp] << " in "
                      << guess_count << " guesses. Can you beat me?" << std::endl;
            kodrell::closing_sequence();
        }

        std::cout << "Computer: There is " << counter << " feasible solution left" << std::endl;
        std::cout << "\nHere is a list of possible solutions: " << std::endl;
        // The listing goes out a line at a time: the same bytes and the same
        // flushes as a write per code, for a fraction of the stream calls.
        std::array<char, 75> line; // fifteen codes of five characters
        int used = 0;
        int counter3 = 0;
#pragma GCC unroll 8
        for (const std::string &slot : possibility_array) {
            if (kodrell::is_struck(slot)) continue;
            ++counter3;
            std::memcpy(line.data() + used, slot.data(), 4); // every slot holds four characters
            line[used + 4] = '|';
            used += 5;
            if (counter3 % 15 == 0) {
                std::cout.write(line.data(), used) << std::endl;
                used = 0;
            }
        }
        std::cout.write(line.data(), used);

        const int indice = std::rand() % counter;
        const int temp = counter;
        counter = 0;
#pragma GCC unroll 8
        for (const std::string &slot : possibility_array) {
            if (kodrell::is_struck(slot)) continue;
            if (counter == indice) {
                Guess = slot;
                std::cout << "\nComputer: My " << guess_count << ". guess out of " << temp
                          << " feasible solution is: " << Guess << std::endl;
                ++guess_count;
            }
            ++counter;
        }
    }

    /* ---------------------------- feedback ------------------------------ */

    // The acceptance rule: at most four characters, and either empty or
    // holding a '+' or a '-'. Which of the fourteen answers it is, if any,
    // is for update() to judge.
    const std::string get_feedback() { // NOLINT(readability-const-return-type): the operation's declared shape
        for (;;) {
            std::cout << "Make a feedback: ";
            std::getline(std::cin, feedback);
            // A script saved with CR LF line ends plays like one with LF.
            if (!feedback.empty() && feedback.back() == '\r') feedback.pop_back();
            const bool has_sign = feedback.find_first_of("+-") != std::string::npos;
            if (feedback.size() <= 4 && (feedback.empty() || has_sign)) return feedback;
            std::cout << "Please Enter a valid feedback\n";
            // A rejected line at the end of input would be read again forever.
            if (std::cin.eof() || std::cin.fail()) kodrell::closing_sequence();
        }
    }

    /* --------------------------- elimination ---------------------------- */

    // Matches the stored line, not the argument: both hold the same text.
    // cppcheck-suppress passedByValue ; the operation's declared shape
    void update([[maybe_unused]] const std::string User_feedback) { // NOLINT(performance-unnecessary-value-param): declared shape
        for (const kodrell::Pattern &pattern : kodrell::eliminating_patterns) {
            if (feedback != pattern.text) continue;
            kodrell::run_sweeps(possibility_array, Guess, pattern.family->sweeps);
            kodrell::run_sweeps(possibility_array, Guess, pattern.positions);
            return;
        }
        if (feedback == kodrell::winning_feedback) {
            --guess_count;
            std::cout << "Computer: I found your code " << Guess << " in " << guess_count
                      << " guesses. Can you beat me?" << std::endl;
        } else {
            std::cout << "Computer: You liar! This is not possible. Rerun the program again "
                         "and play legit"
                      << std::endl;
        }
        kodrell::closing_sequence();
    }

    /* ----------------------------- rules text --------------------------- */

    void print_welcome_message() { // NOLINT(readability-convert-member-functions-to-static): a member operation of the class
        static constexpr std::array pieces = {
            "Welcome to the Kodrell solver. I solve your code in\n",
            "7 or less steps. Hold a 4 digit code not starting with\n",
            "0. Repeating numbers are not allowed.\n",
            "You have to give feedback to my guess\n",
            "a + means correct position correct number\n",
            "a - means wrong position correct number\n",
            "Possible feedback is as follows:\n",
            "[ ]\n", "[-]\n", "[--]\n", "[---]\n", "[----]\n",
            "[+]\n", "[++]\n", "[+++]\n",
            "[+-]\n", "[+--]\n", "[+---]\n", "[++-]\n", "[++--]\n",
            "[++++]\n",
            "\nGood luck!\n",
        };
        for (const char *piece : pieces) std::cout << piece;
        std::cout << std::endl;
    }
};

#endif
