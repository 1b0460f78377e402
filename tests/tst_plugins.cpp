// The generated registration of a static Qt's plug-ins, and the image formats that the
// plug-ins of this Qt provide.

#include <QBuffer>
#include <QImageReader>
#include <QImageWriter>
#include <QPluginLoader>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

namespace {

const QStringList expectedImports = {"QWindowsIntegrationPlugin", "QDDSPlugin", "QICNSPlugin",
    "QICOPlugin", "QTgaPlugin", "QTiffPlugin", "QWbmpPlugin", "QWebpPlugin"};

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
    void sharedQtRegistersNothing();
    void imageFormats_data();
    void imageFormats();
    void generatedImports_data();
    void generatedImports();
};

void TestPlugins::sharedQtRegistersNothing()
{
    // This program is built with the file that the build generated for Tolvek.scr.
    QVERIFY(QPluginLoader::staticPlugins().isEmpty());
    QVERIFY(QPluginLoader::staticInstances().isEmpty());

    const QString path = qEnvironmentVariable("TOLVEK_STATIC_PLUGINS");
    QVERIFY(!path.isEmpty());
    const QString source = readText(path);
    QVERIFY2(!source.isEmpty(), qPrintable(path));
    QCOMPARE(importsIn(source), QStringList());
    QVERIFY(!source.contains(QLatin1String("Q_IMPORT_PLUGIN")));
}

void TestPlugins::imageFormats_data()
{
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<bool>("monochrome");

    QTest::newRow("dds") << QByteArray("dds") << false;
    QTest::newRow("icns") << QByteArray("icns") << false;
    QTest::newRow("ico") << QByteArray("ico") << false;
    QTest::newRow("cur") << QByteArray("cur") << false;
    QTest::newRow("tga") << QByteArray("tga") << false;
    QTest::newRow("tiff") << QByteArray("tiff") << false;
    QTest::newRow("tif") << QByteArray("tif") << false;
    QTest::newRow("wbmp") << QByteArray("wbmp") << true;
    QTest::newRow("webp") << QByteArray("webp") << false;
}

void TestPlugins::imageFormats()
{
    QFETCH(QByteArray, format);
    QFETCH(bool, monochrome);

    QEXPECT_FAIL("dds", "Debian's Qt 5.15 image-format plug-ins ship no DDS plug-in", Abort);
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
    QTest::addColumn<QStringList>("imports");

    const QStringList none;
    QStringList xcb = expectedImports;
    xcb.first() = QStringLiteral("QXcbIntegrationPlugin");

    QTest::newRow("static, Windows") << "ON"
                                     << "QWindowsIntegrationPlugin" << expectedImports;
    QTest::newRow("static as 1") << "1"
                                 << "QWindowsIntegrationPlugin" << expectedImports;
    QTest::newRow("static as TRUE") << "TRUE"
                                    << "QWindowsIntegrationPlugin" << expectedImports;
    QTest::newRow("static, X11") << "ON"
                                 << "QXcbIntegrationPlugin" << xcb;
    QTest::newRow("shared") << "OFF"
                            << "QWindowsIntegrationPlugin" << none;
    QTest::newRow("shared as 0") << "0"
                                 << "QWindowsIntegrationPlugin" << none;
    QTest::newRow("not said") << QString() << "QWindowsIntegrationPlugin" << none;
}

void TestPlugins::generatedImports()
{
    QFETCH(QString, isStatic);
    QFETCH(QString, platform);
    QFETCH(QStringList, imports);

    const QDir source(qEnvironmentVariable("TOLVEK_SOURCE_DIR"));
    QVERIFY(source.exists(QStringLiteral("cmake/StaticPlugins.cmake")));
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString output = dir.filePath(QStringLiteral("staticplugins.cpp"));

    QStringList arguments;
    if (!isStatic.isNull())
        arguments << QStringLiteral("-DQT_IS_STATIC=") + isStatic;
    arguments << QStringLiteral("-DPLATFORM_PLUGIN=") + platform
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
