// Data races planted in our own code, built for the ThreadSanitizer run only: with Qt's own
// functions suppressed, the run must still report each of them. Each test function is run by
// itself: the two planted races are expected to fail, "workersApart" to pass.
//
// ThreadSanitizer can drop a single report (for one, when it cannot restore the earlier
// access's stack), so each canary plants its race afresh in many rounds, as the ticks of a
// canvas would: with halt_on_error the first report ends the process.

#include <QRunnable>
#include <QThread>
#include <QThreadPool>
#include <QtTest>

#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

namespace {

const int rounds = 64;
const int writes = 256;

// A fresh slot each round, so no report is merged with an earlier one of the same address.
int shared[rounds];
int apart[rounds][64];

// Relaxed atomics order nothing for ThreadSanitizer, so waiting on them makes the plain writes
// overlap without hiding the race.
class Writer : public QRunnable
{
public:
    Writer(int *target, std::atomic<int> *started, int expected)
        : target(target), started(started), expected(expected)
    {
        setAutoDelete(false);
    }

    void run() override
    {
        started->fetch_add(1, std::memory_order_relaxed);
        while (started->load(std::memory_order_relaxed) < expected) {
        }
        volatile int *slot = target;
        for (int i = 0; i < writes; ++i)
            *slot = i;
    }

private:
    int *target;
    std::atomic<int> *started;
    int expected;
};

int workerCount()
{
    return std::max(2, QThread::idealThreadCount());
}

// Like a tick: a fresh pool with a parent, its runnables started, waited for, deleted. With
// `race`, every worker writes the round's one slot; without, each writes a slot of its own.
void runWriters(int round, bool race)
{
    const int n = std::min(workerCount(), 64);
    std::atomic<int> started {0};
    std::vector<std::unique_ptr<Writer>> writers;
    for (int i = 0; i < n; ++i)
        writers.emplace_back(new Writer(race ? &shared[round] : &apart[round][i], &started, n));
    QObject owner;
    auto *pool = new QThreadPool(&owner);
    pool->setMaxThreadCount(n);
    for (const auto &writer : writers)
        pool->start(writer.get(), 0);
    pool->waitForDone(-1);
    delete pool;
}

} // namespace

class TestTsanCanary : public QObject
{
    Q_OBJECT

private slots:
    void raceBetweenWorkers();
    void raceWithGuiThread();
    void workersApart();
};

void TestTsanCanary::raceBetweenWorkers()
{
    for (int round = 0; round < rounds; ++round) {
        runWriters(round, true);
        QCOMPARE(shared[round], writes - 1); // read, so the writes stay in the program
    }
}

void TestTsanCanary::raceWithGuiThread()
{
    // One worker writes while the GUI thread, inside the test function, writes too.
    for (int round = 0; round < rounds; ++round) {
        std::atomic<int> started {1};
        QObject owner;
        Writer worker(&shared[round], &started, 2);
        auto *pool = new QThreadPool(&owner);
        pool->start(&worker, 0);
        while (started.load(std::memory_order_relaxed) < 2) {
        }
        volatile int *slot = &shared[round];
        for (int i = 0; i < writes; ++i)
            *slot = i;
        pool->waitForDone(-1);
        delete pool;
        QCOMPARE(shared[round], writes - 1);
    }
}

void TestTsanCanary::workersApart()
{
    for (int round = 0; round < rounds; ++round) {
        runWriters(round, false);
        const int n = std::min(workerCount(), 64);
        for (int i = 0; i < n; ++i)
            QCOMPARE(apart[round][i], writes - 1);
    }
}

QTEST_GUILESS_MAIN(TestTsanCanary)
#include "tst_tsancanary.moc"
