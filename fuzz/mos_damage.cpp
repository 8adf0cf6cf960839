// Damaged words in MOS bulletins: one word of a row (a number, a letter
// code, a part of a pair) made one character longer or shorter, or one of
// its characters made a control byte, a byte above 0x7F or a NUL, in every
// model layout, on the plain and the wider row loops.
//
// Input: one byte choosing the model (as fuzz_bulletin) and the row loop,
// one byte choosing the damage, one choosing the word, then the bulletin.
//
// Oracle: the damaged bulletin decodes to the same stations, and every
// value that differs from the undamaged decode is missing: no value moves
// to another hour, none is made from what is left of the word.
#include <cctype>
#include <string>
#include <vector>

#include "bulletins/mos_read_internal.h"
#include "fuzz/common.h"
#include "fuzz/mos_decode.h"

namespace {

constexpr int kMissing = -9999;

struct Word {
    size_t at, len;
};

// The words of rows that may be damaged: after a row's first word, on
// lines that are no tag, date or hour line, made of letters and digits
// (a leading minus sign included).
std::vector<Word> row_words(const std::string& text) {
    std::vector<Word> words;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        const bool skipped = line.find("GUIDANCE") != std::string::npos || line.compare(0, 2, "HR") == 0 ||
                             line.compare(0, 2, "DT") == 0 || line.find("UTC") != std::string::npos;
        size_t i = 0;
        bool first = true;
        while (!skipped && i < line.size()) {
            while (i < line.size() && line[i] == ' ') i++;
            size_t j = i;
            while (j < line.size() && line[j] != ' ') j++;
            if (j > i) {
                bool plain = true;
                for (size_t k = i; k < j; k++)
                    plain = plain && (std::isalnum((unsigned char)line[k]) || (k == i && line[k] == '-'));
                if (!first && plain) words.push_back({start + i, j - i});
                first = false;
            }
            i = j;
        }
        start = end + 1;
    }
    return words;
}

std::string damage(const std::string& text, const Word& w, unsigned kind) {
    std::string t = text;
    switch (kind % 6) {
    case 0: t.insert(w.at + w.len, "e"); break;   // one character longer
    case 1: t.insert(w.at + w.len, "9"); break;   // longer by a digit
    case 2: t.erase(w.at + w.len - 1, 1); break;  // shorter
    case 3: t[w.at] = '\x01'; break;              // a control byte
    case 4: t[w.at] = '\xe9'; break;              // a byte above 0x7F
    default: t[w.at] = '\0'; break;               // a NUL
    }
    return t;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fz::Run run;
    fz::Input in{data, size};
    const uint8_t pick = in.take();
    const uint8_t kind = in.take();
    const uint8_t which = in.take();
    const MOS_model& m = fz::model(pick & 0x3f);
    MOS_set_plain_rows((pick & 0x40) != 0);
    const std::string text(in.text());
    const std::vector<Word> words = row_words(text);
    if (words.empty()) return 0;
    const Word w = words[(which * words.size()) / 256];

    const std::vector<fz::Station> whole = fz::decode(m, fz::put("whole.txt", text).c_str());
    if (whole.empty()) return 0;
    const std::string damaged = damage(text, w, kind);
    const std::vector<fz::Station> got = fz::decode(m, fz::put("damaged.txt", damaged).c_str());
    const std::string word = text.substr(w.at, w.len);
    if (got.size() != whole.size())
        fz::fail("damage %u to the word \"%s\" at byte %zu: %zu stations, undamaged %zu", kind % 6, word.c_str(), w.at,
                 got.size(), whole.size());
    for (size_t i = 0; i < whole.size(); i++) {
        const fz::Station& a = whole[i];
        const fz::Station& b = got[i];
        if (a.id != b.id)
            fz::fail("damage %u to the word \"%s\" at byte %zu: station %zu is \"%s\", undamaged \"%s\"", kind % 6,
                     word.c_str(), w.at, i, b.id.c_str(), a.id.c_str());
        for (size_t k = 0; k < a.values.size(); k++)
            if (b.values[k] != a.values[k] && b.values[k] != kMissing)
                fz::fail("damage %u to the word \"%s\" at byte %zu: station \"%s\" slot %zu reads %d, undamaged %d",
                         kind % 6, word.c_str(), w.at, a.id.c_str(), k, b.values[k], a.values[k]);
    }
    return 0;
}
