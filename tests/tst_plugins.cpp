// The generated registration of a static Qt's plug-ins, and the image formats that the
// plug-ins of this Qt provide. Also cross-built for Windows against the static Qt and run under
// Wine: there the registration is the one of Tolvek.scr, and every format of it must be read.
// The Linux build also reads back the registrations and executables of both Windows builds
// (TOLVEK_WINDOWS_SCR, TOLVEK_WINDOWS_SCR64) when the test command gives them.

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QPluginLoader>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

namespace {

// No DDS: Qt withdrew that reader as unsafe.
const QStringList expectedImports = {"QWindowsIntegrationPlugin", "QICNSPlugin", "QICOPlugin",
    "QTgaPlugin", "QTiffPlugin", "QWbmpPlugin", "QWebpPlugin"};
const QStringList imagePlugins = expectedImports.mid(1);

QString readText(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    return QString::fromUtf8(file.readAll());
}

QStringList importsIn(const QString &source)
{
    QStringList imports;
    const QRegularExpression import(QStringLiteral("Q_IMPORT_PLUGIN\\(\\s*(\\w+)\\s*\\)"));
    QRegularExpressionMatchIterator it = import.globalMatch(source);
    while (it.hasNext())
        imports << it.next().captured(1);
    return imports;
}

#ifdef QT_STATIC
QStringList registrationImports()
{
    return importsIn(readText(qEnvironmentVariable("TOLVEK_STATIC_PLUGINS")));
}

QStringList registeredClassNames()
{
    QStringList names;
    const QVector<QStaticPlugin> plugins = QPluginLoader::staticPlugins();
    for (const QStaticPlugin &plugin : plugins)
        names << plugin.metaData().value(QLatin1String("className")).toString();
    return names;
}
#endif

// A small picture with distinct colours, or only black and white for one-bit formats.
QImage sample(bool monochrome)
{
    QImage image(16, 16, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (monochrome)
                image.setPixel(x, y, (x + y) % 3 == 0 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
            else
                image.setPixel(x, y, qRgb(x * 16, y * 16, (x * y) % 256));
        }
    }
    return image;
}

// An uncompressed 24-bit TGA 2.0 file with its origin at the top left; Qt reads TGA but cannot
// write it.
QByteArray tga(const QImage &image)
{
    QByteArray data(18, '\0');
    data[2] = 2; // true colour, uncompressed
    qToLittleEndian<quint16>(quint16(image.width()), data.data() + 12);
    qToLittleEndian<quint16>(quint16(image.height()), data.data() + 14);
    data[16] = 24;
    data[17] = 0x20;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            data.append(char(qBlue(pixel)));
            data.append(char(qGreen(pixel)));
            data.append(char(qRed(pixel)));
        }
    }
    // No extension or developer area; the signature makes it a TGA 2.0 file.
    data.append(QByteArray(8, '\0'));
    data.append("TRUEVISION-XFILE.", 18);
    return data;
}

} // namespace

class TestPlugins : public QObject
{
    Q_OBJECT

private slots:
    void registration();
    void leavesOutDds();
    void windowsBuilds_data();
    void windowsBuilds();
    void readsTheIcon();
    void imageFormats_data();
    void imageFormats();
    void generatedImports_data();
    void generatedImports();
};

void TestPlugins::registration()
{
    // This program is built with the file that the build generated for Tolvek.scr.
    const QString path = qEnvironmentVariable("TOLVEK_STATIC_PLUGINS");
    QVERIFY(!path.isEmpty());
    const QString source = readText(path);
    QVERIFY2(!source.isEmpty(), qPrintable(path));
    const QStringList imports = importsIn(source);
#ifdef QT_STATIC
    // The platform's integration first, then image formats of the table in its order.
    QVERIFY(!imports.isEmpty());
#ifdef Q_OS_WIN
    QCOMPARE(imports, expectedImports);
#endif
    int last = -1;
    for (const QString &plugin : imports.mid(1)) {
        const int index = imagePlugins.indexOf(plugin);
        QVERIFY2(index > last, qPrintable(plugin));
        last = index;
    }
    // Every import is registered in this process.
    const QStringList registered = registeredClassNames();
    for (const QString &plugin : imports)
        QVERIFY2(registered.contains(plugin), qPrintable(registered.join(QLatin1Char(' '))));
#else
    QVERIFY(QPluginLoader::staticPlugins().isEmpty());
    QVERIFY(QPluginLoader::staticInstances().isEmpty());
    QCOMPARE(imports, QStringList());
    QVERIFY(!source.contains(QLatin1String("Q_IMPORT_PLUGIN")));
#endif
}

