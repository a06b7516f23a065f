#pragma once
#include <climits>
#include <cstddef>
#include <cstdlib>
#include <initializer_list>
#include <new>
#include <utility>

namespace QV {

// The engine's growable array. Capacity starts at 16 and doubles, a rule that callers and
// tests may rely on. Elements (strings, smart pointers, records) are real C++ objects:
// they are constructed, moved and destroyed in place, never copied as raw bytes.
template <typename T>
class QVVector {
public:
    using value_type = T;
    using iterator = T*;
    using const_iterator = const T*;

    QVVector() = default;
    QVVector(std::initializer_list<T> items) {
        reserve(static_cast<int>(items.size()));
        for (const T& item : items) push_back(item);
    }
    QVVector(const QVVector& other) {
        reserve(other.count);
        for (const T& item : other) push_back(item);
    }
    QVVector(QVVector&& other) noexcept
        : buffer(std::exchange(other.buffer, nullptr)),
          count(std::exchange(other.count, 0)),
          cap(std::exchange(other.cap, 0)) {}
    QVVector& operator=(const QVVector& other) {
        if (this != &other) {
            QVVector copy(other);
            swap(copy);
        }
        return *this;
    }
    QVVector& operator=(QVVector&& other) noexcept {
        if (this != &other) {
            QVVector gone(std::move(other));
            swap(gone);
        }
        return *this;
    }
    ~QVVector() {
        clear();
        std::free(buffer);
    }

    void swap(QVVector& other) noexcept {
        std::swap(buffer, other.buffer);
        std::swap(count, other.count);
        std::swap(cap, other.cap);
    }

    int size() const { return count; }
    int capacity() const { return cap; }
    bool empty() const { return count == 0; }

    T* data() { return buffer; }
    const T* data() const { return buffer; }
    T& operator[](int i) { return buffer[i]; }
    const T& operator[](int i) const { return buffer[i]; }
    T& front() { return buffer[0]; }
    const T& front() const { return buffer[0]; }
    T& back() { return buffer[count - 1]; }
    const T& back() const { return buffer[count - 1]; }

    iterator begin() { return buffer; }
    iterator end() { return buffer + count; }
    const_iterator begin() const { return buffer; }
    const_iterator end() const { return buffer + count; }

    // Capacity for the next size: at least 16, doubled until it holds n.
    static int grownCapacity(int current, int n) {
        int c = current < 16 ? 16 : current;
        while (c < n) {
            if (c > INT_MAX / 2) throw std::bad_alloc();  // the int size cannot describe it
            c *= 2;
        }
        return c;
    }

    void reserve(int n) {
        if (n <= cap) return;
        relocate(grownCapacity(cap, n));
    }

    void push_back(const T& value) { emplace_back(value); }
    void push_back(T&& value) { emplace_back(std::move(value)); }

    template <typename... Args>
    T& emplace_back(Args&&... args) {
        if (count + 1 > cap) {
            // The argument may live inside this vector: build it before the buffer moves.
            T tmp(std::forward<Args>(args)...);
            reserve(count + 1);
            new (buffer + count) T(std::move(tmp));
        } else {
            new (buffer + count) T(std::forward<Args>(args)...);
        }
        return buffer[count++];
    }

    void pop_back() {
        if (count > 0) buffer[--count].~T();
    }

