// Finds objects by a text without regard to case: one flat table probed in a
// row, which keeps each entry's hash, so that a look-up among many keys costs
// one or two cache misses instead of a walk through list nodes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "core/KerStr.h"

namespace kerno {

template <class T>
class TTextIndex {
public:
    // The hash the index files a text under: a caller that looks a text up
    // and then adds it hashes it once.
    static std::uint64_t HashOf(std::string_view text) { return TTextHashNoCase()(text); }

    T* Find(std::string_view text) const { return Find(text, HashOf(text)); }
    T* Find(std::string_view text, std::uint64_t h) const {
        if (slots_.empty()) return nullptr;
        for (std::size_t i = Home(h);; i = (i + 1) & Mask()) {
            const TSlot& s = slots_[i];
            if (!s.value) return nullptr;
            if (s.hash == h && SameText(s.text, text)) return s.value;
        }
    }
    // Adds an entry for a text that has none; the text must stay where it is
    // as long as the entry.
    void Add(std::string_view text, T* value) { Add(text, value, HashOf(text)); }
    void Add(std::string_view text, T* value, std::uint64_t hash) {
        if ((count_ + 1) * 2 > slots_.size()) Grow();
        Place(TSlot{hash, text, value});
        ++count_;
    }
    void Remove(std::string_view text) {
        if (slots_.empty()) return;
        const std::uint64_t h = HashOf(text);
        std::size_t i = Home(h);
        for (;; i = (i + 1) & Mask()) {
            const TSlot& s = slots_[i];
            if (!s.value) return;
            if (s.hash == h && SameText(s.text, text)) break;
        }
        // Moves later entries of the run back into the gap, so that every
        // entry stays reachable from its home slot without markers.
        for (std::size_t j = (i + 1) & Mask(); slots_[j].value; j = (j + 1) & Mask()) {
            const std::size_t k = Home(slots_[j].hash);
            const bool between = i <= j ? (i < k && k <= j) : (i < k || k <= j);
            if (!between) {
                slots_[i] = slots_[j];
                i = j;
            }
        }
        slots_[i] = TSlot{};
        --count_;
    }
    void Clear() {
        slots_.clear();
        count_ = 0;
    }

private:
    struct TSlot {
        std::uint64_t hash = 0;
        std::string_view text;
        T* value = nullptr;
    };

    std::size_t Mask() const { return slots_.size() - 1; }
    // The hash's high bits, mixed, pick the home slot.
    std::size_t Home(std::uint64_t h) const {
        return static_cast<std::size_t>((h * 0x9E3779B97F4A7C15ull) >> 32) & Mask();
    }
    void Place(const TSlot& slot) {
        std::size_t i = Home(slot.hash);
        while (slots_[i].value) i = (i + 1) & Mask();
        slots_[i] = slot;
    }
    void Grow() {
        std::vector<TSlot> old = std::move(slots_);
        slots_.assign(old.size() < 16 ? 16 : old.size() * 2, TSlot{});
        for (const TSlot& s : old)
            if (s.value) Place(s);
    }

    std::vector<TSlot> slots_;
    std::size_t count_ = 0;
};

}  // namespace kerno
