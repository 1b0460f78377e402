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
// The dialog's fixed size, 3.5 by 4.5 inches at the logical DPI, in tenths of an inch: whole
// numbers, multiplied before dividing.
const int heightTenthsOfInch = 35;
const int widthTenthsOfInch = 45;
const char captionStyle[] = "QLabel { color : white; }";
const char timesFamily[] = "Times new roman";
// The application's default family on Windows, a name that the registry maps to a real font.
const char windowsDefaultFamily[] = "MS Shell Dlg 2";

// Where the caption families are missing, as in a Wine prefix without Microsoft's fonts, Qt's last
// resort is the first family it knows; there that is a math font whose lines are four times its
// pixel size, and the five captions no longer fit the canvas. Wine itself maps missing serif and
// sans faces to Liberation, then to Vera, whose successor is DejaVu. Qt reads substitutes only
// for a family it cannot find.
void addCaptionSubstitutes()
{
    QFont::insertSubstitutions(QLatin1String(timesFamily),
        {QStringLiteral("Liberation Serif"), QStringLiteral("DejaVu Serif")});
    QFont::insertSubstitutions(QLatin1String(windowsDefaultFamily),
        {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
}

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

    addCaptionSubstitutes();
    QFont titleFont;
    titleFont.setWeight(QFont::Bold);
    titleFont.setFamily(QLatin1String(timesFamily));
    titleFont.setPixelSize(canvas->logicalDpiY() / 4);
    QLabel *title = caption(QCoreApplication::applicationName(), titleFont, canvas);

    QFont authorFont;
    authorFont.setFamily(QLatin1String(timesFamily));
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

    setFixedHeight(logicalDpiY() * heightTenthsOfInch / 10);
    setFixedWidth(logicalDpiX() * widthTenthsOfInch / 10);
}

Tolvek3::~Tolvek3()
{
    canvas->writeMovar3(false);
}
