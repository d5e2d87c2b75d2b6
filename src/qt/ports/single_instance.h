// One Offtide per desktop session. The first start owns a well-known name
// on the session bus and takes command lines from later starts; a later
// start hands its own over and hears back what became of it. This only
// finds out how the claim went; what a start then does is the core's rule
// (instance.h).
#pragma once

#include "dbus/call.h"
#include "instance.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QTimer;

namespace offtide::qt {

class InstanceEndpoint;

class SingleInstance : public QObject {
    Q_OBJECT
public:
    using Role = offtide::InstanceClaim;
    // Judges a later start's command line (UTF-8, possibly empty) and says,
    // once, why it was not used; empty when it was, or when it was bare. The
    // answer may come later (a sleep waits for the system's word on it),
    // within kAbilityAnswerMs.
    using Answer = std::function<void(std::string)>;
    using Judge = std::function<void(const std::vector<std::string>&, Answer)>;

    static const QString kServiceName;
    static const QString kObjectPath;
    static const QString kInterface;
    // How long a start waits for the session bus to take its claim (the
    // connection and RequestName's answer); past it, this start runs alone.
    // A bus answers in milliseconds when it answers at all.
    static constexpr int kClaimBoundMs = 2000;
    // How long a later start waits for the running Offtide to answer its
    // hand-over; past it, that one counts as not answering. Longer than the
    // running one may wait for the system's word on a sleep.
    static constexpr int kHandOverAnswerMs = offtide::kAbilityAnswerMs + 1000;

    // busBoundMs: tests that are not about the bound give a long one, so a
    // loaded machine cannot turn their start into one that runs alone.
    explicit SingleInstance(BusOpener bus, QObject* parent = nullptr,
                            int busBoundMs = kClaimBoundMs);
    ~SingleInstance() override;

    // Call once. Returns at once; claimed comes later, from the event loop,
    // once; a start that gets no word from the session bus within the bound
    // runs alone. args are the command line after the
    // program's path, in UTF-8.
    void Claim(const std::vector<std::string>& args);

    // Who judges later starts' command lines; set before claimed(First).
    void SetJudge(Judge judge) { judge_ = std::move(judge); }

    // After claimed(HandedOver): what the running Offtide said of our
    // command line (empty: used).
    const std::string& HandOverAnswer() const { return answer_; }
    // After claimed(Alone): the session bus did not answer in time.
    bool TimedOut() const { return timedOut_; }

signals:
    void claimed(SingleInstance::Role role);

private:
    friend class InstanceEndpoint;
    void Connected(const QDBusConnection& bus);
    // A new endpoint, exported; the last one, if any, unexported first.
    bool Export();
    void Unexport();
    void RequestName();
    void Answered(const QDBusMessage& reply);
    // Asks who holds the name, and hands over only to our own user's.
    void HandOver();
    void HandOverTo(const QString& owner);
    void HandOverFailed(const QDBusError& error);
    void Finish(Role role);
    // Holding the name: ask for it again on each new connection.
    void Keep();
    void Reclaim();

    BusOpener bus_;
    QDBusConnection connection_{QString()};
    // Deleted from the event loop: a call to it may be on its way.
    struct EndpointGone {
        void operator()(InstanceEndpoint* endpoint) const;
    };
    std::unique_ptr<InstanceEndpoint, EndpointGone> endpoint_;
    QTimer* bound_ = nullptr;
    QElapsedTimer started_;
    QTimer* retry_ = nullptr;
    int retryMs_ = 0;
    Judge judge_;
    QStringList args_;
    std::string answer_;
    bool done_ = false;
    bool timedOut_ = false;
    // RequestName was answered: the bus bound is over.
    bool answered_ = false;
    int busBoundMs_;
    // The name is ours (or was, before the connection was lost).
    bool owner_ = false;
    // RequestName is asked again once after a failed hand-over, for an
    // owner that ended meanwhile: then this start is the first.
    int passes_ = 0;
    // The failed hand-over found nobody owning the name.
    bool ownerLeft_ = false;
};

}  // namespace offtide::qt
