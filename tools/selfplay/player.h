// The honest user of kodrell-selfplay: reads what the game writes, answers
// each guess with the true feedback for its secret, and tells how the game
// ended. It knows nothing of processes; the caller feeds it the game's
// output and types what it returns.
#ifndef KODRELL_SELFPLAY_PLAYER_H
#define KODRELL_SELFPLAY_PLAYER_H

#include <string>
#include <string_view>
#include <vector>

namespace selfplay {

// Four different digits, the first not 0.
bool is_code(std::string_view text);

// All 4536 codes in ascending order.
std::vector<std::string> all_codes();

// The line an honest user types for `guess` when holding `secret`:
// one '+' per digit in place, then one '-' per digit held elsewhere.
std::string feedback_for(std::string_view secret, std::string_view guess);

enum class End {
    none,        // the game has not ended (yet)
    found,       // win report after the user answered "++++"
    named,       // one code left, named without a "++++"
    no_solution, // no code left
    liar,        // the game called an honest user a liar
    ten_turns,   // ten guesses made, closing prompt shown
    wrong_code,  // a report named a code other than the secret
    bad_exit,    // the process exited non-zero or died of a signal
    timeout,     // no end within the time limit; killed
    garbled,     // output the user cannot follow, or exit without a report
};

constexpr End all_ends[] = {End::found,     End::named,      End::no_solution,
                            End::liar,      End::ten_turns,  End::wrong_code,
                            End::bad_exit,  End::timeout,    End::garbled};

const char *end_name(End end);        // short, for the CSV
const char *end_description(End end); // for the summary

// True for the two ends in which the game named the user's own secret.
inline bool solved(End end) { return end == End::found || end == End::named; }

class Player {
public:
    explicit Player(std::string secret) : secret_(std::move(secret)) {}

    // Takes the next piece of the game's output (any split of it) and
    // returns what the user types in answer, possibly nothing.
    std::string take(std::string_view output);

    // The end seen in the dialogue so far; End::none while it goes on.
    End end() const { return end_; }
    // The number of guesses a report printed, 0 if none did.
    int reported() const { return reported_; }
    // How many guesses the game announced.
    int guesses() const { return guesses_; }
    // The code a report named, empty if none did.
    const std::string &named() const { return named_; }
    // Why the dialogue was garbled, empty otherwise.
    const std::string &trouble() const { return trouble_; }

private:
    std::string take_line(const std::string &line);
    void finish(End end);
    void garble(std::string why);

    std::string secret_;
    std::string pending_; // output not yet understood: a line still open
    std::string guess_;   // the last code announced
    bool answered_ = true;
    bool answered_win_ = false;
    int guesses_ = 0;
    int reported_ = 0;
    std::string named_;
    std::string trouble_;
    End end_ = End::none;
};

} // namespace selfplay

#endif
