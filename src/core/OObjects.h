// The framework's object root and its collections: plain and sorted lists,
// owning (std::unique_ptr) or not (plain pointers).
#pragma once
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string_view>
#include <type_traits>
#include <vector>

#include "core/KerStr.h"

namespace kerno {

// A sort key: none, an integer or a text (a view of a member of the object).
struct TKernoID {
    enum class Kind : std::uint8_t { None, Integer, Text };
    Kind kind = Kind::None;
    std::int64_t Int = 0;
    std::string_view Text;

    static TKernoID OfInt(std::int64_t v) { return {Kind::Integer, v, {}}; }
    static TKernoID OfText(std::string_view t) { return {Kind::Text, 0, t}; }
};

class TKernoObject {
public:
    TKernoObject() = default;
    TKernoObject(const TKernoObject&) = delete;
    TKernoObject& operator=(const TKernoObject&) = delete;
    virtual ~TKernoObject() = default;
    virtual TKernoID GetID() const { return {}; }
};

// Iterates a vector of holders (unique_ptr or raw pointer) as plain pointers.
template <class T, class It>
class TPtrIterator {
public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = T*;
    using difference_type = std::ptrdiff_t;
    using pointer = T**;
    using reference = T*;

    TPtrIterator() = default;
    explicit TPtrIterator(It it) : it_(it) {}
    T* operator*() const { return &**it_; }
    TPtrIterator& operator++() {
        ++it_;
        return *this;
    }
    TPtrIterator operator++(int) {
        auto old = *this;
        ++it_;
        return old;
    }
    bool operator==(const TPtrIterator& o) const { return it_ == o.it_; }

private:
    It it_{};
};

namespace detail {
template <class T, bool Owns>
using Holder = std::conditional_t<Owns, std::unique_ptr<T>, T*>;

template <class H>
auto* RawOf(const H& h) {
    if constexpr (std::is_pointer_v<H>)
        return h;
    else
        return h.get();
}
}  // namespace detail

// A list in insertion order; with Owns, removing or clearing an item frees it.
template <class T, bool Owns>
class TBasicCollection {
public:
    using Holder = detail::Holder<T, Owns>;
    using const_iterator = TPtrIterator<T, typename std::vector<Holder>::const_iterator>;

    int Count() const { return static_cast<int>(items_.size()); }
    bool Empty() const { return items_.empty(); }
    T* At(int i) const { return detail::RawOf(items_.at(static_cast<size_t>(i))); }
    T* operator[](int i) const { return At(i); }
    T* First() const { return items_.empty() ? nullptr : detail::RawOf(items_.front()); }
    T* Last() const { return items_.empty() ? nullptr : detail::RawOf(items_.back()); }
    const_iterator begin() const { return const_iterator(items_.begin()); }
    const_iterator end() const { return const_iterator(items_.end()); }

    T* Add(Holder item) {
        items_.push_back(std::move(item));
        return detail::RawOf(items_.back());
    }
    T* Insert(int index, Holder item) {
        auto it = items_.insert(items_.begin() + index, std::move(item));
        return detail::RawOf(*it);
    }
    int IndexOf(const T* item) const {
        for (size_t i = 0; i < items_.size(); ++i)
            if (detail::RawOf(items_[i]) == item) return static_cast<int>(i);
        return -1;
    }
    // Takes the item out of the list without freeing it.
    Holder Extract(int index) {
        Holder h = std::move(items_.at(static_cast<size_t>(index)));
        items_.erase(items_.begin() + index);
        return h;
    }
    void AtFree(int index) { Extract(index); }
    void FreeAll() { items_.clear(); }
    void Clear() { items_.clear(); }
    void Move(int from, int to) {
        Holder h = Extract(from);
        items_.insert(items_.begin() + to, std::move(h));
    }

private:
    std::vector<Holder> items_;
};

template <class T>
using TOCollection = TBasicCollection<T, true>;
template <class T>
using TNoOwnerCollection = TBasicCollection<T, false>;

// Keeps its items ordered by Compare(KeyOf(a), KeyOf(b)).
template <class T, class Key, bool Owns = true>
class TSortedCollection {
public:
    using Holder = detail::Holder<T, Owns>;
    using const_iterator = TPtrIterator<T, typename std::vector<Holder>::const_iterator>;

    bool Duplicates = false;

    TSortedCollection() = default;
    TSortedCollection(const TSortedCollection&) = delete;
    TSortedCollection& operator=(const TSortedCollection&) = delete;
    virtual ~TSortedCollection() = default;

    virtual Key KeyOf(const T& item) const = 0;
    virtual int Compare(const Key& a, const Key& b) const = 0;

    int Count() const { return static_cast<int>(items_.size()); }
    bool Empty() const { return items_.empty(); }
    T* At(int i) const { return detail::RawOf(items_.at(static_cast<size_t>(i))); }
    T* operator[](int i) const { return At(i); }
    T* Last() const { return items_.empty() ? nullptr : detail::RawOf(items_.back()); }
    const_iterator begin() const { return const_iterator(items_.begin()); }
    const_iterator end() const { return const_iterator(items_.end()); }

    // True when the key is present; Index is the first equal item, or the
    // position where the key would be inserted.
    bool Search(const Key& key, int& Index) const {
        size_t lo = 0, hi = items_.size();
        while (lo < hi) {
            size_t mid = lo + (hi - lo) / 2;
            if (Compare(KeyOf(*detail::RawOf(items_[mid])), key) < 0)
                lo = mid + 1;
            else
                hi = mid;
        }
        Index = static_cast<int>(lo);
        return lo < items_.size() && Compare(KeyOf(*detail::RawOf(items_[lo])), key) == 0;
    }

