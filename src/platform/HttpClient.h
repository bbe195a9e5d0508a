// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/NetworkModuleApi.h"

#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <set>

namespace kavio {

// HTTP(S) requests for the program's own code, through the network module:
// the module is loaded, and its session made, by the first request, not
// before. When the module can't be loaded every request fails
// (Error::Unavailable, with the loader's logged reason), reported from the
// event loop as any other outcome.
//
// One thread (the main thread): made, used and destroyed there; every
// completion is called there, never from within send. Destroying the
// client ends its requests without calling their completions.
class HttpClient {
public:
    using ModuleLoader = std::function<const NetworkModuleApi*()>;

    HttpClient();
    // For tests: where the module comes from.
    explicit HttpClient(ModuleLoader loader);
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Starts `request`; returns its id for cancel.
    uint64_t send(const HttpRequest& request, HttpDone done);
    // Ends request `id` without calling its completion.
    void cancel(uint64_t id);
    // Whether a request has made the module's session.
    bool isOpen() const { return session_ != nullptr; }

private:
    ModuleLoader loader_;
    bool tried_ = false;
    std::unique_ptr<NetworkSession> session_;
    // The context of the failures reported later; destroyed with the client.
    QObject failures_;
    std::set<uint64_t> failing_;
    uint64_t nextFailure_ = 0;
    QString unavailable_;
};

} // namespace kavio
