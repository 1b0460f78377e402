// The floor of the full-screen saver's frame rate: per frame only what the saver's design
// makes unavoidable, a new thread pool with QThread::idealThreadCount() empty runnables
// (made, started, waited for, deleted) and one blit of a screen-sized RGB32 image, driven by
// an idle timer like the saver's frame timer. Runs until its window closes or it is told to
// quit; bench/framerate.sh counts its frames.

#include "emptypool.h"

#include <QApplication>
#include <QDesktopWidget>
#include <QImage>
#include <QPainter>
#include <QThread>
#include <QTimer>
#include <QWidget>

namespace {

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
        emptyPoolCycle(QThread::idealThreadCount(), this);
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
