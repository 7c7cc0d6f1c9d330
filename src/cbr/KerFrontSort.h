// The leading items of a range in the very order std::sort leaves them,
// worked out only as far as they are asked for.
//
// Items with equal keys end in an order that depends on the whole course of
// the sort, and a prediction sums its nearest cases in that order, so a sort
// of only the front must still place every tied item where the full sort
// would. With the GNU library this follows the steps of its introsort:
// partitions around a median of three down to blocks of at most 16 items, a
// heap sort of a range whose partitions go too deep, then one insertion sort
// over everything. That insertion sort never moves an item out of its block
// (each block's items are no greater than the next block's), so it is the
// same as sorting each block by insertion, and the partitions of ranges that
// lie wholly behind the front need never be made. With another library the
// whole range is sorted by std::sort at the first request.
#pragma once
#include <algorithm>
#include <bit>
#include <cstddef>
#include <vector>

namespace kerno {

template <class T, class Less>
class TFrontSort {
public:
    explicit TFrontSort(Less less = Less()) : FLess(less) {}

    // Starts on [first, last); the items are sorted in place.
    void Reset(T* first, T* last) {
        FFirst = first;
        FLast = last;
        FDone = first;
        FPending.clear();
        if (last - first > 1) {
            const auto n = static_cast<std::size_t>(last - first);
            FPending.push_back({first, last, 2 * (static_cast<long>(std::bit_width(n)) - 1)});
        } else {
            FDone = last;
        }
    }

    // Afterwards [first, first + count) holds what std::sort would put there.
    void SortTo(std::size_t count) {
        T* const goal = FFirst + static_cast<std::ptrdiff_t>(std::min(count, Size()));
#if defined(__GLIBCXX__)
        while (FDone < goal) {
            TRange r = FPending.back();
            FPending.pop_back();
            bool heapSorted = false;
            while (r.Last - r.First > Threshold) {
                if (r.Depth == 0) {
                    std::partial_sort(r.First, r.Last, r.Last, FLess);
                    heapSorted = true;
                    break;
                }
                --r.Depth;
                T* cut = PartitionAroundPivot(r.First, r.Last);
                FPending.push_back({cut, r.Last, r.Depth});
                r.Last = cut;
            }
            if (!heapSorted) InsertionSort(r.First, r.Last);
            FDone = r.Last;
        }
#else
        if (FDone < goal) {
            std::sort(FFirst, FLast, FLess);
            FDone = FLast;
        }
#endif
    }

    std::size_t Size() const { return static_cast<std::size_t>(FLast - FFirst); }
    std::size_t Sorted() const { return static_cast<std::size_t>(FDone - FFirst); }

private:
    static constexpr std::ptrdiff_t Threshold = 16;

    struct TRange {
        T* First;
        T* Last;
        long Depth;  // partitions left before a heap sort
    };

    void MoveMedianToFirst(T* result, T* a, T* b, T* c) {
        if (FLess(*a, *b)) {
            if (FLess(*b, *c))
                std::iter_swap(result, b);
            else if (FLess(*a, *c))
                std::iter_swap(result, c);
            else
                std::iter_swap(result, a);
        } else if (FLess(*a, *c)) {
            std::iter_swap(result, a);
        } else if (FLess(*b, *c)) {
            std::iter_swap(result, c);
        } else {
            std::iter_swap(result, b);
        }
    }

    // The pivot, the median of the second, middle and last items, goes
    // first and stays there (the scans stop before it); the scans need no
    // bounds, the median of three stops them.
    T* PartitionAroundPivot(T* first, T* last) {
        MoveMedianToFirst(first, first + 1, first + (last - first) / 2, last - 1);
        const T pivot = *first;
        T* lo = first + 1;
        T* hi = last;
        for (;;) {
            while (FLess(*lo, pivot)) ++lo;
            --hi;
            while (FLess(pivot, *hi)) --hi;
            if (!(lo < hi)) return lo;
            std::iter_swap(lo, hi);
            ++lo;
        }
    }

    void InsertionSort(T* first, T* last) {
        for (T* i = first + (first < last ? 1 : 0); i < last; ++i) {
            T value = std::move(*i);
            T* j = i;
            for (; j > first && FLess(value, *(j - 1)); --j) *j = std::move(*(j - 1));
            *j = std::move(value);
        }
    }

    Less FLess;
    T* FFirst = nullptr;
    T* FLast = nullptr;
    T* FDone = nullptr;  // [FFirst, FDone) is final
    std::vector<TRange> FPending;  // ranges not yet sorted, the frontmost last
};

}  // namespace kerno
