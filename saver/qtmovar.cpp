#include "saver/qtmovar.h"

#include "saver/flagfile.h"
#include "saver/lookahead.h"
#include "saver/qvmovar.h"
#include "saver/sandrandom.h"

#include <QCoreApplication>
#include <QSettings>
#include <QThread>
#include <QThreadPool>
#include <QTime>

QtMovar::QtMovar(const int &grainCount, QWidget *parent)
    : QtWidget(parent)
    , settingsPath(QCoreApplication::applicationDirPath() + QStringLiteral("/Tolvek.ini"))
    , grainCount(grainCount)
{
    sandSeed(uint(QTime::currentTime().msecsSinceStartOfDay()));
}

QtMovar::~QtMovar()
{
    deleteGrains();
}

void QtMovar::deleteGrains()
{
    for (QvMovar *grain : qAsConst(grains))
        delete grain;
}

void QtMovar::restart()
{
    image->fill(Qt::black);
    deleteGrains();
    // Until each entry holds its new grain, none may point at a deleted one.
    grains.fill(nullptr);
    // No grain may stand outside an image without pixels.
    if (image->isNull()) {
        grains.clear();
        return;
    }
    grains.resize(grainCount);
    for (int i = 0; i < grainCount; ++i) {
        QvMovar *grain = new QvMovar(this, this);
        grains[i] = grain;
        const int row = sandRand() % image->height();
        grain->spawn(row);
        grain->paint();
    }
}

void QtMovar::resizeEvent(QResizeEvent *event)
{
    QtWidget::resizeEvent(event);
    restart();
}

QtMovar::QtRunnableMovar::QtRunnableMovar(QtMovar *canvas, const int &from, const int &to)
    : canvas(canvas), from(from), to(to)
{
    setAutoDelete(false);
}

void QtMovar::QtRunnableMovar::run()
{
    canvas->paintRange(from, to);
}

QVector<QtMovar::Slice> QtMovar::slices(const int &n, const int &k)
{
    QVector<Slice> result;
    if (k < 1)
        return result;
    result.reserve(k);
    // A running sum keeps the longer slices spread out: slice i is [i*n/k, (i+1)*n/k).
    qint32 sum = 0;
    for (int i = 0; i < k; ++i) {
        Slice slice;
        slice.from = sum / k;
        sum += n;
        slice.to = sum / k;
        result.append(slice);
    }
    return result;
}

void QtMovar::advance()
{
    tick(QThread::idealThreadCount());
}

void QtMovar::paintRange(const int &from, const int &to)
{
    // The grains and their pixels were last touched on the GUI thread: ask for them a few
    // grains ahead, so that the misses overlap. Only const access reaches the image here.
    const int ahead = paintPrefetchAhead;
    const QVector<QvMovar *> &all = grains;
    const QImage *canvasImage = image.data();
    const uchar *bits = canvasImage->constBits();
    const qsizetype stride = canvasImage->bytesPerLine();
    for (int i = from; i < to; ++i) {
        if (i + 2 * ahead < to)
            prefetchGrain(all.at(i + 2 * ahead));
        if (i + ahead < to)
            prefetchForWrite(pixelAddress(bits, stride, all.at(i + ahead)));
        all.at(i)->paint();
    }
}

bool QtMovar::moveGrains()
{
    // Each grain's first read is a pixel far from the last one: fetch the pixels of a grain a
    // few places ahead (its column, from its row down as far as one tick can take it), and
    // that grain's own object further ahead, so the misses overlap.
    const int ahead = movePrefetchAhead;
    const int n = grains.size();
    QvMovar *const *all = grains.constData();
    // Read once for all the moves: the grains only write pixels, never the image's layout.
    const QvMovar::Pixels pixels = QvMovar::Pixels::of(image.data());
    const uchar *bits = reinterpret_cast<const uchar *>(pixels.bits);
    const qsizetype stride = pixels.stride * qsizetype(sizeof(QRgb));
    const int lastRow = pixels.height - 1;
    const int maxSteps = QvMovar::maxSteps(pixels.height);
    bool restAtTop = false;
    for (int i = 0; i < n; ++i) {
        if (i + 2 * ahead < n)
            prefetchGrain(all[i + 2 * ahead]);
        if (i + ahead < n)
            prefetchColumn(bits, stride, all[i + ahead], lastRow, maxSteps);
        restAtTop |= all[i]->move(pixels);
    }
    return restAtTop;
}

QtMovar::Runnables QtMovar::makeRunnables(const int &threads)
{
    Runnables runnables;
    if (threads < 1)
        return runnables;
    const QVector<Slice> bounds = slices(grains.size(), threads);
    runnables.reserve(bounds.size());
    for (const Slice &slice : bounds)
        runnables.emplace_back(new QtRunnableMovar(this, slice.from, slice.to));
    return runnables;
}

void QtMovar::runAndWait(QThreadPool *pool, const Runnables &runnables)
{
    for (const auto &runnable : runnables)
        pool->start(runnable.get(), 0);
    pool->waitForDone(-1);
}

namespace {

inline void report(QtMovar::TickObserver *observer, QtMovar::TickPoint point)
{
    if (observer)
        observer->reached(point);
}

} // namespace

void QtMovar::tick(const int &threads, TickObserver *observer)
{
    // Workers must find the vector and the image unshared: neither may detach under them.
    grains.detach();
    image->detach();

    const bool restAtTop = moveGrains();
    report(observer, TickPoint::Moved);

    Runnables runnables = makeRunnables(threads);
    // Declared after the runnables, so an exception deletes the pool (which waits for its
    // workers) before the runnables go.
    QScopedPointer<QThreadPool> pool(new QThreadPool(this));
    runAndWait(pool.data(), runnables);
    for (auto &runnable : runnables)
        runnable.reset();
    report(observer, TickPoint::Painted);

    if (restAtTop) {
        if (observer)
            observer->restarting();
        restart();
    }
    report(observer, TickPoint::RestartDone);
    pool.reset();
}

bool QtMovar::readMovar1()
{
    return readFlag(QStringLiteral("Movar1"));
}

bool QtMovar::readMovar3()
{
    return readFlag(QStringLiteral("Movar3"));
}

void QtMovar::writeMovar1(const bool &value)
{
    writeFlag(QStringLiteral("Movar1"), value);
}

void QtMovar::writeMovar2(const bool &value)
{
    writeFlag(QStringLiteral("Movar2"), value);
}

void QtMovar::writeMovar3(const bool &value)
{
    writeFlag(QStringLiteral("Movar3"), value);
}

bool QtMovar::readFlag(const QString &key)
{
    // A FIFO would block the open, a device could be read without end.
    const QString why = FlagFile::whyNotRead(settingsPath);
    if (!why.isEmpty()) {
        FlagFile::warnSkipped(why, false);
        return false;
    }
    QSettings settings(settingsPath, QSettings::IniFormat, parent());
    return settings.value(key, QVariant()).toBool();
}

void QtMovar::writeFlag(const QString &key, const bool &value)
{
    // QSettings would replace whatever is at the path, or wait for good on its lock.
    const QString why = FlagFile::whyNotWritten(settingsPath);
    if (!why.isEmpty()) {
        FlagFile::warnSkipped(why, true);
        return;
    }
    // The settings object writes the change to the file when it goes.
    QSettings settings(settingsPath, QSettings::IniFormat, parent());
    settings.setValue(key, QVariant(value));
}
