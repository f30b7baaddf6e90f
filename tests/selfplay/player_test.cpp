// The self-play user: its feedback must be the true one, and it must read
// every end of a game right, however the game's output is split.
#include "player.h"

#include <gtest/gtest.h>

#include <map>

using selfplay::End;
using selfplay::Player;

// Pairs are written secret first, then guess. For secret 1234 and guess 1352, the 1 is in place, 3
// and 2 occur elsewhere and 5 is absent, which gives "+--". The pluses come before the minuses,
// whatever the positions they stem from.
TEST(SelfplayFeedback, MatchesHandWorkedCases) {
    struct Case {
        const char *secret, *guess, *line;
    };
    const Case cases[] = {
        {"1234", "1234", "++++"}, {"1234", "5678", ""},    {"1234", "4321", "----"},
        {"1234", "1243", "++--"}, {"1234", "1567", "+"},   {"1234", "5671", "-"},
        {"1234", "1352", "+--"},  {"1234", "1235", "+++"}, {"1234", "2135", "+--"},
        {"9876", "6789", "----"}, {"1023", "3201", "----"}, {"1023", "1320", "++--"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(selfplay::feedback_for(c.secret, c.guess), c.line)
            << "secret " << c.secret << ", guess " << c.guess;
}

// Counts worked out from the rules: to the guess 1023, 360 codes made of 4 to
// 9 answer nothing, 5 swaps of two digits answer "++--" (the sixth starts
// with 0), 6 answer "----", 24 answer "+++"; the fourteen lines cover all.
TEST(SelfplayFeedback, SplitsAllCodesAsTheRulesSay) {
    const std::vector<std::string> codes = selfplay::all_codes();
    // A wrong size stops the test here, because front() and back() on an empty list would be
    // undefined.
    ASSERT_EQ(codes.size(), 4536U);
    EXPECT_EQ(codes.front(), "1023");
    EXPECT_EQ(codes.back(), "9876");
    std::map<std::string, int> lines;
    // A line seen for the first time starts at 0 in the map, so the increment needs no set-up.
    for (const std::string &code : codes) ++lines[selfplay::feedback_for(code, "1023")];
    // Six digits from 4 to 9 fill four places without repeats: 6 * 5 * 4 * 3 = 360.
    EXPECT_EQ(lines[""], 360);
    EXPECT_EQ(lines["++--"], 5);
    // Four digits have 9 arrangements with none in place; 3 of them put the 0 first and are no
    // codes, which leaves 6.
    EXPECT_EQ(lines["----"], 6);
    // One of four positions changes to one of the six digits 4 to 9: 4 * 6 = 24.
    EXPECT_EQ(lines["+++"], 24);
    EXPECT_EQ(lines["++++"], 1);
    EXPECT_EQ(lines.size(), 14U);
}

TEST(SelfplayCode, AcceptsOnlyFourDifferentDigitsNotStartingWithZero) {
    for (const char *good : {"1023", "9876", "5012"}) EXPECT_TRUE(selfplay::is_code(good)) << good;
    // The failures are a leading 0, a repeated digit side by side and apart, a wrong length, a
    // letter, no text at all, and the solver's marker for a struck slot.
    for (const char *bad : {"0123", "1123", "1231", "123", "12345", "12a4", "", "xxxx"})
        EXPECT_FALSE(selfplay::is_code(bad)) << bad;
}

namespace {

// Mirrors what guess() prints, followed by the prompt of get_feedback(). From the second guess on
// the text starts with a line break, since guess() ends the candidate listing that way.
std::string announce(int number, int out_of, const char *code) {
    return std::string(number > 1 ? "\n" : "") + "Computer: My " + std::to_string(number) +
           ". guess out of " + std::to_string(out_of) + " feasible solution is: " + code +
           "\nMake a feedback: ";
}

const std::string rules = "Welcome to the Kodrell solver. I solve your code in\n"
                          "7 or less steps.\n[ ]\n[-]\n\nGood luck!\n\n";
// Matches closing_sequence(). The end after ten turns prints a different text, with a small
// "enter" and no line break, so that dialogue spells out its own.
const std::string closing = "\nPress [Enter] to exit\n";
// Two codes do not fill a row of fifteen, so the listing stops after '|' and the next announcement
// supplies the line break.
const std::string count_two = "Computer: There is 2 feasible solution left\n"
                              "\nHere is a list of possible solutions: \n1234|1243|";

// One game as the player sees it: the secret it holds, the game's whole output, and what the
// player must have typed and concluded by the end of it.
struct Dialogue {
    const char *name;
    const char *secret;
    std::string output;
    End end;
    // All replies joined, including the lone Enter that answers a closing prompt. "++++\n\n" is
    // thus the winning line and then that Enter.
    std::string typed;
    // The guess count stated in the game's report, 0 when no such report came.
    int reported;
    // Announced guesses that the player accepted; one whose number skips or whose text is no code
    // is not counted.
    int guesses;
};

std::vector<Dialogue> dialogues() {
    return {
        {"win at once", "1234", rules + announce(1, 4536, "1234") +
             "Computer: I found your code 1234 in 1 guesses. Can you beat me?\n" + closing,
         End::found, "++++\n\n", 1, 1},
        {"win after a list", "1243",
         rules + announce(1, 4536, "5678") + count_two + announce(2, 2, "1243") +
             "Computer: I found your code 1243 in 2 guesses. Can you beat me?\n" + closing,
         End::found, "\n++++\n\n", 2, 2},
        // The single-candidate report counts one more than the guesses announced.
        {"named by elimination", "1234",
         rules + announce(1, 4536, "1243") + announce(2, 2, "5678") +
             "Computer: I found your code 1234 in 3 guesses. Can you beat me?\n" + closing,
         End::named, "++--\n\n\n", 3, 2},
        {"win miscounted", "1234",
         rules + announce(1, 4536, "5678") + count_two + announce(2, 2, "1234") +
             "Computer: I found your code 1234 in 3 guesses. Can you beat me?\n" + closing,
         End::garbled, "\n++++\n", 3, 2},
        {"wrong code named", "1234",
         rules + announce(1, 4536, "1243") +
             "Computer: I found your code 1243 in 2 guesses. Can you beat me?\n" + closing,
         End::wrong_code, "++--\n\n", 2, 1},
        {"no code left", "1234",
         rules + announce(1, 4536, "5678") + "Computer: There is no feasible solution\n" +
             closing,
         End::no_solution, "\n\n", 0, 1},
        {"liar", "1234",
         rules + announce(1, 4536, "1324") +
             "Computer: You liar! This is not possible. Rerun the program again and play "
             "legit\n" + closing,
         End::liar, "++--\n\n", 0, 1},
        {"ten turns", "1234",
         rules + announce(1, 4536, "5678") + "\nPress [enter] to exit game...", End::ten_turns,
         "\n\n", 0, 1},
        {"feedback rejected", "1234",
         rules + announce(1, 4536, "5678") +
             "Please Enter a valid feedback\nMake a feedback: ",
         End::garbled, "\n", 0, 1},
        {"guess numbers skip", "1234", rules + announce(1, 4536, "5678") + announce(3, 9, "1243"),
         End::garbled, "\n", 0, 1},
        {"guess is no code", "1234", rules + announce(1, 4536, "xxxx"), End::garbled, "", 0, 0},
        {"closing without report", "1234", rules + announce(1, 4536, "5678") + closing,
         End::garbled, "\n", 0, 1},
    };
}

} // namespace

// Every dialogue is fed whole and then one byte at a time: a prompt or a
// report cut across two reads must read the same. Once the dialogue is
// garbled the user types nothing more.
TEST(SelfplayPlayer, ReadsEveryEndOfAGame) {
    for (const Dialogue &d : dialogues()) {
        for (const bool bytewise : {false, true}) {
            SCOPED_TRACE(std::string(d.name) + (bytewise ? ", byte by byte" : ", whole"));
            // A new player for both deliveries, so nothing read in the first run can help the
            // second.
            Player player(d.secret);
            std::string typed;
            if (bytewise)
                for (char c : d.output) typed += player.take(std::string_view(&c, 1));
            else
                typed = player.take(d.output);
            EXPECT_EQ(player.end(), d.end) << selfplay::end_name(player.end()) << " "
                                           << player.trouble();
            // Joined replies must be equal in both deliveries, so a prompt that arrives in pieces
            // is answered once, not once per piece.
            EXPECT_EQ(typed, d.typed);
            EXPECT_EQ(player.reported(), d.reported);
            EXPECT_EQ(player.guesses(), d.guesses);
        }
    }
}

TEST(SelfplayPlayer, WaitsWhileTheGameIsStillTalking) {
    Player player("1234");
    // The guess 5678 shares no digit with 1234, so the reply is an empty line. The listing behind
    // the prompt draws no further reply.
    EXPECT_EQ(player.take(rules + announce(1, 4536, "5678") + count_two), "\n");
    EXPECT_EQ(player.end(), End::none);
    // The cut falls inside the code: "12" alone must be neither judged nor answered.
    EXPECT_EQ(player.take("\nComputer: My 2. guess out of 2 feasible solution is: 12"), "");
    EXPECT_EQ(player.take("34\nMake a feedback"), "");
    // These last two characters complete the prompt, and only now is the guess 1234 answered.
    EXPECT_EQ(player.take(": "), "++++\n");
    // Typing the winning line does not end the game for the player; the game's own report has yet
    // to arrive.
    EXPECT_EQ(player.end(), End::none);
}
