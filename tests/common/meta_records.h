// A small reader of text metafiles for the tests, written from the record
// layout alone (not from the writer): the header lines, then one record
// per keyword with its numbers, points and text. Tests of any drawing
// module open the metafile device, draw, and look at the records.
#ifndef ZOR_TESTS_COMMON_META_RECORDS_H
#define ZOR_TESTS_COMMON_META_RECORDS_H

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace zor_test {

struct MetaRecord {
    std::string key;              // "PL", "TE", "PL_CLR", ...
    std::vector<double> numbers;  // the plain numbers after the key, in order
    std::vector<std::pair<double, double>> points;  // "x,y" fields, in order
    std::string text;             // "TE" and "ME": the text after the fields
};

struct MetaFile {
    bool header = false;  // the first line is "ZORMETA"
    std::vector<std::string> comments;  // the "#" lines
    std::vector<MetaRecord> records;
    std::string error;  // what did not parse, "" when all did

    // The records of one keyword.
    std::vector<MetaRecord> all(const std::string& key) const {
        std::vector<MetaRecord> out;
        for (const MetaRecord& r : records)
            if (r.key == key) out.push_back(r);
        return out;
    }
};

namespace meta_detail {

inline bool number(const std::string& w, double* v) {
    if (w.empty()) return false;
    char* end = nullptr;
    *v = std::strtod(w.c_str(), &end);
    return end != w.c_str() && *end == '\0';
}

inline bool point(const std::string& w, std::pair<double, double>* p) {
    size_t c = w.find(',');
    return c != std::string::npos && number(w.substr(0, c), &p->first) && number(w.substr(c + 1), &p->second);
}

}  // namespace meta_detail

// Parses the text of a metafile. A point list announces its count; its
// points may run over continuation lines led by blanks.
inline MetaFile read_meta(const std::string& text) {
    MetaFile m;
    std::istringstream in(text);
    std::string line;
    bool first = true;
    MetaRecord* open_list = nullptr;  // a point record still waiting for points
    size_t wanted = 0;
    while (std::getline(in, line)) {
        if (first) {
            m.header = line == "ZORMETA";
            first = false;
            continue;
        }
        if (!line.empty() && line[0] == '#') {
            m.comments.push_back(line);
            continue;
        }
        // A fill area or marker list whose count is a multiple of four ends
        // with a line break and three blanks: the next record then follows
        // the blanks on that line.
        if (open_list == nullptr) line.erase(0, std::min(line.size(), line.find_first_not_of(' ')));
        std::istringstream words(line);
        std::string w;
        if (open_list != nullptr && !line.empty() && line[0] == ' ') {
            // Continuation of a point list.
            while (words >> w) {
                std::pair<double, double> p;
                if (open_list == nullptr || !meta_detail::point(w, &p)) {
                    if (m.error.empty()) m.error = "stray continuation: " + line;
                    break;
                }
                open_list->points.push_back(p);
            }
            if (open_list != nullptr && open_list->points.size() >= wanted) open_list = nullptr;
            continue;
        }
        if (!(words >> w)) continue;
        if (open_list != nullptr && m.error.empty()) m.error = "short point list before: " + line;
        open_list = nullptr;
        MetaRecord r;
        r.key = w;
        if (w == "TE" || w == "ME") {
            // TE x,y text / ME text: the text is the rest after one blank.
            size_t at = w.size() + 1;
            if (w == "TE") {
                std::string pos;
                words >> pos;
                std::pair<double, double> p;
                if (!meta_detail::point(pos, &p) && m.error.empty()) m.error = "bad text position: " + line;
                r.points.push_back(p);
                at = line.find(pos, w.size()) + pos.size() + 1;
            }
            r.text = at <= line.size() ? line.substr(at) : "";
        } else {
            while (words >> w) {
                double v;
                std::pair<double, double> p;
                if (meta_detail::point(w, &p))
                    r.points.push_back(p);
                else if (meta_detail::number(w, &v))
                    r.numbers.push_back(v);
                else if (m.error.empty())
                    m.error = "bad field '" + w + "' in: " + line;
            }
        }
        m.records.push_back(r);
        if ((r.key == "PL" || r.key == "FA" || r.key == "PM") && !r.numbers.empty()) {
            wanted = (size_t)r.numbers[0];
            if (m.records.back().points.size() < wanted) open_list = &m.records.back();
        }
    }
    if (open_list != nullptr && m.error.empty()) m.error = "point list cut at the end";
    return m;
}

}  // namespace zor_test

#endif
