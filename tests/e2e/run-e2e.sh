#!/usr/bin/env bash
# The real program in a real X server, driven by keys and clicks as a user would: a table
# documented and saved, a file that is not a table, the refusal of an existing name, a new
# work area, the Save command over a file with the user's own text, two tables selected
# together in the dialog, Ctrl+S with the caption naming the file, the question before another
# file is replaced, the refusal to save over a table, the question before an empty text
# replaces a dictionary, Exit with unsaved text, a table and a folder named on the command
# line, a folder with a protected table among others named at start, names typed in Open
# that its filter does not show, and a table described in the Describe panel's grid with the
# keyboard alone, then saved.
#   run-e2e.sh PROGRAM SOURCE_DIR [SIGNAL_ON_CREATE]
# With SIGNAL_ON_CREATE (tests/cli/preload), the window is stopped by SIGTERM, SIGINT and SIGHUP
# the moment its save's temporary file is created, and must leave none behind.
# Exits 77 (skipped) when Xvfb is not installed.
set -euo pipefail

if ! command -v Xvfb >/dev/null 2>&1; then
    echo "SKIP: Xvfb is not installed"
    exit 77
fi
for tool in xauth openbox xdotool xwininfo xprop perl; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "FAIL: $tool is not installed (scripts/install-deps.sh installs it)" >&2
        exit 1
    fi
done

program=$(realpath "$1")
source_dir=$(realpath "$2")
signal_on_create=${3:-}
expected_page="$source_dir/tests/e2e/expected/people.html"
fixture="$source_dir/tests/fixtures/olemb__dbfread/people.dbf"
# Generous: CI runs this beside the other tests, and also with a sanitizer build.
XS_TIMEOUT=${TABLEDOC_E2E_TIMEOUT:-45}
# shellcheck source=tests/e2e/xdisplay.sh
. "$source_dir/tests/e2e/xdisplay.sh"

main_title='^Wizard for documentation of tables - Version: 1\.0'

xs_on_failure() {
    echo "-- windows of the program:" >&2
    xs_visible_titles | sed 's/^/   /' >&2
    echo "-- what the program printed:" >&2
    tail -n 60 "$XS_DIR/logs/app.log" 2>/dev/null | sed 's/^/   /' >&2
    if command -v import >/dev/null 2>&1 &&
        import -window root "$PWD/e2e-failure.png" 2>/dev/null; then
        echo "-- the screen at the failure: $PWD/e2e-failure.png" >&2
    fi
}
trap xs_stop EXIT
# Killed by a test timeout or Ctrl+C: the EXIT trap still stops the X server.
trap 'exit 143' TERM
trap 'exit 130' INT

# The expected page for the table at path $1: the committed page with the path put in.
page() {
    TABLE=$1 perl -pe 's/\@TABLE\@/$ENV{TABLE}/g' "$expected_page"
}

# expect_file EXPECTED FILE WHAT: FILE comes to hold exactly the bytes of EXPECTED.
expect_file() {
    local end=$((SECONDS + XS_TIMEOUT))
    until cmp -s "$1" "$2"; do
        if [ $SECONDS -ge $end ]; then
            if [ -e "$2" ]; then
                echo "-- expected (<) and written (>), with line ends shown:" >&2
                diff <(cat -A "$1") <(cat -A "$2") | head -n 20 >&2 || true
            fi
            xs_fail "$3"
        fi
        sleep 0.2
    done
}

# The files of the work folder, to see that nothing was written.
files_now() {
    (cd "$work" && find . -print | LC_ALL=C sort)
}

# expect_modal_box ID WHAT: ID is a modal box that belongs to the main window.
expect_modal_box() {
    xprop -id "$1" _NET_WM_STATE | grep -q _NET_WM_STATE_MODAL ||
        xs_fail "$2 is not modal"
    [ "$(xprop -id "$1" WM_TRANSIENT_FOR | grep -o '0x[0-9a-f]*')" = "$(printf '0x%x' "$main")" ] ||
        xs_fail "$2 does not belong to the main window"
}

