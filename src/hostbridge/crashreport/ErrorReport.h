#pragma once
// ErrorReport: the log-message fragments the crash reporter must not report.
//
// The list is replaced, never changed in place, so a reader on another thread sees the old or the
// new list whole.

#include <memory>
#include <string>
#include <vector>

class ErrorReport {
public:
    ErrorReport() = delete;

    // The fragments, in order.
    static std::shared_ptr<const std::vector<std::string>> errors();
    // True when value contains (ordinal) any fragment.
    static bool IsFilter(const std::string& value);
    // Appends value unless it is already listed (exact match).
    static void SetErrorRegularFilter(const std::string& value);
};
