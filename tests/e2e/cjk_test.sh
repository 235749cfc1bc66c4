#!/usr/bin/env bash
# A note with Chinese, Japanese and Korean text shows its characters: each row
# looks unlike a row of characters that no font has (drawn as the replacement
# mark; six characters in every row), and unlike the others. With QV_E2E_KEEP=FILE
# the window's screenshot is kept there.
source "$(dirname "$0")/lib.sh"
app=$1
start_xvfb

vault="$e2e_tmp/vault"
mkdir -p "$vault/.quorvel" "$vault/Notizen"
printf '# CJK\n\n中文字符汉字\n\n日本語のかな\n\n한국어글자들\n\n\xf4\x8f\xbf\xbd\xf4\x8f\xbf\xbd\xf4\x8f\xbf\xbd\xf4\x8f\xbf\xbd\xf4\x8f\xbf\xbd\xf4\x8f\xbf\xbd\n' > "$vault/Notizen/CJK.md"
printf '{\n  "frontmatter_mode": "hidden"\n}' > "$vault/.quorvel/settings.json"

QUORVEL_OPEN_NOTE=CJK "$app" "$vault" >"$e2e_tmp/out.log" 2>&1 &
app_pid=$!
id=$(wait_for_window '^Quorvel:Zovezu — ') || fail "no window"
sleep 2
"$QV_XSHOT" "$id" "$e2e_tmp/window.png"
# The paragraphs' first rows, 46 points apart (a blank line between them).
row() { "$QV_XSHOT" "$id" "$e2e_tmp/$1.ppm" 620 $(( 131 + $2 * 46 )) 110 22; }
row chinese 0
row japanese 1
row korean 2
row replacement 3
blank() { cmp -s "$e2e_tmp/$1.ppm" "$e2e_tmp/blank.ppm"; }
"$QV_XSHOT" "$id" "$e2e_tmp/blank.ppm" 620 600 110 22
for r in chinese japanese korean replacement; do blank "$r" && fail "row $r is empty (see $e2e_tmp/window.png)"; done
cmp -s "$e2e_tmp/chinese.ppm" "$e2e_tmp/replacement.ppm" && fail "Chinese characters are not drawn"
cmp -s "$e2e_tmp/japanese.ppm" "$e2e_tmp/replacement.ppm" && fail "Japanese characters are not drawn"
cmp -s "$e2e_tmp/chinese.ppm" "$e2e_tmp/japanese.ppm" && fail "Chinese and Japanese rows look alike"
cmp -s "$e2e_tmp/korean.ppm" "$e2e_tmp/replacement.ppm" && fail "Korean characters are not drawn"
cmp -s "$e2e_tmp/korean.ppm" "$e2e_tmp/chinese.ppm" && fail "Korean and Chinese rows look alike"
cmp -s "$e2e_tmp/korean.ppm" "$e2e_tmp/japanese.ppm" && fail "Korean and Japanese rows look alike"
[ -z "${QV_E2E_KEEP:-}" ] || cp "$e2e_tmp/window.png" "$QV_E2E_KEEP"
close_window "$id"
wait_exit 0
echo "1 passed, 0 failed"
