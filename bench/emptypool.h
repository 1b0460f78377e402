#ifndef EMPTYPOOL_H
#define EMPTYPOOL_H

// The paint phase without its work, shared by the tick benchmark and the frame-rate floor.

#include <QObject>
#include <QRunnable>
#include <QScopedPointer>
#include <QThread>
#include <QThreadPool>

#include <memory>
#include <vector>

class EmptyRunnable : public QRunnable
{
public:
    explicit EmptyRunnable(const QThread **ranOn = nullptr) : ranOn(ranOn) { setAutoDelete(false); }
    void run() override
    {
        if (ranOn)
            *ranOn = QThread::currentThread();
    }

private:
    const QThread **ranOn;
};

// A new pool with the given parent runs `runnables` and is waited for; `done` then sees them
// before they are deleted, and the pool after them, in the tick's order.
template<typename Runnable, typename Done>
void poolCycle(std::vector<std::unique_ptr<Runnable>> &runnables, QObject *parent, Done done)
{
    QScopedPointer<QThreadPool> pool(new QThreadPool(parent));
    for (const auto &runnable : runnables)
        pool->start(runnable.get(), 0);
    pool->waitForDone(-1);
    done();
    runnables.clear();
    pool.reset();
}

// `threads` empty runnables and a new pool with the given parent, made, started, waited for
// and deleted in the tick's order. With `ranOn`, each runnable notes there the thread it ran on.
inline void emptyPoolCycle(
    int threads, QObject *parent = nullptr, std::vector<const QThread *> *ranOn = nullptr)
{
    if (ranOn)
        ranOn->assign(size_t(threads), nullptr);
    std::vector<std::unique_ptr<EmptyRunnable>> runnables;
    for (int i = 0; i < threads; ++i)
        runnables.emplace_back(new EmptyRunnable(ranOn ? &(*ranOn)[size_t(i)] : nullptr));
    poolCycle(runnables, parent, [] {});
}

#endif // EMPTYPOOL_H
