// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QObject>
#include <QVariantMap>

#include <vector>

namespace kavio::test {

// Calls into an object of this same process through the bus: the calls
// keep the event loop running while they wait, so the object can answer.
class BusClient {
public:
    BusClient(QDBusConnection connection, QString service, QString path)
        : connection_(std::move(connection))
        , service_(std::move(service))
        , path_(std::move(path))
    {
    }

    QDBusMessage call(const QString& interface, const QString& method, const QVariantList& arguments = {}) const
    {
        QDBusMessage message = QDBusMessage::createMethodCall(service_, path_, interface, method);
        message.setArguments(arguments);
        return connection_.call(message, QDBus::BlockWithGui, 10000);
    }

    QVariantMap getAll(const QString& interface) const
    {
        const QDBusMessage reply = call(QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("GetAll"),
                                        {interface});
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return {};
        return qdbus_cast<QVariantMap>(reply.arguments().at(0));
    }

    QDBusMessage set(const QString& interface, const QString& name, const QVariant& value) const
    {
        return call(QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"),
                    {interface, name, QVariant::fromValue(QDBusVariant(value))});
    }

    const QDBusConnection& connection() const { return connection_; }

private:
    QDBusConnection connection_;
    QString service_;
    QString path_;
};

// A nested a{sv} as it arrives inside a variant.
inline QVariantMap asMap(const QVariant& value) { return qdbus_cast<QVariantMap>(value); }

} // namespace kavio::test
