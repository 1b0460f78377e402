#include "saver/qtwidget.h"

#include <QCoreApplication>
#include <QPainter>
#include <QTimer>

QtWidget::QtWidget(QWidget *parent)
    : QWidget(parent, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setAttribute(Qt::WA_MouseTracking);
    image.reset(new QImage(width(), height(), QImage::Format_RGB32));

    QTimer *timer = new QTimer(this);
    // The string form binds to the slot this class has now: QtWidget::slotTimer(), even in a
    // subclass (the preview) that declares a slotTimer() of its own.
    connect(timer, SIGNAL(timeout()), this, SLOT(slotTimer()));
    timer->start();
}

QtWidget::~QtWidget() { }

QImage *QtWidget::getImage() const
{
    return image.data();
}

void QtWidget::slotTimer()
{
    // A canvas without pixels has nothing to step or show.
    if (image->isNull())
        return;
    advance();
    update();
}

void QtWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.drawImage(0, 0, *image);
}

void QtWidget::resizeEvent(QResizeEvent *)
{
    const QSize size(width(), height());
    if (size.isEmpty()) {
        *image = QImage();
    } else if (image->isNull()) {
        // Scaling a null image stays null: start over at the new size.
        *image = QImage(size, QImage::Format_RGB32);
    } else {
        *image = image->scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    }
}

void QtWidget::closeEvent(QCloseEvent *)
{
    QCoreApplication::quit();
}
