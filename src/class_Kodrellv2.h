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
#include <initializer_list>
#include <iostream>
#include <string>
#include <string_view>

namespace kodrell {

/* ============================ Code space ================================ */

// Four different digits, the first not 0: 9 * 9 * 8 * 7 codes.
inline constexpr int code_count = 4536;

// The candidate table as the solver object holds it.
using Table = std::string[code_count];

// A slot holding this text is out of play for the rest of the run.
inline constexpr std::string_view struck_marker = "xxxx";

// Whole-string comparison with the struck marker, run on every slot of every
// sweep. The length goes first, so no read can pass the end of a shorter string.
// The slot comes as a view of its text: a library whose strings keep short
// text inside the object (libc++) then finds its length and characters once.
inline bool is_struck(std::string_view slot) {
    return slot.size() == struck_marker.size() &&
           std::memcmp(slot.data(), struck_marker.data(), struck_marker.size()) == 0;
}

// Every slot holds four characters from the set-up on, a code or the marker,
// so striking overwrites them in place.
inline void strike(std::string &slot) {
    if (slot.size() == struck_marker.size())
        std::memcpy(slot.data(), struck_marker.data(), struck_marker.size());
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
    // Tests of the positions that a sweep lists:
    held,          // every guess digit at the positions is held
    missing,       // no guess digit at the positions is held
    only_held,     // the one listed guess digit is held, the other three not
    in_place,      // every listed position is in place
    out_of_place,  // no listed position is in place
    only_in_place, // the one listed position is in place, the other three not
    // Tests of all four positions, which list none:
    any_in_place,  // at least one of the four positions is in place
    any_held,      // combined sweep: held 0, held 1, held 2, held 3
    any_missing,   // combined sweep: missing 0, missing 1, missing 2, missing 3
};

constexpr bool lists_positions(Test test) {
    return test != Test::any_in_place && test != Test::any_held && test != Test::any_missing;
}

// One visit of the whole table, striking every live slot that meets `test`
// at the positions written in `at` ("02" means positions 0 and 2). Tests of
// all four positions list none.
struct Sweep {
    Test test = Test::any_held;
    std::string_view at;

    constexpr Sweep() = default;
    constexpr Sweep(Test all_four) : test(all_four) {}
    constexpr Sweep(Test listed, std::string_view positions) : test(listed), at(positions) {}

