#!/usr/bin/env bash
# Makes the guide that the release files carry: one HTML page from a Markdown file (read as
# GitHub reads it, tables included), with its pictures written into the page, so that it reads
# the same wherever it is copied.
# Usage: guide-to-html.sh GUIDE.md TITLE OUTPUT.html
set -euo pipefail
guide=${1:?the guide in Markdown}
title=${2:?the page title}
output=${3:?the HTML file to write}
folder=$(dirname "$guide")

body=$(cmark-gfm --extension table "$guide")
# Headings get the ids GitHub gives them (lower case, punctuation left out, spaces as "-"),
# so that the guide's links to its sections work in the page too.
body=$(perl -CSD -pe 's{<h([1-6])>(.*?)</h\1>}{
  my ($level, $text) = ($1, $2);
  (my $id = lc $text) =~ s/<[^>]*>//g;
  $id =~ s/[^\p{L}\p{N}\p{M} _-]//g;
  $id =~ s/ /-/g;
  "<h$level id=\"$id\">$text</h$level>"
}ge' <<<"$body")
for picture in $(grep -o 'src="[^"]*\.png"' <<<"$body" | sed 's/^src="//; s/"$//' | sort -u); do
  [ -f "$folder/$picture" ] || { echo "$guide: no picture $folder/$picture" >&2; exit 1; }
  body=${body//src=\"$picture\"/src=\"data:image/png;base64,$(base64 -w0 "$folder/$picture")\"}
done

cat >"$output.part" <<HTML
<!DOCTYPE html>
<html lang="ja">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>$title</title>
<style>
  body { max-width: 52em; margin: 2em auto; padding: 0 1em; line-height: 1.7;
         font-family: "Yu Gothic UI", "Meiryo", "IPAPGothic", sans-serif; }
  img { max-width: 100%; border: 1px solid #999; }
  code { background: #eee; padding: 0 0.2em; }
  table { border-collapse: collapse; }
  th, td { border: 1px solid #999; padding: 0.3em 0.6em; vertical-align: top; }
</style>
</head>
<body>
$body
</body>
</html>
HTML
mv "$output.part" "$output"
