#!/usr/bin/env bash
# The user's guide against the program: every text the program can show the user has its place
# in the guide, whole, the guide keeps to one word for each thing, and every link of the guide
# to one of its sections leads to a heading.
#
# The texts are read from the source, so that a new or changed text shows here:
#  - every string literal in Japanese (adjacent literals joined, as the compiler joins them) of
#    the program's folders and of the Linux and Windows backends, except the window's own
#    captions (ui/, forms/ and the few below), which the guide names where it shows the window.
#    A text built with other values in it (a file name, a key, a reason) is checked piece by
#    piece: the guide writes "…" where the value goes. Blanks, line breaks and the guide's "／"
#    for a line break are left out of the comparison.
#  - the Linux program's lines for the terminal (the texts that begin "velmorix: "): the part
#    before its first ";", "(" or quoted argument.
#
#   check-guide.sh SOURCE_DIR
set -euo pipefail
source_dir=$(cd "${1:?the source folder}" && pwd)
guide="$source_dir/docs/ja/guide.md"

export SOURCE_DIR="$source_dir" GUIDE="$guide"
perl -CSDA -Mutf8 -e '
  use strict; use warnings;
  my $source = $ENV{SOURCE_DIR};
  sub slurp { my ($path) = @_; open my $in, "<:utf8", $path or die "$path: $!"; local $/; return <$in>; }

  # Japanese texts of the code that are not messages: captions the window sets at start-up, the
  # font, the titles of the system dialogs and the file filter.
  my %not_messages = map { $_ => 1 } (
    "代\n替\nカ\n |\nソ\nル\n選\n択\n釦", "← 初めに\nチェック！\n-------",
    "ＭＳ Ｐゴシック", "色の設定", "開く", "アイコン(*.ico)|*.ico",
  );

  # The code with its comments blanked, its string literals kept.
  sub code_without_comments {
    my ($code) = @_;
    my $out = "";
    while ($code =~ /\G(?:("(?:[^"\\\n]|\\.)*")|(\x27(?:[^\x27\\\n]|\\.)*\x27)|(\/\/[^\n]*|\/\*.*?\*\/)|([^"\x27\/]+|\/))/gsc) {
      $out .= defined $3 ? " " : ($1 // $2 // $4);
    }
    return $out;
  }
  sub unescape { my ($text) = @_; $text =~ s/\\n/\n/g; $text =~ s/\\"/"/g; $text =~ s/\\\\/\\/g; return $text; }

  my %messages;  # text => where
  my %terminal;  # terminal line => where
  my @files = split /\n/, `cd "$source" && git ls-files -- "*.cpp" "*.h" 2>/dev/null || find . -name "*.cpp" -o -name "*.h"`;
  for my $file (@files) {
    $file =~ s{^\./}{};
    next if $file =~ m{^(tests|bench|ui|forms|platform/sim)/} or $file =~ m{/(tools|bench)/};
    my $code = code_without_comments(slurp("$source/$file"));
    while ($code =~ /((?:"(?:[^"\\\n]|\\.)*"\s*)+)/g) {
      my $run = $1;
      my $text = "";
      $text .= $1 while $run =~ /"((?:[^"\\]|\\.)*)"/g;
      $text = unescape($text);
      if ($text =~ /^velmorix: /) {
        (my $line = $text) =~ s/\s*[;("%].*//s;
        $terminal{$line} = $file unless $line eq "velmorix:";
      }
      next unless $text =~ /[\p{Han}\p{Hiragana}\p{Katakana}]/;
      next if $not_messages{$text};
      $messages{$text} = $file;
    }
  }
  die "no messages found in the source\n" if keys(%messages) < 50 or keys(%terminal) < 2;

  sub plain { my ($text) = @_; $text =~ s/[\s\x{3000}／]//g; return $text; }
  my $guide = slurp($ENV{GUIDE});
  my $plain_guide = plain($guide);
  my $missing = 0;
  for my $text (sort keys %messages) {
    # The values put into a text: {key}, %s, %1.
    for my $piece (split /\{\w+\}|%\d*[sdu]|%\d/, $text) {
      next if plain($piece) eq "" or index($plain_guide, plain($piece)) >= 0;
      (my $shown = $piece) =~ s/\n/／/g;
      print STDERR "FAILED: the guide does not show the text \"$shown\" ($messages{$text})\n";
      $missing++;
    }
  }
  for my $line (sort keys %terminal) {
    next if index($guide, $line) >= 0;
    print STDERR "FAILED: the guide does not show the terminal line \"$line\" ($terminal{$line})\n";
    $missing++;
  }

  # One word for one thing, in the guide and in what the program says.
  my %instead = ("マウスポインター" => "マウスカーソル", "撮影のキー" => "撮影キー");
  for my $word (sort keys %instead) {
    my @where = grep { index($_, $word) >= 0 } ($guide, keys %messages);
    next unless @where;
    print STDERR "FAILED: \"$word\" is said where the guide and the program say \"$instead{$word}\"\n";
    $missing++;
  }

  # The links to the guide'"'"'s own sections, against the headings'"'"' ids as the guide'"'"'s HTML
  # page and GitHub make them: lower case, punctuation left out, blanks as "-".
  my %ids;
  for my $heading ($guide =~ /^#+ (.*)$/mg) {
    (my $id = lc $heading) =~ s/[^\p{L}\p{N}\p{M} _-]//g;
    $id =~ s/ /-/g;
    $ids{$id} = 1;
  }
  for my $link ($guide =~ /\]\(#([^)]*)\)/g) {
    next if $ids{$link};
    print STDERR "FAILED: the guide links to #$link, which no heading has\n";
    $missing++;
  }
  exit($missing ? 1 : 0);
'
echo "guide: every message, one word for each thing, and every link found"
