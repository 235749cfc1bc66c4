#!/usr/bin/env bash
# Writes the sample vault's and the hostile notes' exports and has the outside
# validators judge them: epubcheck must find 0 errors and 0 warnings in each
# book, tidy no error and no warning in each page. One epubcheck run per book
# (a run takes about ten seconds), both books at once.
set -euo pipefail
writer=$1
out=$2
"$writer" "$out"

jar=/usr/share/java/epubcheck.jar
[ -f "$jar" ] || { echo "epubcheck is not installed (scripts/setup.sh installs it)"; exit 1; }
for book in beispiel boese; do
  java -jar "$jar" "$out/$book.epub" > "$out/$book.epubcheck.txt" 2>&1 &
done
status=0
wait || true
for book in beispiel boese; do
  report="$out/$book.epubcheck.txt"
  if grep -q "Messages: 0 fatals / 0 errors / 0 warnings" "$report"; then
    echo "$book.epub: epubcheck 0 errors, 0 warnings"
  else
    echo "$book.epub: epubcheck found problems:"; cat "$report"; status=1
  fi
done

for page in beispiel boese; do
  if tidy -q -errors "$out/$page.html" > "$out/$page.tidy.txt" 2>&1; then
    echo "$page.html: tidy no errors, no warnings"
  else
    echo "$page.html: tidy found problems:"; cat "$out/$page.tidy.txt"; status=1
  fi
done
exit $status