void TestPlugins::leavesOutDds()
{
    const QString source = readText(qEnvironmentVariable("TOLVEK_STATIC_PLUGINS"));
    QVERIFY(!source.isEmpty());
    QVERIFY(!importsIn(source).contains(QStringLiteral("QDDSPlugin")));
#ifdef QT_STATIC
    QVERIFY(!registeredClassNames().contains(QStringLiteral("QDDSPlugin")));
    QVERIFY(!QImageReader::supportedImageFormats().contains("dds"));
#endif
}

void TestPlugins::windowsBuilds_data()
{
    QTest::addColumn<QString>("variable");
    QTest::newRow("i686, the product") << "TOLVEK_WINDOWS_SCR";
    QTest::newRow("x86_64, run under Wine") << "TOLVEK_WINDOWS_SCR64";
}

void TestPlugins::windowsBuilds()
{
    QFETCH(QString, variable);
    const QString scr = qEnvironmentVariable(qPrintable(variable));
    if (scr.isEmpty())
        QSKIP("Only the Windows part of the test command gives the Windows builds");

    // The registration generated in that build, beside its app/ sources.
    const QString generated
        = QFileInfo(scr).dir().filePath(QStringLiteral("app/staticplugins.cpp"));
    QCOMPARE(importsIn(readText(generated)), expectedImports);

    // A plug-in that is linked in brings its class's meta-object, and with it its name.
    QFile file(scr);
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(scr));
    const QByteArray exe = file.readAll();
    for (const QString &plugin : expectedImports) {
        const QByteArray name = plugin.toLatin1();
        QVERIFY2(exe.contains(QByteArray(name).append('\0')), name.constData());
    }
    QVERIFY(!exe.contains(QByteArrayLiteral("QDDSPlugin")));
}

void TestPlugins::readsTheIcon()
{
    // The saver's own icon file, as Qt's ico plug-in reads it.
    const QDir source(qEnvironmentVariable("TOLVEK_SOURCE_DIR"));
    QImageReader reader(source.filePath(QStringLiteral("resources/tolvek.ico")));
    QVERIFY2(reader.canRead(), qPrintable(reader.errorString()));
    QCOMPARE(reader.format(), QByteArray("ico"));
    QVERIFY(reader.imageCount() >= 1);
    const QImage icon = reader.read();
    QVERIFY2(!icon.isNull(), qPrintable(reader.errorString()));
    QVERIFY(icon.width() >= 16 && icon.height() >= 16);
}

void TestPlugins::imageFormats_data()
{
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<bool>("monochrome");
    QTest::addColumn<QString>("plugin");

    QTest::newRow("icns") << QByteArray("icns") << false << "QICNSPlugin";
    QTest::newRow("ico") << QByteArray("ico") << false << "QICOPlugin";
    QTest::newRow("cur") << QByteArray("cur") << false << "QICOPlugin";
    QTest::newRow("tga") << QByteArray("tga") << false << "QTgaPlugin";
    QTest::newRow("tiff") << QByteArray("tiff") << false << "QTiffPlugin";
    QTest::newRow("tif") << QByteArray("tif") << false << "QTiffPlugin";
    QTest::newRow("wbmp") << QByteArray("wbmp") << true << "QWbmpPlugin";
    QTest::newRow("webp") << QByteArray("webp") << false << "QWebpPlugin";
}

void TestPlugins::imageFormats()
{
    QFETCH(QByteArray, format);
    QFETCH(bool, monochrome);
    QFETCH(QString, plugin);

#ifdef QT_STATIC
    // Every format of the table is registered, and so read; none is left to chance.
    QVERIFY2(registrationImports().contains(plugin), qPrintable(plugin));
#else
    Q_UNUSED(plugin)
#endif
    QVERIFY(QImageReader::supportedImageFormats().contains(format));

    const QImage image = sample(monochrome);
    QByteArray data;
    if (format == "tga") {
        QVERIFY(!QImageWriter::supportedImageFormats().contains(format));
        data = tga(image);
    } else {
        QVERIFY(QImageWriter::supportedImageFormats().contains(format));
        QBuffer buffer(&data);
        QVERIFY(buffer.open(QIODevice::WriteOnly));
        QImageWriter writer(&buffer, format);
        writer.setQuality(100); // lossless where the format has a choice
        QVERIFY2(writer.write(image), qPrintable(writer.errorString()));
    }

    QBuffer buffer(&data);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    QImageReader reader(&buffer, format);
    QVERIFY(reader.canRead());
    const QImage read = reader.read();
    QVERIFY2(!read.isNull(), qPrintable(reader.errorString()));
    QCOMPARE(read.convertToFormat(QImage::Format_RGB32), image);
}

