// Fonts and font lists: a stroke font file read and every character of it
// drawn at several sizes, angles and paths onto a PostScript page, with the
// extents of texts; or a font-list file read and each font it lists chosen
// in turn.
//
// Input: one byte (bit 0: the file is a font list, "zor.fnl", whose fonts
// are the project's test fonts; else a font file), then the file.
#include <string>

#include "foundation/resrc.h"
#include "fuzz/common.h"
#include "graphics/gks_text.h"

namespace {

void draw_texts() {
    std::string all;
    for (int c = 1; c < 256; c++) all += static_cast<char>(c);
    Gtext_align align = {GLEFT_HOR, GHALF_VERT};
    gset_text_align(&align);
    float y = 5;
    for (float ht : {0.5f, 3.0f, 40.0f}) {
        gset_char_ht(ht);
        Gpt up = {ht > 10 ? 1.0f : 0.0f, 1.0f};
        gset_char_up_vec(&up);
        Gpt at = {5, y};
        gtext(&at, all.c_str());
        gtext(&at, "AB 12,-");
        Glim box;
        ginq_text_extent(&at, all.c_str(), &box);
        y += 20;
    }
    gset_text_path(GDOWN_PATH);
    Gpt at = {50, 70};
    gtext(&at, "Zx");
    gset_text_path(GRIGHT_PATH);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fz::Run run;
    fz::Input in{data, size};
    const bool list = (in.take() & 1) != 0;
    RES_put("file_path", fz::dir().c_str());
    if (!fz::open_ws("p")) return 0;
    if (list) {
        // The fonts a list may name, from the project's test fonts.
        fz::put("zor.fnl", in.text());
        fz::copy(ZOR_SOURCE_DIR "/tests/data/graphics/new.fnt", "modern.fnt");
        fz::copy(ZOR_SOURCE_DIR "/tests/data/graphics/old.fnt", "roman.fnt");
        gsetup_fonts();
        for (int i = 1; i <= 6; i++) {
            Gfontprec fp = {i, GSTROKE_PREC};
            gset_fontprec(&fp);
            draw_texts();
        }
    } else {
        fz::put("f.fnt", in.text());
        if (read_font("f.fnt") == 0) draw_texts();
    }
    fz::close_ws();
    return 0;
}
