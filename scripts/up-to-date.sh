# shellcheck shell=bash
# Sourced by the scripts that skip work whose inputs did not change since its result was made.
# A result carries the time its work began, a second early: a change made while the work ran, or
# in the same tick of the file system's clock as the start, is still newer than the result, so the
# next run does the work again rather than keep a result made from half-old inputs.

# work_begins: prints the time to date the result of the work that begins now.
work_begins() {
    echo "$((${EPOCHREALTIME%[.,]*} - 1))"
}

# date_result FILE TIME: dates a result made by work that began at TIME (from work_begins).
date_result() {
    touch -d "@$2" "$1"
}

# up_to_date RESULT INPUT...: succeeds when RESULT exists and no INPUT (a file, or a folder and
# everything in it) changed after RESULT's date. A missing input counts as changed; a file removed
# from a folder changes the folder.
up_to_date() {
    local result="$1" newer
    shift
    [[ -e "$result" ]] || return 1
    newer="$(find "$@" -newer "$result" -print -quit 2>/dev/null)" || return 1
    [[ -z "$newer" ]]
}
