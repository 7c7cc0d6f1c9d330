/*
 * Fixed-size elements are stored in one byte block, with every index checked and each error raised
 * as EFlexArrayException carrying the bad value. TFlexArray owns the block and its capacity.
 * TGrowingArray adds a count of elements in use, doubling growth, appending by copy and an
 * iterative quicksort. TSortedArray keeps elements ordered through a bound compare method,
 * inserting by binary search and re-sorting when the order changes. TSortedSingles stores rows of
 * 4-byte singles and orders them by one key column with a tolerance.
 */
#include "core/WinObj.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace kerno {

namespace {
[[noreturn]] void RaiseIndex(int index) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "Index of array (%d) out of range", index);
    throw EFlexArrayException(buf);
}
}  // namespace

TFlexArray::TFlexArray(int aCapacity, std::uint16_t anElementSize) : FElementSize(anElementSize) {
    if (anElementSize == 0) throw EFlexArrayException("Element size of array must be at least 1 byte");
    SetCapacity(aCapacity);
}

// The check is against the capacity, not Count, so in a growing array indexes from Count to
// Capacity-1 pass as well.
void* TFlexArray::Items(int Index) {
    if (Index < 0 || Index >= FCapacity) RaiseIndex(Index);
    return Element(Index);
}

const void* TFlexArray::Items(int Index) const {
    if (Index < 0 || Index >= FCapacity) RaiseIndex(Index);
    return FMemory.data() + static_cast<std::size_t>(Index) * FElementSize;
}

// Element i starts i*ElementSize bytes into the block, so a size that is a multiple of the
// alignment keeps every element aligned like element 0. For example, ElementSize 12 holds a double
// (8 bytes) but fails the alignment test.
void TFlexArray::CheckFits(std::size_t size, std::size_t alignment) const {
    if (size > FElementSize) throw EFlexArrayException("Element of array too small for the requested type");
    if (FElementSize % alignment != 0) throw EFlexArrayException("Element of array not aligned for the requested type");
}

void TFlexArray::SetCapacity(int NewCapacity) {
    if (NewCapacity < 0) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "Capacity of array (%d) out of range", NewCapacity);
        throw EFlexArrayException(buf);
    }
    // New memory is cleared as well: never hand out indeterminate bytes.
    FMemory.resize(static_cast<std::size_t>(NewCapacity) * FElementSize);
    FCapacity = NewCapacity;
}

// old is read before SetCapacity overwrites FCapacity. Growing from 3 to 5 fills elements 3 and 4
// only, shrinking fills nothing, and an unchanged capacity returns false without touching
// anything.
bool TFlexArray::SetCapWithDefault(int NewCapacity, const void* aDefaultValue) {
    if (NewCapacity == FCapacity) return false;
    int old = FCapacity;
    SetCapacity(NewCapacity);
    for (int i = old; i < NewCapacity; ++i) std::memcpy(Element(i), aDefaultValue, FElementSize);
    return true;
}

void TGrowingArray::SetCount(int NewCount) {
    if (NewCount < 0) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "Count of array (%d) out of range", NewCount);
        throw EFlexArrayException(buf);
    }
    // With capacity 10, SetCount(11) grows to max(11, 20) = 20, and from capacity 0 the growth is
    // to 1. Above 2^29 the growth is exactly to NewCount, where doubling would overflow int. A
    // smaller count never shrinks the capacity.
    if (NewCount > FCapacity) SetCapacity(std::max(NewCount, FCapacity > (1 << 29) ? NewCount : 2 * FCapacity));
    FCount = NewCount;
}

int TGrowingArray::Add(const void* anElement) {
    int index = FCount;
    // The index is taken before SetCount, which may reallocate, so the copy lands in the newly
    // counted slot.
    SetCount(FCount + 1);
    std::memcpy(Element(index), anElement, FElementSize);
    return index;
}

void TGrowingArray::Sort(const TElementCompare& CompareFunc) {
    QuickSort(CompareFunc, "Stack overflow");
}

void TGrowingArray::QuickSort(const TElementCompare& compare, const char* overflowMessage) {
    if (FCount < 2) return;
    const std::size_t size = FElementSize;
    // The pivot is copied out, so swaps during partitioning cannot move the value being compared
    // against.
    std::vector<std::byte> pivot(size), tmp(size);
    auto swapElements = [&](int a, int b) {
        std::memcpy(tmp.data(), Element(a), size);
        std::memcpy(Element(a), Element(b), size);
        std::memcpy(Element(b), tmp.data(), size);
    };
    struct TRange {
        int l, r;
    };
    constexpr int StackSize = 100;
    TRange stack[StackSize];
    int sp = 0;
    auto push = [&](int l, int r) {
        // Empty and one-element ranges are never stacked; only the 100-entry stack limit raises
        // overflowMessage.
        if (r <= l) return;
        if (sp == StackSize) throw EFlexArrayException(overflowMessage);
        stack[sp++] = {l, r};
    };

    int l = 0, r = FCount - 1;
    for (;;) {
        // Ranges of more than 7 elements are partitioned around the middle element; ranges of 7 or
        // fewer go to insertion sort.
        if (r - l + 1 > 7) {
            std::memcpy(pivot.data(), Element(l + (r - l) / 2), size);
            int i = l, j = r;
            // The bounds on i and j keep an inconsistent compare inside the range.
            do {
                while (i < r && compare(Element(i), pivot.data()) < 0) ++i;
                while (j > l && compare(pivot.data(), Element(j)) < 0) --j;
                if (i <= j) {
                    // When i equals j the element already sits between the two parts; both indexes
                    // still move so the loop ends.
                    if (i != j) swapElements(i, j);
                    ++i;
                    --j;
                }
            } while (i <= j);
            // The larger part waits on the stack, so it never holds more than
            // log2(Count) ranges.
            if (j - l < r - i) {
                push(i, r);
                r = j;
            } else {
                push(l, j);
                l = i;
            }
            // The smaller part is worked on next if it holds two or more elements; otherwise the
            // next range comes off the stack.
            if (r > l) continue;
        } else {
            for (int k = l + 1; k <= r; ++k) {
                std::memcpy(tmp.data(), Element(k), size);
                int m = k - 1;
                // The strict > 0 keeps equal elements of a short range in their order.
                while (m >= l && compare(Element(m), tmp.data()) > 0) {
                    std::memcpy(Element(m + 1), Element(m), size);
                    --m;
                }
                std::memcpy(Element(m + 1), tmp.data(), size);
            }
        }
        if (sp == 0) break;
        --sp;
        l = stack[sp].l;
        r = stack[sp].r;
    }
}

