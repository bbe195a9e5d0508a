// SPDX-License-Identifier: GPL-3.0-or-later
#include "medialibrary/MLRadioDnsHelper.h"

#include "platform/QtLogText.h"

#include <QRandomGenerator>

namespace kavio {

namespace {

// Turns the directory's DNS name into the base URL of one API server. resolveBaseURL drives it:
// lookupServers asks the resolver and passes each name through serverName, pickServer chooses one
// at random, and baseURL builds the text. The fallback hosts step in when no name survives, and
// they don't go through the name check.
bool isLabel(QStringView label)
{
    if (label.isEmpty() || label.size() > 63 || label.front() == u'-' || label.back() == u'-')
        return false;
    for (const QChar c : label) {
        const bool ok = (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'-';
        if (!ok)
            return false;
    }
    return true;
}

// A refused name as it may be logged: control characters and anything
// beyond ASCII are escaped, and a very long name is cut.
QString printable(const QString& name)
{
    QString result;
    for (const QChar c : name.left(300)) {
        if (c.unicode() < 0x20 || c.unicode() >= 0x7f)
            result += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        else
            result += c;
    }
    return result;
}

} // namespace

std::optional<QString> MLRadioDnsHelper::serverName(const QString& name, const QString& domain)
{
    QString host = name.toLower();
    // Resolvers may write a full name with a final dot, which would defeat the suffix comparison
    // below.
    if (host.endsWith(u'.'))
        host.chop(1);
    const QString zone = domain.toLower();
    if (host.isEmpty() || host.size() > 253 || zone.isEmpty())
        return std::nullopt;
    // The dot in front of the domain matters: "xapi.radio-browser.info" ends in the domain's text
    // but lies outside it.
    if (host != zone && !host.endsWith(u'.' + zone))
        return std::nullopt;
    for (const QStringView label : QStringView(host).split(u'.')) {
        if (!isLabel(label))
            return std::nullopt;
    }
    return host;
}

QStringList MLRadioDnsHelper::lookupServers(MLRadioResolver& resolver, const MLRadioDirectory& directory,
                                            const Logger& log)
{
    QStringList servers;
    for (const QString& address : resolver.addresses(directory.dnsName)) {
        // One blocking reverse look-up per address, so the waits add up. An address without a name
        // is skipped silently; only refused names are logged.
        const std::optional<QString> name = resolver.reverseName(address);
        if (!name)
            continue;
        if (const auto host = serverName(*name, directory.domain))
            servers.append(*host);
        else
            log.info("Ignored server name outside the directory's domain: %@", {printable(*name)});
    }
    return servers;
}

QString MLRadioDnsHelper::pickServer(const QStringList& servers, const QStringList& fallback)
{
    if (servers.isEmpty())
        return fallback.isEmpty() ? QString() : fallback.front();
    // The bound is exclusive: two servers give 0 or 1. The empty list has to be handled above,
    // since it has no valid index.
    const auto index = QRandomGenerator::system()->bounded(static_cast<quint32>(servers.size()));
    return servers.at(static_cast<qsizetype>(index));
}

QString MLRadioDnsHelper::resolveBaseURL(MLRadioResolver& resolver, const MLRadioDirectory& directory,
                                         const Logger& log)
{
    QStringList servers = lookupServers(resolver, directory, log);
    // Putting the fallback hosts in the list lets pickServer spread the load over them; its own
    // fallback would take the first one. At least one fallback host is needed for the URL to have
    // a host in every case.
    if (servers.isEmpty())
        servers = directory.fallbackHosts;
    log.debug("Founded Radio Browser API servers: %@", {servers.join(QStringLiteral(", "))});
    return baseURL(pickServer(servers, directory.fallbackHosts), directory.port);
}

QString MLRadioDnsHelper::baseURL(const QString& host, int port)
{
    if (port == 443)
        return QStringLiteral("https://%1/json").arg(host);
    return QStringLiteral("https://%1:%2/json").arg(host).arg(port);
}

} // namespace kavio
