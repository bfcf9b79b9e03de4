#!/usr/bin/env perl
# Writes a benchmark input to standard output: KIND SIZE [SEED]
#   text: lines of mixed ASCII and Chinese words (UTF-8, LF line ends): letters, integers and
#         decimals next to words of 1 to 4 Chinese characters, separated by spaces and tabs, with
#         some leading and trailing blanks and some empty lines.
#   hex:  lines of random lengths of upper-case hex pairs (no blanks) whose bytes are valid code
#         page 936 text: printable ASCII and GB2312 Chinese characters, so decoding them yields
#         text rather than the empty line that invalid bytes give.
#   hexutf8: the same with the bytes of UTF-8 text: printable ASCII and Chinese characters
#         U+4E00 to U+9FA5 (three bytes each), for hex-to-char --encoding UTF-8.
#   json: a JSON array of records as an API answers them, one record per line: numbers (integers,
#         decimals, exponents), strings of ASCII and Chinese with escapes, literals, nested objects
#         and arrays, empty ones among them.
# SIZE is the byte count to reach (the output stops at the first line end at or past it).
# A pool of random lines is built once and then drawn from at random, which keeps Perl fast
# enough for tens of megabytes while the text still varies line by line.
use strict;
use warnings;

my ($kind, $size, $seed) = @ARGV;
die "usage: $0 text|hex|hexutf8|json SIZE [SEED]\n" unless defined $size && $kind =~ /^(text|hex|hexutf8|json)$/ && $size =~ /^\d+$/;
srand(defined $seed ? $seed : 6);
binmode STDOUT;

sub pick { return $_[int(rand(@_))]; }

sub chinese_word {
    my $count = 1 + int(rand(4));
    # CJK Unified Ideographs U+4E00 to U+9FA5: all of them are in code page 936.
    my $word = join '', map { chr(0x4E00 + int(rand(0x9FA6 - 0x4E00))) } 1 .. $count;
    utf8::encode($word);
    return $word;
}

sub ascii_word {
    my @letters = ('a' .. 'z', 'A' .. 'Z');
    return join '', map { pick(@letters) } 1 .. 2 + int(rand(9));
}

sub number {
    my $r = rand();
    return int(rand(100000)) if $r < 0.5;
    return sprintf('%.*f', 1 + int(rand(3)), rand(1000)) if $r < 0.9;
    return '0x' . sprintf('%X', int(rand(65536)));
}

sub text_line {
    return '' if rand() < 0.05;
    my @words;
    for (1 .. int(rand(25))) {
        my $r = rand();
        push @words, $r < 0.40 ? ascii_word() : $r < 0.65 ? number() : $r < 0.95 ? chinese_word() : pick(',', '-', ';', '(x)', '...');
    }
    my $line = '';
    for my $i (0 .. $#words) {
        $line .= pick(' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', "\t", '  ') if $i > 0;
        $line .= $words[$i];
    }
    $line = pick(' ', "\t", '   ') . $line if rand() < 0.1;
    $line .= pick(' ', "\t", ' ') if rand() < 0.1;
    return $line;
}

sub hex_line {
    my $count = int(rand(257));
    my $hex = '';
    while ($count > 0) {
        if ($count >= 2 && rand() < 0.3) {
            if ($kind eq 'hexutf8') {
                my $char = chr(0x4E00 + int(rand(0x9FA6 - 0x4E00)));
                utf8::encode($char);
                $hex .= uc unpack('H*', $char);
            } else {
                # GB2312 level 1: lead B0 to D6 and trail A1 to FE are all assigned.
                $hex .= sprintf('%02X%02X', 0xB0 + int(rand(0xD7 - 0xB0)), 0xA1 + int(rand(0xFF - 0xA1)));
            }
            $count -= 2;
        } else {
            $hex .= sprintf('%02X', 0x20 + int(rand(0x7F - 0x20)));
            $count -= 1;
        }
    }
    return $hex;
}

sub json_string {
    my $r = rand();
    my $text = $r < 0.5 ? ascii_word() . ' ' . ascii_word() : $r < 0.8 ? chinese_word() : ascii_word() . '\\n\\"' . chinese_word() . '\\u00e9';
    return '"' . $text . '"';
}

sub json_record {
    my @tags = map { json_string() } 1 .. int(rand(4));
    return '{"id": ' . int(rand(10000000)) . ', "name": ' . json_string() . ', "score": ' . sprintf('%.*f', 1 + int(rand(4)), rand(1000))
        . ', "ratio": ' . sprintf('%.3e', rand()) . ', "active": ' . pick('true', 'false') . ', "tags": [' . join(', ', @tags) . ']'
        . ', "address": {"city": ' . json_string() . ', "zip": "' . int(rand(100000)) . '", "geo": [' . sprintf('%.6f, %.6f', rand(180) - 90, rand(360) - 180) . ']}'
        . ', "parent": ' . pick('null', int(rand(1000))) . ', "extra": {}}';
}

my @pool = map { ($kind eq 'text' ? text_line() : $kind eq 'json' ? json_record() : hex_line()) . "\n" } 1 .. 20000;
my $written = 0;
my $chunk = $kind eq 'json' ? "[\n" : '';
while ($written < $size) {
    my $line = $pool[int(rand(@pool))];
    $line =~ s/\n$/,\n/ if $kind eq 'json';
    $chunk .= $line;
    $written += length $line;
    if (length $chunk >= 1 << 20) {
        print $chunk;
        $chunk = '';
    }
}
$chunk .= "{}\n]\n" if $kind eq 'json';
print $chunk;