// Two methods are equal only when both Code and Data match, so the same function bound to another
// object counts as a change.
void TSortedArray::SetOnCompare(const TCompareMethod& Value) {
    if (Value == FOnCompare) return;
    FOnCompare = Value;
    if (FCount > 0) Reorder();
}

int TSortedArray::Insert(const void* anElement) {
    if (!IsOrdered()) return Add(anElement);
    // Upper bound: after every element that does not compare above the new one.
    int lo = 0, hi = FCount;
    while (lo < hi) {
        int mid = lo + (hi - lo) / 2;
        // This finds the upper bound. With keys [1,2,2,3] and a new 2: mid 2 compares equal, so lo
        // = 3; mid 3 compares above, so hi = 3; the element goes in at 3, after both 2s.
        if (CompareElements(Element(mid), anElement) > 0)
            hi = mid;
        else
            lo = mid + 1;
    }
    SetCount(FCount + 1);
    // The address is taken after SetCount because growing may reallocate. memmove handles the
    // overlapping shift of the old Count-lo elements.
    std::byte* at = Element(lo);
    std::memmove(at + FElementSize, at, static_cast<std::size_t>(FCount - 1 - lo) * FElementSize);
    std::memcpy(at, anElement, FElementSize);
    return lo;
}

void TSortedArray::Reorder() {
    if (!IsOrdered()) return;
    QuickSort([this](const void* a, const void* b) { return CompareElements(a, b); }, "Stack overflow!!!");
}

namespace {
// 16383 columns make 65532 bytes, which fits the 16-bit element size; 16384 would make 65536 and
// wrap to 0.
std::uint16_t RowSize(int nCols) {
    if (nCols < 1 || nCols > 16383) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "Number of columns (%d) out of range", nCols);
        throw EFlexArrayException(buf);
    }
    return static_cast<std::uint16_t>(nCols * 4);
}
}  // namespace

TSortedSingles::TSortedSingles(int aCapacity, int aNCols) : TSortedArray(aCapacity, RowSize(aNCols)) {
    // Comparisons go through the virtual Compare of the object in Data, so an override in a
    // derived class is used.
    FOnCompare.Code = [](void* self, const void* a, const void* b) {
        return static_cast<const TSortedSingles*>(self)->Compare(a, b);
    };
    FOnCompare.Data = this;
}

// Any negative value means unordered (-1), and values from NCols up raise. Only a real change
// re-sorts; for example, NCols 3 and SetKeyCol(-5) stores -1 without sorting.
void TSortedSingles::SetKeyCol(int Value) {
    if (Value >= NCols()) RaiseIndex(Value);
    if (Value < 0) Value = -1;
    if (Value == FKeyCol) return;
    FKeyCol = Value;
    Reorder();
}

float* TSortedSingles::At(int Index, int Col) {
    if (Col < 0 || Col >= NCols()) RaiseIndex(Col);
    return static_cast<float*>(Items(Index)) + Col;
}

const float* TSortedSingles::At(int Index, int Col) const {
    if (Col < 0 || Col >= NCols()) RaiseIndex(Col);
    return static_cast<const float*>(Items(Index)) + Col;
}

int TSortedSingles::Compare(const void* Key1, const void* Key2) const {
    if (FKeyCol < 0) return -1;
    float a, b;
    std::memcpy(&a, static_cast<const std::byte*>(Key1) + FKeyCol * 4, 4);
    std::memcpy(&b, static_cast<const std::byte*>(Key2) + FKeyCol * 4, 4);
    // For a positive first key the difference is relative to it. With keys 1000000 and 1000000.5
    // it is -5e-7, so they are equal; with 1000000 and 1000001 it is -1e-6, so the result is -1. A
    // zero or negative first key uses the plain difference, so -1000000 against -999999.5 gives
    // -1.
    double diff = a > 0 ? (static_cast<double>(a) - b) / a : static_cast<double>(a) - b;
    if (std::fabs(diff) < 1e-6) return 0;
    return diff > 0 ? 1 : -1;
}

void TSortedSingles::Reorder() {
    // Without a key column there is nothing to sort by. With one, the base still checks that a
    // compare method is set.
    if (FKeyCol < 0) return;
    TSortedArray::Reorder();
}

}  // namespace kerno
