#pragma once
// A host call as one line, "Class.member(arguments)", written the way the Java host's record writes
// its calls (texts as they are, booleans and numbers as Java prints them, arrays in brackets, objects
// by their class), so one case compares the desktop host's record and the Java host's alike.

#include <string>

#include "platform/host/DesktopHost.h"
#include "platform/java/JavaObject.h"

namespace HostTests {

inline std::string ArgumentText(const Runtime::Boxed& value) {
    if (value.IsNull())
        return "null";
    if (value.Kind() == Runtime::BoxedKind::Bool)
        return value.RawBool() ? "true" : "false";
    if (auto items = value.As<Runtime::Array<std::string>>()) {
        std::string out = "[";
        for (std::size_t i = 0; i < items->size(); ++i)
            out += (i ? ", " : "") + (*items)[i];
        return out + "]";
    }
    if (auto object = value.As<Java::JavaObject>())
        return object->ClassName();
    return value.ToString();
}

inline std::string CallText(const Host::HostCall& call) {
    std::string text = call.className + "." + call.member + "(";
    for (std::size_t i = 0; i < call.args.size(); ++i)
        text += (i ? ", " : "") + ArgumentText(call.args[i]);
    return text + ")";
}

} // namespace HostTests