# A file dialog closed with Return while its completion list showed must not leave that list on
# the screen, where it would swallow the next key or click.
no_stray_list() {
    local id
    for id in $(xdotool search --all --onlyvisible --pid "$XS_APP_PID" --name '' 2>/dev/null); do
        [ "$id" != "$main" ] || continue
        if xwininfo -id "$id" 2>/dev/null | grep -q 'Override Redirect State: yes'; then
            xs_fail "$1: a completion list stayed on the screen after its dialog closed"
        fi
    done
}

# only_main_window WHAT: no dialog or box of the program is left open.
only_main_window() {
    local titles
    no_stray_list "$1"
    titles=$(xs_visible_titles)
    [ "$(printf '%s\n' "$titles" | grep -cv "$main_title")" -eq 0 ] ||
        xs_fail "$1: a window is still open: $(printf '%s\n' "$titles" | grep -v "$main_title")"
}

# click_at X Y: a left click at X, Y inside the main window.
click_at() {
    xs_activate "$main"
    xdotool mousemove --window "$main" "$1" "$2" click 1
}

xs_start 1280x800
work="$XS_DIR/work"
tables="$work/tables"
area2="$work/second area"
pages="$work/pages"
mkdir -p "$tables" "$area2" "$pages"
cp "$fixture" "$tables/people.dbf"
cp "$fixture" "$area2/other.dbf"
cp "$fixture" "$area2/another.dbf"
printf 'Plain text, not a table.\r\n' >"$tables/notes.txt"
# Only the first line counts.
printf '%s\r\n%s\r\n' "$tables" "$XS_DIR/not-this-one" >"$work/InitDir.INI"
page "$tables/people.dbf" >"$XS_DIR/page-people"
page "$area2/other.dbf" >"$XS_DIR/page-other"
page "$area2/another.dbf" >"$XS_DIR/page-another"

xs_log "starting $program"
xs_start_app "$program" "$work"
xs_wait_window "$main_title" "the main window" $((2 * XS_TIMEOUT))
main=$XS_FOUND

xs_log "1: document people.dbf and save the page under a new name"
xs_key "$main" alt+o
xs_wait_window '^Open$' "the open dialog after Alt+O"
open=$XS_FOUND
xs_type_into "$open" "$tables/people.dbf"
xs_wait_gone "$open" "the open dialog"
xs_wait_window '^Save As$' "the save dialog after documenting people.dbf"
save=$XS_FOUND
xs_type_into "$save" "$pages/people.html"
xs_wait_gone "$save" "the save dialog"
expect_file "$XS_DIR/page-people" "$pages/people.html" \
    "the saved page is not the expected page of people.dbf"
only_main_window "after saving the first page"

xs_log "2: a file that is not a table"
before=$(files_now)
xs_key "$main" alt+o
xs_wait_window '^Open$' "the open dialog"
xs_type_into "$XS_FOUND" "$tables/notes.txt"
xs_wait_window '^Error$' "the error box for a file that is not a table"
error=$XS_FOUND
expect_modal_box "$error" "the error box"
xs_key "$error" Return
xs_wait_gone "$error" "the error box"
xs_wait_window '^Save As$' "the save dialog that follows the error"
xs_key "$XS_FOUND" Escape
xs_wait_gone "$XS_FOUND" "the save dialog"
# The Save command shows the document as it is now: still the one page.
xs_key "$main" alt+s
xs_wait_window '^Save As$' "the save dialog of the Save command (Alt+S)"
[ "$(files_now)" = "$before" ] || xs_fail "cancelling the save dialog wrote a file"
xs_type_into "$XS_FOUND" "$pages/after-error.html"
expect_file "$XS_DIR/page-people" "$pages/after-error.html" \
    "the document changed when a file that is not a table was opened"
only_main_window "after the Save command"

