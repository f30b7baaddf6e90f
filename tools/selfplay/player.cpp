/*
 * Plays the user's side of the dialogue for one known secret and judges how it ended. The game's
 * output enters through take in pieces of any size; take cuts it into prompts and lines, passes
 * the lines to take_line and returns the text to type back. Both work on shared state: the last
 * guess, whether it was answered, the number of guesses and the outcome. The first outcome
 * recorded stands, and later output cannot change it. The code helpers supply and check secrets
 * and work out the feedback.
 */
#include "player.h"

#include <cstdio>

namespace selfplay {

namespace {

constexpr std::size_t max_line = 64 * 1024;
constexpr std::string_view feedback_prompt = "Make a feedback: ";
constexpr std::string_view ten_turn_prompt = "Press [enter] to exit game...";
constexpr std::string_view closing_line = "Press [Enter] to exit";
constexpr std::string_view rejection_line = "Please Enter a valid feedback";
constexpr std::string_view no_solution_line = "Computer: There is no feasible solution";
constexpr std::string_view liar_line =
    "Computer: You liar! This is not possible. Rerun the program again and play legit";

bool starts_with(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// Reads "<number><rest>" exactly; returns -1 unless the whole text matches.
int number_then(std::string_view text, std::string_view rest) {
    int value = 0;
    std::size_t i = 0;
    // Stopping after six digits keeps the value far from overflow; a seventh digit stays in the
    // remainder and spoils the match.
    while (i < text.size() && text[i] >= '0' && text[i] <= '9' && i < 6)
        value = value * 10 + (text[i++] - '0');
    if (i == 0 || text.substr(i) != rest) return -1;
    return value;
}

} // namespace

// Compares each digit with those before it: 4821 passes, while 4884 fails at its third digit.
bool is_code(std::string_view text) {
    if (text.size() != 4 || text[0] == '0') return false;
    for (std::size_t i = 0; i < 4; ++i) {
        if (text[i] < '0' || text[i] > '9') return false;
        for (std::size_t j = 0; j < i; ++j)
            if (text[i] == text[j]) return false;
    }
    return true;
}

// Ascending from 1023 to 9876, 9 * 9 * 8 * 7 = 4536 codes in all. Picking by evenly spaced indexes
// relies on this order.
std::vector<std::string> all_codes() {
    std::vector<std::string> codes;
    for (int n = 1000; n <= 9999; ++n) {
        std::string text = std::to_string(n);
        if (is_code(text)) codes.push_back(text);
    }
    return codes;
}

// For secret 4821 and guess 4283 the 4 is in place, 2 and 8 are elsewhere and 3 is absent, giving
// "+--". Looking a digit up in the whole secret counts correctly only because codes have no
// repeated digits. The pluses come first, so the order says nothing about positions.
std::string feedback_for(std::string_view secret, std::string_view guess) {
    std::size_t plus = 0, minus = 0;
    for (std::size_t k = 0; k < guess.size() && k < secret.size(); ++k) {
        if (guess[k] == secret[k])
            ++plus;
        else if (secret.find(guess[k]) != std::string_view::npos)
            ++minus;
    }
    return std::string(plus, '+') + std::string(minus, '-');
}

// Short words for the CSV column; end_description has the wording for people.
const char *end_name(End end) {
    switch (end) {
    case End::none: return "none";
    case End::found: return "found";
    case End::named: return "named";
    case End::no_solution: return "no_solution";
    case End::liar: return "liar";
    case End::ten_turns: return "ten_turns";
    case End::wrong_code: return "wrong_code";
    case End::bad_exit: return "bad_exit";
    case End::timeout: return "timeout";
    case End::garbled: return "garbled";
    }
    return "?";
}

const char *end_description(End end) {
    switch (end) {
    case End::none: return "not ended";
    case End::found: return "found by \"++++\"";
    case End::named: return "named by elimination";
    case End::no_solution: return "no feasible solution";
    case End::liar: return "liar report";
    case End::ten_turns: return "ten-turn end";
    case End::wrong_code: return "wrong code named";
    case End::bad_exit: return "non-zero exit";
    case End::timeout: return "no end in time (killed)";
    case End::garbled: return "garbled dialogue";
    }
    return "?";
}

// Does nothing once an outcome is set, so callers need not check first.
void Player::finish(End end) {
    if (end_ == End::none) end_ = end;
}

// Keeps the first reason, since later trouble often just follows from it.
void Player::garble(std::string why) {
    if (end_ != End::none) return;
    trouble_ = std::move(why);
    end_ = End::garbled;
}

std::string Player::take(std::string_view output) {
    if (end_ == End::garbled) return ""; // the user has stopped listening
    // A piece may stop in the middle of a line or prompt. The unfinished part waits here until the
    // next call completes it.
    pending_.append(output);
    std::string answer;
    std::size_t at = 0;
    for (;;) {
        const std::string_view rest = std::string_view(pending_).substr(at);
        // The two prompts end without a newline: the game waits right after them.
        if (starts_with(rest, feedback_prompt)) {
            // Moving past the prompt makes whatever the game prints next count as the start of a
            // line.
            at += feedback_prompt.size();
            if (end_ != End::none) continue;
            // Each guess is answered once. A second prompt for the same guess means the two sides
            // are out of step.
            if (answered_) {
                garble("asked for feedback without a new guess");
                continue;
            }
            const std::string line = feedback_for(secret_, guess_);
            answered_ = true;
            answered_win_ = line == "++++";
            answer += line + '\n';
            continue;
        }
        if (starts_with(rest, ten_turn_prompt)) {
            at += ten_turn_prompt.size();
            finish(End::ten_turns);
            answer += '\n';
            continue;
        }
        const std::size_t newline = rest.find('\n');
        if (newline == std::string_view::npos) {
            // No line of the game is this long; a flood must not eat memory.
            if (rest.size() > max_line) garble("a line of over 64 KiB");
            break;
        }
        answer += take_line(std::string(rest.substr(0, newline)));
        at += newline + 1;
    }
    // Done once after the loop, because rest is a view into pending_ and must not see it change.
    pending_.erase(0, at);
    return answer;
}

std::string Player::take_line(const std::string &line) {
    // Handles one complete line without its newline and returns what to type back, which is empty
    // except at the closing prompt.
    if (starts_with(line, "Computer: My ")) {
        if (end_ != End::none) return "";
        const std::size_t dot = line.find(". guess out of ");
        const std::size_t is = line.find(" feasible solution is: ");
        if (dot == std::string::npos || is == std::string::npos || is < dot) {
            garble("unreadable guess: " + line);
            return "";
        }
        // 13 is the length of "Computer: My ". In "Computer: My 3. guess out of 12 feasible
        // solution is: 4821" the digits before the dot give 3, which is accepted only after two
        // guesses. Anything but plain digits there gives -1 and fails the same test.
        const int number = number_then(std::string_view(line).substr(13), line.substr(dot));
        const std::string code = line.substr(is + 23);
        if (!answered_) {
            garble("a new guess before the last was answered");
        } else if (number != guesses_ + 1) {
            garble("guess numbered " + std::to_string(number) + " after " +
                   std::to_string(guesses_) + " guesses");
        } else if (!is_code(code)) {
            garble("a guess that is no code: " + code);
        } else {
            ++guesses_;
            guess_ = code;
            answered_ = false;
        }
        return "";
    }
    constexpr std::string_view found_prefix = "Computer: I found your code ";
    if (starts_with(line, found_prefix)) {
        if (end_ != End::none) return "";
        const std::string_view tail = std::string_view(line).substr(found_prefix.size());
        // For "4821 in 6 guesses. Can you beat me?" the four characters after the code are " in "
        // and the count starts at index 8. The size test comes first because substr throws when it
        // starts beyond the end.
        const int reported = tail.size() > 8 && tail.substr(4, 4) == " in "
                                 ? number_then(tail.substr(8), " guesses. Can you beat me?")
                                 : -1;
        const std::string code(tail.substr(0, 4));
        if (!is_code(code) || reported < 0) {
            garble("unreadable report: " + line);
            return "";
        }
        named_ = code;
        reported_ = reported;
        // A win counts the guesses announced; naming the last code counts as one more.
        const int expected = answered_win_ ? guesses_ : guesses_ + 1;
        // After five guesses the count must be 5 if the fifth earned "++++" and 6 if not. The code
        // is compared first, so a wrong code is reported as such even when the count is off too.
        if (code != secret_)
            finish(End::wrong_code);
        else if (reported != expected)
            garble("reported " + std::to_string(reported) + " guesses, expected " +
                   std::to_string(expected));
        else
            finish(answered_win_ ? End::found : End::named);
        return "";
    }
    if (line == no_solution_line) {
        finish(End::no_solution);
    } else if (line == liar_line) {
        finish(End::liar);
    } else if (line == rejection_line) {
        garble("the game rejected the feedback");
    } else if (line == closing_line) {
        // The newline lets the game finish and exit by itself, so its exit status can still be
        // judged. A garbled game gets no answer.
        if (end_ == End::none) garble("closing prompt without a report");
        if (end_ != End::garbled) return "\n";
    }
    // Other lines are passed over without effect.
    return "";
}

} // namespace selfplay
