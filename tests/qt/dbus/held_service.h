// A service in the test's own thread that answers only when the test says
// so: it stands for a polkit prompt or a desktop that takes its time, and
// records whether each call allowed interactive authorization.
#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#include <QList>
#include <QString>

class HeldService : public QDBusVirtualObject {
public:
    // Owns service on bus and takes every call under root.
    HeldService(QDBusConnection bus, const QString& service, const QString& root)
        : bus_(std::move(bus)), root_(root)
    {
        ok_ = bus_.registerVirtualObject(root, this, QDBusConnection::SubPath) && bus_.registerService(service);
    }
    ~HeldService() override { bus_.unregisterObject(root_); }

    bool Ok() const { return ok_; }
    const QList<QDBusMessage>& Calls() const { return calls_; }

    // Answers call `index`: an empty reply, an object path, one value, or
    // an error.
    void Reply(qsizetype index) { bus_.send(calls_.at(index).createReply()); }
    void ReplyPath(qsizetype index, const QString& path) { ReplyValue(index, QVariant::fromValue(QDBusObjectPath(path))); }
    void ReplyValue(qsizetype index, const QVariant& value) { bus_.send(calls_.at(index).createReply(value)); }
    void Fail(qsizetype index, const QString& name, const QString& text)
    {
        bus_.send(calls_.at(index).createErrorReply(name, text));
    }

    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection&) override
    {
        message.setDelayedReply(true);
        calls_ << message;
        return true;
    }

private:
    QDBusConnection bus_;
    QString root_;
    bool ok_ = false;
    QList<QDBusMessage> calls_;
};