xs_log "3: the same table again, saved under the existing name"
cp -p "$pages/people.html" "$XS_DIR/people.before"
stamp=$(stat -c '%i %s %.9Y' "$pages/people.html")
xs_key "$main" alt+o
xs_wait_window '^Open$' "the open dialog"
xs_type_into "$XS_FOUND" "$tables/people.dbf"
xs_wait_window '^Save As$' "the save dialog after documenting people.dbf again"
xs_type_into "$XS_FOUND" "$pages/people.html"
xs_wait_window '^Error$' "the refusal of an existing name"
error=$XS_FOUND
expect_modal_box "$error" "the refusal"
xs_key "$error" Return
xs_wait_gone "$error" "the refusal"
only_main_window "after the refusal"
if ! cmp -s "$XS_DIR/people.before" "$pages/people.html" ||
    [ "$(stat -c '%i %s %.9Y' "$pages/people.html")" != "$stamp" ]; then
    xs_fail "the refused save touched the existing file"
fi

xs_log "4: store a new work area; the open dialog starts there"
# The designed places of eDir and sbSalvar in the button bar.
click_at 500 26
xdotool key ctrl+a
xdotool type --delay 20 -- "$area2"
click_at 679 27
# Away from the button, so that its tool tip does not show.
xdotool mousemove --window "$main" 640 400
printf '%s\r\n' "$area2" >"$XS_DIR/ini-expected"
expect_file "$XS_DIR/ini-expected" "$work/InitDir.INI" \
    "the store button did not write the typed folder as the only line of InitDir.INI"
xs_key "$main" alt+o
xs_wait_window '^Open$' "the open dialog"
# A bare name: found only when the dialog starts in the new work area.
xs_type_into "$XS_FOUND" "other.dbf"
xs_wait_window '^Save As$' "the save dialog after documenting other.dbf"
xs_type_into "$XS_FOUND" "$pages/three.html"
cat "$XS_DIR/page-people" "$XS_DIR/page-people" "$XS_DIR/page-other" >"$XS_DIR/three"
expect_file "$XS_DIR/three" "$pages/three.html" \
    "the saved document is not the three pages documented so far"
only_main_window "after saving three pages"

xs_log "5: the user's own text, saved by the Save command over the same file"
note='<!-- Descriptions to follow & more -->'
click_at 640 400
xdotool key ctrl+End
xdotool type --delay 20 -- "$note"
xs_key "$main" alt+s
xs_wait_window '^Save As$' "the save dialog of the Save command (Alt+S)"
xs_type_into "$XS_FOUND" "$pages/three.html"
xs_wait_gone "$XS_FOUND" "the save dialog"
{
    cat "$XS_DIR/three"
    printf '%s' "$note"
} >"$XS_DIR/three-noted"
expect_file "$XS_DIR/three-noted" "$pages/three.html" \
    "the Save command did not replace the file with the document and the typed text"
only_main_window "after the Save command replaced a file"

xs_log "6: two tables selected together in the dialog's list"
xs_key "$main" alt+o
xs_wait_window '^Open$' "the open dialog"
open=$XS_FOUND
# The dialog already listed this folder in step 4, so its rows are there at once: from the
# name box back to the list, then the first table and, with Shift, through to the last.
xs_key "$open" shift+Tab Home shift+End Return
xs_wait_gone "$open" "the open dialog after choosing two tables"
xs_wait_window '^Save As$' "the one save dialog after documenting two tables"
xs_type_into "$XS_FOUND" "$pages/four.html"
# After the typed note, which has no line end, each line goes in with its line end in front.
{
    cat "$XS_DIR/three-noted"
    printf '\r\n'
    cat "$XS_DIR/page-another" "$XS_DIR/page-other" | head -c -2
} >"$XS_DIR/four"
expect_file "$XS_DIR/four" "$pages/four.html" \
    "the saved document does not end in the pages of the two tables selected, in order"
only_main_window "after saving two tables documented at once"

