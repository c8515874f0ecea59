#pragma once
// The enumerator protocol (advance, current item, reset) and two wrappers over another enumerator:
// TransformEnumerator yields converter(item) for every item, FilterEnumerator the items for which
// match(item) is true. The typed forms take their item types; the untyped forms (no template
// arguments) enumerate boxed values. Disposing a wrapper, or destroying one that was not disposed,
// resets the inner enumerator once and lets go of it and of the function.

#include <functional>
#include <memory>
#include <utility>

#include "platform/runtime/Boxed.h"

namespace Orbina::App::Util {

template <class T = Runtime::Boxed>
class IEnumerator {
public:
    virtual ~IEnumerator() = default;
    virtual bool MoveNext() = 0;
    virtual const T& Current() const = 0;
    virtual void Reset() = 0;
};

template <class TIn = Runtime::Boxed, class TOut = TIn>
class TransformEnumerator : public IEnumerator<TOut> {
public:
    TransformEnumerator(std::shared_ptr<IEnumerator<TIn>> enumerator,
                        std::function<TOut(const TIn&)> converter)
        : enumerator(std::move(enumerator)), converter(std::move(converter)) {}
    TransformEnumerator(const TransformEnumerator&) = delete;
    TransformEnumerator& operator=(const TransformEnumerator&) = delete;
    ~TransformEnumerator() override { Dispose(false); }

    bool MoveNext() override {
        if (!enumerator || !enumerator->MoveNext())
            return false;
        current = converter(enumerator->Current());
        return true;
    }
    const TOut& Current() const override { return current; }
    void Reset() override {
        if (enumerator)
            enumerator->Reset();
    }
    void Dispose() { Dispose(true); }

private:
    void Dispose(bool disposing) {
        if (disposedValue)
            return;
        disposedValue = true;
        if (enumerator) {
            try {
                enumerator->Reset();
            } catch (...) {
                if (disposing)
                    throw;
            }
        }
        enumerator.reset();
        converter = nullptr;
    }

    std::shared_ptr<IEnumerator<TIn>> enumerator;
    std::function<TOut(const TIn&)> converter;
    TOut current{};
    bool disposedValue = false;
};

template <class T = Runtime::Boxed>
class FilterEnumerator : public IEnumerator<T> {
public:
    FilterEnumerator(std::shared_ptr<IEnumerator<T>> enumerator, std::function<bool(const T&)> match)
        : enumerator(std::move(enumerator)), match(std::move(match)) {}
    FilterEnumerator(const FilterEnumerator&) = delete;
    FilterEnumerator& operator=(const FilterEnumerator&) = delete;
    ~FilterEnumerator() override { Dispose(false); }

    bool MoveNext() override {
        if (!enumerator)
            return false;
        while (enumerator->MoveNext()) {
            const T& item = enumerator->Current();
            if (match(item)) {
                current = item;
                return true;
            }
        }
        return false;
    }
    const T& Current() const override { return current; }
    void Reset() override {
        if (enumerator)
            enumerator->Reset();
    }
    void Dispose() { Dispose(true); }

private:
    void Dispose(bool disposing) {
        if (disposedValue)
            return;
        disposedValue = true;
        if (enumerator) {
            try {
                enumerator->Reset();
            } catch (...) {
                if (disposing)
                    throw;
            }
        }
        enumerator.reset();
        match = nullptr;
    }

    std::shared_ptr<IEnumerator<T>> enumerator;
    std::function<bool(const T&)> match;
    T current{};
    bool disposedValue = false;
};

} // namespace Orbina::App::Util