void TestPlugins::generatedImports_data()
{
    QTest::addColumn<QString>("isStatic");
    QTest::addColumn<QString>("platform");
    QTest::addColumn<QStringList>("available");
    QTest::addColumn<QStringList>("imports");

    const QStringList none;
    const QString windows = QStringLiteral("QWindowsIntegrationPlugin");
    QStringList xcb = expectedImports;
    xcb.first() = QStringLiteral("QXcbIntegrationPlugin");

    QTest::newRow("static, every format") << "ON" << windows << imagePlugins << expectedImports;
    QTest::newRow("static as 1") << "1" << windows << imagePlugins << expectedImports;
    QTest::newRow("static as TRUE") << "TRUE" << windows << imagePlugins << expectedImports;
    QTest::newRow("static, X11") << "ON"
                                 << "QXcbIntegrationPlugin" << imagePlugins << xcb;
    // Only the plug-ins that this Qt has, always in the table's order.
    QTest::newRow("static, qtbase alone")
        << "ON" << windows << QStringList {"QICOPlugin"} << QStringList {windows, "QICOPlugin"};
    QTest::newRow("static, given out of order")
        << "ON" << windows << QStringList {"QWebpPlugin", "QTgaPlugin", "QICOPlugin"}
        << QStringList {windows, "QICOPlugin", "QTgaPlugin", "QWebpPlugin"};
    QTest::newRow("static, a Qt that still has dds")
        << "ON" << windows << QStringList {"QDDSPlugin", "QICOPlugin"}
        << QStringList {windows, "QICOPlugin"};
    QTest::newRow("static, plug-ins outside the table")
        << "ON" << windows << QStringList {"QGifPlugin", "QICOPlugin", "QJpegPlugin"}
        << QStringList {windows, "QICOPlugin"};
    QTest::newRow("static, no image plug-in") << "ON" << windows << none << QStringList {windows};
    QTest::newRow("shared") << "OFF" << windows << imagePlugins << none;
    QTest::newRow("shared as 0") << "0" << windows << imagePlugins << none;
    QTest::newRow("not said") << QString() << windows << imagePlugins << none;
}

void TestPlugins::generatedImports()
{
    QFETCH(QString, isStatic);
    QFETCH(QString, platform);
    QFETCH(QStringList, available);
    QFETCH(QStringList, imports);

#ifdef Q_OS_WIN
    QSKIP("The generator is a CMake script of the build machine");
#endif
    const QDir source(qEnvironmentVariable("TOLVEK_SOURCE_DIR"));
    QVERIFY(source.exists(QStringLiteral("cmake/StaticPlugins.cmake")));
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString output = dir.filePath(QStringLiteral("staticplugins.cpp"));

    QStringList arguments;
    if (!isStatic.isNull())
        arguments << QStringLiteral("-DQT_IS_STATIC=") + isStatic;
    arguments << QStringLiteral("-DPLATFORM_PLUGIN=") + platform
              << QStringLiteral("-DAVAILABLE_PLUGINS=") + available.join(QLatin1Char(';'))
              << QStringLiteral("-DTEMPLATE=") + source.filePath("app/staticplugins.cpp.in")
              << QStringLiteral("-DOUTPUT=") + output << QStringLiteral("-P")
              << source.filePath("cmake/StaticPlugins.cmake");
    QProcess cmake;
    cmake.setProcessChannelMode(QProcess::MergedChannels);
    cmake.start(QStringLiteral("cmake"), arguments);
    QVERIFY2(cmake.waitForFinished(60000), qPrintable(cmake.errorString()));
    QVERIFY2(cmake.exitStatus() == QProcess::NormalExit && cmake.exitCode() == 0,
        cmake.readAll().constData());

    const QString generated = readText(output);
    QVERIFY(!generated.isEmpty());
    QCOMPARE(importsIn(generated), imports);
    QCOMPARE(generated.count(QLatin1String("Q_IMPORT_PLUGIN")), imports.size());
    QCOMPARE(generated.contains(QLatin1String("#include <QtPlugin>")), !imports.isEmpty());
}

QTEST_GUILESS_MAIN(TestPlugins)
#include "tst_plugins.moc"