xs_log "7: the caption names the file; Ctrl+S replaces it without a question"
expect_title() {
    local end=$((SECONDS + XS_TIMEOUT)) title
    until title=$(xdotool getwindowname "$main" 2>/dev/null) && [ "$title" = "$1" ]; do
        [ $SECONDS -lt $end ] || xs_fail "$2: the caption is '$title', not '$1'"
        sleep 0.2
    done
}
# The caption changes a moment after the file is written: wait for it to name the file.
end=$((SECONDS + XS_TIMEOUT))
until title=$(xdotool getwindowname "$main" 2>/dev/null) && [ "${title% - four.html}" != "$title" ]; do
    [ $SECONDS -lt $end ] || xs_fail "after saving four.html: the caption is '$title'"
    sleep 0.2
done
caption=${title% - four.html}
printf '%s\n' "$caption" | grep -q "$main_title" || xs_fail "after saving four.html: the caption is '$title'"
expect_title "$caption - four.html" "after saving four.html"
click_at 640 400
xdotool key ctrl+End
xdotool type --delay 20 -- "<!-- four -->"
expect_title "$caption - four.html*" "with unsaved text"
xs_key "$main" ctrl+s
xs_wait_window '^Save As$' "the save dialog after Ctrl+S"
save=$XS_FOUND
xs_type_into "$save" "$pages/four.html"
xs_wait_gone "$save" "the save dialog"
{
    cat "$XS_DIR/four"
    printf '%s' "<!-- four -->"
} >"$XS_DIR/four-noted"
expect_file "$XS_DIR/four-noted" "$pages/four.html" \
    "Ctrl+S did not replace the document's own file"
expect_title "$caption - four.html" "after Ctrl+S"
only_main_window "after Ctrl+S replaced the document's own file"

xs_log "8: another existing file is replaced only after the dialog's question"
cp -p "$pages/people.html" "$XS_DIR/people.before"
xs_key "$main" ctrl+s
xs_wait_window '^Save As$' "the save dialog after Ctrl+S"
save=$XS_FOUND
xs_type_into "$save" "$pages/people.html"
xs_wait_gone "$save" "the save dialog"
# The question bears the dialog's own title; No, its default, brings the dialog back.
xs_wait_window '^Save As$' "the question before people.html is replaced"
question=$XS_FOUND
expect_modal_box "$question" "the replace question"
xs_key "$question" Return
xs_wait_gone "$question" "the replace question"
xs_wait_window '^Save As$' "the save dialog again after No"
xs_key "$XS_FOUND" Escape
xs_wait_gone "$XS_FOUND" "the save dialog"
cmp -s "$XS_DIR/people.before" "$pages/people.html" || xs_fail "No replaced people.html"
only_main_window "after No"

xs_log "9: Save over a table is refused and leaves the table as it was"
xs_key "$main" alt+s
xs_wait_window '^Save As$' "the save dialog of the Save command"
save=$XS_FOUND
xs_type_into "$save" "$tables/people.dbf"
xs_wait_gone "$save" "the save dialog"
xs_wait_window '^tabledoc$' "the refusal to save over a table"
report=$XS_FOUND
expect_modal_box "$report" "the refusal"
xs_key "$report" Return
xs_wait_gone "$report" "the refusal"
cmp -s "$fixture" "$tables/people.dbf" || xs_fail "the Save command changed the table people.dbf"
only_main_window "after the refusal to save over a table"

xs_log "9a: Load a saved page, Update it (up to date), F3 to its first blank cell, save it"
xs_key "$main" alt+l
xs_wait_window '^Open$' "the load dialog after Alt+L"
load=$XS_FOUND
xs_type_into "$load" "$pages/people.html"
xs_wait_gone "$load" "the load dialog"
expect_title "$caption - people.html" "after loading people.html"
only_main_window "after loading people.html"
xs_key "$main" alt+u
xs_wait_window '^Update$' "the update's summary after Alt+U"
summary=$XS_FOUND
xs_key "$summary" Escape
xs_wait_gone "$summary" "the update's summary"
xs_key "$main" F3
xdotool type --delay 20 -- "Persons"
xs_key "$main" ctrl+s
xs_wait_window '^Save As$' "the save dialog after Ctrl+S"
save=$XS_FOUND
xs_type_into "$save" "$pages/people.html"
xs_wait_gone "$save" "the save dialog"
# The loaded file is the document's own: replaced without a question.
perl -pe 'if (!$done && s|<td width="50%"></td>|<td width="50%">Persons</td>|) { $done = 1 }' \
    "$XS_DIR/page-people" >"$XS_DIR/people-described"
