// The floor of the full-screen saver's frame rate: per frame only what the saver's design
// makes unavoidable, a new thread pool with QThread::idealThreadCount() empty runnables
// (made, started, waited for, deleted) and one blit of a screen-sized RGB32 image, driven by
// an idle timer like the saver's frame timer. Runs until its window closes or it is told to
// quit; bench/framerate.sh counts its frames.

#include <QApplication>
#include <QDesktopWidget>
#include <QImage>
#include <QPainter>
#include <QRunnable>
#include <QScopedPointer>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <vector>

namespace {

class EmptyRunnable : public QRunnable
{
public:
    EmptyRunnable() { setAutoDelete(false); }
    void run() override { }
};

class FloorWidget : public QWidget
{
public:
    FloorWidget() : QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    {
        QTimer *timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, &FloorWidget::frame);
        timer->start(0);
    }

protected:
    void resizeEvent(QResizeEvent *) override
    {
        image = QImage(size(), QImage::Format_RGB32);
        image.fill(Qt::black);
    }

    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.drawImage(QPointF(0, 0), image);
    }

private:
    void frame()
    {
        const int threads = QThread::idealThreadCount();
        std::vector<std::unique_ptr<EmptyRunnable>> runnables;
        for (int i = 0; i < threads; ++i)
            runnables.emplace_back(new EmptyRunnable);
        QScopedPointer<QThreadPool> pool(new QThreadPool(this));
        for (const auto &runnable : runnables)
            pool->start(runnable.get(), 0);
        pool->waitForDone(-1);
        runnables.clear();
        pool.reset();
        update();
    }

    QImage image;
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    FloorWidget widget;
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    widget.setGeometry(QApplication::desktop()->screenGeometry(0));
    QT_WARNING_POP
    widget.showFullScreen();
    return application.exec();
}
