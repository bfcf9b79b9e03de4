#!/usr/bin/env bash
# The accuracy of encoding detection, side by side: orvitools-cli detect-encoding, uchardet and
# ICU's charset detector (through python3-icu), on the samples of real text the tests use (every
# supported encoding, about 60, 300 and 2,000 bytes). A detection is right when the sample's bytes,
# decoded by the encoding named, give its text exactly: two encodings that write a text alike
# (code page 936 and GB18030 for most Chinese text) are both right.
# usage: bench/detect-accuracy.sh BUILD_DIR
set -eu
build=$(realpath "${1:-build}")
here=$(dirname "$(realpath "$0")")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bench/orvitools_detect_samples" "$here/../tests/data/text" "$work"
cut -f4 "$work/manifest.tsv" | xargs "$build/cli/orvitools-cli" detect-encoding >"$work/orvitools.out"
cut -f4 "$work/manifest.tsv" | xargs uchardet >"$work/uchardet.out"
/usr/bin/python3 - "$work" <<'PY'
import sys, collections, icu
work = sys.argv[1]
def answers(name):
    found = {}
    for line in open(f"{work}/{name}.out", encoding="utf-8"):
        path, _, enc = line.rstrip("\n").rpartition(": ")
        found[path] = enc
    return found
ours, uchardet = answers("orvitools"), answers("uchardet")
def icu_detect(data):
    detector = icu.CharsetDetector(data)
    return detector.detect().getName()
def right(data, enc, text):
    if not enc or enc.lower() in ("unknown", "binary"):
        return False
    # uchardet's names that ICU spells otherwise
    enc = {"ASCII": "US-ASCII", "UHC": "windows-949"}.get(enc.upper(), enc)
    try:
        return str(icu.UnicodeString(data, enc)) == text if data else text == ""
    except Exception:
        return False
tally = collections.defaultdict(lambda: [0, 0, 0, 0])
for line in open(f"{work}/manifest.tsv"):
    enc, size, lang, path = line.rstrip("\n").split("\t")
    data = open(path, "rb").read()
    text = open(path + ".txt", encoding="utf-8").read()
    for key in ((enc, size), (enc, "all"), ("all", "all")):
        row = tally[key]
        row[0] += 1
        row[1] += right(data, ours.get(path), text)
        row[2] += right(data, uchardet.get(path), text)
        row[3] += right(data, icu_detect(data), text)
print(f"{'encoding':<14}{'size':>6}{'samples':>9}{'orvitools':>11}{'uchardet':>10}{'ICU':>8}")
for (enc, size), (n, a, b, c) in sorted(tally.items(), key=lambda kv: (kv[0][0] == "all", kv[0][0], kv[0][1] == "all", kv[0][1].zfill(5))):
    print(f"{enc:<14}{size:>6}{n:>9}{100*a/n:>10.1f}%{100*b/n:>9.1f}%{100*c/n:>7.1f}%")
PY
