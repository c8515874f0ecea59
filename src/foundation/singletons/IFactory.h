#pragma once
// Factories: makers of new members for the pools.

#include "platform/engine/Object.h"

namespace Orbina::Factory {

template <class T>
class IFactory {
public:
    virtual ~IFactory() = default;
    virtual T Create() = 0;
};

// A factory that is an engine object, so that scenes can hold one.
template <class T>
class FactoryObject : public Engine::Object, public IFactory<T> {
public:
    T Create() override = 0;

protected:
    FactoryObject() = default;
};

} // namespace Orbina::Factory