    // Inserts [first, last) before pos and returns the position just after the inserted range.
    template <typename It>
    iterator insert(const_iterator pos, It first, It last) {
        int at = clampIndex(pos);
        int n = 0;
        for (It it = first; it != last; ++it) ++n;
        if (n == 0) return buffer + at;
        if (at == count) {
            // The source may alias our own elements: copy it out before growing.
            QVVector tail;
            tail.reserve(n);
            for (It it = first; it != last; ++it) tail.push_back(*it);
            reserve(count + n);
            for (T& item : tail) new (buffer + count++) T(std::move(item));
            return buffer + at + n;
        }
        QVVector items;
        items.reserve(n);
        for (It it = first; it != last; ++it) items.push_back(*it);
        if (count + n > cap) {
            T* fresh = allocate(grownCapacity(cap, count + n));
            for (int i = 0; i < at; ++i) {
                new (fresh + i) T(std::move(buffer[i]));
                buffer[i].~T();
            }
            for (int i = at; i < count; ++i) {
                new (fresh + i + n) T(std::move(buffer[i]));
                buffer[i].~T();
            }
            std::free(buffer);
            buffer = fresh;
            cap = grownCapacity(cap, count + n);
            for (int i = 0; i < n; ++i) new (buffer + at + i) T(std::move(items[i]));
        } else {
            // Open the gap from the back: the last n elements move into raw storage, the rest
            // shift up by assignment, then the gap is assigned the new items.
            int oldCount = count;
            for (int i = oldCount - 1; i >= at; --i) {
                int to = i + n;
                if (to >= oldCount) {
                    new (buffer + to) T(std::move(buffer[i]));
                } else {
                    buffer[to] = std::move(buffer[i]);
                }
            }
            for (int i = 0; i < n; ++i) {
                int to = at + i;
                if (to < oldCount) {
                    buffer[to] = std::move(items[i]);
                } else {
                    new (buffer + to) T(std::move(items[i]));
                }
            }
        }
        count += n;
        return buffer + at + n;
    }

    iterator insert(const_iterator pos, const T& value) { return insert(pos, &value, &value + 1) - 1; }

    // Removes [first, last) and returns the position of the first element after the gap.
    iterator erase(const_iterator first, const_iterator last) {
        int from = clampIndex(first);
        int to = clampIndex(last);
        if (from >= to) return buffer + from;
        int n = to - from;
        for (int i = to; i < count; ++i) buffer[i - n] = std::move(buffer[i]);
        for (int i = count - n; i < count; ++i) buffer[i].~T();
        count -= n;
        return buffer + from;
    }
    iterator erase(const_iterator pos) { return erase(pos, pos + 1); }

    // Erases the first element equal to value; false when there is none.
    bool remove(const T& value) {
        for (int i = 0; i < count; ++i) {
            if (buffer[i] == value) {
                erase(buffer + i);
                return true;
            }
        }
        return false;
    }

    int indexOf(const T& value) const {
        for (int i = 0; i < count; ++i) {
            if (buffer[i] == value) return i;
        }
        return -1;
    }
    bool contains(const T& value) const { return indexOf(value) >= 0; }

    // Releases every element; the buffer stays.
    void clear() {
        for (int i = 0; i < count; ++i) buffer[i].~T();
        count = 0;
    }

    void resize(int n) {
        if (n < 0) n = 0;
        while (count > n) pop_back();
        if (n > count) {
            reserve(n);
            while (count < n) new (buffer + count++) T();
        }
    }

    bool operator==(const QVVector& other) const {
        if (count != other.count) return false;
        for (int i = 0; i < count; ++i) {
            if (!(buffer[i] == other.buffer[i])) return false;
        }
        return true;
    }

private:
    static_assert(alignof(T) <= alignof(std::max_align_t), "the C heap does not align T");

    // A position outside [begin, end] is a caller's bug; clamping keeps it from writing
    // outside the buffer.
    int clampIndex(const_iterator pos) const {
        if (!buffer || pos < buffer) return 0;
        if (pos > buffer + count) return count;
        return static_cast<int>(pos - buffer);
    }

    static T* allocate(int n) {
        void* p = std::malloc(sizeof(T) * static_cast<size_t>(n));
        if (!p) throw std::bad_alloc();
        return static_cast<T*>(p);
    }

    void relocate(int newCap) {
        T* fresh = allocate(newCap);
        for (int i = 0; i < count; ++i) {
            new (fresh + i) T(std::move(buffer[i]));
            buffer[i].~T();
        }
        std::free(buffer);
        buffer = fresh;
        cap = newCap;
    }

    T* buffer = nullptr;
    int count = 0;
    int cap = 0;
};

}  // namespace QV