expect_file "$XS_DIR/people-described" "$pages/people.html" \
    "the loaded page, with its Alias typed after F3, was not saved over its own file"
only_main_window "after saving the loaded page"

xs_log "9b: Clear, Exit, Save twice: the question before the dictionary is emptied, No"
cp -p "$pages/people.html" "$XS_DIR/people.before"
xs_key "$main" alt+c
xs_key "$main" alt+x
xs_wait_window '^tabledoc$' "the question about unsaved text after Clear and Alt+X"
question=$XS_FOUND
xs_key "$question" Return
xs_wait_gone "$question" "the question about unsaved text"
xs_wait_window '^Save As$' "the save dialog, offering the dictionary's own name"
save=$XS_FOUND
xs_key "$save" Return
xs_wait_gone "$save" "the save dialog"
xs_wait_window '^tabledoc$' "the question before the empty text replaces people.html"
question=$XS_FOUND
expect_modal_box "$question" "the question before an empty save"
# No is the default: Return keeps the file and brings the dialog back.
xs_key "$question" Return
xs_wait_gone "$question" "the question before an empty save"
xs_wait_window '^Save As$' "the save dialog again after No"
xs_key "$XS_FOUND" Escape
xs_wait_gone "$XS_FOUND" "the save dialog"
only_main_window "after No to the empty save"
xs_alive "$XS_APP_PID" || xs_fail "the program ended although the save was refused"
cmp -s "$XS_DIR/people.before" "$pages/people.html" ||
    xs_fail "Return through the questions wrote the empty text over people.html"

xs_log "10: Exit with unsaved text, answered Discard"
click_at 640 400
xdotool key ctrl+End
xdotool type --delay 20 -- " unsaved"
xs_key "$main" alt+x
xs_wait_window '^tabledoc$' "the question about unsaved text after Alt+X"
# Save has the focus; Tab moves to Discard.
xs_key "$XS_FOUND" Tab space
end=$((SECONDS + XS_TIMEOUT))
while xs_alive "$XS_APP_PID"; do
    if xdotool search --all --onlyvisible --pid "$XS_APP_PID" --name '^Save As$' >/dev/null 2>&1; then
        xs_fail "Tab and Space in the question chose Save, not Discard"
    fi
    [ $SECONDS -lt $end ] || xs_fail "timed out after ${XS_TIMEOUT} s waiting for the program to end"
    sleep 0.2
done
status=0
wait "$XS_APP_PID" || status=$?
XS_APP_PID=""
if [ "$status" -ne 0 ]; then
    sed 's/^/   /' "$XS_DIR/logs/app.log" >&2
    xs_fail "the program ended with status $status"
fi

printf '%s\n' . ./after-error.html ./four.html ./people.html ./three.html >"$XS_DIR/pages-expected"
(cd "$pages" && find . -print | LC_ALL=C sort) | cmp -s - "$XS_DIR/pages-expected" ||
    xs_fail "the pages folder holds other files than the four saved: $(ls -A "$pages")"
expect_file "$XS_DIR/four-noted" "$pages/four.html" "Discard wrote the document"
# Nothing else is written: not even the file dialogs' history of folders.
[ ! -e "$XDG_CONFIG_HOME/QtProject.conf" ] ||
    xs_fail "the file dialogs kept their history in $XDG_CONFIG_HOME/QtProject.conf"

xs_log "11: a table and a folder named on the command line are documented at start"
xs_start_app "$program" "$work" "$tables/people.dbf" "$area2"
xs_wait_window "$main_title" "the main window started with two arguments" $((2 * XS_TIMEOUT))
main=$XS_FOUND
xs_wait_window '^Save As$' "the save dialog after the tables named at start"
save=$XS_FOUND
expect_modal_box "$save" "the save dialog at start"
xs_type_into "$save" "$pages/start.html"
cat "$XS_DIR/page-people" "$XS_DIR/page-another" "$XS_DIR/page-other" >"$XS_DIR/start"
expect_file "$XS_DIR/start" "$pages/start.html" \
    "the page saved at start is not that of the table, then the folder's two tables"
