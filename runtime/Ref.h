#pragma once
#include <cstddef>
#include <type_traits>
#include <utility>

// Counted reference to an Object (or subclass), or null.
//
// Copying a non-null Ref adds one count to its target; dropping or overwriting
// it takes one away, and the target is deleted when its count reaches 0.
// Assigning a Ref to itself, or to another Ref to the same object, leaves the
// count unchanged. A function returning a Ref hands one count to its caller.
template <class T> class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) : m_target(target) {
        if (m_target) m_target->retain();
    }
    Ref(const Ref& other) : Ref(other.m_target) {}
    Ref(Ref&& other) noexcept : m_target(other.m_target) { other.m_target = nullptr; }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) : Ref(other.get()) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(Ref<U>&& other) noexcept : m_target(other.leak()) {}
    ~Ref() { reset(); }

    Ref& operator=(const Ref& other) {
        assign(other.m_target);
        return *this;
    }
    Ref& operator=(Ref&& other) noexcept {
        if (this != &other) {
            T* old = m_target;
            m_target = other.m_target;
            other.m_target = nullptr;
            if (old) old->release();
        }
        return *this;
    }
    Ref& operator=(T* target) {
        assign(target);
        return *this;
    }
    Ref& operator=(std::nullptr_t) {
        reset();
        return *this;
    }

    // Gives up the old target and takes the new one; the new one is counted first,
    // so assigning the current target never frees it.
    void assign(T* target) {
        if (target) target->retain();
        T* old = m_target;
        m_target = target;
        if (old) old->release();
    }
    void reset() {
        T* old = m_target;
        m_target = nullptr;
        if (old) old->release();
    }
    // Hands the count to the caller without releasing it (used by moves between Ref types).
    T* leak() {
        T* target = m_target;
        m_target = nullptr;
        return target;
    }

    T* get() const { return m_target; }
    T* operator->() const { return m_target; }
    T& operator*() const { return *m_target; }
    explicit operator bool() const { return m_target != nullptr; }
    bool operator!() const { return m_target == nullptr; }

    template <class U> bool operator==(const Ref<U>& other) const { return m_target == other.get(); }
    bool operator==(const T* other) const { return m_target == other; }
    bool operator==(std::nullptr_t) const { return m_target == nullptr; }

private:
    T* m_target = nullptr;
};

// A Ref to `target` cast down to a subclass (the caller knows the dynamic type).
template <class T, class U> Ref<T> refCast(const Ref<U>& target) {
    return Ref<T>(static_cast<T*>(target.get()));
}
