#!/bin/sh
# A game that dies of a signal after reading the first feedback line.
echo "Computer: My 1. guess out of 4536 feasible solution is: 5678"
printf 'Make a feedback: '
read -r _
kill -SEGV $$
