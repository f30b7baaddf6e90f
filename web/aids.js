// The aids for a player who errs, as plain functions with nothing of the
// page in them, so that node can test them against the model as the page
// uses them:
//
//   lieReason(line)            why the game would call an answer a lie, in a
//                              player's words; null when it would not
//   score(code, guess)         the honest answer of `code` to `guess`
//   codeProblem(text)          why `text` is not a code of the game's kind;
//                              null when it is one
//   answerWords(answer)        an answer said in words ("two pluses and a minus")
//   readGame(text)             the game's text as a console shows it, read
//                              into its turns and its end
//   wrongAnswer(game, code)    the first turn whose answer does not fit `code`
//   takeBack(game, clock, n)   how to replay the game to guess n (by default
//                              the last one answered), as it was before its answer
//
// The game is never asked anything: these read its text and reckon with its
// rules, which are written here once for the page (the Python toolkit holds
// them for the tests, which compare the two).
"use strict";

(function (root) {
  // Every answer one code of four different digits can draw from another,
  // pluses first.
  const ANSWERS = ["", "-", "--", "---", "----", "+", "++", "+++", "+-", "+--", "+---", "++-",
    "++--", "++++"];
  // The codes in the game's table order: four different digits, the first not 0.
  const CODES = [];
  for (let n = 1000; n < 10000; n++) {
    if (new Set(String(n)).size === 4) CODES.push(String(n));
  }
  // The game's texts that the reader meets.
  const TEXT = {
    prompt: "Make a feedback: ",
    rejection: "Please Enter a valid feedback\n",
    closing: "\nPress [Enter] to exit\n",
    tenTurnClosing: "\nPress [enter] to exit game...",
    liar: "Computer: You liar! This is not possible. Rerun the program again and play legit\n",
    noCandidate: "Computer: There is no feasible solution\n",
  };
  const FIRST_GUESS = /Computer: My (\d+)\. guess out of (\d+) feasible solution is: (\d{4})\n/y;
  const COUNT = /Computer: There is (\d+) feasible solution left\n\nHere is a list of possible solutions: \n/y;
  const LISTING = /(?:\d{4}\|(?:\n(?=\d|\n))?)*/y;
  const GUESS = /\nComputer: My (\d+)\. guess out of (\d+) feasible solution is: (\d{4})\n/y;
  const FOUND = /Computer: I found your code (\d{4}) in (\d+) guesses\. Can you beat me\?\n/y;
  // What the game writes right after it took a line and judged it: when
  // it stands right after the prompt, the read met the end of input.
  const AFTER_A_READ = /Computer: (?:There is |You liar!|I found your code )|\nPress \[enter\] to exit game\.\.\./y;
  // The game's words in a line that stands after the prompt: a line typed
  // before them, which the end of input ended.
  const GAME_WORDS = /Computer: |Please Enter a valid feedback\n/g;

  const utf8 = new TextEncoder();

  // The game's acceptance rule, as it reads the line (a carriage return at
  // its end dropped): at most 4 bytes, and empty or holding a sign.
  function passes(line) {
    if (line.endsWith("\r")) line = line.slice(0, -1);
    const bytes = utf8.encode(line).length;
    return bytes <= 4 && (line === "" || line.includes("+") || line.includes("-"));
  }

  function count(text, char) {
    return text.split(char).length - 1;
  }

  function answerWords(answer) {
    if (answer === "") return "an empty line: no digit of the guess is in your code";
    if (answer === "++++") return "four pluses: the guess is your code";
    const numbers = ["no", "one", "two", "three", "four"];
    const part = (n, sign) => `${numbers[n]} ${sign}${n === 1 ? "" : "es"}`;
    const pluses = count(answer, "+");
    const minuses = count(answer, "-");
    return [pluses ? part(pluses, "plus") : "", minuses ? part(minuses, "minus") : ""]
      .filter(Boolean).join(" and ").replace(/^one /, "a ").replace(/and one /, "and a ");
  }

  // How a character that is not a sign is named to the player.
  function named(char) {
    if (char === "\t") return "a tab";
    if (/[\u2010-\u2015\u2212\ufe63\uff0d]/.test(char)) return `"${char}", a dash that is not the keyboard's minus`;
    if (char === "\uff0b") return `"${char}", a plus that is not the keyboard's`;
    if (/[\p{Cc}\p{Cf}\p{Z}]/u.test(char)) return "a character that is not shown";
    return `"${char}"`;
  }

  function where(line) {
    const inner = /[+-] +[+-]/.test(line);
    const sides = [line.startsWith(" ") ? "at the start" : "", line.endsWith(" ") ? "at the end" : "",
      inner ? "between the signs" : ""].filter(Boolean);
    const spaces = count(line, " ") > 1 ? "spaces" : "a space";
    return `Your answer has ${spaces} ${sides.join(" and ")}.`;
  }

  function lieReason(line) {
    if (line.endsWith("\r")) line = line.slice(0, -1);
    if (!passes(line) || ANSWERS.includes(line)) return null;
    const pluses = count(line, "+");
    const minuses = count(line, "-");
    const mended = "+".repeat(pluses) + "-".repeat(minuses);
    const offer = ANSWERS.includes(mended) ? ` Did you mean ${mended}, ${answerWords(mended)}?` : "";
    const others = [...line].filter((char) => char !== "+" && char !== "-" && char !== " ");
    if (others.length > 0) {
      return `Your answer holds ${named(others[0])}: an answer is made of + and - signs alone, ` +
        "and the game takes anything else as a lie.";
    }
    if (line.includes(" ")) return `${where(line)} A space counts in an answer, and no answer has one.${offer}`;
    if (pluses === 3 && minuses === 1) {
      return "Three pluses and a minus cannot be: when three digits are in their places, the one " +
        "place left is the fourth digit's own, so it would be a plus. The answer is +++ or ++++.";
    }
    return `Pluses come first.${offer}`;
  }

  function score(code, guess) {
    let inPlace = 0;
    let shared = 0;
    for (let i = 0; i < 4; i++) {
      if (code[i] === guess[i]) inPlace++;
      if (code.includes(guess[i])) shared++;
    }
    return "+".repeat(inPlace) + "-".repeat(shared - inPlace);
  }

  function codeProblem(text) {
    const chars = [...text];
    const other = chars.find((char) => !/^[0-9]$/.test(char));
    if (other !== undefined) {
      return `A code is four digits, and ${other === " " ? "a space" : `"${other}"`} is not a digit.`;
    }
    if (chars.length !== 4) {
      return `A code has four digits; this has ${chars.length === 0 ? "none" : chars.length}.`;
    }
    if (text[0] === "0") return "A code does not begin with 0.";
    const twice = chars.find((char, i) => text.indexOf(char) !== i);
    if (twice !== undefined) return `The digits of a code are all different, and ${twice} stands twice.`;
    return null;
  }

  function fits(codes, guess, answer) {
    return codes.filter((code) => score(code, guess) === answer);
  }

  function at(pattern, text, position) {
    pattern.lastIndex = position;
    return pattern.exec(text);
  }

  // Reads the game's text as a console shows it: what the game wrote, and
  // each line it took right after the prompt that asked for it, with its
  // line end. Returns {turns, end, read}: one turn a guess, in order:
  //   number, guess, outOf (the codes it was picked from, as the game says),
  //   rejected (the lines the game asked again for), answer (the line taken;
  //   null while the game waits for it), handOvers (what the reads of the
  //   turn took: each line with its line end, "" for the end of input),
  //   left (the codes left after the answer: as the game says them when it
  //   does, else as its rules reckon them; null after a lie), and where the
  //   turn stands in the text: start, waitAt (after its first prompt);
  // end: null while the game goes on, else {kind, code, guesses}, kind
  //   "win" (the answer ++++), "found" (one code left), "none" (no code
  //   left), "liar", "ten" (ten turns ended) or "input" (the input ended
  //   on a line the game refuses); code and guesses as the game says them;
  // read: how much of the text this reading understood (all of it, unless
  //   the text is not the game's).
  function readGame(text) {
    const turns = [];
    let end = null;
    let p = 0;
    let ended = false; // the game's input has ended: its reads take nothing more
    let last = "";
    const rulesEnd = text.indexOf("\nGood luck!\n\n");
    if (rulesEnd >= 0 && text.indexOf("Computer: ") > rulesEnd) p = rulesEnd + "\nGood luck!\n\n".length;

    // One read of the game's at p, after its prompt: the line it took, or
    // null when the text stops there (the game waits).
    function read(turn) {
      if (p >= text.length) return null;
      if (ended) return last; // a read after the end of input keeps the line it had
      const newline = text.indexOf("\n", p);
      const refused = newline >= 0 && text.startsWith(TEXT.rejection, newline + 1);
      if (!refused && at(AFTER_A_READ, text, p)) {
        turn.handOvers.push("");
        ended = true;
        last = "";
        return last;
      }
      if (newline < 0) return null;
      let line = text.slice(p, newline + 1);
      GAME_WORDS.lastIndex = 0;
      const words = refused ? null : GAME_WORDS.exec(line);
      if (words && words.index > 0) {
        line = line.slice(0, words.index);
        turn.handOvers.push(line, "");
        ended = true;
        p += line.length;
      } else {
        turn.handOvers.push(line);
        p += line.length;
        line = line.slice(0, -1);
      }
      last = line.endsWith("\r") ? line.slice(0, -1) : line;
      return last;
    }

    // The game ends: its report is read; what follows (its closing text,
    // the key press that ends it) is the end's.
    function closes(kind, extra = {}) {
      end = { kind, ...extra };
      p = text.length;
    }

    // A guess at p: the first (no count before it), or a later one after
    // its count line and the listing of as many codes; null when none is.
    function guessAt() {
      const first = at(FIRST_GUESS, text, p);
      if (first) return first;
      const counted = at(COUNT, text, p);
      if (!counted) return null;
      const listing = at(LISTING, text, counted.index + counted[0].length);
      const later = at(GUESS, text, listing.index + listing[0].length);
      const listed = count(listing[0], "|");
      return later && Number(later[2]) === Number(counted[1]) && listed === Number(counted[1]) ? later : null;
    }

    while (!end && p < text.length) {
      const start = p;
      const match = guessAt();
      if (!match) {
        const found = at(FOUND, text, p);
        if (found) closes("found", { code: found[1], guesses: Number(found[2]) });
        else if (text.startsWith(TEXT.noCandidate, p)) closes("none");
        break;
      }
      p = match.index + match[0].length;
      const turn = { number: Number(match[1]), guess: match[3], outOf: Number(match[2]), rejected: [],
        answer: null, handOvers: [], left: null, start, waitAt: -1 };
      turns.push(turn);
      // The prompt, until a line is taken.
      while (text.startsWith(TEXT.prompt, p)) {
        p += TEXT.prompt.length;
        if (turn.waitAt < 0) turn.waitAt = p;
        const line = read(turn);
        if (line === null) break;
        if (!text.startsWith(TEXT.rejection, p)) {
          turn.answer = line;
          break;
        }
        turn.rejected.push(line);
        p += TEXT.rejection.length;
        // A refused line at the end of input would be read again forever.
        if (ended) closes("input");
      }
      if (end || turn.answer === null) break;
      if (turn.answer === "++++") {
        const won = at(FOUND, text, p);
        if (won) closes("win", { code: won[1], guesses: Number(won[2]) });
      } else if (!ANSWERS.includes(turn.answer)) {
        if (text.startsWith(TEXT.liar, p)) closes("liar");
      } else if (text.startsWith(TEXT.tenTurnClosing, p)) {
        closes("ten");
      }
    }

    // The codes left after each answer: the next guess's count when the
    // game says it, else reckoned.
    let codes = null;
    turns.forEach((turn, i) => {
      const next = turns[i + 1];
      if (turn.answer === null || !ANSWERS.includes(turn.answer)) {
        codes = null;
        return;
      }
      if (codes === null) codes = turn.outOf === CODES.length ? CODES : null;
      codes = codes === null ? null : fits(codes, turn.guess, turn.answer);
      turn.left = next ? next.outOf : codes && codes.length;
    });
    return { text, turns, end, read: p };
  }

  function wrongAnswer(game, code) {
    for (const turn of game.turns) {
      if (turn.answer === null) break;
      const honest = score(code, turn.guess);
      if (turn.answer !== honest) {
        return { number: turn.number, guess: turn.guess, sent: turn.answer, honest };
      }
    }
    return null;
  }

  // The replay that takes back the answer to guess `number` (by default
  // the last one answered) and every one after it: {number, handOvers
  // (every hand-over before that guess's prompt, in order), clock (the
  // readings the game takes to reach it, of `clock`: every reading the game
  // took, in order), text (the game's text then)}; null when there is no
  // such answer to take back.
  function takeBack(game, clock, number) {
    const answered = game.turns.filter((turn) => turn.answer !== null);
    const turn = number === undefined ? answered.at(-1) : answered.find((t) => t.number === number);
    if (!turn || turn.waitAt < 0) return null;
    const i = game.turns.indexOf(turn);
    return {
      number: turn.number,
      handOvers: game.turns.slice(0, i).flatMap((t) => t.handOvers),
      clock: clock.slice(0, i + 1),
      text: game.text.slice(0, turn.waitAt),
    };
  }

  const aids = { ANSWERS, CODES, TEXT, passes, lieReason, score, codeProblem, answerWords, readGame,
    wrongAnswer, takeBack };
  if (typeof module === "object" && module.exports) module.exports = aids;
  else root.KodrellAids = aids;
})(globalThis);
