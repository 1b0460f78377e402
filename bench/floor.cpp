// The floor of the full-screen saver's frame rate: per frame only what the saver's design
// makes unavoidable, a new thread pool with QThread::idealThreadCount() empty runnables
// (made, started, waited for, deleted) and one blit of a screen-sized RGB32 image, driven by
// an idle timer like the saver's frame timer. Runs until its window closes or it is told to
// quit; bench/framerate.sh counts its frames. With --verdict=RATIO it prints instead the
// frame-rate goal's verdict on that median ratio saver / floor, for bench/framerate.sh.

#include "emptypool.h"
#include "goals.h"

#include <QApplication>
#include <QDesktopWidget>
#include <QImage>
#include <QPainter>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <cstring>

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
    const char verdict[] = "--verdict=";
    if (argc == 2 && std::strncmp(argv[1], verdict, sizeof(verdict) - 1) == 0) {
        const char *ratio = argv[1] + sizeof(verdict) - 1;
        const Goal &goal = Goals::frameRate;
        std::printf("%s\n",
            goal.verdict(goal.met(std::atof(ratio)), std::string(), std::string(" ") + ratio)
                .c_str());
        return 0;
    }
    QApplication application(argc, argv);
    FloorWidget widget;
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    widget.setGeometry(QApplication::desktop()->screenGeometry(0));
    QT_WARNING_POP
    widget.showFullScreen();
    return application.exec();
}
