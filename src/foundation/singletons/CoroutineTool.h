#pragma once
// The component on which code that is no component runs its per-frame routines:
// CoroutineTool::Instance()->StartCoroutine(routine).

#include "foundation/singletons/MonoSingleton.h"

namespace Orbina::Framework::Base::Tools {

class CoroutineTool : public Singleton::MonoSingleton<CoroutineTool> {};

} // namespace Orbina::Framework::Base::Tools
