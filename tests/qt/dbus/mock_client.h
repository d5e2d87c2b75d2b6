// Driving python3-dbusmock from a test: its org.freedesktop.DBus.Mock
// interface, and the calls a mock object has seen. dbusmock converts each
// argument to the signature the mock method was given, so the types it logs
// are the mock's, not the caller's; HeldService sees what was really sent.
#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QString>
#include <QStringList>
#include <QVariantList>

// Calls a method of org.freedesktop.DBus.Mock on the mock object at path;
// empty on success, else what went wrong.
QString MockCall(const QDBusConnection& bus, const QString& service, const QString& path,
                 const QString& method, const QVariantList& args, QDBusMessage* reply = nullptr);

// "Member(arg, ...)" for each call, in order; arguments as "int32 0",
// "uint32 1", "true", "'text'" (types as the mock method declares them).
QStringList MockCalls(const QDBusConnection& bus, const QString& service, const QString& path);

// Mock method code that answers with a D-Bus error.
QString RaiseCode(const QString& errorName, const QString& text);
