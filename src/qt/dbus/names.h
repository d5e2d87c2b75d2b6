// The bus daemon's own names, for the calls the Linux program makes to the
// bus itself (ListNames, RequestName, GetConnectionUnixUser) and the errors
// it answers with.
#pragma once

#include <QDBusMessage>
#include <QString>

namespace offtide::qt {

inline const QString kBusService = QStringLiteral("org.freedesktop.DBus");
inline const QString kBusPath = QStringLiteral("/org/freedesktop/DBus");
inline const QString kBusInterface = QStringLiteral("org.freedesktop.DBus");

inline const QString kErrorUnknownMethod = QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod");
inline const QString kErrorServiceUnknown = QStringLiteral("org.freedesktop.DBus.Error.ServiceUnknown");
inline const QString kErrorNameHasNoOwner = QStringLiteral("org.freedesktop.DBus.Error.NameHasNoOwner");

// A call to one of the bus daemon's methods.
inline QDBusMessage BusDaemonCall(const QString& method)
{
    return QDBusMessage::createMethodCall(kBusService, kBusPath, kBusInterface, method);
}

}  // namespace offtide::qt
