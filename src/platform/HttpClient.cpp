// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/HttpClient.h"

#include "platform/NetworkModule.h"
#include "platform/log/Logger.h"

#include <QTimer>

namespace kavio {

namespace {
// Passes requests to a session that the network module makes on the first send, and answers in its
// place when there is none. In that case send hands out an id of its own, notes it in failing_ and
// lets a zero timer report the failure later. Cancelling takes the id out again, which silences
// the report.
const Logger& log()
{
    static const Logger logger{"Network"};
    return logger;
}

// The ids of failures reported without the module, apart from the session's.
constexpr uint64_t failureBit = uint64_t{1} << 63;
} // namespace

HttpClient::HttpClient()
    : HttpClient(&NetworkModule::api)
{
}

HttpClient::HttpClient(ModuleLoader loader)
    : loader_(std::move(loader))
{
}

HttpClient::~HttpClient() = default;

uint64_t HttpClient::send(const HttpRequest& request, HttpDone done)
{
    if (!tried_) {
        // Set whatever the outcome, so a failed load is not repeated: later sends go straight to
        // the failure path.
        tried_ = true;
        const NetworkModuleApi* api = loader_ ? loader_() : nullptr;
        if (api) {
            session_.reset(api->createSession());
            if (!session_)
                log().error("Can't load the network module: it made no session. Requests fail");
        }
        if (!session_)
            unavailable_ = QStringLiteral("the network module could not be loaded");
    }
    if (session_)
        return session_->send(request, std::move(done));
    const uint64_t id = failureBit | ++nextFailure_;
    failing_.insert(id);
    QTimer::singleShot(0, &failures_, [this, id, done = std::move(done)] {
        // The id is gone when cancel came first. It is erased before the completion runs, so a
        // cancel from inside that finds nothing.
        if (failing_.erase(id) == 0)
            return;
        HttpResponse response;
        response.error = HttpResponse::Error::Unavailable;
        response.errorText = unavailable_;
        if (done)
            done(std::move(response));
    });
    return id;
}

void HttpClient::cancel(uint64_t id)
{
    // The top bit picks the owner: the first failure id is 2^63 + 1 and is looked up in failing_.
    if (id & failureBit)
        failing_.erase(id);
    else if (session_)
        session_->cancel(id);
}

} // namespace kavio
