// The about dialog in this process: its widget tree, captions, button, window flags, fixed
// size and run-state flag. The sizes at other logical DPIs are measured by child processes of
// this executable, since QT_FONT_DPI must be set before the application object is built.

#include "saver/qtmovar.h"
#include "saver/qvmovar.h"
#include "saver/tolvek3.h"
#include "testsupport.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFontInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyle>
#include <QtTest>

#include <cstdio>
#include <memory>

namespace {

// Makes this executable print the metrics of a shown dialog instead of running the tests.
const char metricsSwitch[] = "--about-metrics";

// The style sheet every caption must carry; captions() compares it as a string, so its spacing
// matters too.
const char captionStyle[] = "QLabel { color : white; }";

// The label in the given row of the canvas's grid, or null when the canvas has no grid layout or
// that row has no item; rows 0 to 4 are title, author, profession, research and contact, as
// captions_data() lists them.
QLabel *captionAt(const Tolvek3 &dialog, int row)
{
    auto *layout = qobject_cast<QGridLayout *>(dialog.canvas->layout());
    if (!layout || !layout->itemAtPosition(row, 0))
        return nullptr;
    return qobject_cast<QLabel *>(layout->itemAtPosition(row, 0)->widget());
}

// Only direct children of the dialog count, and the result is null unless exactly one button box
// is found, so a second box makes the checks fail instead of picking one.
QDialogButtonBox *buttonBoxOf(const Tolvek3 &dialog)
{
    const auto boxes
        = dialog.findChildren<QDialogButtonBox *>(QString(), Qt::FindDirectChildrenOnly);
    return boxes.size() == 1 ? boxes.first() : nullptr;
}

// Grains are counted as the canvas's direct QvMovar children; canvas() expects none before the
// first show and 500 after it.
int grainsOf(const QtMovar *canvas)
{
    return canvas->findChildren<QvMovar *>(QString(), Qt::FindDirectChildrenOnly).size();
}

QJsonArray sizeJson(const QSize &size)
{
    return QJsonArray {size.width(), size.height()};
}

// Reads back a [width, height] array; a missing or non-integer element gives -1, so a malformed
// report yields a size that equals no expected one.
QSize jsonSize(const QJsonValue &value)
{
    const QJsonArray array = value.toArray();
    return QSize(array.at(0).toInt(-1), array.at(1).toInt(-1));
}

// The child's side of sizes(): shows a dialog, tries to resize it, prints what it measured.
int printMetrics(int argc, char *argv[])
{
    QApplication application(argc, argv);
    TestSupport::nameApplicationAsSaver();
    Tolvek3 dialog;
    dialog.show();
    if (!QTest::qWaitForWindowExposed(&dialog))
        return 2;
    // The size as first shown is kept before the resize request of 40x30 more; afterResize is read
    // once that request has been processed, and sizes() expects both to equal the fixed size.
    const QSize shown = dialog.size();
    dialog.resize(shown + QSize(40, 30));
    QCoreApplication::processEvents();

    QJsonArray fonts;
    // Pixel sizes of the five captions in row order, -1 for a row without a label; sizes() expects
    // the title's, the author's, then three equal small ones.
    for (int row = 0; row < 5; ++row) {
        const QLabel *label = captionAt(dialog, row);
        fonts.append(label ? label->font().pixelSize() : -1);
    }
    QJsonObject metrics;
    metrics.insert(QStringLiteral("dpiX"), dialog.logicalDpiX());
    metrics.insert(QStringLiteral("dpiY"), dialog.logicalDpiY());
    metrics.insert(QStringLiteral("canvasDpiY"), dialog.canvas->logicalDpiY());
    metrics.insert(QStringLiteral("size"), sizeJson(shown));
    metrics.insert(QStringLiteral("minimum"), sizeJson(dialog.minimumSize()));
    metrics.insert(QStringLiteral("maximum"), sizeJson(dialog.maximumSize()));
    metrics.insert(QStringLiteral("afterResize"), sizeJson(dialog.size()));
    metrics.insert(QStringLiteral("fonts"), fonts);
    // One compact JSON object on standard output and nothing else, because the parent parses the
    // whole of it; exit code 0 tells sizes() the dialog was exposed, 2 that it was not.
    const QByteArray out = QJsonDocument(metrics).toJson(QJsonDocument::Compact);
    std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
    std::fflush(stdout);
    return 0;
}

} // namespace

