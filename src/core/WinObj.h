// Typed arrays for bulk numbers: fixed-size elements in one memory block,
// with a count, a sort, and rows of singles kept ordered by one column.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <type_traits>
#include <vector>

#include "core/KerTypes.h"

namespace kerno {

class EFlexArrayException : public EKernoError {
public:
    using EKernoError::EKernoError;
};

// A flat block of Capacity elements of ElementSize bytes each.
class TFlexArray {
public:
    TFlexArray(int aCapacity, std::uint16_t anElementSize);
    virtual ~TFlexArray() = default;
    TFlexArray(const TFlexArray&) = delete;
    TFlexArray& operator=(const TFlexArray&) = delete;

    // Pointer to element Index; raises "Index of array (%d) out of range"
    // outside 0..Capacity-1.
    void* Items(int Index);
    const void* Items(int Index) const;
    // Typed view of element Index; T must fit in one element, and the
    // element size must keep every element aligned for T.
    template <class T>
    T& Item(int Index) {
        static_assert(std::is_trivially_copyable_v<T>);
        CheckFits(sizeof(T), alignof(T));
        return *static_cast<T*>(Items(Index));
    }
    template <class T>
    const T& Item(int Index) const {
        static_assert(std::is_trivially_copyable_v<T>);
        CheckFits(sizeof(T), alignof(T));
        return *static_cast<const T*>(Items(Index));
    }

    // The capacity here; a growing array answers the elements in use.
    virtual int Count() const { return FCapacity; }
    int Capacity() const { return FCapacity; }
    // Reallocates to NewCapacity elements, keeping the first ones.
    void SetCapacity(int NewCapacity);
    // Grows (or shrinks) to NewCapacity and fills only the new elements with
    // a copy of aDefaultValue (ElementSize bytes); true when the capacity changed.
    bool SetCapWithDefault(int NewCapacity, const void* aDefaultValue);
    void* First() { return FMemory.data(); }
    const void* First() const { return FMemory.data(); }
    std::uint16_t ElementSize() const { return FElementSize; }

protected:
    std::byte* Element(int Index) { return FMemory.data() + static_cast<std::size_t>(Index) * FElementSize; }
    void CheckFits(std::size_t size, std::size_t alignment) const;

    int FCapacity = 0;
    std::uint16_t FElementSize;
    std::vector<std::byte> FMemory;
};

// Compares two elements: negative, zero or positive.
using TElementCompare = std::function<int(const void*, const void*)>;

// A flat array with a number of elements in use.
class TGrowingArray : public TFlexArray {
public:
    TGrowingArray(int aCapacity, std::uint16_t anElementSize) : TFlexArray(aCapacity, anElementSize) {}

    int Count() const override { return FCount; }
    // Sets the elements in use, growing the capacity when needed.
    void SetCount(int NewCount);
    // Appends a copy of the element (ElementSize bytes) and returns its index.
    int Add(const void* anElement);
    // Sorts elements 0..Count-1; raises "Stack overflow" when the sort's
    // stack of 100 ranges would not suffice.
    void Sort(const TElementCompare& CompareFunc);

protected:
    // The non-recursive quicksort shared by Sort and Reorder.
    void QuickSort(const TElementCompare& compare, const char* overflowMessage);

    int FCount = 0;
};

// A compare method: a function with the object it belongs to, so that two
// methods can be told apart (re-sorting happens only on a change).
struct TCompareMethod {
    int (*Code)(void* Data, const void* a, const void* b) = nullptr;
    void* Data = nullptr;
    bool operator==(const TCompareMethod&) const = default;
    explicit operator bool() const { return Code != nullptr; }
};

// A growing array kept ordered by its compare method.
class TSortedArray : public TGrowingArray {
public:
    TSortedArray(int aCapacity, std::uint16_t anElementSize) : TGrowingArray(aCapacity, anElementSize) {}

    const TCompareMethod& OnCompare() const { return FOnCompare; }
    // Stores the method and re-sorts when it differs from the previous one.
    void SetOnCompare(const TCompareMethod& Value);
    // Inserts a copy of the element after its equals (appends when the array
    // keeps no order) and returns its index.
    int Insert(const void* anElement);
    // Re-sorts the elements in use; "Stack overflow!!!" when the sort fails.
    virtual void Reorder();

protected:
    // Whether the array has an order to keep.
    virtual bool IsOrdered() const { return static_cast<bool>(FOnCompare); }
    int CompareElements(const void* a, const void* b) const { return FOnCompare.Code(FOnCompare.Data, a, b); }

    TCompareMethod FOnCompare;
};

// Rows of NCols singles, kept ordered by column KeyCol (-1: unordered).
class TSortedSingles : public TSortedArray {
public:
    TSortedSingles(int aCapacity, int aNCols);

    int NCols() const { return FElementSize / 4; }
    int KeyCol() const { return FKeyCol; }
    // Changes the key column and re-sorts the rows by it.
    void SetKeyCol(int Value);
    // Pointer to the single in row Index, column Col.
    float* At(int Index, int Col);
    const float* At(int Index, int Col) const;
    // Relative comparison of the key columns of two rows; equal within 1e-6.
    // Without a key column every row compares "less".
    virtual int Compare(const void* Key1, const void* Key2) const;
    void Reorder() override;

protected:
    bool IsOrdered() const override { return FKeyCol >= 0 && TSortedArray::IsOrdered(); }

private:
    int FKeyCol = -1;
};

}  // namespace kerno
