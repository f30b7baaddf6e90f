// kodrell-selfplay: plays the real game as an honest user against every
// secret (or a chosen few) and tells how the games ended.
#include "player.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <iostream>
#include <map>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Passed to posix_spawn, so that the game runs with the same environment as this program.
extern char **environ;

namespace {

using selfplay::End;

const char *const program = "kodrell-selfplay";

const char *const usage_text =
    "usage: kodrell-selfplay [--game PATH] [--secret CODE | --sample N] [--jobs N]\n"
    "                        [--timeout SECONDS] [--csv FILE]\n"
    "Plays the game against every secret code as an honest user would.\n"
    "  --game PATH        the game to play (default: kodrell beside this program)\n"
    "  --secret CODE      play one game, with this secret\n"
    "  --sample N         play N games, secrets spread evenly over all 4536\n"
    "  --jobs N           games played at once (default: number of cores)\n"
    "  --timeout SECONDS  time limit of one game (default: 10)\n"
    "  --csv FILE         write one row per game to FILE\n"
    "Exit status: 0 when every game named its own secret and exited 0,\n"
    "1 otherwise, 2 on bad arguments.\n";

// What parse settles before a game starts. Once parse returns, secrets holds at least one valid
// code, jobs is at least 1 and timeout is above 0 and at most 86400; the code below relies on that
// without checking again.
struct Options {
    std::string game;
    std::vector<std::string> secrets;
    unsigned jobs = 1;
    double timeout = 10;
    // Empty means that no table is written.
    std::string csv;
};

// Ends the program with status 2, so callers need no error path of their own. main also uses it
// when the CSV file cannot be opened.
[[noreturn]] void usage_error(const std::string &message) {
    std::cerr << program << ": " << message << '\n' << usage_text;
    std::exit(2);
}

// Seconds on the monotonic clock, so that setting the wall clock cannot stretch or cut a time
// limit. A value is no date: only the difference of two of them means something.
double now() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Returns only when the whole text is a decimal number from low to high, both included, so callers
// may cast the result to a narrower type within that range.
long whole_number(const std::string &option, const std::string &text, long low, long high) {
    char *end = nullptr;
    // strtol reports overflow through errno but does not reset it on success, so an old error
    // would look like a new one.
    errno = 0;
    const long value = std::strtol(text.c_str(), &end, 10);
    // Empty text needs its own test, because strtol then leaves end at the terminating zero just
    // as after a full match. With "12x" end stops at the x and the text is refused.
    if (text.empty() || *end != '\0' || errno != 0 || value < low || value > high)
        usage_error(option + " needs a whole number from " + std::to_string(low) + " to " +
                    std::to_string(high) + ", not '" + text + "'");
    return value;
}

// Keeps the directory part with its slash and swaps the file name: /opt/k/kodrell-selfplay gives
// /opt/k/kodrell. When /proc cannot be read, argv[0] stands in, and without a slash in it the
// current directory is used.
std::string default_game(const char *argv0) {
    std::string self;
    char buffer[4096];
    // readlink writes no terminating zero, hence the explicit length in the assignment below.
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length > 0)
        self.assign(buffer, static_cast<std::size_t>(length));
    else
        self = argv0;
    const std::size_t slash = self.rfind('/');
    return slash == std::string::npos ? "./kodrell" : self.substr(0, slash + 1) + "kodrell";
}

