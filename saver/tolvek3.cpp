#include "saver/tolvek3.h"

#include "saver/qtmovar.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QStyle>

namespace {

const int aboutGrains = 500;
const char captionStyle[] = "QLabel { color : white; }";

QLabel *caption(const QString &text, const QFont &font, QWidget *canvas,
    Qt::Alignment alignment = Qt::Alignment())
{
    QLabel *label = new QLabel(text, canvas);
    if (alignment)
        label->setAlignment(alignment);
    label->setFont(font);
    label->setStyleSheet(QLatin1String(captionStyle));
    return label;
}

} // namespace

Tolvek3::Tolvek3(QWidget *parent)
    : QDialog(parent, Qt::WindowTitleHint | Qt::WindowSystemMenuHint), canvas(nullptr)
{
    QGroupBox *group = new QGroupBox(this);
    group->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    canvas = new QtMovar(aboutGrains, group);
    canvas->writeMovar3(true);

    QFont titleFont;
    titleFont.setWeight(QFont::Bold);
    titleFont.setFamily(QStringLiteral("Times new roman"));
    titleFont.setPixelSize(canvas->logicalDpiY() / 4);
    QLabel *title = caption(QCoreApplication::applicationName(), titleFont, canvas);

    QFont authorFont;
    authorFont.setFamily(QStringLiteral("Times new roman"));
    authorFont.setPixelSize(canvas->logicalDpiY() / 5);
    QLabel *author = caption(tr("The Tolvek developers"), authorFont, canvas);

    QFont smallFont;
    smallFont.setPixelSize(canvas->logicalDpiY() / 7);
    QLabel *profession = caption(tr("Makers of quiet screens"), smallFont, canvas);
    QLabel *research = caption(
        tr("Falling grains and\nthe piles they make"), smallFont, canvas, Qt::AlignCenter);
    QLabel *contact = caption(QStringLiteral("tolvek@example.org"), smallFont, canvas);

    QGridLayout *captions = new QGridLayout(canvas);
    const QList<QLabel *> rows = {title, author, profession, research, contact};
    for (int row = 0; row < rows.size(); ++row)
        captions->addWidget(rows.at(row), row, 0, Qt::AlignHCenter);

    QGridLayout *groupLayout = new QGridLayout(group);
    groupLayout->addWidget(canvas);

    QDialogButtonBox *buttons = new QDialogButtonBox(this);
    buttons->addButton(QDialogButtonBox::Ok);
    QPushButton *ok = buttons->button(QDialogButtonBox::Ok);
    ok->setIcon(QApplication::style()->standardIcon(QStyle::SP_DialogOkButton));
    connect(ok, SIGNAL(clicked()), this, SLOT(accept()));

    QGridLayout *dialogLayout = new QGridLayout(this);
    dialogLayout->addWidget(group);
    dialogLayout->addWidget(buttons);

    setFixedHeight(logicalDpiY() * 35 / 10);
    setFixedWidth(logicalDpiX() * 45 / 10);
}

Tolvek3::~Tolvek3()
{
    canvas->writeMovar3(false);
}
