#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Helpers for the line-based text sources of the host tools.

// Calls lineFunction(lineNumber, line) for each line of text (1-based numbers), with a
// trailing carriage return and everything from a '#' on removed. Stops and returns false as
// soon as lineFunction returns false.
template <typename LineFunction> bool forEachLine(std::string_view text, LineFunction lineFunction) {
    int number = 0;
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        number++;
        if (size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (!lineFunction(number, line)) return false;
    }
    return true;
}

// The words of a line, split at spaces and tabs.
std::vector<std::string_view> splitWords(std::string_view line);

// Reads a statement file with forEachLine: calls statement(number, line, words, fail) for
// each line that holds words, where fail(message) puts "fileName:number: message" into
// error and returns false. Stops and returns false as soon as statement returns false.
template <typename StatementFunction>
bool forEachStatement(std::string_view text, const std::string& fileName, std::string& error,
                      StatementFunction statement) {
    return forEachLine(text, [&](int number, std::string_view line) {
        auto fail = [&](const std::string& message) {
            error = fileName + ":" + std::to_string(number) + ": " + message;
            return false;
        };
        std::vector<std::string_view> words = splitWords(line);
        if (words.empty()) return true;
        return statement(number, line, words, fail);
    });
}

// The line after its first word, without leading and trailing blanks (for names with spaces).
std::string_view restOfLine(std::string_view line);

// A decimal number such as "-1.25" or "3e-2" taken whole; false for anything else, including
// infinities and NaN.
bool parseNumber(std::string_view word, double& value);

// A whole decimal number, or hexadecimal after "0x", taken whole and within int64 range.
bool parseInteger(std::string_view word, int64_t& value);
