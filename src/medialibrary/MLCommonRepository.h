#pragma once

#include "medialibrary/MLCommonItemType.h"

#include <QString>

#include <cstdint>
#include <memory>

namespace kavio {

class MLConnection;

// Name-to-id lookups on the four name tables (artists, albums, genres,
// mediaTypes). Any thread; every call holds the connection's lock.
class MLCommonRepository {
public:
    explicit MLCommonRepository(std::shared_ptr<MLConnection> connection);

    // The id of the row named exactly `name` (no case folding: Queen and
    // queen are two artists), creating the row when there is none. Throws
    // SQLite::Exception.
    std::int64_t getOrCreateId(MLCommonItemType type, const QString& name);

private:
    std::shared_ptr<MLConnection> connection_;
};

} // namespace kavio
