// A std::vector indexed and counted with int, as the framework counts its
// cases, variables and responses: an int becomes an index here, once, so that
// the code using it shows only its arithmetic.
#pragma once
#include <cstddef>
#include <vector>

namespace kerno {

template <class T>
class TIntVector : public std::vector<T> {
public:
    using std::vector<T>::vector;
    using std::vector<T>::operator[];
    using std::vector<T>::resize;

    T& operator[](int i) { return std::vector<T>::operator[](Index(i)); }
    const T& operator[](int i) const { return std::vector<T>::operator[](Index(i)); }
    void resize(int n) { std::vector<T>::resize(Index(n)); }
    int Count() const { return static_cast<int>(this->size()); }

    // Row i of a table of rows `width` long kept row after row.
    T* Row(int i, int width) { return this->data() + Index(i) * Index(width); }
    const T* Row(int i, int width) const { return this->data() + Index(i) * Index(width); }

private:
    static std::size_t Index(int i) { return static_cast<std::size_t>(i); }
};

}  // namespace kerno
