/*
 * Cuts lines into words and turns words into numbers. The views returned point into the caller's
 * text, which must outlive them, and the parsers accept a word only if it is used up to its last
 * character.
 */
#include "tools/formats/TextWords.h"

#include <charconv>
#include <cmath>

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

} // namespace

std::vector<std::string_view> splitWords(std::string_view line) {
    std::vector<std::string_view> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && isBlank(line[i])) i++;
        size_t start = i;
        while (i < line.size() && !isBlank(line[i])) i++;
        if (i > start) words.push_back(line.substr(start, i - start));
    }
    return words;
}

// For "name  Big Hill " this gives "Big Hill"; a line of one word gives an empty view.
std::string_view restOfLine(std::string_view line) {
    size_t i = 0;
    while (i < line.size() && isBlank(line[i])) i++;
    while (i < line.size() && !isBlank(line[i])) i++;
    while (i < line.size() && isBlank(line[i])) i++;
    size_t end = line.size();
    while (end > i && isBlank(line[end - 1])) end--;
    return line.substr(i, end - i);
}

bool parseNumber(std::string_view word, double& value) {
    const char* first = word.data();
    const char* last = word.data() + word.size();
    if (first != last && *first == '+') first++; // from_chars does not take a leading plus
    // from_chars stops at the first character it cannot use, so end is checked below. By then
    // value may be set: "1.5x" returns false but leaves 1.5 there.
    auto [end, ec] = std::from_chars(first, last, value, std::chars_format::general);
    return ec == std::errc() && end == last && first != last && std::isfinite(value);
}

bool parseInteger(std::string_view word, int64_t& value) {
    bool negative = !word.empty() && word[0] == '-';
    if (negative || (!word.empty() && word[0] == '+')) word.remove_prefix(1);
    int base = 10;
    if (word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X')) {
        word.remove_prefix(2);
        base = 16;
    }
    if (word.empty() || word[0] == '-' || word[0] == '+') return false;
    uint64_t magnitude = 0;
    auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), magnitude, base);
    if (ec != std::errc() || end != word.data() + word.size()) return false;
    // The negative range is one larger, as -2^63 fits and 2^63 does not. The negation below is
    // done unsigned because that magnitude has no positive int64_t.
    if (magnitude > (negative ? uint64_t(INT64_MAX) + 1 : uint64_t(INT64_MAX))) return false;
    value = negative ? int64_t(0 - magnitude) : int64_t(magnitude);
    return true;
}
