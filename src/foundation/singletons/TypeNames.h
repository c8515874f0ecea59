#pragma once
// Names of C++ types as the scene and the logs show them: the registry's names when the type is
// registered, otherwise the compiler's own name of the type.

#include <string>
#include <typeinfo>

namespace Orbina::Framework::Base::Singleton {

// The class name without namespace ("Scheduler"), e.g. for the scene object a singleton lives on.
std::string ShortTypeName(const std::type_info& type);
// The name with its namespaces ("Orbina.Framework.Schedulers.Scheduler" when registered, else the
// C++ spelling "Orbina::Framework::Schedulers::Scheduler").
std::string FullTypeName(const std::type_info& type);

} // namespace Orbina::Framework::Base::Singleton
