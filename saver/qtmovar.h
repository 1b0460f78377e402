#ifndef QTMOVAR_H
#define QTMOVAR_H

#include "saver/qtwidget.h"

#include <QRunnable>
#include <QString>
#include <QVector>

#include <memory>
#include <vector>

class QThreadPool;
class QvMovar;

// The falling-grain canvas: a fixed number of grains scattered over a black image whenever
// the canvas is sized, moved on the GUI thread and repainted in parallel slices every tick.
class QtMovar : public QtWidget
{
    Q_OBJECT

public:
    explicit QtMovar(const int &grainCount, QWidget *parent = nullptr);
    ~QtMovar() override;

    void restart();
    void paintRange(const int &from, const int &to);

    // The run-state flags in Tolvek.ini beside the executable, seen by every instance:
    // "Movar1" while a full-screen saver runs, "Movar2" while a preview runs, "Movar3" while
    // an about dialog is open. A missing file or key reads as false.
    bool readMovar1();
    bool readMovar3();
    void writeMovar1(const bool &value);
    void writeMovar2(const bool &value);
    void writeMovar3(const bool &value);

    // Repaints the grains [from, to) of its canvas on a pool thread.
    class QtRunnableMovar : public QRunnable
    {
    public:
        QtRunnableMovar(QtMovar *canvas, const int &from, const int &to);
        void run() override;

        QtMovar *canvas;
        qint32 from;
        qint32 to;
    };

    struct Slice
    {
        qint32 from;
        qint32 to;
    };
    // The k contiguous slices of n grains that one tick paints; none when k < 1.
    static QVector<Slice> slices(const int &n, const int &k);

    // Where a tick stands, told in this order in every tick: the move phase is done; the
    // paint phase is done (its runnables deleted, its pool not yet); the restart step is done
    // (whether or not a grain asked for one).
    enum class TickPoint { Moved, Painted, RestartDone };
    // Told by tick() when its phases end, so that the benchmark times the saver's own tick.
    class TickObserver
    {
    public:
        virtual ~TickObserver() = default;
        virtual void reached(TickPoint point) = 0;
        // Told between Painted and RestartDone when a grain rested at the top and the tick
        // starts the fall afresh; not told otherwise.
        virtual void restarting() { }
    };

protected:
    void resizeEvent(QResizeEvent *event) override;
    void advance() override;

    // One tick with `threads` paint slices; advance() passes QThread::idealThreadCount() and
    // no observer.
    void tick(const int &threads, TickObserver *observer = nullptr);

    using Runnables = std::vector<std::unique_ptr<QtRunnableMovar>>;
    // The phases of a tick, in order.
    bool moveGrains();
    Runnables makeRunnables(const int &threads);
    static void runAndWait(QThreadPool *pool, const Runnables &runnables);

    QString settingsPath;
    int grainCount;
    // Made with the canvas as their parent, but deleted by the canvas itself (on restart and
    // in its destructor), before QObject would delete them as children.
    QVector<QvMovar *> grains;

private:
    void deleteGrains();
    bool readFlag(const QString &key);
    void writeFlag(const QString &key, const bool &value);
};

#endif // QTMOVAR_H
