/*
 * Empties the script source its type leaves unused and never touches the path.
 */
#include "framework/behaviours/ScriptReference.h"

namespace Orbina::Framework::Lunexs::Views {

void ScriptReference::Clear() {
    if (type == ScriptReferenceType::Filename)
        text.reset();
    else
        filename.clear();
}

} // namespace Orbina::Framework::Lunexs::Views