// Runs in a QApplication named as the saver; every test but sizes() builds its own Tolvek3 in this
// process.
class TestAbout : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void windowFlags();
    void fixedSize();
    void sizes_data();
    void sizes();
    void layouts();
    void canvas();
    void captions_data();
    void captions();
    void captionsCentred();
    void captionFits_data();
    void captionFits();
    void titleIsApplicationName();
    void okButton();
    void closes_data();
    void closes();
    void movar3();

private:
    QString appDir() const { return QCoreApplication::applicationDirPath(); }
};

// The dialog keeps its run-state flag in Tolvek.ini beside the executable, so each test starts
// with no such file; movar3() depends on that.
void TestAbout::init()
{
    QFile::remove(TestSupport::iniPath(appDir()));
}

void TestAbout::windowFlags()
{
    // The flags are compared for equality, before showing and again after exposure, so any extra
    // hint in either state fails.
    const Qt::WindowFlags expected = Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint;
    Tolvek3 dialog;
    QCOMPARE(dialog.windowFlags(), expected);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Showing must not add the default dialog hints: no close button, no help button.
    QCOMPARE(dialog.windowFlags(), expected);
    QVERIFY(dialog.isWindow());
    // No window title: the application name shows only in the title caption.
    QVERIFY(dialog.windowTitle().isEmpty());
    QVERIFY(!dialog.isModal());
    QCOMPARE(dialog.windowModality(), Qt::NonModal);
}

void TestAbout::fixedSize()
{
    Tolvek3 dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // The expected 432x336 holds at 96 logical DPI only, so the DPI is checked first; other DPIs
    // are covered by sizes().
    QCOMPARE(dialog.logicalDpiX(), 96);
    QCOMPARE(dialog.logicalDpiY(), 96);
    QCOMPARE(dialog.size(), QSize(432, 336));
    QCOMPARE(dialog.minimumSize(), dialog.size());
    QCOMPARE(dialog.maximumSize(), dialog.size());

    // Requests both larger and smaller than the fixed size must leave it unchanged, since minimum
    // and maximum equal it.
    dialog.resize(600, 500);
    QCoreApplication::processEvents();
    QCOMPARE(dialog.size(), QSize(432, 336));
    dialog.resize(100, 80);
    QCoreApplication::processEvents();
    QCOMPARE(dialog.size(), QSize(432, 336));
}

void TestAbout::sizes_data()
{
    QTest::addColumn<int>("dpi");
    QTest::addColumn<QSize>("dialogSize");
    QTest::addColumn<int>("titlePx");
    QTest::addColumn<int>("authorPx");
    QTest::addColumn<int>("smallPx");

    // Rows follow dpi*45/10 by dpi*35/10 for the size and dpi/4, dpi/5, dpi/7 for the fonts, all
    // truncated: at 72 dpi 324x252 with 18, 14 and 10 px; at 97, 4365/10 gives 436 where 97/10*45
    // would give 405.
    QTest::newRow("72 dpi") << 72 << QSize(324, 252) << 18 << 14 << 10;
    QTest::newRow("96 dpi") << 96 << QSize(432, 336) << 24 << 19 << 13;
    // Multiplied before dividing: 97 * 45 / 10, not 97 / 10 * 45.
    QTest::newRow("97 dpi") << 97 << QSize(436, 339) << 24 << 19 << 13;
    QTest::newRow("120 dpi") << 120 << QSize(540, 420) << 30 << 24 << 17;
    QTest::newRow("144 dpi") << 144 << QSize(648, 504) << 36 << 28 << 20;
}

