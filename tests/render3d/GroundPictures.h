#pragma once
// Ground pictures for the ground and terrain tests, made in memory.
#include <cstdint>
#include <vector>

#include "media/Vilib.h"
#include "runtime/String.h"

// A library of 64 x 64 ground pictures made in memory: picture i has its own colours.
class GroundPictures : public Vilib {
public:
    static constexpr int kCount = 8;
    GroundPictures() : Vilib(nullptr, String::fromCString("no-such-archive")) {
        for (int32_t i = 0; i < kCount; ++i) {
            Ref<Vpicture> p(new Vpicture());
            p->width = p->height = 64;
            p->pixels = IntArray::create(64 * 64);
            for (int32_t k = 0; k < 64 * 64; ++k)
                p->pixels[k] = static_cast<int32_t>(0xE0000000u | (i * 0x1F0000u) | ((k * 37u) & 0xFFFFu));
            m_pictures.push_back(p);
        }
    }
    Ref<Vpicture> getPicture(int32_t i) override {
        ++calls;
        return i >= 0 && i < kCount ? m_pictures[static_cast<size_t>(i)] : nullptr;
    }
    int calls = 0;

private:
    std::vector<Ref<Vpicture>> m_pictures;
};
