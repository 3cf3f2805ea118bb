/*
 * Turns the text of a model table into source names, materials and models. forEachStatement calls
 * the lambda in parseModelTable with the words of a statement; the first word picks a branch,
 * which fills a local record and appends it only after its words have passed every check. Two name
 * sets outlive the single calls and catch repeats. A fault leaves through fail, and records
 * accepted before it stay in the table.
 */
#include "tools/formats/ModelTable.h"

#include "tools/formats/TextWords.h"

#include <cmath>
#include <set>

namespace {

// Reads words[i .. i+2] as three numbers.
bool readTriple(const std::vector<std::string_view>& words, size_t i, double out[3]) {
    // Adding to i avoids the unsigned wrap that size() - 3 would give on a short list: with i = 5
    // and 7 words, 8 > 7 refuses. When a later word is malformed, out may already hold the earlier
    // numbers.
    if (i + 3 > words.size()) return false;
    for (int k = 0; k < 3; k++)
        if (!parseNumber(words[i + k], out[k])) return false;
    return true;
}

} // namespace

bool parseModelTable(std::string_view text, const std::string& fileName, ModelTable& table,
                     std::string& error) {
    // A fresh table drops whatever the caller passed in, so entries of an earlier parse never mix
    // with these.
    table = ModelTable();
    table.fileName = fileName;
    // Separate sets let a material and a model share a name.
    std::set<std::string, std::less<>> materialNames, modelNames;

    auto statement = [&](int number, std::string_view, const std::vector<std::string_view>& words,
                         auto& fail) {
        std::string_view keyword = words[0];

        if (keyword == "source") {
            if (words.size() != 2) return fail("source needs one file name");
            table.sources.emplace_back(words[1]);
        } else if (keyword == "material") {
            // Four words is the shortest valid form, so words[1] to words[3] can be read below
            // without another check.
            if (words.size() < 4) return fail("material needs a name and 'texture NAME' or 'colour VALUE'");
            TableMaterial material;
            material.name = std::string(words[1]);
            material.line = number;
            if (!materialNames.insert(material.name).second)
                return fail("material '" + material.name + "' is defined twice");
            if (words[2] == "colour") {
                int64_t colour = 0;
                // Parsing into 64 bits lets the range test see the excess before the cast narrows
                // it: 4294967295 passes, 4294967296 and -1 are refused.
                if (words.size() != 4 || !parseInteger(words[3], colour) || colour < 0 || colour > UINT32_MAX)
                    return fail("colour needs one 32-bit value");
                material.colour = uint32_t(colour);
            } else if (words[2] == "texture") {
                material.textureName = std::string(words[3]);
                // Options may come in either order; when shift is repeated, the last one wins.
                for (size_t i = 4; i < words.size(); i++) {
                    if (words[i] == "uplit") {
                        material.upLit = true;
                    } else if (words[i] == "shift") {
                        int64_t shift = 0;
                        if (i + 1 >= words.size() || !parseInteger(words[i + 1], shift) || shift < 0 ||
                            shift > kMaxCoordShift)
                            return fail("shift needs a coordShift from 0 to " +
                                        std::to_string(kMaxCoordShift));
                        material.coordShift = int(shift);
                        // Steps over the number as well, or the next round would reject it as an
                        // unknown option.
                        i++;
                    } else {
                        return fail("unknown material option '" + std::string(words[i]) + "'");
                    }
                }
            } else {
                return fail("material needs 'texture NAME' or 'colour VALUE', not '" + std::string(words[2]) +
                            "'");
            }
            table.materials.push_back(std::move(material));
        } else if (keyword == "model") {
            if (words.size() < 4 || words[2] != "scale") return fail("model needs a name and 'scale Q30'");
            TableModel model;
            model.name = std::string(words[1]);
            model.line = number;
            if (!modelNames.insert(model.name).second)
                return fail("model '" + model.name + "' is defined twice");
            int64_t scale = 0;
            // Q30 covers -2.0 up to just below 2.0, so 536870912 is 0.5 and 2147483648 is refused.
            if (!parseInteger(words[3], scale) || scale < INT32_MIN || scale > INT32_MAX)
                return fail("scale needs a signed 32-bit Q30 integer (1073741824 = 1.0)");
            model.scale = int32_t(scale);
            // The loop header has no step because options differ in length: offset and origin
            // advance by 4 words, units by 2.
            for (size_t i = 4; i < words.size();) {
                std::string_view option = words[i];
                if (option == "offset") {
                    double offset[3];
                    if (!readTriple(words, i + 1, offset)) return fail("offset needs three numbers");
                    for (int k = 0; k < 3; k++) {
                        // The raw value has 15 fraction bits: 1.5 becomes 49152. The range is
                        // tested while the value is still a double, because converting an
                        // out-of-range double to int32_t is undefined. -65536 just fits, 65536
                        // does not.
                        double raw = std::round(offset[k] * 32768.0);
                        if (raw < INT32_MIN || raw > INT32_MAX)
                            return fail("offset " + std::string(words[i + 1 + k]) +
                                        " is beyond the fixed range");
                        model.offset[k] = int32_t(raw);
                    }
                    i += 4;
                } else if (option == "origin") {
                    if (!readTriple(words, i + 1, model.origin)) return fail("origin needs three numbers");
                    i += 4;
                } else if (option == "units") {
                    // Written as !(units > 0) so that a NaN would be refused along with zero and
                    // negative numbers.
                    if (i + 1 >= words.size() || !parseNumber(words[i + 1], model.units) ||
                        !(model.units > 0))
                        return fail("units needs a positive number");
                    i += 2;
                } else {
                    return fail("unknown model option '" + std::string(option) + "'");
                }
            }
            table.models.push_back(std::move(model));
        } else {
            return fail("unknown statement '" + std::string(keyword) + "'");
        }
        return true;
    };
    return forEachStatement(text, fileName, error, statement);
}