void TestAbout::sizes()
{
    QFETCH(int, dpi);
    QFETCH(QSize, dialogSize);
    QFETCH(int, titlePx);
    QFETCH(int, authorPx);
    QFETCH(int, smallPx);

    // A child of this executable started with the metrics switch; QT_FONT_DPI in its environment
    // sets its logical DPI, which the first three checks confirm on both the dialog and its
    // canvas.
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_FONT_DPI"), QString::number(dpi));
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), {QLatin1String(metricsSwitch)});
    // Sixty seconds for the child to build an application, show the dialog and print its report.
    QVERIFY2(TestSupport::waitForEnd(child, 60000), "the metrics process did not end");
    // On failure the child's standard error becomes the message; exit code 2 means the dialog
    // never got exposed.
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
        child.readAllStandardError().constData());

    // Output that does not parse gives an empty object, whose missing values read as 0 or as a -1
    // size, so every comparison below then fails.
    const QJsonObject metrics = QJsonDocument::fromJson(child.readAllStandardOutput()).object();
    QCOMPARE(metrics.value(QStringLiteral("dpiX")).toInt(), dpi);
    QCOMPARE(metrics.value(QStringLiteral("dpiY")).toInt(), dpi);
    QCOMPARE(metrics.value(QStringLiteral("canvasDpiY")).toInt(), dpi);
    QCOMPARE(jsonSize(metrics.value(QStringLiteral("size"))), dialogSize);
    QCOMPARE(jsonSize(metrics.value(QStringLiteral("minimum"))), dialogSize);
    QCOMPARE(jsonSize(metrics.value(QStringLiteral("maximum"))), dialogSize);
    QCOMPARE(jsonSize(metrics.value(QStringLiteral("afterResize"))), dialogSize);
    const QJsonArray fonts = metrics.value(QStringLiteral("fonts")).toArray();
    QCOMPARE(fonts.size(), 5);
    QCOMPARE(fonts.at(0).toInt(), titlePx);
    QCOMPARE(fonts.at(1).toInt(), authorPx);
    for (int row = 2; row < 5; ++row)
        QCOMPARE(fonts.at(row).toInt(), smallPx);
}