// Reads the arguments from left to right, a later value replacing an earlier one for the same
// option. Checks that involve two options or the file system wait until the loop is over, so the
// order of arguments does not matter to them. Errors and --help leave the program from in here.
Options parse(int argc, char **argv) {
    Options options;
    options.game = default_game(argv[0]);
    const long cores = sysconf(_SC_NPROCESSORS_ONLN);
    options.jobs = cores > 0 ? static_cast<unsigned>(cores) : 1;
    bool have_secret = false, have_sample = false;
    long sample = 0;

    for (int i = 1; i < argc; ++i) {
        std::string option = argv[i];
        std::string value;
        bool has_value = false;
        // Both "--jobs=4" and "--jobs 4" are accepted. The cut is at the first '=', so a path
        // given as the value may contain more of them.
        const std::size_t equals = option.find('=');
        if (option.rfind("--", 0) == 0 && equals != std::string::npos) {
            value = option.substr(equals + 1);
            option.erase(equals);
            has_value = true;
        }
        if (option == "--help" || option == "-h") {
            std::cout << usage_text;
            std::exit(0);
        }
        const bool known = option == "--game" || option == "--secret" || option == "--sample" ||
                           option == "--jobs" || option == "--timeout" || option == "--csv";
        // Names are checked before a value is fetched, so a mistyped last option is called unknown
        // instead of lacking a value.
        if (!known)
            usage_error((option.rfind('-', 0) == 0 ? "unknown option '" : "unexpected argument '") +
                        option + "'");
        // The flag decides, not whether value is empty: "--csv=" must not swallow the argument
        // after it.
        if (!has_value) {
            if (i + 1 >= argc) usage_error(option + " needs a value");
            value = argv[++i];
        }
        if (option == "--game") {
            options.game = value;
        } else if (option == "--secret") {
            if (!selfplay::is_code(value))
                usage_error("invalid code '" + value +
                            "': four different digits, the first not 0");
            options.secrets = {value};
            have_secret = true;
        } else if (option == "--sample") {
            // The upper bound is the number of codes there are; a larger sample would make the
            // spread below pick some secrets twice.
            sample = whole_number(option, value, 1, 4536);
            have_sample = true;
        } else if (option == "--jobs") {
            options.jobs = static_cast<unsigned>(whole_number(option, value, 1, 256));
        } else if (option == "--timeout") {
            char *end = nullptr;
            options.timeout = std::strtod(value.c_str(), &end);
            // Written as !(x > 0) to catch NaN too, which strtod can read and which fails every
            // ordered comparison. The cap of one day becomes 86,400,000 ms, which still fits the
            // int that poll takes.
            if (value.empty() || *end != '\0' || !(options.timeout > 0) ||
                options.timeout > 86400)
                usage_error("--timeout needs a number of seconds above 0, not '" + value + "'");
        } else {
            options.csv = value;
        }
    }
    if (have_secret && have_sample) usage_error("--secret and --sample exclude each other");

    struct stat info{};
    // access alone would also accept a directory with search permission, so the file type is
    // checked as well.
    if (stat(options.game.c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
        access(options.game.c_str(), X_OK) != 0)
        usage_error("no game to play at '" + options.game + "' (give one with --game)");

    if (!have_secret) {
        const std::vector<std::string> codes = selfplay::all_codes();
        if (!have_sample) sample = static_cast<long>(codes.size());
        // Integer division spreads the picks: a sample of 3 takes indexes 0, 1512 and 3024 of
        // 4536. With no --sample the formula reduces to i, and each code is played once.
        for (long i = 0; i < sample; ++i)
            options.secrets.push_back(codes[static_cast<std::size_t>(
                i * static_cast<long>(codes.size()) / sample)]);
    }
    return options;
}

// What remains of a game once its process is gone. settle fills most of it; a failed launch or a
// timeout gets its end and note earlier, from start and play_all.
struct Result {
    std::string secret;
    End end = End::none;
    // The count the game claims, while guesses is the count the player followed. In a solved game
    // the claim is one higher if the game named the code without having it confirmed by "++++".
    int reported = 0;
    int guesses = 0;
    double seconds = 0;
    std::string named;
    std::string note;
};

// One game in progress: the child process, both pipe ends and its user.
struct Game {
    explicit Game(const std::string &secret) : player(secret) { result.secret = secret; }
    selfplay::Player player;
    Result result;
    pid_t pid = -1;
    // In both descriptors -1 means closed. A closed from_game is also what makes play_all begin to
    // ask for the exit status.
    int to_game = -1;
    int from_game = -1;
    // Answers the pipe has not taken yet, oldest first.
    std::string unsent;
    double started = 0;
    // Set once the exit status has been collected. From then on the system may give the pid to
    // another process, so it must not be signalled or waited for again.
    bool reaped = false;
};

// Setting the variable to -1 makes a second call harmless; without it, the same number might by
// then belong to another game's pipe.
void close_fd(int &fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}

// Launches the game with its standard input and output on two pipes, while standard error stays
// shared with this program. On failure it leaves a note and no open pipe ends, and play_all turns
// that into a bad_exit result.
bool start(Game &game, const std::string &path) {
    int input[2], output[2];
    // Close-on-exec keeps every other game's pipes out of this child.
    if (pipe2(input, O_CLOEXEC) != 0) {
        game.result.note = std::string("no pipe: ") + std::strerror(errno);
        return false;
    }
    if (pipe2(output, O_CLOEXEC) != 0) {
        game.result.note = std::string("no pipe: ") + std::strerror(errno);
        close(input[0]);
        close(input[1]);
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // A descriptor made by dup2 does not carry close-on-exec, so the copies at 0 and 1 survive in
    // the child while the originals close at exec.
    posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    // The game gets SIGPIPE back, which this program ignores.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    // An ignored signal stays ignored across exec, so the default has to be asked for. The set
    // takes effect only together with the flag given below.
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);

    // The argument array wants writable characters, which the const path cannot give.
    std::string argument0 = path;
    char *arguments[] = {argument0.data(), nullptr};
    // Taken before the launch, so the time limit covers starting the process as well.
    game.started = now();
    const int failed = posix_spawn(&game.pid, path.c_str(), &actions, &attributes, arguments,
                                   environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // The child's ends must be closed here. While this program held output[1] open, reading would
    // never report the end of output, even after the game had exited.
    close(input[0]);
    close(output[1]);
    if (failed != 0) {
        close(input[1]);
        close(output[0]);
        // posix_spawn returns the error number itself, so errno is not consulted.
        game.result.note = std::string("cannot start the game: ") + std::strerror(failed);
        return false;
    }
    game.to_game = input[1];
    game.from_game = output[0];
    // One thread serves all the games, so a call on either pipe must not block. The flag affects
    // this program's ends alone; the game's ends still block as it would expect.
    fcntl(game.to_game, F_SETFL, fcntl(game.to_game, F_GETFL) | O_NONBLOCK);
    fcntl(game.from_game, F_SETFL, fcntl(game.from_game, F_GETFL) | O_NONBLOCK);
    return true;
}

// Writes until the queue is empty or the pipe is full. What is left stays in unsent, and play_all
// then asks poll to watch for room.
void send_unsent(Game &game) {
    while (!game.unsent.empty() && game.to_game >= 0) {
        const ssize_t n = write(game.to_game, game.unsent.data(), game.unsent.size());
        if (n > 0) {
            // A write may take just part of the data, so only the accepted bytes are dropped.
            game.unsent.erase(0, static_cast<std::size_t>(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && errno == EAGAIN) {
            return; // the pipe is full; poll says when to go on
        } else {
            // The game has closed its input (EPIPE): nothing more can reach it.
            game.unsent.clear();
            close_fd(game.to_game);
        }
    }
}

// Passes the waiting output to the player and queues the answers. It need not know whether poll
// flagged this game: an empty pipe yields EAGAIN and ends the loop.
void read_output(Game &game) {
    char buffer[65536];
    // A bounded number of reads, so that a game that floods its output
    // cannot hold up the others or the time limit.
    for (int reads = 0; reads < 16; ++reads) {
        // Sixteen reads of 64 KiB limit one game to 1 MiB per turn.
        const ssize_t n = read(game.from_game, buffer, sizeof buffer);
        if (n > 0) {
            game.unsent += game.player.take(std::string_view(buffer, static_cast<std::size_t>(n)));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) break;
        close_fd(game.from_game); // end of output, or an error that ends it
        break;
    }
    // Runs even if nothing was read, so answers held back by a full pipe go out once there is
    // room.
    send_unsent(game);
}

// `killed`: this program ended the game, for a timeout or a garbled dialogue.
void settle(Game &game, int status, bool killed) {
    // Reached once per game, from try_reap or kill_and_reap, after waitpid has returned. Marking
    // the game here lets play_all skip it and then drop it.
    game.reaped = true;
    close_fd(game.to_game);
    close_fd(game.from_game);
    Result &result = game.result;
    result.seconds = now() - game.started;
    result.guesses = game.player.guesses();
    result.reported = game.player.reported();
    result.named = game.player.named();
    if (killed) {
        // A timeout was recorded by play_all before the kill and keeps its note, whatever the
        // player made of the dialogue.
        if (result.end != End::timeout) {
            result.end = game.player.end();
            result.note = game.player.trouble();
        }
    } else if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        result.end = game.player.end();
        result.note = game.player.trouble();
        // Exit status 0 does not suffice by itself: the player must also have seen an outcome.
        if (result.end == End::none) {
            result.end = End::garbled;
            result.note = "exited without a report";
        }
    } else {
        // A bad exit outranks what the player saw. A game that names the right code and then exits
        // with 3 still counts as bad_exit, with the note "exit status 3".
        result.end = End::bad_exit;
        result.note = WIFEXITED(status)
                          ? "exit status " + std::to_string(WEXITSTATUS(status))
                          : "killed by signal " + std::to_string(WTERMSIG(status));
    }
}

// The game must not have been reaped yet. SIGKILL cannot be caught, so the blocking wait is short,
// and it also keeps the child from staying behind as a zombie.
void kill_and_reap(Game &game) {
    kill(game.pid, SIGKILL);
    int status = 0;
    while (waitpid(game.pid, &status, 0) < 0 && errno == EINTR) {
    }
    settle(game, status, true);
}

// Called after the output has closed, so the player has had its last input before settle asks for
// the verdict. With WNOHANG waitpid returns 0 while the process lives, and the next pass tries
// again.
void try_reap(Game &game) {
    int status = 0;
    const pid_t pid = waitpid(game.pid, &status, WNOHANG);
    if (pid == game.pid) settle(game, status, false);
}

// Draws a bar on standard error, and only on a terminal, so redirected logs stay free of it. The
// total must not be 0, as update divides by it.
class Progress {
public:
    explicit Progress(std::size_t total) : total_(total), shown_(isatty(STDERR_FILENO) != 0) {}

    void update(std::size_t done, double elapsed) {
        // At most ten redraws a second. Since last_ starts at -1, the first call always passes
        // this test.
        if (!shown_ || elapsed - last_ < 0.1) return;
        last_ = elapsed;
        const double rate = elapsed > 0 ? static_cast<double>(done) / elapsed : 0;
        const double left = rate > 0 ? static_cast<double>(total_ - done) / rate : 0;
        const int width = 30;
        // Multiplying first keeps the fraction: 30 * 1134 / 4536 gives 7, where dividing first
        // would give 0 until the end.
        const int filled = static_cast<int>(width * done / total_);
        std::fprintf(stderr, "\r[%s%s] %zu/%zu games, %.0f games/s, %.0f s left ",
                     std::string(static_cast<std::size_t>(filled), '#').c_str(),
                     std::string(static_cast<std::size_t>(width - filled), '.').c_str(), done,
                     total_, rate, std::ceil(left));
        std::fflush(stderr);
    }

    void clear() {
        if (!shown_) return;
        std::fputs("\r\033[K", stderr);
        std::fflush(stderr);
    }

private:
    std::size_t total_;
    bool shown_;
    double last_ = -1;
};

// Runs the games in one thread. Each pass fills the free slots, sleeps in poll until a pipe or a
// deadline needs care, serves the running games and removes the finished ones. Results come back
// in the order in which games ended, not in order of secrets.
std::vector<Result> play_all(const Options &options) {
    std::vector<Result> results;
    std::vector<Game> running;
    running.reserve(options.jobs);
    std::size_t next = 0;
    const double began = now();
    Progress progress(options.secrets.size());

    while (next < options.secrets.size() || !running.empty()) {
        while (running.size() < options.jobs && next < options.secrets.size()) {
            running.emplace_back(options.secrets[next++]);
            // A failed launch becomes a result at once and frees its slot for the next secret in
            // this same loop.
            if (!start(running.back(), options.game)) {
                Result failed = running.back().result;
                failed.end = End::bad_exit;
                results.push_back(failed);
                running.pop_back();
            }
        }

        std::vector<pollfd> fds;
        double wait = options.timeout;
        const double at = now();
        for (Game &game : running) {
            // The sleep may last no longer than the nearest deadline among the running games.
            wait = std::min(wait, game.started + options.timeout - at);
            if (game.from_game >= 0) fds.push_back({game.from_game, POLLIN, 0});
            if (game.to_game >= 0 && !game.unsent.empty())
                fds.push_back({game.to_game, POLLOUT, 0});
            // Output ended but the process lives on: look again soon.
            if (game.from_game < 0) wait = std::min(wait, 0.001);
        }
        // Rounded up, because 0.4 ms cut to 0 would make the loop spin until the deadline passes.
        // An overdue game gives a negative wait, which poll would take as no limit, hence the max.
        const int wait_ms = static_cast<int>(std::ceil(std::max(wait, 0.0) * 1000));
        if (poll(fds.data(), fds.size(), wait_ms) < 0 && errno != EINTR) {
            std::perror("kodrell-selfplay: poll");
            std::exit(1);
        }

        for (Game &game : running) {
            // Reading comes first, then reaping, then the time check, so a game found to have
            // exited in this pass is judged by its own end and not as a timeout.
            if (game.from_game >= 0) read_output(game);
            if (game.from_game < 0) try_reap(game);
            if (game.reaped) continue;
            // A user who cannot follow the dialogue stops playing.
            if (game.player.end() == End::garbled) {
                kill_and_reap(game);
            } else if (now() - game.started > options.timeout) {
                // Must be set before kill_and_reap, since settle looks for it.
                game.result.end = End::timeout;
                char note[64];
                std::snprintf(note, sizeof note, "no end within %g s", options.timeout);
                game.result.note = note;
                kill_and_reap(game);
            }
        }
        for (auto game = running.begin(); game != running.end();) {
            if (game->reaped) {
                results.push_back(game->result);
                // erase moves later games forward. Game has no destructor that closes descriptors,
                // so the move leaves their pipes open; those of the erased game were closed by
                // settle.
                game = running.erase(game);
            } else {
                ++game;
            }
        }
        progress.update(results.size(), now() - began);
    }
    progress.clear();
    return results;
}

// Nearest-rank percentile of a non-empty, ascending list. For 4536 values and a share of 0.99, the
// rank is 4490.64 rounded up to 4491, so index 4490 is returned.
double percentile(const std::vector<int> &sorted, double share) {
    const auto rank = static_cast<std::size_t>(std::ceil(share * static_cast<double>(sorted.size())));
    return sorted[std::max<std::size_t>(rank, 1) - 1];
}

// Sorts the results in place by secret, which also sets the row order of the CSV file written
// afterwards. Unsolved games count in the totals but not in the statistics on guesses.
void summarize(const Options &options, std::vector<Result> &results, double seconds) {
    std::sort(results.begin(), results.end(),
              [](const Result &a, const Result &b) { return a.secret < b.secret; });
    std::map<End, std::size_t> ends;
    std::vector<int> needed;
    std::map<int, std::size_t> histogram;
    std::size_t within_seven = 0;
    for (const Result &result : results) {
        ++ends[result.end];
        if (!selfplay::solved(result.end)) continue;
        needed.push_back(result.reported);
        ++histogram[result.reported];
        if (result.reported <= 7) ++within_seven;
    }
    const std::size_t total = results.size();

    std::printf("Kodrell self-play: %zu game%s against %s, %u at a time\n\n", total,
                total == 1 ? "" : "s", options.game.c_str(), options.jobs);
    std::printf("How the games ended\n");
    for (End end : selfplay::all_ends)
        std::printf("  %-26s %6zu\n", selfplay::end_description(end), ends[end]);

    std::size_t listed = 0;
    for (const Result &result : results) {
        if (selfplay::solved(result.end)) continue;
        if (listed++ == 0) std::printf("\nGames that did not name their secret\n");
        // Counting goes on past the 20 lines shown, so 23 such games end with "and 3 more".
        if (listed > 20) continue;
        std::printf("  %s: %s after %d guess%s%s%s%s%s\n", result.secret.c_str(),
                    selfplay::end_description(result.end), result.guesses,
                    result.guesses == 1 ? "" : "es",
                    result.named.empty() ? "" : ", named ", result.named.c_str(),
                    result.note.empty() ? "" : "; ", result.note.c_str());
    }
    if (listed > 20) std::printf("  ... and %zu more\n", listed - 20);

    std::printf("\nGuesses needed, as the game reports them (%zu games solved)\n",
                needed.size());
    if (!needed.empty()) {
        std::sort(needed.begin(), needed.end());
        double sum = 0;
        for (int n : needed) sum += n;
        // For an even count the two middle values are averaged: 5 and 6 give 5.5.
        const std::size_t half = needed.size() / 2;
        const double median = needed.size() % 2 != 0
                                  ? needed[half]
                                  : (needed[half - 1] + needed[half]) / 2.0;
        std::printf("  mean %.3f   median %g   99th percentile %g   maximum %d\n",
                    sum / static_cast<double>(needed.size()), median, percentile(needed, 0.99),
                    needed.back());
    }
    // The share is taken of all games, so an unsolved game lowers it.
    std::printf("  solved within the promised 7 steps: %zu of %zu games (%.2f%%)\n",
                within_seven, total,
                total > 0 ? 100.0 * static_cast<double>(within_seven) / static_cast<double>(total)
                          : 0.0);
    std::printf("\nSpeed: %.2f s in all, %.0f games/s\n", seconds,
                seconds > 0 ? static_cast<double>(total) / seconds : 0.0);

    if (histogram.empty()) return;
    std::size_t most = 0;
    for (const auto &bar : histogram) most = std::max(most, bar.second);
    std::printf("\nGuesses  Games\n");
    // Steps through the numbers instead of the map, so that a count no game needed still gets its
    // row.
    for (int n = 1; n <= histogram.rbegin()->first; ++n) {
        const std::size_t count = histogram.count(n) != 0 ? histogram[n] : 0;
        // The tallest bar gets 50 marks and the others are scaled to it. With 400 at the top, a
        // count of 10 rounds to one mark and a count of 3 to none.
        const auto width = static_cast<std::size_t>(
            std::lround(50.0 * static_cast<double>(count) / static_cast<double>(most)));
        std::printf("  %5d  %-50s %5zu  %5.1f%%\n", n, std::string(width, '#').c_str(), count,
                    100.0 * static_cast<double>(count) / static_cast<double>(total));
    }
}

// Takes over the stream and closes it. Fields need no quoting: they are codes, numbers and fixed
// words, and the free-text note is left out.
bool write_csv(std::FILE *out, const std::vector<Result> &results) {
    std::fputs("secret,end,reported,guesses,seconds,named\n", out);
    for (const Result &result : results)
        std::fprintf(out, "%s,%s,%d,%d,%.4f,%s\n", result.secret.c_str(),
                     selfplay::end_name(result.end), result.reported, result.guesses,
                     result.seconds, result.named.c_str());
    // Must be asked before fclose, after which the stream is gone. fclose itself can still fail
    // while flushing, for example on a full disk, so both results count.
    const bool failed = std::ferror(out) != 0;
    return std::fclose(out) == 0 && !failed;
}

} // namespace

int main(int argc, char **argv) {
    const Options options = parse(argc, argv);
    // Opened first, so that a bad path fails before the games are played.
    // Close-on-exec: the games must not inherit it.
    std::FILE *csv = nullptr;
    if (!options.csv.empty()) {
        // Truncates an existing file at once, before the first game starts.
        const int fd = open(options.csv.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd >= 0) csv = fdopen(fd, "w");
        if (csv == nullptr) usage_error("cannot write '" + options.csv + "': " + std::strerror(errno));
    }
    // A game that dies early must not take this program with it on a write.
    signal(SIGPIPE, SIG_IGN);

    const double began = now();
    std::vector<Result> results = play_all(options);
    const double seconds = now() - began;
    summarize(options, results, seconds);

    int status = 0;
    // One game that did not name its secret is enough for status 1.
    for (const Result &result : results)
        if (!selfplay::solved(result.end)) status = 1;
    if (csv != nullptr && !write_csv(csv, results)) {
        std::fprintf(stderr, "%s: cannot write %s\n", program, options.csv.c_str());
        status = 1;
    }
    return status;
}
