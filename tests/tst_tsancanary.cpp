// Data races planted in our own code, built for the ThreadSanitizer run only: with Qt's own
// functions suppressed, the run must still report each of them. Each test function is run by
// itself: the two planted races are expected to fail, "workersApart" to pass.

#include <QRunnable>
#include <QThreadPool>
#include <QtTest>

#include <atomic>

namespace {

int shared = 0;
int apart[2] = {0, 0};

// Relaxed atomics order nothing for ThreadSanitizer, so waiting on them makes the plain writes
// overlap without hiding the race.
class Writer : public QRunnable
{
public:
    Writer(int index, bool race, std::atomic<int> *started)
        : index(index), race(race), started(started)
    {
        setAutoDelete(false);
    }

    void run() override
    {
        started->fetch_add(1, std::memory_order_relaxed);
        while (started->load(std::memory_order_relaxed) < 2) {
        }
        for (int i = 0; i < 1000; ++i) {
            if (race)
                shared = index * 1000 + i;
            else
                apart[index] = i;
        }
    }

private:
    int index;
    bool race;
    std::atomic<int> *started;
};

// Like a tick: a fresh pool with a parent, its runnables started, waited for, deleted.
void runTwoWriters(bool race, std::atomic<int> *started)
{
    QObject owner;
    Writer first(0, race, started);
    Writer second(1, race, started);
    auto *pool = new QThreadPool(&owner);
    pool->setMaxThreadCount(2);
    pool->start(&first, 0);
    pool->start(&second, 0);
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
    std::atomic<int> started {0};
    runTwoWriters(true, &started);
    QVERIFY(shared % 1000 == 999); // read, so the writes stay in the program
}

void TestTsanCanary::raceWithGuiThread()
{
    // One worker writes while the GUI thread, inside the test function, writes too.
    std::atomic<int> started {1};
    QObject owner;
    Writer worker(1, true, &started);
    auto *pool = new QThreadPool(&owner);
    pool->start(&worker, 0);
    while (started.load(std::memory_order_relaxed) < 2) {
    }
    for (int i = 0; i < 1000; ++i)
        shared = i;
    pool->waitForDone(-1);
    delete pool;
    QVERIFY(shared % 1000 == 999);
}

void TestTsanCanary::workersApart()
{
    std::atomic<int> started {0};
    runTwoWriters(false, &started);
    QCOMPARE(apart[0], 999);
    QCOMPARE(apart[1], 999);
}

QTEST_GUILESS_MAIN(TestTsanCanary)
#include "tst_tsancanary.moc"
