/*
 * Reports a bad script argument, turning the zero-based stack index into a one-based number: index
 * 0 gives "Argument 1".
 */
#include "platform/runtime/TypeRegistry.h"

namespace Runtime {

void ThrowScriptArgument(std::string_view expected, int index) {
    throw ArgumentException("Argument " + std::to_string(index + 1) + ": " + std::string(expected) +
                            " expected.");
}

} // namespace Runtime
