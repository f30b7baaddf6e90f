# Draws how many guesses the game needed, from the CSV of kodrell-selfplay.
# usage: gnuplot -e "csv='games.csv'; png='histogram.png'" tools/histogram.gp
# (gnuplot-nox, a Debian package, is enough.)
if (!exists("csv")) csv = 'selfplay.csv'
if (!exists("png")) png = 'selfplay_histogram.png'

set datafile separator ','
# Columns: secret, end, reported, guesses, seconds, named, clock. Only the games
# that named their own secret have a number of guesses to show.
solved(n) = (strcol(2) eq 'found' || strcol(2) eq 'named') && column(3) == n

stats csv every ::1 using 3 nooutput
games = STATS_records
top = 10
set print $bins
within = 0
do for [n=1:top] {
    stats csv every ::1 using (solved(n) ? 1 : 0) nooutput
    count = int(STATS_sum)
    if (n <= 7) { within = within + count }
    print sprintf('%d,%d,%.1f', n, count, 100.0 * count / games)
}
unset print
stats $bins using 2 nooutput
tallest = STATS_max

set terminal pngcairo size 900,540 font 'sans,11'
set output png
set title sprintf("Guesses the game needed to name the secret, %d games\n%d of them (%.1f%%) within the promised 7", \
                  games, within, 100.0 * within / games)
set xlabel 'guesses, as the game reports them'
set ylabel 'games'
set xrange [0.4:top + 0.6]
set yrange [0:tallest * 1.18]
set xtics 1 nomirror
set ytics nomirror
set border 3
set grid ytics lc rgb '#dddddd'
set key off
set style fill solid 0.85 noborder
set boxwidth 0.75
# The promise of the welcome text: seven steps or fewer.
set arrow 1 from 7.5, graph 0 to 7.5, graph 1 nohead dashtype 2 lc rgb '#aa3333'
set label 1 'promise: 7 or less' at 7.45, graph 0.95 right textcolor rgb '#aa3333'
plot $bins using 1:2:($1 <= 7 ? 0x3b7dd8 : 0xd8763b) with boxes lc rgb variable, \
     $bins using 1:2:(sprintf('%d\n%.1f%%', $2, $3)) with labels offset 0, 1.2 font ',9'
