// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kavio::test {

// A tiny HTTP/1.1 server on 127.0.0.1 (a free port) for the remote playlist
// tests. Each route answers with a fixed reply; a route may instead hold the
// connection open without answering until the server stops.
class LocalHttpServer {
public:
    struct Reply {
        QByteArray head; // status line and headers, without the blank line
        QByteArray body;
        // When set, head and body are not sent.
        bool hang = false;
    };

    LocalHttpServer()
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        int yes = 1;
        ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the kernel pick a free port; getsockname() below reads back which one it
        // took, in network byte order.
        addr.sin_port = 0;
        ::bind(listener_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(listener_, 16);
        socklen_t len = sizeof addr;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
        // Started last, so the socket already listens and port_ no longer changes: url() can read
        // it without the lock.
        acceptor_ = std::thread([this] { acceptLoop(); });
    }

    ~LocalHttpServer()
    {
        {
            // Set under the mutex, so a handler that has just tested stopping_ and is about to
            // sleep can't miss the notification.
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        stopped_.notify_all();
        ::shutdown(listener_, SHUT_RDWR);
        ::close(listener_);
        // Joined before the handlers: once the acceptor has ended, nothing adds to handlers_ and
        // the loop can walk it unlocked.
        acceptor_.join();
        for (auto& t : handlers_)
            t.join();
    }

    void route(const std::string& path, Reply reply)
    {
        std::lock_guard lock(mutex_);
        routes_[path] = std::move(reply);
    }

    static Reply ok(const QByteArray& body, const QByteArray& type = "audio/x-mpegurl")
    {
        // The head ends without a line break because handle() appends the Connection header and
        // the blank line.
        return {"HTTP/1.1 200 OK\r\nContent-Type: " + type + "\r\nContent-Length: " + QByteArray::number(body.size()),
                body};
    }

    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    int requests() const { return requests_; }

private:
    void acceptLoop()
    {
        for (;;) {
            const int fd = ::accept(listener_, nullptr, nullptr);
            if (fd < 0)
                return;
            // Held while the thread is added, so a connection accepted during shutdown is either
            // closed here or joined by the destructor.
            std::lock_guard lock(mutex_);
            if (stopping_) {
                ::close(fd);
                return;
            }
            handlers_.emplace_back([this, fd] { handle(fd); });
        }
    }

    void handle(int fd)
    {
        std::string request;
        char buffer[4096];
        while (request.find("\r\n\r\n") == std::string::npos) {
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            request.append(buffer, static_cast<size_t>(n));
        }
        // Counted before the route is looked up, so unknown paths and held connections count too.
        ++requests_;
        const auto first = request.find(' ');
        const auto second = request.find(' ', first + 1);
        // For "GET /a.m3u HTTP/1.1" the blanks are at 3 and 10, so 6 characters from 4 give
        // "/a.m3u". A query string stays part of the path.
        const std::string path = first == std::string::npos ? "" : request.substr(first + 1, second - first - 1);
        Reply reply{"HTTP/1.1 404 Not Found\r\nContent-Length: 9", "not found"};
        {
            std::unique_lock lock(mutex_);
            if (const auto it = routes_.find(path); it != routes_.end())
                reply = it->second;
            if (reply.hang) {
                // Waiting releases the mutex, so other requests are still answered meanwhile.
                stopped_.wait(lock, [this] { return stopping_; });
                ::close(fd);
                return;
            }
        }
        const QByteArray bytes = reply.head + "\r\nConnection: close\r\n\r\n" + reply.body;
        size_t sent = 0;
        while (sent < size_t(bytes.size())) {
            // May take just part of the bytes, hence the loop. MSG_NOSIGNAL turns a client that
            // hung up into an error return instead of a SIGPIPE that would end the test program.
            const ssize_t n = ::send(fd, bytes.constData() + sent, size_t(bytes.size()) - sent, MSG_NOSIGNAL);
            if (n <= 0)
                break;
            sent += size_t(n);
        }
        ::shutdown(fd, SHUT_WR);
        // Reads until the client closes: closing with unread input can reset the connection and
        // lose the reply's tail.
        while (::recv(fd, buffer, sizeof buffer, 0) > 0) {
        }
        ::close(fd);
    }

    int listener_ = -1;
    int port_ = 0;
    std::thread acceptor_;
    std::vector<std::thread> handlers_;
    std::mutex mutex_;
    std::condition_variable stopped_;
    bool stopping_ = false;
    std::map<std::string, Reply> routes_;
    std::atomic<int> requests_{0};
};

} // namespace kavio::test
