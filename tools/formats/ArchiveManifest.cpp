/*
 * Turns manifest text into a checked list of entries, and that list into a C++ header of picture
 * numbers. An entry's number is its place in the list, so the parser insists that the written
 * index matches it and the header writer can use the position directly. Names are judged only when
 * the header is made: parseArchiveManifest takes any word, and pictureNumbersHeader rejects those
 * that pictureNumberName cannot turn into a constant or that collide.
 */
#include "tools/formats/ArchiveManifest.h"

#include <cctype>

#include "tools/formats/TextWords.h"

namespace {

// At most five digits reach std::stoi, so it cannot overflow; 99999 is still parsed and then
// refused by the range test. value may be changed even when the result is false.
bool parseAnchor(std::string_view text, int& value) {
    if (text.empty() || text.size() > 5 || text.find_first_not_of("0123456789") != std::string_view::npos)
        return false;
    value = std::stoi(std::string(text));
    return value <= 32767;
}

} // namespace

bool parseArchiveManifest(std::string_view text, const std::string& fileName,
                          std::vector<ManifestEntry>& entries, std::string& error) {
    entries.clear();
    return forEachStatement(text, fileName, error, [&](int number, std::string_view, auto& words, auto fail) {
        if (words.size() < 6) return fail("expected INDEX NAME KIND ANCHORX ANCHORY SOURCE");
        // The index is compared as text, so 01 is refused where 1 is expected.
        if (words[0] != std::to_string(entries.size()))
            return fail("index " + std::string(words[0]) + " out of order, expected " +
                        std::to_string(entries.size()));
        ManifestEntry entry;
        entry.line = number;
        entry.name = words[1] == "-" ? "" : std::string(words[1]);
        if (words[2] != "j" && words[2] != "r" && words[2] != "o") return fail("kind must be j, r or o");
        entry.kind = words[2][0];
        if (!parseAnchor(words[3], entry.anchorX) || !parseAnchor(words[4], entry.anchorY))
            return fail("anchors must be whole numbers 0..32767");
        entry.source = std::string(words[5]);
        for (size_t i = 6; i < words.size(); ++i) {
            // The first '=' splits the word, so a=b=c gives key a the value b=c; a key given twice
            // keeps its last value.
            size_t eq = words[i].find('=');
            if (eq == std::string_view::npos || eq == 0)
                return fail("expected key=value, got " + std::string(words[i]));
            entry.params[std::string(words[i].substr(0, eq))] = std::string(words[i].substr(eq + 1));
        }
        if (isPngSource(entry.source) && !entry.params.empty())
            return fail("a PNG source takes no parameters");
        entries.push_back(std::move(entry));
        return true;
    });
}

// The test is case-sensitive, and a bare .png with nothing before it does not count.
bool isPngSource(const std::string& source) {
    return source.size() > 4 && source.compare(source.size() - 4, 4, ".png") == 0;
}

std::string pictureNumberName(const std::string& entryName) {
    std::string name = "kPicture";
    bool wordStart = true, any = false;
    for (char c : entryName) {
        if (c == '_') {
            wordStart = true;
            continue;
        }
        // std::isalnum needs a non-negative value, which a plain char beyond ASCII may not be.
        const unsigned char u = static_cast<unsigned char>(c);
        if (u > 127 || !std::isalnum(u)) return "";
        name += wordStart ? char(std::toupper(u)) : c;
        wordStart = false;
        any = true;
    }
    return any ? name : "";
}

bool pictureNumbersHeader(const std::vector<ManifestEntry>& entries, const std::string& fileName,
                          std::string& header, std::string& error) {
    const std::string count = "kPictureCount";
    std::map<std::string, int> lineOf; // constant -> the manifest line that made it
    header = "// The picture numbers of the archive, named after the entries of " + fileName +
             ".\n// Made by mkarchive from that manifest: edit the manifest, not this file.\n"
             "#pragma once\n\n#include <cstdint>\n\n";
    // Entries without a name still use up a number: the names a, -, b give 0 and 2, and a count of
    // 3.
    for (size_t i = 0; i < entries.size(); ++i) {
        const ManifestEntry& entry = entries[i];
        if (entry.name.empty()) continue;
        const std::string constant = pictureNumberName(entry.name);
        const std::string at = fileName + ":" + std::to_string(entry.line) + ": ";
        if (constant.empty()) {
            error = at + "name " + entry.name + " makes no C++ name (letters, digits and _ only)";
            return false;
        }
        if (constant == count) {
            error = at + "name " + entry.name + " would make " + count + ", which counts the entries";
            return false;
        }
        // emplace leaves an existing constant in place, so seen gives the earlier line; war_over
        // and warOver both make kPictureWarOver.
        auto [seen, added] = lineOf.emplace(constant, entry.line);
        if (!added) {
            error = at + "name " + entry.name + " makes " + constant + " again (line " +
                    std::to_string(seen->second) + ")";
            return false;
        }
        header += "constexpr int32_t " + constant + " = " + std::to_string(i) + ";\n";
    }
    header += "constexpr int32_t " + count + " = " + std::to_string(entries.size()) + ";\n";
    return true;
}
