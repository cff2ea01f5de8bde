#!/usr/bin/env bash
# The user's guide against the program: every message the program can show has its row in the
# guide, and every link of the guide to one of its sections leads to a heading.
#
# The messages are read from the source, so that a new or changed message shows here: the
# message constants of the program's folders and of the backends (named k…Message, k…Warning,
# k…Question or k…Guidance) and the functions named …_message, the errors of the backends written in
# Japanese, and the Linux program's lines for the terminal (the texts that begin "velmorix: "). The guide holds the
# beginning of each: its first line, or the first 20 characters of it, blanks left out; of a
# terminal line the part before its first ";", "(" or quoted argument.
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
  # The C++ string literals of a piece of source, joined, with their escapes read.
  sub literal_text {
    my ($code) = @_;
    my $text = "";
    while ($code =~ /"((?:[^"\\]|\\.)*)"/g) { $text .= $1; }
    $text =~ s/\\n/\n/g; $text =~ s/\\"/"/g; $text =~ s/\\\\/\\/g;
    return $text;
  }
  my %messages;  # beginning => where
  for my $folder (qw(app capture cursors calibration)) {
    for my $file (glob "$source/$folder/*.cpp") {
      my $code = slurp($file);
      while ($code =~ /const char\* const (k\w*(?:Message|Warning|Question|Guidance))\s*=\s*(.*?);/sg) {
        $messages{literal_text($2)} = "$folder: $1";
      }
      while ($code =~ /std::string (\w+_message)\([^)]*\)\s*\{\s*return\s*("(?:[^"\\]|\\.)*")/sg) {
        $messages{literal_text($2)} = "$folder: $1";
      }
    }
  }
  my %terminal;
  my @backend = (glob("$source/platform/win32/*.cpp"), split /\n/, `find "$source/platform/qt" -name "*.cpp" -o -name "*.h"`);
  for my $file (@backend) {
    my $code = slurp($file);
    # The Linux backend names its own messages the same way (failures of the desktop, offers).
    while ($code =~ /const char\* const (k\w*(?:Message|Warning|Question|Guidance))\s*=\s*(.*?);/sg) {
      $messages{literal_text($2)} = "backend: $file: $1";
    }
    while ($code =~ /("(?:[^"\\]|\\.)*\p{Han}(?:[^"\\]|\\.)*"|"(?:[^"\\]|\\.)*\p{Katakana}(?:[^"\\]|\\.)*")\s*\+\s*path/g) {
      $messages{literal_text($1)} = "backend error: $file";
    }
    # A line for the terminal begins with the program'"'"'s name.
    while ($code =~ /((?:"velmorix: (?:[^"\\]|\\.)*"\s*)(?:"(?:[^"\\]|\\.)*"\s*)*)/g) {
      my $line = literal_text($1);
      $line =~ s/\s*[;("%].*//s;
      $terminal{$line} = $file unless $line eq "velmorix:";
    }
  }
  die "no messages found in the source\n" if keys(%messages) < 10 or keys(%terminal) < 2;

  my $guide = slurp($ENV{GUIDE});
  (my $guide_without_blanks = $guide) =~ s/[ \x{3000}]//g;
  my $missing = 0;
  for my $text (sort keys %messages) {
    my ($first) = grep { /\S/ } split /\n/, $text;
    $first =~ s/[ \x{3000}]//g;
    my $beginning = substr($first, 0, 20);
    next if index($guide_without_blanks, $beginning) >= 0;
    print STDERR "FAILED: the guide does not show the message \"$first\" ($messages{$text})\n";
    $missing++;
  }
  for my $line (sort keys %terminal) {
    next if index($guide, $line) >= 0;
    print STDERR "FAILED: the guide does not show the terminal line \"$line\" ($terminal{$line})\n";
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
echo "guide: every message and every link found"