only_main_window "after saving the tables named at start"
# Saved: Exit asks nothing.
xs_key "$main" alt+x
end=$((SECONDS + XS_TIMEOUT))
while xs_alive "$XS_APP_PID"; do
    [ $SECONDS -lt $end ] || xs_fail "timed out after ${XS_TIMEOUT} s waiting for the program to end"
    sleep 0.2
done
status=0
wait "$XS_APP_PID" || status=$?
XS_APP_PID=""
[ "$status" -eq 0 ] || xs_fail "the program ended with status $status"

xs_log "12: a folder with a protected table among others, named at start"
locked="$work/locked"
saved="$work/locked-pages"
mkdir -p "$locked" "$saved"
# In name order the protected table comes third, with a table after it.
cp "$source_dir/examples/AREACODE.DB" "$source_dir/examples/PERSONS7.DBF" \
    "$source_dir/examples/SALARIES.DB" "$locked/"
cp "$fixture" "$locked/people.dbf"
# The command line writes what the window appends for the same tables.
printf 'tabledoc\n' | "$program" document --quiet --password-file - "$locked" >"$XS_DIR/locked"
"$program" document --quiet "$locked/AREACODE.DB" "$locked/PERSONS7.DBF" >"$XS_DIR/typed"
[ "$(grep -c '<title>Table: ' "$XS_DIR/locked")" -eq 4 ] ||
    xs_fail "the command line did not document the four tables of $locked"
printf '%s\r\n' "$locked" >"$work/InitDir.INI"
xs_start_app "$program" "$work" "$locked"
xs_wait_window "$main_title" "the main window started with the folder" $((2 * XS_TIMEOUT))
main=$XS_FOUND
xs_wait_window '^Enter password$' "the password dialog for SALARIES.DB"
password=$XS_FOUND
# The run's progress is shown by now; the password dialog must still take the keys.
xs_wait_window '^tabledoc$' "the run's progress beside the password dialog"
xs_type_into "$password" "guess"
xs_wait_gone "$password" "the password dialog after a wrong password was typed into it"
xs_wait_window '^Enter password$' "the password dialog again after the wrong password"
password=$XS_FOUND
xs_type_into "$password" "tabledoc"
xs_wait_gone "$password" "the password dialog after the right password"
xs_wait_window '^Save As$' "the save dialog after the run"
save=$XS_FOUND
xs_type_into "$save" "$saved/locked.html"
expect_file "$XS_DIR/locked" "$saved/locked.html" \
    "the page saved after the run is not that of all four tables, the protected one included"
only_main_window "after saving the run with a protected table"

xs_log "13: names typed in Open that its filter does not show"
xs_key "$main" alt+o
xs_wait_window '^Open$' "the open dialog, in the new work area"
# The dBase filter, chosen at the first showing, shows only PERSONS7.DBF and people.dbf.
xs_type_into "$XS_FOUND" '"AREACODE.DB" "PERSONS7.DBF"'
xs_wait_window '^Save As$' "the save dialog after the typed tables"
xs_type_into "$XS_FOUND" "$saved/typed.html"
cat "$XS_DIR/locked" "$XS_DIR/typed" >"$XS_DIR/locked-typed"
expect_file "$XS_DIR/locked-typed" "$saved/typed.html" \
    "the typed Paradox table under the dBase filter was not documented with the dBase one"
only_main_window "after saving the typed tables"
xs_key "$main" alt+x
end=$((SECONDS + XS_TIMEOUT))
while xs_alive "$XS_APP_PID"; do
    [ $SECONDS -lt $end ] || xs_fail "timed out after ${XS_TIMEOUT} s waiting for the program to end"
    sleep 0.2
