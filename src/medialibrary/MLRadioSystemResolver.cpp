// SPDX-License-Identifier: GPL-3.0-or-later
#include "medialibrary/MLRadioSystemResolver.h"

#include <QByteArray>

#include <cstring>

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace kavio {

// Asks the system's resolver in both directions through its blocking C calls. A name becomes a
// list of numeric addresses, and each of those texts can go back into reverseName to get a host
// name. No state is kept between calls, and the address lists the system allocates are freed
// within the call that got them.
std::vector<QString> MLRadioSystemResolver::addresses(const QString& name)
{
    addrinfo hints{};
    hints.ai_flags = 0;
    hints.ai_family = AF_UNSPEC;
    // Without a socket type the system may list the same address once for each type.
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* list = nullptr;
    std::vector<QString> result;
    const QByteArray host = name.toUtf8();
    if (getaddrinfo(host.constData(), nullptr, &hints, &list) != 0)
        return result;
    for (const addrinfo* entry = list; entry; entry = entry->ai_next) {
        if (!entry->ai_addr || (entry->ai_family != AF_INET && entry->ai_family != AF_INET6))
            continue;
        char text[NI_MAXHOST] = {};
        // NI_NUMERICHOST only formats the address, with no look-up. An entry that can't be
        // formatted is left out.
        if (getnameinfo(entry->ai_addr, entry->ai_addrlen, text, sizeof(text), nullptr, 0, NI_NUMERICHOST) == 0)
            result.push_back(QString::fromLatin1(text, static_cast<qsizetype>(::strnlen(text, sizeof(text)))));
    }
    freeaddrinfo(list);
    return result;
}

std::optional<QString> MLRadioSystemResolver::reverseName(const QString& address)
{
    // Numeric only: nothing here may make a forward look-up.
    addrinfo hints{};
    hints.ai_flags = AI_NUMERICHOST;
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    const QByteArray text = address.toLatin1();
    // An embedded null would end the C string early, so the text after it would go unseen. A
    // failed getaddrinfo leaves no list to free.
    if (address.isEmpty() || address.contains(QChar(0)) || getaddrinfo(text.constData(), nullptr, &hints, &list) != 0 ||
        !list)
        return std::nullopt;
    char host[NI_MAXHOST] = {};
    // NI_NAMEREQD makes a missing name a failure; otherwise the numeric address would come back as
    // if it were a name.
    const bool named = list->ai_addr &&
                       getnameinfo(list->ai_addr, list->ai_addrlen, host, sizeof(host), nullptr, 0, NI_NAMEREQD) == 0;
    // The name is already copied into the buffer, so the list is freed before either return.
    freeaddrinfo(list);
    if (!named)
        return std::nullopt;
    host[sizeof(host) - 1] = '\0';
    // Invalid UTF-8 sequences become replacement characters, which the
    // server-name check then refuses.
    return QString::fromUtf8(host, static_cast<qsizetype>(std::strlen(host)));
}

} // namespace kavio
