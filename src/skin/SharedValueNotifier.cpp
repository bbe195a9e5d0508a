/*
 * Holds the one notifier, created on first use, that all callers share.
 */
#include "skin/SharedValueNotifier.h"

namespace kavio {

SharedValueNotifier& SharedValueNotifier::instance()
{
    static SharedValueNotifier notifier;
    return notifier;
}

} // namespace kavio
