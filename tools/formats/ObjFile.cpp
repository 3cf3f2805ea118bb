/*
 * Reads OBJ text into shared position and texture coordinate lists and a list of objects whose
 * faces index into them. The lambda in parseObj handles one statement per call, and the current
 * material, smoothing group and used object names carry over between calls in captured locals.
 * Line order therefore matters: a face joins the last object opened, takes the material and group
 * then in force, and can refer only to vertices already read. resolveIndex makes those references
 * 0-based and keeps them in range.
 */
#include "tools/formats/ObjFile.h"

#include "tools/formats/TextWords.h"

#include <set>

namespace {

// Resolves one OBJ index (1-based, or negative counting back from the last defined) against
// the count defined so far; false when it names nothing.
bool resolveIndex(std::string_view word, int defined, int& index) {
    int64_t value = 0;
    if (!parseInteger(word, value) || value == 0) return false;
    // With 8 defined, 1 gives 0 and 8 gives 7, while -1 gives 7 and -8 gives 0. 9 and -9 resolve
    // to 8 and -1, which the next test refuses.
    int64_t resolved = value > 0 ? value - 1 : defined + value;
    if (resolved < 0 || resolved >= defined) return false;
    // Written only on success, so a failed lookup leaves the caller's value alone.
    index = int(resolved);
    return true;
}

} // namespace

bool parseObj(std::string_view text, const std::string& fileName, ObjFile& obj, std::string& error) {
    obj = ObjFile();
    obj.fileName = fileName;
    // Neither the material nor the smoothing group is reset by an "o" line; both carry over into
    // the next object.
    std::string material;
    int smoothing = 0;
    std::set<std::string, std::less<>> names;

    auto statement = [&](int number, std::string_view line, const std::vector<std::string_view>& words,
                         auto& fail) {
        std::string_view keyword = words[0];

        if (keyword == "v" || keyword == "vt") {
            size_t wanted = keyword == "v" ? 3 : 1;
            if (words.size() < wanted + 1)
                return fail(std::string(keyword) + " needs " + std::to_string(wanted) + " numbers");
            double values[3] = {0, 0, 0};
            // Surplus numbers must still be well formed, so "v 1 2 3 x" fails, but only the first
            // three are stored, which also keeps the write inside values.
            for (size_t i = 1; i < words.size(); i++) {
                double value = 0;
                if (!parseNumber(words[i], value))
                    return fail("'" + std::string(words[i]) + "' is not a number");
                if (i <= 3) values[i - 1] = value;
            }
            if (keyword == "v")
                obj.positions.push_back({values[0], values[1], values[2]});
            else
                obj.texcoords.push_back({values[0], values[1]});
        } else if (keyword == "f") {
            // Guarantees that objects.back() exists when the finished face is appended.
            if (obj.objects.empty()) return fail("face before the first object (add an 'o NAME' line)");
            if (words.size() < 4) return fail("a face needs at least 3 corners");
            ObjFace face;
            face.material = material;
            face.smoothing = smoothing;
            face.line = number;
            for (size_t i = 1; i < words.size(); i++) {
                std::string_view word = words[i];
                size_t slash = word.find('/');
                // Without a slash, find returns npos and substr yields the whole word as the
                // position.
                std::string_view positionWord = word.substr(0, slash);
                std::string_view texcoordWord;
                if (slash != std::string_view::npos) {
                    std::string_view rest = word.substr(slash + 1);
                    size_t second = rest.find('/');
                    // For "7/2/3", rest is "2/3" and the texture word is "2". For "7//3", rest is
                    // "/3" and the texture word is empty.
                    texcoordWord = rest.substr(0, second);
                    // The normal index after a second slash is read past but not used.
                    if (second != std::string_view::npos &&
                        rest.substr(second + 1).find('/') != std::string_view::npos)
                        return fail("'" + std::string(word) + "' is not a face corner");
                }
                ObjCorner corner;
                if (!resolveIndex(positionWord, int(obj.positions.size()), corner.position))
                    return fail("position index '" + std::string(positionWord) + "' is outside the " +
                                std::to_string(obj.positions.size()) + " positions defined so far");
                // An empty texture word is not an error; the corner keeps its default of -1.
                if (!texcoordWord.empty() &&
                    !resolveIndex(texcoordWord, int(obj.texcoords.size()), corner.texcoord))
                    return fail("texture coordinate index '" + std::string(texcoordWord) +
                                "' is outside the " + std::to_string(obj.texcoords.size()) +
                                " texture coordinates defined so far");
                face.corners.push_back(corner);
            }
            obj.objects.back().faces.push_back(std::move(face));
        } else if (keyword == "o") {
            std::string name(restOfLine(line));
            if (name.empty()) return fail("an object needs a name");
            // Names are compared over the whole file, so an object cannot be reopened later to add
            // more faces.
            if (!names.insert(name).second) return fail("object '" + name + "' appears twice");
            // The face list starts empty and is filled by later "f" lines; an object that gets
            // none still stays in the list.
            obj.objects.push_back(ObjObject{name, {}, number});
        } else if (keyword == "usemtl") {
            material = std::string(restOfLine(line));
            if (material.empty()) return fail("usemtl needs a material name");
        } else if (keyword == "s") {
            int64_t group = 0;
            if (words.size() != 2) return fail("s needs one group number or 'off'");
            if (words[1] == "off")
                group = 0;
            else if (!parseInteger(words[1], group) || group < 0 || group > INT32_MAX)
                return fail("'" + std::string(words[1]) + "' is not a smoothing group");
            // The INT32_MAX limit above makes this narrowing lossless.
            smoothing = int(group);
        } else if (keyword != "mtllib" && keyword != "g" && keyword != "vn" && keyword != "l") {
            return fail("unsupported statement '" + std::string(keyword) + "'");
        }
        // The ignored keywords match no branch and end up here, so their words are not checked.
        return true;
    };
    return forEachStatement(text, fileName, error, statement);
}
