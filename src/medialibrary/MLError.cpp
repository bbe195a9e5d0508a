// SPDX-License-Identifier: GPL-3.0-or-later
#include "medialibrary/MLError.h"

namespace kavio {

// Maps each MLError to a string literal, valid for the program's lifetime, with a fallback for
// other values.
const char* description(MLError error)
{
    switch (error) {
    case MLError::noConnection:
        return "No SQLite connection";
    case MLError::operationCancelled:
        return "Operation cancelled";
    }
    return "Unknown library error";
}

} // namespace kavio
