#include "mock_client.h"

#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QDBusVariant>

namespace {

const QString kMock = QStringLiteral("org.freedesktop.DBus.Mock");

QString Written(const QVariant& value)
{
    const QMetaType type = value.metaType();
    if (type == QMetaType::fromType<bool>())
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    if (type == QMetaType::fromType<int>())
        return QStringLiteral("int32 ") + value.toString();
    if (type == QMetaType::fromType<uint>())
        return QStringLiteral("uint32 ") + value.toString();
    if (type == QMetaType::fromType<QString>())
        return u'\'' + value.toString() + u'\'';
    if (type == QMetaType::fromType<QDBusObjectPath>())
        return QStringLiteral("path ") + value.value<QDBusObjectPath>().path();
    return QStringLiteral("<%1>").arg(QString::fromLatin1(type.name()));
}

}  // namespace

QString MockCall(const QDBusConnection& bus, const QString& service, const QString& path,
                 const QString& method, const QVariantList& args, QDBusMessage* reply)
{
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, kMock, method);
    call.setArguments(args);
    const QDBusMessage answer = bus.call(call);
    if (answer.type() != QDBusMessage::ReplyMessage)
        return QStringLiteral("mock %1 %2 %3: %4: %5")
            .arg(service, path, method, answer.errorName(), answer.errorMessage());
    if (reply)
        *reply = answer;
    return {};
}

QStringList MockCalls(const QDBusConnection& bus, const QString& service, const QString& path)
{
    QDBusMessage reply;
    const QString error = MockCall(bus, service, path, QStringLiteral("GetCalls"), {}, &reply);
    if (!error.isEmpty())
        return {error};
    QStringList calls;
    const QDBusArgument log = reply.arguments().value(0).value<QDBusArgument>();
    log.beginArray();
    while (!log.atEnd()) {
        quint64 timestamp = 0;
        QString member;
        QStringList args;
        log.beginStructure();
        log >> timestamp >> member;
        log.beginArray();
        while (!log.atEnd()) {
            QDBusVariant value;
            log >> value;
            args << Written(value.variant());
        }
        log.endArray();
        log.endStructure();
        calls << member + u'(' + args.join(QStringLiteral(", ")) + u')';
    }
    log.endArray();
    return calls;
}

QString RaiseCode(const QString& errorName, const QString& text)
{
    return QStringLiteral("raise dbus.exceptions.DBusException('%1', name='%2')").arg(text, errorName);
}