    // A row whose positions do not fit its kind of test would strike the
    // wrong codes; the tables below are checked at compile time. Positions
    // are digits from 0 to 3 in increasing order.
    constexpr bool well_formed() const {
        for (std::size_t i = 0; i < at.size(); ++i)
            if (at[i] < '0' || at[i] > '3' || (i > 0 && at[i] <= at[i - 1])) return false;
        return lists_positions(test) == !at.empty();
    }
};

// A list of sweeps is exactly as long as its braces: there is no end marker
// to forget, and the unused room is never visited.
class Sweeps {
    std::array<Sweep, 12> rows{}; // the longest list, the three-shared family, has 12
    std::size_t count = 0;

public:
    constexpr Sweeps(std::initializer_list<Sweep> list) {
        for (const Sweep &sweep : list) rows[count++] = sweep;
    }
    constexpr const Sweep *begin() const { return rows.data(); }
    constexpr const Sweep *end() const { return rows.data() + count; }
};

// Bit k of a position mask stands for position k: "02" gives 0b0101.
constexpr unsigned position_mask(std::string_view positions) {
    unsigned mask = 0;
    for (const char position : positions) mask |= 1U << (position - '0');
    return mask;
}

// A search of the code from its first character, written out: a library
// search call here would cost more than the four compares.
inline bool digit_held(std::string_view code, char digit) {
    return code[0] == digit || code[1] == digit || code[2] == digit || code[3] == digit;
}

inline bool in_place(std::string_view code, std::string_view guess, int k) {
    return code[k] == guess[k];
}

inline bool listed(unsigned at, int k) { return (at >> k & 1U) != 0; }

// Each test reads the guess afresh and stops as soon as its outcome is settled.
inline bool held_all(std::string_view code, std::string_view guess, unsigned at) {
    for (int k = 0; k < 4; ++k)
        if (listed(at, k) && !digit_held(code, guess[k])) return false;
    return true;
}

inline bool missing_all(std::string_view code, std::string_view guess, unsigned at) {
    for (int k = 0; k < 4; ++k)
        if (listed(at, k) && digit_held(code, guess[k])) return false;
    return true;
}

inline bool only_held(std::string_view code, std::string_view guess, unsigned at) {
    for (int k = 0; k < 4; ++k)
        if (digit_held(code, guess[k]) != listed(at, k)) return false;
    return true;
}

inline bool in_place_all(std::string_view code, std::string_view guess, unsigned at) {
    for (int k = 0; k < 4; ++k)
        if (listed(at, k) && !in_place(code, guess, k)) return false;
    return true;
}

inline bool out_of_place_all(std::string_view code, std::string_view guess, unsigned at) {
    for (int k = 0; k < 4; ++k)
        if (listed(at, k) && in_place(code, guess, k)) return false;
    return true;
}

inline bool only_in_place(std::string_view code, std::string_view guess, unsigned at) {
    for (int k = 0; k < 4; ++k)
        if (in_place(code, guess, k) != listed(at, k)) return false;
    return true;
}

inline bool any_in_place(std::string_view code, std::string_view guess, unsigned /*at*/) {
    for (int k = 0; k < 4; ++k)
        if (in_place(code, guess, k)) return true;
    return false;
}

inline bool any_held(std::string_view code, std::string_view guess, unsigned /*at*/) {
    for (int k = 0; k < 4; ++k)
        if (digit_held(code, guess[k])) return true;
    return false;
}

inline bool any_missing(std::string_view code, std::string_view guess, unsigned /*at*/) {
    for (int k = 0; k < 4; ++k)
        if (!digit_held(code, guess[k])) return true;
    return false;
}

using StrikeTest = bool (*)(std::string_view, std::string_view, unsigned);

// The test is fixed for the whole visit, so the compiler inlines it into the
// loop: a visit costs the struck-marker check plus the test itself. Each slot
// and the guess are read through views of their text (see is_struck), and the
// slots two at a time, in table order: libc++'s check of a short string costs
// more than libstdc++'s, and the loop's own count and test are then shared.
inline void sweep_table(Table &table, std::string_view guess, StrikeTest test, unsigned at) {
    static_assert(code_count % 2 == 0, "two slots a step");
    for (std::size_t i = 0; i < code_count; i += 2) {
        const std::string_view first = table[i];
        if (!is_struck(first) && test(first, guess, at)) strike(table[i]);
        const std::string_view second = table[i + 1];
        if (!is_struck(second) && test(second, guess, at)) strike(table[i + 1]);
    }
}

inline void run_sweep(Table &table, std::string_view guess, const Sweep &sweep) {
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
    }
}

/* =========================== Sweep tables ============================== */

// A family leaves live only the codes that hold exactly as many guess digits
// as its name says.
inline constexpr Sweeps none_shared = {Test::any_held};

inline constexpr Sweeps one_shared = {
    {Test::missing, "0123"},
    {Test::held, "01"}, {Test::held, "02"}, {Test::held, "03"},
    {Test::held, "12"}, {Test::held, "13"}, {Test::held, "23"}};

inline constexpr Sweeps two_shared = {
    {Test::missing, "0123"},
    {Test::only_held, "0"}, {Test::only_held, "1"}, {Test::only_held, "2"}, {Test::only_held, "3"},
    {Test::held, "012"}, {Test::held, "013"}, {Test::held, "023"}, {Test::held, "123"}};

inline constexpr Sweeps three_shared = {
    {Test::missing, "0123"},
    {Test::only_held, "0"}, {Test::only_held, "1"}, {Test::only_held, "2"}, {Test::only_held, "3"},
    {Test::missing, "01"}, {Test::missing, "02"}, {Test::missing, "03"},
    {Test::missing, "12"}, {Test::missing, "13"}, {Test::missing, "23"},
    {Test::held, "0123"}};

inline constexpr Sweeps four_shared = {Test::any_missing};

