// Damaged words in MOS bulletins: one word of a row (a number, a letter
// code, a part of a pair) made one character longer or shorter, or one of
// its characters made a control byte, a byte above 0x7F or a NUL, in every
// model layout, on the plain and the wider row loops.
//
// Input: one byte choosing the model (as fuzz_bulletin) and the row loop,
// one byte choosing the damage, one choosing the word (among the numbers
// and letter codes of the stations' rows), then the bulletin.
//
// Oracle: the damaged bulletin decodes to the same stations, and every
// value that differs from the undamaged decode is missing: no value moves
// to another hour, none is made from what is left of the word.
#include <cctype>
#include <string>
#include <vector>

#include "bulletins/mos_read_internal.h"
#include "foundation.h"
#include "fuzz/common.h"
#include "fuzz/mos_decode.h"

namespace {

// Whether value slot k of a report of model m holds nothing: -9999, or a
// blank in the letter rows of surface reports (precipitation type, sky
// cover, obstruction: the 12th, 14th and 17th of the 25-slot rows).
bool missing(const MOS_model& m, size_t k, int v) {
    if (v == ZOR_MISS) return true;
    const size_t row = k / 25;
    return m.kind == MOS_KIND_SURFACE && v == ' ' && (row == 11 || row == 13 || row == 16);
}

struct Word {
    size_t at, len;
};

bool starts(const std::string& line, const char* word) { return line.rfind(word, 0) == 0; }

// A WMO heading's first word: four letters and two digits ("FOUS21").
bool heading(const std::string& line) {
    if (line.size() < 6) return false;
    for (int k = 0; k < 6; k++)
        if (k < 4 ? !std::isupper((unsigned char)line[k]) : !std::isdigit((unsigned char)line[k])) return false;
    return true;
}

// A word of a row that holds values: a number, or (outside upper-air
// bulletins, whose letters are station ids) a letter code of at most three
// letters.
bool value_word(const std::string& w, bool letters) {
    bool digits = true, alpha = w.size() <= 3;
    for (size_t k = 0; k < w.size(); k++) {
        const unsigned char c = (unsigned char)w[k];
        digits = digits && (std::isdigit(c) || (k == 0 && c == '-' && w.size() > 1));
        alpha = alpha && std::isupper(c);
    }
    return digits || (letters && alpha);
}

// The words of rows that may be damaged: value words after a row's first
// word, on lines that are no heading, tag, date, hour or column-label line.
std::vector<Word> row_words(const std::string& text, bool letters) {
    std::vector<Word> words;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        const bool skipped = line.find("MOS") != std::string::npos || line.find("GUIDANCE") != std::string::npos ||
                             line.find("UTC") != std::string::npos || starts(line, "HR") || starts(line, "DT") ||
                             starts(line, "FHR") || starts(line, "STA") || heading(line);
        size_t i = 0;
        bool first = true;
        while (!skipped && i < line.size()) {
            while (i < line.size() && line[i] == ' ') i++;
            size_t j = i;
            while (j < line.size() && line[j] != ' ') j++;
            if (j > i) {
                if (!first && value_word(line.substr(i, j - i), letters)) words.push_back({start + i, j - i});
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
    const std::vector<Word> words = row_words(text, m.kind != MOS_KIND_UPPER_AIR);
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
            if (b.values[k] != a.values[k] && !missing(m, k, b.values[k]))
                fz::fail("damage %u to the word \"%s\" at byte %zu: station \"%s\" slot %zu reads %d, undamaged %d",
                         kind % 6, word.c_str(), w.at, a.id.c_str(), k, b.values[k], a.values[k]);
    }
    return 0;
}