void TestAbout::layouts()
{
    Tolvek3 dialog;

    // Direct children only, so nothing inside the canvas is counted: exactly one untitled group
    // box, expanding both ways.
    const auto groups = dialog.findChildren<QGroupBox *>(QString(), Qt::FindDirectChildrenOnly);
    QCOMPARE(groups.size(), 1);
    QGroupBox *group = groups.first();
    QVERIFY(group->title().isEmpty());
    QCOMPARE(group->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    QCOMPARE(group->sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
    QCOMPARE(group->sizePolicy().controlType(), QSizePolicy::DefaultType);

    QDialogButtonBox *buttons = buttonBoxOf(dialog);
    QVERIFY(buttons);

    auto *dialogLayout = qobject_cast<QGridLayout *>(dialog.layout());
    QVERIFY(dialogLayout);
    QCOMPARE(dialogLayout->count(), 2);
    QCOMPARE(dialogLayout->rowCount(), 2);
    QCOMPARE(dialogLayout->columnCount(), 1);
    QCOMPARE(dialogLayout->itemAtPosition(0, 0)->widget(), group);
    QCOMPARE(dialogLayout->itemAtPosition(1, 0)->widget(), buttons);

    auto *groupLayout = qobject_cast<QGridLayout *>(group->layout());
    QVERIFY(groupLayout);
    QCOMPARE(groupLayout->count(), 1);
    QCOMPARE(groupLayout->itemAtPosition(0, 0)->widget(), dialog.canvas);

    auto *captionLayout = qobject_cast<QGridLayout *>(dialog.canvas->layout());
    QVERIFY(captionLayout);
    QCOMPARE(captionLayout->count(), 5);
    QCOMPARE(captionLayout->rowCount(), 5);
    QCOMPARE(captionLayout->columnCount(), 1);
    QCOMPARE(
        dialog.canvas->findChildren<QLabel *>(QString(), Qt::FindDirectChildrenOnly).size(), 5);
}

void TestAbout::canvas()
{
    Tolvek3 dialog;
    QVERIFY(dialog.canvas);
    // The canvas lives inside the group box, and the group box directly inside the dialog,
    // matching the grids checked in layouts().
    QVERIFY(qobject_cast<QGroupBox *>(dialog.canvas->parentWidget()));
    QCOMPARE(dialog.canvas->parentWidget()->parentWidget(), &dialog);
    // Grains are made at the first resize, when the dialog is shown.
    QCOMPARE(grainsOf(dialog.canvas), 0);

    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(grainsOf(dialog.canvas), 500);
    const auto grains
        = dialog.canvas->findChildren<QvMovar *>(QString(), Qt::FindDirectChildrenOnly);
    for (const QvMovar *grain : grains)
        QCOMPARE(grain->canvas, dialog.canvas);
    // After the first resize the canvas image has exactly the canvas's size.
    QCOMPARE(dialog.canvas->getImage()->size(), dialog.canvas->size());
}

void TestAbout::captions_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("family"); // empty: left at the application's default
    QTest::addColumn<int>("weight"); // -1: not set
    QTest::addColumn<int>("divisor");
    QTest::addColumn<Qt::Alignment>("alignment");

    // A fresh QLabel's default alignment, expected for every caption but the research one, whose
    // two lines are centred.
    const Qt::Alignment plain = QLabel().alignment();
    // The family string is compared exactly with font.family(), so its spelling and case must
    // match what the dialog sets.
    const QString times = QStringLiteral("Times new roman");
    QTest::newRow("title") << 0 << QStringLiteral("Tolvek Qt") << times << int(QFont::Bold) << 4
                           << plain;
    QTest::newRow("author") << 1 << QStringLiteral("The Tolvek developers") << times << -1 << 5
                            << plain;
    QTest::newRow("profession") << 2 << QStringLiteral("Makers of quiet screens") << QString() << -1
                                << 7 << plain;
    QTest::newRow("research") << 3 << QStringLiteral("Falling grains and\nthe piles they make")
                              << QString() << -1 << 7 << Qt::Alignment(Qt::AlignCenter);
    QTest::newRow("contact") << 4 << QStringLiteral("tolvek@example.org") << QString() << -1 << 7
                             << plain;
}

void TestAbout::captions()
{
    QFETCH(int, row);
    QFETCH(QString, text);
    QFETCH(QString, family);
    QFETCH(int, weight);
    QFETCH(int, divisor);
    QFETCH(Qt::Alignment, alignment);

    Tolvek3 dialog;
    QLabel *label = captionAt(dialog, row);
    QVERIFY(label);
    QCOMPARE(label->parentWidget(), dialog.canvas);
    auto *layout = qobject_cast<QGridLayout *>(dialog.canvas->layout());
    // Each grid item is centred horizontally in the canvas, whatever the label's own text
    // alignment.
    QCOMPARE(layout->itemAtPosition(row, 0)->alignment(), Qt::Alignment(Qt::AlignHCenter));

    QCOMPARE(label->text(), text);
    QCOMPARE(label->alignment(), alignment);
    QCOMPARE(label->styleSheet(), QLatin1String(captionStyle));

    const QFont font = label->font();
    // Pixel size is the canvas's logical DPI over the row's divisor, truncated: at 96 dpi, 96/4 =
    // 24 for the title and 96/7 = 13 for the small rows.
    QCOMPARE(font.pixelSize(), dialog.canvas->logicalDpiY() / divisor);
    // Family and weight are checked for being set on the font, not only for their values: an unset
    // one must come from the application font.
    if (family.isEmpty()) {
        QVERIFY(!(font.resolve() & QFont::FamilyResolved));
        QCOMPARE(font.family(), QApplication::font().family());
    } else {
        QVERIFY(font.resolve() & QFont::FamilyResolved);
        QCOMPARE(font.family(), family);
    }
    if (weight < 0) {
        QVERIFY(!(font.resolve() & QFont::WeightResolved));
        QCOMPARE(font.weight(), int(QFont::Normal));
    } else {
        QCOMPARE(font.weight(), weight);
    }
    // The font database found a face at that size.
    QCOMPARE(QFontInfo(font).pixelSize(), font.pixelSize());

    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QVERIFY(label->isVisible());
    // Nothing of its own behind the text: the canvas shows through.
    QVERIFY(!label->autoFillBackground());
}

void TestAbout::captionsCentred()
{
    Tolvek3 dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Each label's centre may lie at most one pixel off the canvas middle; every label must also
    // lie inside the canvas and start below the bottom of the row before it.
    const int middle = dialog.canvas->width() / 2;
    int previousBottom = -1;
    for (int row = 0; row < 5; ++row) {
        QLabel *label = captionAt(dialog, row);
        QVERIFY(label);
        const QRect geometry = label->geometry();
        QVERIFY2(qAbs(geometry.center().x() - middle) <= 1,
            qPrintable(QStringLiteral("row %1 at %2..%3, canvas middle %4")
                           .arg(row)
                           .arg(geometry.left())
                           .arg(geometry.right())
                           .arg(middle)));
        QVERIFY(dialog.canvas->rect().contains(geometry));
        QVERIFY(geometry.top() > previousBottom);
        previousBottom = geometry.bottom();
    }
}

void TestAbout::captionFits_data()
{
    // The same five rows as captions(); captionFits() fetches only the row.
    captions_data();
}

void TestAbout::captionFits()
{
    QFETCH(int, row);

    Tolvek3 dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QLabel *label = captionAt(dialog, row);
    QVERIFY(label);

    // A label shorter than its text lays out only the lines that fit and drops the rest.
    const QFontMetrics metrics(label->font());
    // The text's full size with its line breaks, measured in a very large rectangle so nothing
    // wraps or clips, to compare with the room the label got.
    const QSize text = metrics.boundingRect(QRect(0, 0, 10000, 10000), 0, label->text()).size();
    const QString where
        = QStringLiteral("%1 (%2) at %3x%4, its text %5x%6, its hint %7x%8")
              .arg(QString(label->text()).replace(QLatin1Char('\n'), QLatin1Char('|')))
              .arg(QFontInfo(label->font()).family())
              .arg(label->width())
              .arg(label->height())
              .arg(text.width())
              .arg(text.height())
              .arg(label->sizeHint().width())
              .arg(label->sizeHint().height());
    // The contents must hold the text, the label must reach its height-for-width and its size hint
    // both ways, and it must lie inside the canvas; `where` names text, font and sizes in any
    // failure.
    QVERIFY2(label->contentsRect().height() >= text.height(), qPrintable(where));
    QVERIFY2(label->height() >= label->heightForWidth(label->width()), qPrintable(where));
    QVERIFY2(label->height() >= label->sizeHint().height(), qPrintable(where));
    QVERIFY2(label->width() >= label->sizeHint().width(), qPrintable(where));
    QVERIFY2(dialog.canvas->rect().contains(label->geometry()), qPrintable(where));
}

void TestAbout::titleIsApplicationName()
{
    // The name is changed only while the dialog is built and restored at once, so the title must
    // have been read at construction; restoring keeps the saver's name for later tests.
    const QString name = QCoreApplication::applicationName();
    QCoreApplication::setApplicationName(QStringLiteral("Another name"));
    Tolvek3 dialog;
    QCoreApplication::setApplicationName(name);
    QLabel *title = captionAt(dialog, 0);
    QVERIFY(title);
    QCOMPARE(title->text(), QStringLiteral("Another name"));
}

void TestAbout::okButton()
{
    Tolvek3 dialog;
    QDialogButtonBox *buttons = buttonBoxOf(dialog);
    QVERIFY(buttons);
    QCOMPARE(buttons->parentWidget(), &dialog);
    QCOMPARE(buttons->buttons().size(), 1);
    QPushButton *ok = buttons->button(QDialogButtonBox::Ok);
    QVERIFY(ok);
    QCOMPARE(buttons->buttons().first(), ok);
    QCOMPARE(buttons->standardButton(ok), QDialogButtonBox::Ok);

    // The OK icon must be the style's standard one, compared as images at 16, 24 and 32 pixels and
    // by the sizes it offers.
    const QIcon expected = QApplication::style()->standardIcon(QStyle::SP_DialogOkButton);
    QVERIFY(!expected.isNull());
    QVERIFY(!ok->icon().isNull());
    for (int extent : {16, 24, 32}) {
        QCOMPARE(ok->icon().pixmap(extent).toImage(), expected.pixmap(extent).toImage());
        QCOMPARE(ok->icon().availableSizes(), expected.availableSizes());
    }

    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Only checked after showing; as the default button, OK is what Enter and Return press in
    // closes().
    QVERIFY(ok->isDefault());
}

void TestAbout::closes_data()
{
    QTest::addColumn<int>("key"); // 0: a click on OK
    QTest::addColumn<int>("result");

    QTest::newRow("ok click") << 0 << int(QDialog::Accepted);
    QTest::newRow("enter") << int(Qt::Key_Enter) << int(QDialog::Accepted);
    QTest::newRow("return") << int(Qt::Key_Return) << int(QDialog::Accepted);
    QTest::newRow("escape") << int(Qt::Key_Escape) << int(QDialog::Rejected);
}

void TestAbout::closes()
{
    QFETCH(int, key);
    QFETCH(int, result);

    Tolvek3 dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Spies attach after exposure, so they count only the close this test causes: one finished
    // signal with the expected result, and accepted or rejected to match it.
    QSignalSpy accepted(&dialog, SIGNAL(accepted()));
    QSignalSpy rejected(&dialog, SIGNAL(rejected()));
    QSignalSpy finished(&dialog, SIGNAL(finished(int)));

    if (key == 0) {
        QTest::mouseClick(buttonBoxOf(dialog)->button(QDialogButtonBox::Ok), Qt::LeftButton);
    } else {
        // Keys go where the window sends them: its focus widget, else the dialog itself.
        QWidget *target = dialog.focusWidget() ? dialog.focusWidget() : &dialog;
        QTest::keyClick(target, Qt::Key(key));
    }

    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.first().first().toInt(), result);
    QCOMPARE(accepted.count(), result == QDialog::Accepted ? 1 : 0);
    QCOMPARE(rejected.count(), result == QDialog::Rejected ? 1 : 0);
    // Closing hides the dialog; it is not destroyed.
    QVERIFY(dialog.isHidden());
}

