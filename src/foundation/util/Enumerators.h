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

namespace detail {

// What both wrappers share: the inner enumerator, the current item, Reset passed through, and a
// dispose that resets the inner enumerator once and lets go of it and of the wrapper's function.
template <class TIn, class TOut, class Fn>
class WrappingEnumerator : public IEnumerator<TOut> {
public:
    WrappingEnumerator(std::shared_ptr<IEnumerator<TIn>> enumerator, Fn fn)
        : enumerator(std::move(enumerator)), fn(std::move(fn)) {}
    WrappingEnumerator(const WrappingEnumerator&) = delete;
    WrappingEnumerator& operator=(const WrappingEnumerator&) = delete;
    ~WrappingEnumerator() override { Dispose(false); }

    const TOut& Current() const override { return current; }
    void Reset() override {
        if (enumerator)
            enumerator->Reset();
    }
    void Dispose() { Dispose(true); }

protected:
    std::shared_ptr<IEnumerator<TIn>> enumerator;
    Fn fn;
    TOut current{};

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
        fn = nullptr;
    }

    bool disposedValue = false;
};

} // namespace detail

template <class TIn = Runtime::Boxed, class TOut = TIn>
class TransformEnumerator : public detail::WrappingEnumerator<TIn, TOut, std::function<TOut(const TIn&)>> {
    using Base = detail::WrappingEnumerator<TIn, TOut, std::function<TOut(const TIn&)>>;

public:
    TransformEnumerator(std::shared_ptr<IEnumerator<TIn>> enumerator,
                        std::function<TOut(const TIn&)> converter)
        : Base(std::move(enumerator), std::move(converter)) {}

    bool MoveNext() override {
        if (!this->enumerator || !this->enumerator->MoveNext())
            return false;
        this->current = this->fn(this->enumerator->Current());
        return true;
    }
};

template <class T = Runtime::Boxed>
class FilterEnumerator : public detail::WrappingEnumerator<T, T, std::function<bool(const T&)>> {
    using Base = detail::WrappingEnumerator<T, T, std::function<bool(const T&)>>;

public:
    FilterEnumerator(std::shared_ptr<IEnumerator<T>> enumerator, std::function<bool(const T&)> match)
        : Base(std::move(enumerator), std::move(match)) {}

    bool MoveNext() override {
        if (!this->enumerator)
            return false;
        while (this->enumerator->MoveNext()) {
            const T& item = this->enumerator->Current();
            if (this->fn(item)) {
                this->current = item;
                return true;
            }
        }
        return false;
    }
};

} // namespace Orbina::App::Util
