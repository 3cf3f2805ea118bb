#pragma once
// The key=value parameters a painter or a sound recipe is run with, read with
// fallbacks; the first problem met is kept, and later reads go on with what they
// can so that the recipe runs to its end.
#include <cstddef>
#include <cstdlib>
#include <map>
#include <string>

using RecipeParamMap = std::map<std::string, std::string>;

class RecipeParams {
public:
    RecipeParams(const RecipeParamMap& params, std::string& error) : m_params(params), m_error(error) {}
    bool ok() const { return m_error.empty(); }
    std::string text(const std::string& key, const std::string& fallback) const {
        auto it = m_params.find(key);
        return it == m_params.end() ? fallback : it->second;
    }
    // A whole number 0..1000000.
    int whole(const std::string& key, int fallback) {
        std::string t = text(key, std::to_string(fallback));
        char* end = nullptr;
        long v = std::strtol(t.c_str(), &end, 10);
        if (t.empty() || *end || v < 0 || v > 1000000) fail(key + " must be a whole number");
        return int(v);
    }
    // A number above 0, at most 10000.
    float number(const std::string& key, float fallback) {
        auto it = m_params.find(key);
        if (it == m_params.end()) return fallback;
        char* end = nullptr;
        float v = std::strtof(it->second.c_str(), &end);
        if (it->second.empty() || *end || !(v > 0) || v > 10000) fail(key + " must be a positive number");
        return v;
    }
    // size=WxH (each 1..4096), or the fallback when absent.
    void size(int& width, int& height, int fallbackWidth, int fallbackHeight) {
        width = fallbackWidth;
        height = fallbackHeight;
        std::string t = text("size", "");
        if (t.empty()) return;
        size_t x = t.find('x');
        char* end = nullptr;
        width = int(std::strtol(t.c_str(), &end, 10));
        if (x == std::string::npos || end != t.c_str() + x) width = 0;
        height = x == std::string::npos ? 0 : int(std::strtol(t.c_str() + x + 1, &end, 10));
        if (width < 1 || height < 1 || width > 4096 || height > 4096 || *end) fail("size=WxH is required");
    }
    void fail(const std::string& what) {
        if (m_error.empty()) m_error = what;
    }

private:
    const RecipeParamMap& m_params;
    std::string& m_error;
};

// Runs the entry of `table` (entries with a `name`) named `name` through `run`
// with a reader of `params`. False with the error "no KIND named NAME" when no
// entry has the name, or "NAME: problem" when the reader met a problem.
template <class Entry, size_t N, class Run>
bool runNamedRecipe(const Entry (&table)[N], const char* kind, const std::string& name,
                    const RecipeParamMap& params, std::string& error, Run run) {
    for (const Entry& entry : table)
        if (name == entry.name) {
            std::string problem;
            RecipeParams reader(params, problem);
            run(entry, reader);
            if (!problem.empty()) {
                error = name + ": " + problem;
                return false;
            }
            return true;
        }
    error = std::string("no ") + kind + " named " + name;
    return false;
}
