// SPDX-License-Identifier: GPL-3.0-or-later
#include "medialibrary/MLRadioSystemResolver.h"

#include <QByteArray>

#include <cstring>

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace kavio {

std::vector<QHostAddress> MLRadioSystemResolver::addresses(const QString& name)
{
    addrinfo hints{};
    hints.ai_flags = 0;
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* list = nullptr;
    std::vector<QHostAddress> result;
    const QByteArray host = name.toUtf8();
    if (getaddrinfo(host.constData(), nullptr, &hints, &list) != 0)
        return result;
    for (const addrinfo* entry = list; entry; entry = entry->ai_next) {
        if (entry->ai_addr && (entry->ai_family == AF_INET || entry->ai_family == AF_INET6))
            result.emplace_back(entry->ai_addr);
    }
    freeaddrinfo(list);
    return result;
}

std::optional<QString> MLRadioSystemResolver::reverseName(const QHostAddress& address)
{
    sockaddr_storage storage{};
    socklen_t length = 0;
    bool ok = false;
    if (address.protocol() == QAbstractSocket::IPv4Protocol) {
        auto* in = reinterpret_cast<sockaddr_in*>(&storage);
        in->sin_family = AF_INET;
        in->sin_addr.s_addr = htonl(address.toIPv4Address(&ok));
        length = sizeof(sockaddr_in);
    } else if (address.protocol() == QAbstractSocket::IPv6Protocol) {
        auto* in6 = reinterpret_cast<sockaddr_in6*>(&storage);
        in6->sin6_family = AF_INET6;
        const Q_IPV6ADDR bytes = address.toIPv6Address();
        std::memcpy(&in6->sin6_addr, bytes.c, sizeof(bytes.c));
        in6->sin6_scope_id = address.scopeId().toUInt();
        length = sizeof(sockaddr_in6);
        ok = true;
    }
    if (!ok)
        return std::nullopt;

    char host[NI_MAXHOST] = {};
    if (getnameinfo(reinterpret_cast<const sockaddr*>(&storage), length, host, sizeof(host), nullptr, 0, NI_NAMEREQD) !=
        0)
        return std::nullopt;
    host[sizeof(host) - 1] = '\0';
    // Invalid UTF-8 sequences become replacement characters, which the
    // server-name check then refuses.
    return QString::fromUtf8(host, static_cast<qsizetype>(std::strlen(host)));
}

} // namespace kavio