done
status=0
wait "$XS_APP_PID" || status=$?
XS_APP_PID=""
[ "$status" -eq 0 ] || xs_fail "the program ended with status $status"

xs_log "14: Ctrl+E, descriptions typed into the grid's empty cells with Return, saved"
xs_start_app "$program" "$work" "$tables/people.dbf"
xs_wait_window "$main_title" "the main window started with a table" $((2 * XS_TIMEOUT))
main=$XS_FOUND
xs_wait_window '^Save As$' "the save dialog after the table named at start"
xs_key "$XS_FOUND" Escape
xs_wait_gone "$XS_FOUND" "the save dialog"
# The grid at the page's first empty cell, the Alias; typing starts the edit, Return commits
# it and goes to the next empty cell: the Description, then the first field's.
xs_key "$main" ctrl+e
xdotool type --delay 20 -- "Persons & <friends>"
xdotool key Return
xdotool type --delay 20 -- "People we know"
xdotool key Return
xdotool type --delay 20 -- "Their number"
xdotool key Return
xs_key "$main" ctrl+s
xs_wait_window '^Save As$' "the save dialog after Ctrl+S"
save=$XS_FOUND
xs_type_into "$save" "$pages/described.html"
xs_wait_gone "$save" "the save dialog"
# The words in the page's cells, escaped, as if they had been typed into the text.
perl -pe 'BEGIN { $n = 0; $f = 0 }
    if (m|<td width="50%"></td>|) { $n++; s|></td>|>Persons &amp; &lt;friends&gt;</td>| if $n == 1;
                                     s|></td>|>People we know</td>| if $n == 2 }
    if (!$f && s|<td width="45%"></td>|<td width="45%">Their number</td>|) { $f = 1 }' \
    "$XS_DIR/page-people" >"$XS_DIR/people-in-grid"
expect_file "$XS_DIR/people-in-grid" "$pages/described.html" \
    "the saved page does not hold the descriptions typed into the grid, in their cells"
only_main_window "after saving the page described in the grid"
# Saved: Exit asks nothing.
xs_key "$main" alt+x
end=$((SECONDS + XS_TIMEOUT))
while xs_alive "$XS_APP_PID"; do
    [ $SECONDS -lt $end ] || xs_fail "timed out after ${XS_TIMEOUT} s waiting for the program to end"
    sleep 0.2
done
status=0
wait "$XS_APP_PID" || status=$?
XS_APP_PID=""
[ "$status" -eq 0 ] || xs_fail "the program ended with status $status"

if [ -n "$signal_on_create" ]; then
    xs_log "15: stopped by a signal the moment the save's temporary file is created"
    stopped="$work/stopped"
    mkdir -p "$stopped"
    # The library preloaded comes before the sanitizer's runtime, which it does not replace.
    for signal in TERM INT HUP; do
        number=$(kill -l "$signal")
        LD_PRELOAD=$signal_on_create TABLEDOC_SIGNAL_ON_CREATE=$number \
            ASAN_OPTIONS="${ASAN_OPTIONS:-}:verify_asan_link_order=0" \
            xs_start_app "$program" "$work" "$tables/people.dbf"
        xs_wait_window '^Save As$' "the save dialog, in the program to be stopped by SIG$signal" \
            $((2 * XS_TIMEOUT))
        xs_type_into "$XS_FOUND" "$stopped/people.html"
        end=$((SECONDS + XS_TIMEOUT))
        while xs_alive "$XS_APP_PID"; do
            [ $SECONDS -lt $end ] || xs_fail "the program did not end on SIG$signal"
            sleep 0.2
        done
        status=0
        wait "$XS_APP_PID" || status=$?
        XS_APP_PID=""
        [ "$status" -eq $((128 + number)) ] ||
            xs_fail "the program stopped by SIG$signal ended with status $status"
        [ -z "$(ls -A "$stopped")" ] ||
            xs_fail "SIG$signal during a save left files behind: $(ls -A "$stopped")"
    done
fi
xs_log "all scenarios passed"
