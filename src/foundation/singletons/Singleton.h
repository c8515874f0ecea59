#pragma once
// A plain singleton: one shared T (T derives from Singleton<T> and has a public constructor without
// parameters), made on first use. Release() forgets it without disposing it; whoever still holds
// the old object keeps it. Main thread only.

#include <memory>

namespace Orbina::Framework::Base::Singleton {

template <class T>
class Singleton {
public:
    virtual ~Singleton() = default;

    // The shared T, made and initialised (its Init result is not used) on first use.
    static std::shared_ptr<T> Instance() {
        if (!m_instance) {
            auto made = std::make_shared<T>();
            m_instance = made;
            made->Init();
        }
        return m_instance;
    }

    // The next Instance() makes a new T; Dispose is not called.
    static void Release() {
        if (m_instance) {
            m_instance = nullptr;
        }
    }

    // Runs once right after creation.
    virtual bool Init() { return true; }
    // Nothing calls it here; owners that end a singleton's work may.
    virtual void Dispose() {}

protected:
    Singleton() = default;

    static inline std::shared_ptr<T> m_instance;
};

} // namespace Orbina::Framework::Base::Singleton
