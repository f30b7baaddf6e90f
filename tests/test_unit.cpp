// Unit tests of the solver class: the candidate table, elimination, the
// listing layout and the acceptance rule for feedback lines.

#include "class_Kodrellv2.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

// Checks the solver by comparing it with results worked out separately. The fixture gives the
// tests a freshly built solver with captured output; they set its private table, guess or feedback
// line directly, run a step such as update() or guess(), and look at the codes left live or the
// text printed. Paths that end in std::exit run in the child process of a death test, so the test
// program outlives them. The guess counter is static and outlasts a solver object, so the fixture
// resets it; this line is the definition that the class's declaration needs.
int Kodrell::guess_count = 1;

namespace {

// The table, the guess and the stored line are private. An explicit
// instantiation may name private members, and the friend it defines hands
// out the member pointer, so no access rule is bent.
template <typename Tag, typename Tag::type Member>
struct Expose {
    // Instantiating the template defines this function, and argument-dependent lookup on the tag
    // finds it. The tag also keeps GuessOf and FeedbackOf apart, since their member pointers have
    // the same type.
    friend typename Tag::type member(Tag) { return Member; }
};

struct TableOf {
    using type = std::string (Kodrell::*)[kodrell::code_count];
    // Declared here so that a call with this tag compiles; the body comes from the matching Expose
    // instantiation below.
    friend type member(TableOf);
};
struct GuessOf {
    using type = std::string Kodrell::*;
    friend type member(GuessOf);
};
struct FeedbackOf {
    using type = std::string Kodrell::*;
    friend type member(FeedbackOf);
};

template struct Expose<TableOf, &Kodrell::possibility_array>;
template struct Expose<GuessOf, &Kodrell::Guess>;
template struct Expose<FeedbackOf, &Kodrell::feedback>;

// Returns a reference to the whole array, so tests can overwrite slots in the solver and range-for
// still knows the length.
std::string (&table(Kodrell &k))[kodrell::code_count] { return k.*member(TableOf{}); }
std::string &guess_of(Kodrell &k) { return k.*member(GuessOf{}); }
std::string &feedback_of(Kodrell &k) { return k.*member(FeedbackOf{}); }

// The feedback `code` draws from `guess`, counted directly.
std::string score(const std::string &code, const std::string &guess) {
    // A digit in place is also counted as shared, so the minuses are the difference, which cannot
    // go below zero. Code 1230 against guess 1023 shares four digits with only the 1 in place,
    // giving "+---".
    int in_place = 0, shared = 0;
    for (int i = 0; i < 4; ++i) {
        if (code[i] == guess[i]) ++in_place;
        if (code.find(guess[i]) != std::string::npos) ++shared;
    }
    return std::string(in_place, '+') + std::string(shared - in_place, '-');
}

// Every code in ascending order, built without the game's odometer walk.
const std::vector<std::string> &all_codes() {
    static const std::vector<std::string> codes = [] {
        std::vector<std::string> list;
        // Numbers of equal length sort alike as numbers and as text, so counting upwards gives the
        // table's order. A repeated digit shrinks the set: 1022 leaves three members and is
        // skipped, and 1023 is the first code kept.
        for (int n = 1000; n <= 9999; ++n) {
            const std::string code = std::to_string(n);
            if (std::set<char>(code.begin(), code.end()).size() == 4) list.push_back(code);
        }
        return list;
    }();
    return codes;
}

std::vector<std::string> live_codes(Kodrell &k) {
    std::vector<std::string> live;
    for (const std::string &slot : table(k))
        if (slot != "xxxx") live.push_back(slot);
    return live;
}

// The answers that update() handles by striking and then returning. "++++" is left out because it
// ends the process.
const char *const eliminating[] = {"-", "--", "---", "----", "", "+", "++",
                                   "+++", "+-", "+--", "+---", "++-", "++--"};

// A fresh solver with std::cout captured (construction prints the rules).
class Solver : public testing::Test {
protected:
    void SetUp() override {
        // The redirection must come before the solver is built, or the rules text would go to the
        // real output.
        saved_out_ = std::cout.rdbuf(out_.rdbuf());
        Kodrell::guess_count = 1;
        k_ = std::make_unique<Kodrell>();
    }
    void TearDown() override {
        // Both streams get their own buffers back before the fixture's string streams are
        // destroyed; otherwise std::cout and std::cin would point at dead buffers. Clearing
        // std::cin drops any end-of-input state for the next test.
        std::cout.rdbuf(saved_out_);
        std::cin.rdbuf(saved_in_);
        std::cin.clear();
    }
    std::string take_output() {
        std::string text = out_.str();
        out_.str("");
        return text;
    }
    void feed(const std::string &input) {
        in_.str(input);
        in_.clear();
        std::cin.rdbuf(in_.rdbuf());
        std::cin.clear();
    }
    // Leaves live only the slots whose numbers are listed.
    void keep_only(const std::set<int> &slots) {
        // Only strikes, never revives: a listed slot that was struck earlier stays struck, so
        // refill the table first if it must be live.
        for (int i = 0; i < kodrell::code_count; ++i)
            if (slots.count(i) == 0) table(*k_)[i] = "xxxx";
    }
    // Sets both members because update() works from the stored guess and line, not from its
    // argument. A line outside the eliminating list would end the test process here.
    void answer(const std::string &guess, const std::string &line) {
        guess_of(*k_) = guess;
        feedback_of(*k_) = line;
        k_->update(line);
    }

