#!/bin/sh
# A game that announces its first guess and then never reads or ends.
echo "Computer: My 1. guess out of 4536 feasible solution is: 1234"
printf 'Make a feedback: '
exec sleep 60