void TestAbout::movar3()
{
    // The real file beside the executable, removed by init(), so the flag first reads false
    // because the key is absent.
    const QString dir = appDir();
    QVERIFY(!QFile::exists(TestSupport::iniPath(dir)));
    QVERIFY(!TestSupport::readFlag(dir, QStringLiteral("Movar3")));

    // Held in a unique_ptr so the dialog can be destroyed at a chosen point with reset() and the
    // flag read afterwards.
    std::unique_ptr<Tolvek3> dialog(new Tolvek3);
    // Set while the dialog is built, before it is shown.
    QVERIFY(TestSupport::readFlag(dir, QStringLiteral("Movar3")));
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    QVERIFY(TestSupport::readFlag(dir, QStringLiteral("Movar3")));
    dialog->reject();
    // Hiding is not the end: the flag goes with the dialog.
    QVERIFY(TestSupport::readFlag(dir, QStringLiteral("Movar3")));
    dialog.reset();
    QVERIFY(!TestSupport::readFlag(dir, QStringLiteral("Movar3")));

    // After destruction the key stays in the file with a false value, and it is the only key the
    // dialog wrote.
    QSettings settings(TestSupport::iniPath(dir), QSettings::IniFormat);
    QCOMPARE(settings.allKeys(), QStringList {QStringLiteral("Movar3")});
}

int main(int argc, char *argv[])
{
    // Checked before any QApplication exists: the metrics path builds its own in printMetrics()
    // and never runs the tests.
    if (argc == 2 && qstrcmp(argv[1], metricsSwitch) == 0)
        return printMetrics(argc, argv);
    QApplication application(argc, argv);
    TestSupport::nameApplicationAsSaver();
    TestAbout test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_about.moc"
