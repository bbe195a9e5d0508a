// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <functional>
#include <map>
#include <set>
#include <vector>

namespace kavio {

// Deleting the files of queue entries from disk. The deletion itself is a
// service outside the queue (the host's file services, which ask the user
// and move files to the trash or delete them as the settings say); this
// hands it the files and says which are gone, so the queue drops every
// entry of those files.
//
// Threads: setService() under the queue's barrier, before the first use;
// deleteFiles() on the main thread (the service asks the user).
class PlaylistFileDeletion {
public:
    // Index -> path of the files to delete; answers the indexes whose files are gone.
    using Service = std::function<std::vector<int>(const std::map<int, QString>&)>;

    void setService(Service service) { service_ = std::move(service); }

    // Has the service delete `files` and answers the paths of those gone
    // (none without a service; indexes it answers that `files` doesn't
    // hold are ignored).
    std::set<QString> deleteFiles(const std::map<int, QString>& files) const;

private:
    Service service_;
};

} // namespace kavio
