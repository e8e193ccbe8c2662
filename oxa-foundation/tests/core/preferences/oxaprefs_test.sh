#!/bin/sh
# The preferences tool against a file the server wrote: saved again byte for
# byte, keys printed and set, hostile values kept inside their item.
# Usage: oxaprefs_test.sh OXAPREFS FIXTURE
set -u
tool=$1
fixture=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
    echo "FAILED: $*" >&2
    failures=$((failures + 1))
}

# expect STATUS OUTPUT ARGUMENTS...: the tool's exit status and standard output.
expect() {
    wanted_status=$1
    wanted_output=$2
    shift 2
    output=$("$tool" "$@" 2>"$work/stderr")
    status=$?
    [ "$status" = "$wanted_status" ] || fail "oxaprefs $* exited $status, not $wanted_status: $(cat "$work/stderr")"
    [ "$output" = "$wanted_output" ] || fail "oxaprefs $* printed '$output', not '$wanted_output'"
}

file=$work/OXA-Preferences
cp "$fixture" "$file"

expect 0 "" "$file" save "$work/copy"
cmp "$fixture" "$work/copy" || fail "save to another file changed the bytes"
expect 0 "" "$file" save
cmp "$fixture" "$file" || fail "save in place changed the bytes"

region='region path="/catalog/"'
shop='domain name="shop.example.com"'
expect 0 "webmaster" "$file" print adminUsername
expect 0 "yes" "$file" print PowerKey
expect 0 "shop.example.com www.shop.example.com" "$file" print domains "$shop" validDomains
expect 0 "50" "$file" print domains "$shop" regions "$region" 'module name="database"' privatePreferences rowsPerPage
expect 0 "line one
line two <b>bold</b> & more" "$file" print domains 'domain name="Default Domain"' regions 'region path="/"' \
    'module name="essentials"' privatePreferences note

expect 0 "" "$file" set domains "$shop" regions "$region" 'module name="database"' privatePreferences rowsPerPage 75
expect 0 "75" "$file" print domains "$shop" regions "$region" 'module name="database"' privatePreferences rowsPerPage
expect 0 "" "$file" set domains "$shop" regions "$region" 'module name="database"' privatePreferences rowsPerPage 50
cmp "$fixture" "$file" || fail "setting a key back did not give the same bytes"

# A value that would plant a password line and a domain if written as is.
hostile='x"
	adminPassword=""
<domain name="evil">
PowerKey="yes"
</domain>'
expect 0 "" "$file" set domains "$shop" validDomains "$hostile"
expect 0 "$hostile" "$file" print domains "$shop" validDomains
expect 1 "" "$file" print domains 'domain name="evil"' validDomains
[ "$(grep -c 'PowerKey="yes"' "$file")" = 1 ] || fail "the switch text was planted"
expect 0 "" "$file" set domains "$shop" validDomains "shop.example.com www.shop.example.com"
cmp "$fixture" "$file" || fail "the hostile value left traces"

expect 1 "" "$file" print noSuchKey
expect 1 "" "$file" print domains 'domain name="nowhere"' validDomains
expect 1 "" "$work/missing" print adminUsername
[ ! -e "$work/missing" ] || fail "reading a missing file made it"
expect 2 "" "$file" print
expect 2 "" "$file" rename x
expect 2 "" "$file"

[ "$failures" = 0 ] && echo "oxaprefs: all checks passed"
[ "$failures" = 0 ]