    // Inserts before any equal items; refuses an existing key when duplicates
    // are off. A refused item stays with the caller (the holder is untouched);
    // returns the inserted item or null.
    T* Add(Holder&& item)
        requires Owns
    {
        return AddHolder(item);
    }
    T* Add(T* item)
        requires(!Owns)
    {
        return AddHolder(item);
    }
    // Takes an item with an equal key out (without freeing it: it is returned)
    // and then adds.
    Holder AddReplace(Holder item) {
        Holder old{};
        int index = 0;
        if (Search(KeyOf(*detail::RawOf(item)), index)) old = Extract(index);
        AddHolder(item);
        return old;
    }
    // Position of this very item, or -1.
    int IndexOf(const T* item) const {
        if (!item) return -1;
        int index = 0;
        if (!Search(KeyOf(*item), index)) return -1;
        Key key = KeyOf(*item);
        for (size_t i = static_cast<size_t>(index); i < items_.size(); ++i) {
            const T* p = detail::RawOf(items_[i]);
            if (p == item) return static_cast<int>(i);
            if (Compare(KeyOf(*p), key) != 0) break;
        }
        return -1;
    }
    Holder Extract(int index) {
        Holder h = std::move(items_.at(static_cast<size_t>(index)));
        items_.erase(items_.begin() + index);
        return h;
    }
    void AtFree(int index) { Extract(index); }
    void FreeAll() { items_.clear(); }

    // Adds many items at once, in O(n log n) rather than one insertion each:
    // for a collection without duplicates whose new keys are all absent, the
    // result equals adding them one by one. Items whose key is present (or
    // repeated in the batch) are refused and freed.
    void AddMany(std::vector<Holder>&& batch) {
        if (batch.empty()) return;
        auto less = [this](const Holder& a, const Holder& b) {
            return Compare(KeyOf(*detail::RawOf(a)), KeyOf(*detail::RawOf(b))) < 0;
        };
        std::stable_sort(batch.begin(), batch.end(), less);
        AddManySorted(std::move(batch));
    }
    // AddMany for a batch already in key order (equal keys in the order to keep).
    void AddManySorted(std::vector<Holder>&& batch) {
        if (batch.empty()) return;
        std::vector<Holder> merged;
        merged.reserve(items_.size() + batch.size());
        size_t i = 0;
        for (auto& b : batch) {
            const Key key = KeyOf(*detail::RawOf(b));
            while (i < items_.size() && Compare(KeyOf(*detail::RawOf(items_[i])), key) < 0)
                merged.push_back(std::move(items_[i++]));
            const bool inList = i < items_.size() && Compare(KeyOf(*detail::RawOf(items_[i])), key) == 0;
            const bool repeated = !merged.empty() && merged.back() &&
                                  Compare(KeyOf(*detail::RawOf(merged.back())), key) == 0;
            if (!Duplicates && (inList || repeated)) {
                if constexpr (Owns) b.reset();
                continue;
            }
            merged.push_back(std::move(b));
        }
        while (i < items_.size()) merged.push_back(std::move(items_[i++]));
        items_ = std::move(merged);
    }

private:
    T* AddHolder(Holder& item) {
        // Items often arrive in key order (IDs counting up): append, or with
        // duplicates go before the equal items at the end.
        if (!items_.empty()) {
            const Key key = KeyOf(*detail::RawOf(item));
            const int c = Compare(KeyOf(*detail::RawOf(items_.back())), key);
            if (c < 0) {
                items_.push_back(std::move(item));
                return detail::RawOf(items_.back());
            }
            if (c == 0 && Duplicates) {
                size_t at = items_.size() - 1;
                while (at > 0 && Compare(KeyOf(*detail::RawOf(items_[at - 1])), key) == 0) --at;
                auto it = items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(at), std::move(item));
                return detail::RawOf(*it);
            }
        }
        int index = 0;
        if (Search(KeyOf(*detail::RawOf(item)), index) && !Duplicates) return nullptr;
        auto it = items_.insert(items_.begin() + index, std::move(item));
        return detail::RawOf(*it);
    }

    std::vector<Holder> items_;
};

// Sorted by the items' own GetID.
template <class T, class Key, bool Owns = true>
class TSortedKernoObjects : public TSortedCollection<T, Key, Owns> {};

template <class T, bool Owns = true>
class TSortedIntegerKeys : public TSortedKernoObjects<T, std::int64_t, Owns> {
public:
    std::int64_t KeyOf(const T& item) const override { return item.GetID().Int; }
    int Compare(const std::int64_t& a, const std::int64_t& b) const override { return a < b ? -1 : (a > b ? 1 : 0); }
};

template <class T, bool Owns = true>
class TSortedStringKeys : public TSortedKernoObjects<T, std::string_view, Owns> {
public:
    std::string_view KeyOf(const T& item) const override { return item.GetID().Text; }
    int Compare(const std::string_view& a, const std::string_view& b) const override { return CompareText(a, b); }
};

// Records sorted by their ID value (not their GetID), not owned.
template <class T>
class TSortedIntegerRecs : public TSortedIntegerKeys<T, false> {
public:
    std::int64_t KeyOf(const T& item) const override { return item.ID(); }
};

}  // namespace kerno
