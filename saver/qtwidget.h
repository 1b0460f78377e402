#ifndef QTWIDGET_H
#define QTWIDGET_H

#include <QImage>
#include <QScopedPointer>
#include <QWidget>

// A frameless, always-on-top canvas that shows an image of its own size and steps an
// animation whenever the event loop is idle.
class QtWidget : public QWidget
{
    Q_OBJECT

public:
    explicit QtWidget(QWidget *parent = nullptr);
    ~QtWidget() override;

    QImage *getImage() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

    // One step of the animation; called once per frame-timer timeout.
    virtual void advance() = 0;

    QScopedPointer<QImage> image;

private slots:
    void slotTimer();
};

#endif // QTWIDGET_H
