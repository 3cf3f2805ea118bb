// libFuzzer target for the font reader: the input bytes are written as a font file
// into a private program folder, loaded, and every character code is measured and
// drawn into a small frame (unfaded with its shadow, faded, and partly off the
// frame), then as a text node with tabs, line breaks and digits.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "runtime/Files.h"
#include "runtime/Runtime.h"
#include "runtime/StringBuffer.h"
#include "tests/support/TempFolder.h"
#include "ui/Vfont.h"
#include "ui/Vtext.h"

namespace {
// The program folder of the run, removed when the program exits.
const TempFolder& folder() {
    static const TempFolder made("korvane-fuzz-font");
    return made;
}

bool writeFont(const uint8_t* data, size_t size) {
    std::FILE* f = std::fopen((folder() / "font.bin").string().c_str(), "wb");
    if (!f) return false;
    bool ok = size == 0 || std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setProgramFolder(folder().path().c_str());
    initRuntime();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!writeFont(data, size)) std::abort();
    Ref<Vfont> font(new Vfont());
    if (font->load("font.bin") != 1) std::abort(); // the file exists: load must succeed

    constexpr int32_t kSide = 16;
    IntArray frame = IntArray::create(kSide * kSide);
    char all[257];
    for (int32_t c = -128; c < 128; ++c) {
        font->charWidth(c);
        font->drawChar(c, frame, kSide, kSide, 0, 0, kSide, kSide, toFixed(1), toFixed(2), -1, 0x8000);
        font->drawChar(c, frame, kSide, kSide, 2, 2, 9, 9, toFixed(-3), toFixed(5), 0x00FF8040, 0x2345);
        all[c + 128] = c == 0 ? '\t' : static_cast<char>(c);
    }
    all[256] = 0;

    Ref<String> text = String::fromCString(all);
    font->textWidth(text.get());
    Ref<Vtext> node(new Vtext(font.get(), String::fromCString("A\tB\nC 1").get()));
    node->setDigitCapacity(3);
    node->setNumber(998);
    node->incrementNumber();
    node->incrementNumber();
    node->place(toFixed(2), toFixed(1), 0x8000);
    node->draw(frame, kSide, kSide, 0, 0, kSide, kSide);
    node->setText(text.get());
    node->draw(frame, kSide, kSide, 0, 0, kSide, kSide);
    Ref<StringBuffer> buffer(new StringBuffer());
    buffer->appendString(text.get());
    node->setSize(kSide, 0);
    node->setWrappedText(buffer.get());
    node->draw(frame, kSide, kSide, 3, 3, 12, 12);
    return 0;
}