    std::unique_ptr<Kodrell> k_;

private:
    std::ostringstream out_;
    std::istringstream in_;
    std::streambuf *saved_out_ = nullptr;
    // Taken when the fixture is constructed, before feed() can replace the buffer, so TearDown has
    // the original to restore.
    std::streambuf *saved_in_ = std::cin.rdbuf();
};

// In a death test the closing sequence must not wait on a real terminal,
// and what it prints goes to stderr where EXPECT_EXIT can see it.
#define EXPECT_CLOSES_WITH(statement, text)                                        \
    EXPECT_EXIT(                                                                   \
        {                                                                          \
            std::cout.rdbuf(std::cerr.rdbuf());                                    \
            if (std::freopen("/dev/null", "r", stdin) == nullptr) std::abort();    \
            statement;                                                             \
        },                                                                         \
        testing::ExitedWithCode(0), text)

TEST_F(Solver, TableAfterConstruction) {
    EXPECT_NE(take_output().find("\nGood luck!\n\n"), std::string::npos);
    EXPECT_EQ(guess_of(*k_), "1023");
    EXPECT_EQ(feedback_of(*k_), "xxxx");
    EXPECT_EQ(Kodrell::guess_count, 1);

    const auto &t = table(*k_);
    // Slots can be checked by counting: 10xx fills 8 * 7 = 56 slots (0 to 55), 120x the next seven
    // (56 to 62), so 1230 falls in slot 63 and 1234 in 64.
    const std::pair<int, const char *> anchors[] = {
        {0, "1023"}, {63, "1230"}, {64, "1234"}, {65, "1235"}, {503, "1987"},
        {504, "2013"}, {4032, "9012"}, {4535, "9876"}};
    for (const auto &[slot, code] : anchors) EXPECT_EQ(t[slot], code) << "slot " << slot;

    // All codes in ascending order, so each first digit owns 504 slots in a row.
    EXPECT_EQ(std::vector<std::string>(std::begin(t), std::end(t)), all_codes());
    EXPECT_EQ(all_codes().size(), 4536U);
    for (char d = '1'; d <= '9'; ++d) {
        // With the first digit fixed, 9 * 8 * 7 = 504 codes remain. Digit 9 therefore starts at 8
        // * 504 = 4032 and ends at 4535.
        const int first = (d - '1') * 504;
        EXPECT_EQ(t[first][0], d);
        EXPECT_EQ(t[first + 503][0], d);
        // Digit 1 has no block before it; its first - 1 would be index -1.
        if (d > '1') {
            EXPECT_EQ(t[first - 1][0], d - 1);
        }
    }
}

TEST_F(Solver, EveryEliminatingAnswerKeepsExactlyTheCodesThatFit) {
    const char *const guesses[] = {"1023", "9876", "5072", "3410", "8659"};
    for (const char *guess : guesses) {
        for (const char *line : eliminating) {
            SCOPED_TRACE(std::string(guess) + " answered \"" + line + "\"");
            // Each answer strikes slots for good, so the table is rebuilt for every pair. The
            // marker goes in first because the fill writes only into slots of four characters.
            for (std::string &slot : table(*k_)) slot = "xxxx";
            k_->fill_possibility_array();
            answer(guess, line);

            std::vector<std::string> expected;
            for (const std::string &code : all_codes())
                if (score(code, guess) == line) expected.push_back(code);
            const std::vector<std::string> live = live_codes(*k_);
            EXPECT_EQ(live, expected);

            answer(guess, line);  // the same answer again strikes nothing more
            EXPECT_EQ(live_codes(*k_), live);
            EXPECT_EQ(guess_of(*k_), guess);
            EXPECT_EQ(feedback_of(*k_), line);
            EXPECT_EQ(Kodrell::guess_count, 1);
        }
    }
    // Neither the winning nor the liar report was printed, and the rules text still in the buffer
    // does not contain this word.
    EXPECT_EQ(take_output().find("Computer"), std::string::npos);
}

TEST_F(Solver, StruckCodesStayStruckAcrossAnswers) {
    answer("1023", "-");
    // The second answer works on what the first left live. 4681 survives both: it has only the 1
    // of 1023, misplaced, and the 4 and 6 of 4567, with just the 4 in place.
    answer("4567", "+-");
    std::vector<std::string> expected;
    for (const std::string &code : all_codes())
        if (score(code, "1023") == "-" && score(code, "4567") == "+-") expected.push_back(code);
    // Guards against a comparison of two empty lists, which would pass without showing anything.
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(live_codes(*k_), expected);
}

TEST_F(Solver, UpdateMatchesTheStoredLineNotItsArgument) {
    guess_of(*k_) = "1023";
    feedback_of(*k_) = "--";
    // Were the argument matched, "++++" would report a win and exit the process; the stored "--"
    // makes it strike and return.
    k_->update("++++");
    for (const std::string &code : live_codes(*k_)) EXPECT_EQ(score(code, "1023"), "--") << code;
    EXPECT_EQ(Kodrell::guess_count, 1);
}

TEST_F(Solver, WinAndLiarReportsEndTheGame) {
    guess_of(*k_) = "4817";
    feedback_of(*k_) = "++++";
    // The counter holds the number of the next guess, so update() takes one off before reporting:
    // 4 is printed as 3. The change happens in the child process only.
    Kodrell::guess_count = 4;
    EXPECT_CLOSES_WITH(k_->update("++++"),
                       "^Computer: I found your code 4817 in 3 guesses\\. Can you beat me\\?\n"
                       "\nPress \\[Enter\\] to exit\n$");
    // Patterns match as whole text, so order and stray characters count. "+++-" cannot occur: with
    // three digits in place and the fourth shared, that one must be in place too.
    for (const char *lie : {"-+", "+-+", "+++-", "+ ", " +", "+x", "++++ "}) {
        SCOPED_TRACE(lie);
        feedback_of(*k_) = lie;
        EXPECT_CLOSES_WITH(k_->update(lie),
                           "^Computer: You liar! This is not possible\\. Rerun the program "
                           "again and play legit\n\nPress \\[Enter\\] to exit\n$");
    }
}

// The listing: fifteen codes to a line, each followed by '|'.
TEST_F(Solver, ListingLayoutAtFifteenAndSixteenCodes) {
    struct Case {
        int live;
        std::string listing;
    };
    // The line break follows the fifteenth code itself, so with exactly fifteen the break before
    // the next "Computer:" leaves a blank line, while a sixteenth code sits on a line of its own.
    const Case cases[] = {
        {15, "1023|1054|1086|1239|1273|1306|1358|1390|1435|1476|"
             "1509|1562|1594|1638|1680|\n"},
        {16, "1023|1054|1086|1239|1273|1306|1358|1390|1435|1476|"
             "1509|1562|1594|1638|1680|\n1724|"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.live);
        for (std::string &slot : table(*k_)) slot = "xxxx";
        k_->fill_possibility_array();
        std::set<int> slots;
        // Every 23rd slot, from 0 for 1023 to 15 * 23 = 345 for 1724.
        for (int i = 0; i < c.live; ++i) slots.insert(i * 23);
        keep_only(slots);
        take_output();
        // Any value but 1 will do to get the listing: at 1, guess() draws from the table at once
        // and prints no list.
        Kodrell::guess_count = 2;
        k_->guess();

        const std::string head = "Computer: There is " + std::to_string(c.live) +
                                 " feasible solution left\n\nHere is a list of possible solutions: \n" +
                                 c.listing + "\nComputer: My 2. guess out of " +
                                 std::to_string(c.live) + " feasible solution is: ";
        const std::string out = take_output();
        ASSERT_EQ(out.substr(0, head.size()), head);
        // The pick is random, so the fixed text is compared first and the rest against the guess
        // the solver stored, which must also be one of the listed codes.
        EXPECT_EQ(out.substr(head.size()), guess_of(*k_) + "\n");
        EXPECT_NE(c.listing.find(guess_of(*k_) + "|"), std::string::npos);
        EXPECT_EQ(Kodrell::guess_count, 3);
        EXPECT_EQ(static_cast<int>(live_codes(*k_).size()), c.live);  // nothing struck
    }
}

TEST_F(Solver, OneOrNoCodeLeftEndsTheGame) {
    keep_only({64});
    // Here guess() finds the single live code before making another guess, so it reports the
    // counter as it stands, without taking one off.
    Kodrell::guess_count = 3;
    EXPECT_CLOSES_WITH(k_->guess(),
                       "^Computer: I found your code 1234 in 3 guesses\\. Can you beat me\\?\n"
                       "\nPress \\[Enter\\] to exit\n$");
    keep_only({});
    EXPECT_CLOSES_WITH(k_->guess(),
                       "^Computer: There is no feasible solution\n\nPress \\[Enter\\] to exit\n$");
}

// The acceptance rule: at most four characters, and empty or holding a sign.
// One trailing carriage return is dropped first.
TEST_F(Solver, AcceptanceRule) {
    struct Case {
        std::string line;
        bool accepted;
        std::string stored;  // what get_feedback returns when accepted
    };
    // The length is judged after the carriage return goes: "++++\r" shrinks to four characters and
    // passes, and "+\r\r" keeps its second one. Five carriage returns shrink to four, which fail
    // for want of a sign.
    const Case cases[] = {
        {"", true, ""},          {"+", true, "+"},          {"----", true, "----"},
        {"++++", true, "++++"},  {"-+", true, "-+"},        {"+  -", true, "+  -"},
        {"a+", true, "a+"},      {"x-x", true, "x-x"},      {"+++++", false, ""},
        {"++++ ", false, ""},    {"[ ]", false, ""},        {" ", false, ""},
        {"    ", false, ""},     {"xxxx", false, ""},       {"1023", false, ""},
        {"\r", true, ""},        {"+-\r", true, "+-"},      {"+\r\r", true, "+\r"},
        {"++++\r", true, "++++"}, {"\r\r\r\r\r", false, ""}, {"xxxx\r", false, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE("line \"" + c.line + "\"");
        // The spare "--" gives a rejected line something valid to be followed by. Without it the
        // next read would meet the end of input, yield an empty line and be accepted as that.
        feed(c.line + "\n--\n");
        take_output();
        const std::string result = k_->get_feedback();
        const std::string out = take_output();
        if (c.accepted) {
            EXPECT_EQ(result, c.stored);
            EXPECT_EQ(out, "Make a feedback: ");
        } else {
            EXPECT_EQ(result, "--");
            // The second prompt shows that the loop went round exactly once more.
            EXPECT_EQ(out, "Make a feedback: Please Enter a valid feedback\nMake a feedback: ");
        }
        EXPECT_EQ(feedback_of(*k_), result);
    }
}

}  // namespace
