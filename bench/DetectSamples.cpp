// Writes the detection samples of the tests (real text in every supported encoding, three sizes)
// as files, for bench/detect-accuracy.sh to run every detector on:
//   orvitools_detect_samples TEXT_FOLDER OUT_FOLDER
// OUT_FOLDER/manifest.tsv: one line per sample, ENCODING SIZE LANGUAGE FILE; FILE holds the bytes
// and FILE.txt the text in UTF-8.

#include <cstdio>
#include <fstream>
#include <string>

#include "tests/support/DetectionSamples.h"
#include "util/Utf.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s TEXT_FOLDER OUT_FOLDER\n", argv[0]);
        return 2;
    }
    const std::string out = argv[2];
    std::ofstream manifest(out + "/manifest.tsv");
    int n = 0;
    for (const testsupport::DetectionSample& sample : testsupport::DetectionSamples(argv[1])) {
        const std::string file = out + "/" + std::to_string(n++) + ".bin";
        std::ofstream(file, std::ios::binary) << sample.bytes;
        std::ofstream(file + ".txt", std::ios::binary) << util::ToUtf8(sample.text);
        manifest << util::Describe(sample.encoding).name << '\t' << sample.sizeClass << '\t' << sample.language << '\t'
                 << file << '\n';
    }
    return manifest ? 0 : 1;
}