// The position sweeps of one plus among minuses ("+-", "+--", "+---"): a
// code with no position in place, or with two or more, goes.
inline constexpr Sweeps one_in_place = {
    {Test::out_of_place, "0123"},
    {Test::in_place, "01"}, {Test::in_place, "02"}, {Test::in_place, "03"},
    {Test::in_place, "12"}, {Test::in_place, "13"}, {Test::in_place, "23"}};

// One row per eliminating feedback line: the family for its shared count,
// then its own position sweeps.
struct Pattern {
    std::string_view text;
    Sweeps family;
    Sweeps positions;
};

inline constexpr std::array<Pattern, 13> eliminating_patterns = {{
    {"-", one_shared, {Test::any_in_place}},
    {"--", two_shared, {Test::any_in_place}},
    {"---", three_shared, {Test::any_in_place}},
    {"----", four_shared, {Test::any_in_place}},
    {"", none_shared, {}},
    {"+", one_shared, {{Test::out_of_place, "0123"}}},
    {"++", two_shared, {
        {Test::out_of_place, "012"}, {Test::out_of_place, "013"},
        {Test::out_of_place, "023"}, {Test::out_of_place, "123"}}},
    {"+++", three_shared, {
        {Test::out_of_place, "01"}, {Test::out_of_place, "02"}, {Test::out_of_place, "03"},
        {Test::out_of_place, "12"}, {Test::out_of_place, "13"}, {Test::out_of_place, "23"}}},
    {"+-", two_shared, one_in_place},
    {"+--", three_shared, one_in_place},
    {"+---", four_shared, one_in_place},
    {"++-", three_shared, {
        {Test::out_of_place, "0123"},
        {Test::in_place, "012"}, {Test::in_place, "013"},
        {Test::in_place, "023"}, {Test::in_place, "123"},
        {Test::only_in_place, "0"}, {Test::only_in_place, "1"},
        {Test::only_in_place, "2"}, {Test::only_in_place, "3"}}},
    {"++--", four_shared, {
        {Test::out_of_place, "0123"},
        {Test::in_place, "012"},
        {Test::only_in_place, "0"}, {Test::only_in_place, "1"},
        {Test::only_in_place, "2"}, {Test::only_in_place, "3"}}},
}};

constexpr bool all_well_formed() {
    for (const Pattern &pattern : eliminating_patterns)
        for (const Sweeps &list : {pattern.family, pattern.positions})
            for (const Sweep &sweep : list)
                if (!sweep.well_formed()) return false;
    return true;
}
static_assert(all_well_formed(), "a sweep's positions do not fit its test");

inline constexpr std::string_view winning_feedback = "++++";

} // namespace kodrell

/* ============================== The solver ============================== */

class Kodrell {
    std::string Guess;                                    // the current guess
    std::string possibility_array[kodrell::code_count];   // the candidate table
    std::string feedback;                                 // the line read last

public:
    static int guess_count;                               // number of the next guess

    Kodrell() {
        // Set in the body, in this order: the members start out empty.
        Guess = "1023";
        initialize_possibility_array();
        fill_possibility_array();
        feedback = kodrell::struck_marker;
        print_welcome_message();
    }

    ~Kodrell() = default;

    /* ---------------------------- the table ----------------------------- */

    void initialize_possibility_array() {
        for (std::string &slot : possibility_array) slot = kodrell::struck_marker;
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

        int counter = 0;
        for (const std::string_view slot : possibility_array)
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
        int counter3 = 0;
        for (const std::string_view slot : possibility_array) {
            if (kodrell::is_struck(slot)) continue;
            ++counter3;
            std::cout << slot << '|';
            if (counter3 % 15 == 0) std::cout << std::endl;
        }

        const int indice = std::rand() % counter;
        const int temp = counter;
        counter = 0;
        for (const std::string_view slot : possibility_array) {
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
    const std::string get_feedback() {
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
    void update([[maybe_unused]] const std::string User_feedback) {
        for (const kodrell::Pattern &pattern : kodrell::eliminating_patterns) {
            if (feedback != pattern.text) continue;
            for (const kodrell::Sweeps &list : {pattern.family, pattern.positions})
                for (const kodrell::Sweep &sweep : list)
                    kodrell::run_sweep(possibility_array, Guess, sweep);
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

    void print_welcome_message() {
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
