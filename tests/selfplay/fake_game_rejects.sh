#!/bin/sh
# A game that refuses every feedback line and asks again, for ever.
echo "Computer: My 1. guess out of 4536 feasible solution is: 5678"
printf 'Make a feedback: '
while read -r _; do
    echo "Please Enter a valid feedback"
    printf 'Make a feedback: '
done
