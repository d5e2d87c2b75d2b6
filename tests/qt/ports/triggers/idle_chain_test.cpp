// LinuxIdleMonitor's order with providers that follow a script: which are
// asked, in which order, and what each query reads.
#include "ports/triggers/idle/linux_idle_monitor.h"
#include "written_reading.h"

#include <QObject>
#include <QTest>
#include <QTimer>

#include <memory>
#include <optional>
#include <vector>

using offtide::IdleReading;
using offtide::qt::IdleProvider;
using offtide::qt::LinuxIdleMonitor;

namespace {

// Answers its script in turn, one word per question: a number of
// milliseconds, or "u" for Unknown("p<index> cannot"); at once, or from the
// event loop. Every question goes into asked.
class ScriptedProvider : public IdleProvider {
public:
    // asked is kept by reference and shared by the providers of one chain, which is what puts
    // their questions in one order. The list has to outlive them.
    ScriptedProvider(int index, QStringList script, bool later, QStringList& asked)
        : index_(index), script_(std::move(script)), later_(later), asked_(asked)
    {
    }

    void Query(Done done) override
    {
        asked_ << QString::number(index_);
        // A script that has run out answers "u", so one question too many does not crash; it shows
        // up in asked instead.
        const QString word = script_.isEmpty() ? QStringLiteral("u") : script_.takeFirst();
        const IdleReading reading = word == QLatin1String("u")
                                        ? IdleReading::Unknown("p" + std::to_string(index_) + " cannot")
                                        : IdleReading::Idle(word.toLongLong());
        // The timer is bound to context_, so an answer still waiting is dropped when the provider
        // is destroyed. done is copied, as Query returns before it runs.
        if (later_)
            QTimer::singleShot(0, &context_, [done, reading] { done(reading); });
        else
            done(reading);
    }

private:
    int index_;
    QStringList script_;
    bool later_;
    QStringList& asked_;
    QObject context_;
};

}  // namespace

class IdleChainTest : public QObject {
    Q_OBJECT

private slots:
    void order_data();
    void order();
};

void IdleChainTest::order_data()
{
    // One script per provider; per query, the providers asked and what it read.
    QTest::addColumn<QStringList>("scripts");
    QTest::addColumn<QStringList>("queries");
    QTest::newRow("the first answers: the others are never asked")
        << QStringList{"10 20", "99"} << QStringList{"0 -> 10", "0 -> 20"};
    QTest::newRow("an answer of 0 ms is an answer") << QStringList{"0", "99"} << QStringList{"0 -> 0"};
    QTest::newRow("the first cannot: the second answers and is kept")
        << QStringList{"u 99", "10 20"} << QStringList{"0,1 -> 10", "1 -> 20"};
    // Query one: p0 says "u", p1 says 10 and is kept. Query two: p1 is asked first and says "u",
    // then p0 says 30 and is kept. Query three asks p0 alone and reads 40, so p1's 99 stays
    // unused.
    QTest::newRow("the kept one stops: the others in their order, and the first is kept again")
        << QStringList{"u 30 40", "10 u 99"} << QStringList{"0,1 -> 10", "1,0 -> 30", "0 -> 40"};
    QTest::newRow("the kept one stops: past the first, to the third")
        << QStringList{"u u", "10 u", "50 60"} << QStringList{"0,1 -> 10", "1,0,2 -> 50", "2 -> 60"};
    QTest::newRow("none answers: every reason in order, and all are asked again")
        << QStringList{"u u", "u u"}
        << QStringList{"0,1 -> ?p0 cannot; p1 cannot", "0,1 -> ?p0 cannot; p1 cannot"};
    // In the second query p1, the kept one, gives its reason first, then p0 and p2. Nobody is kept
    // after that, so the third query goes 0,1,2, and the fourth stops at p0's 7.
    QTest::newRow("the kept one stops and none answers: from the first again")
        << QStringList{"u u u 7", "10 u u", "u u u"}
        << QStringList{"0,1 -> 10", "1,0,2 -> ?p1 cannot; p0 cannot; p2 cannot",
                       "0,1,2 -> ?p0 cannot; p1 cannot; p2 cannot", "0 -> 7"};
}

void IdleChainTest::order()
{
    QFETCH(QStringList, scripts);
    QFETCH(QStringList, queries);
    // The same rows hold for answers given inside Query and for answers from the event loop, where
    // the monitor has to carry its place in the chain from one event to the next.
    for (const bool later : {false, true}) {
        // Declared before the monitor, which owns the providers that write to it, and so destroyed
        // after them.
        QStringList asked;
        std::vector<std::unique_ptr<IdleProvider>> providers;
        for (int i = 0; i < scripts.size(); ++i)
            providers.push_back(std::make_unique<ScriptedProvider>(i, scripts[i].split(u' '), later, asked));
        LinuxIdleMonitor monitor(std::move(providers));
        for (const QString& expected : queries) {
            // Only the list of questions starts afresh; the monitor and the scripts carry over,
            // since each query depends on whom the one before it kept.
            asked.clear();
            // A list, not a single value, so that a second answer to one query is counted and not
            // written over the first.
            std::vector<IdleReading> readings;
            monitor.Query([&readings](IdleReading reading) { readings.push_back(std::move(reading)); });
            QTRY_VERIFY(!readings.empty());
            // Once only: nothing more comes once the events are handled.
            QCoreApplication::processEvents();
            QCOMPARE(readings.size(), std::size_t(1));
            QCOMPARE(asked.join(u',') + QStringLiteral(" -> ") + Written(readings[0]), expected);
        }
    }
}

QTEST_GUILESS_MAIN(IdleChainTest)
#include "idle_chain_test.moc"
