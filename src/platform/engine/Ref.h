#pragma once
// A weak handle to an engine object. The scene graph owns game objects and components; everyone
// else holds a Ref, which reads as null as soon as the object is destroyed (even while its memory
// is still held by a call in progress), the way engine users expect "destroyed == null".

#include <cstddef>
#include <memory>
#include <type_traits>

#include "platform/runtime/Exceptions.h"

namespace Engine {

class Object;
// Defined in Object.h: true while the object is not destroyed.
inline bool IsObjectAlive(const Object* obj) noexcept;

template <class T>
class Ref {
public:
    // What operator-> hands out: keeps the object's memory for the whole member call, so a call
    // that destroys its own object does not pull the memory away under itself.
    class Arrow {
    public:
        explicit Arrow(std::shared_ptr<T> p) : p_(std::move(p)) {}
        T* operator->() const { return p_.get(); }

    private:
        std::shared_ptr<T> p_;
    };

    Ref() = default;
    Ref(std::nullptr_t) {}
    template <class U>
    requires std::is_convertible_v<U*, T*> Ref(const std::shared_ptr<U>& p) : ptr_(p) {}
    template <class U>
    requires std::is_convertible_v<U*, T*> Ref(const std::weak_ptr<U>& p) : ptr_(p) {}
    template <class U>
    requires std::is_convertible_v<U*, T*> Ref(const Ref<U>& other) : ptr_(other.Weak()) {}
    // From a raw pointer to an object owned by the scene graph (e.g. `this`); an object that is
    // not owned by a shared_ptr gives a null handle.
    template <class U>
    requires std::is_convertible_v<U*, T*> Ref(U* raw) {
        if (raw != nullptr) {
            if (auto owner = raw->weak_from_this().lock()) {
                ptr_ = std::shared_ptr<T>(owner, const_cast<T*>(static_cast<const T*>(raw)));
            }
        }
    }

    // The object, or null once it is destroyed.
    T* Get() const {
        auto p = ptr_.lock();
        return p && IsObjectAlive(p.get()) ? p.get() : nullptr;
    }
    std::shared_ptr<T> Lock() const {
        auto p = ptr_.lock();
        return p && IsObjectAlive(p.get()) ? p : nullptr;
    }
    const std::weak_ptr<T>& Weak() const { return ptr_; }

    // Throws Runtime::NullReferenceException when the handle is null or the object destroyed.
    Arrow operator->() const { return Arrow(Checked()); }
    T& operator*() const { return *Checked(); }

    explicit operator bool() const { return Get() != nullptr; }
    bool operator==(std::nullptr_t) const { return Get() == nullptr; }
    // Two handles are equal when they name the same live object, or when both read as null.
    template <class U>
    bool operator==(const Ref<U>& other) const {
        return Identity(Get()) == Identity(other.Get());
    }
    template <class U>
    requires std::is_base_of_v<Object, U>
    bool operator==(const U* raw) const { return Identity(Get()) == Identity(raw); }

    // The same object as another type, or null when it is not one.
    template <class U>
    Ref<U> As() const {
        return Ref<U>(std::dynamic_pointer_cast<U>(Lock()));
    }

    void Reset() { ptr_.reset(); }

private:
    std::shared_ptr<T> Checked() const {
        auto p = Lock();
        if (!p) {
            throw Runtime::NullReferenceException("No object: the reference is null.");
        }
        return p;
    }
    template <class U>
    static const void* Identity(const U* p) {
        return p ? static_cast<const void*>(static_cast<const Object*>(p)) : nullptr;
    }

    std::weak_ptr<T> ptr_;
};

} // namespace Engine
