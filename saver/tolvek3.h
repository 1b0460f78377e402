#ifndef TOLVEK3_H
#define TOLVEK3_H

#include <QDialog>

class QtMovar;

// The about dialog: a live canvas with captions over it, and an OK button.
class Tolvek3 : public QDialog
{
    Q_OBJECT

public:
    explicit Tolvek3(QWidget *parent = nullptr);
    ~Tolvek3() override;

    QtMovar *canvas;
};

#endif // TOLVEK3_H
