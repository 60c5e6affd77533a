#pragma once

#include "base/exception.h"

#include <QString>

// The message of the exception of kind E that the call raises; "<no error>" when it raises
// none. An exception of another kind propagates and fails the test.
template <class E = Exception, class Call> QString ErrorOf(Call&& call) {
    try {
        call();
    } catch (const E& e) {
        return e.Message();
    }
    return QStringLiteral("<no error>");
}
