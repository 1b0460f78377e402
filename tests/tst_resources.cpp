// The Windows resources of Tolvek.scr: resources/tolvek.rc compiled by MinGW's windres into a
// .res file, which is read back here byte by byte; or, with TOLVEK_WINDOWS_SCR, the resources
// of the built executable, taken out of it by windres.

#include "windows/wintools.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QVector>
#include <QtTest>

namespace {

// Resource types (RT_ICON, RT_GROUP_ICON, RT_VERSION).
constexpr int IconType = 3;
constexpr int GroupIconType = 14;
constexpr int VersionType = 16;

// A resource's type or name: a number, or a string when `ordinal` is -1.
struct ResourceId
{
    int ordinal = -1;
    QString name;
};

struct Resource
{
    ResourceId type;
    ResourceId name;
    QByteArray data;
};

// One node of a version resource: a key, a value, and child nodes.
struct VersionNode
{
    QString key;
    quint16 type = 0; // 1: the value is text, 0: binary
    QByteArray value;
    QVector<VersionNode> children;

    const VersionNode *child(const QString &childKey) const
    {
        for (const VersionNode &node : children) {
            if (node.key == childKey)
                return &node;
        }
        return nullptr;
    }
    // A text value up to its terminating null.
    QString text() const { return WinTools::Reader(value).utf16z(); }
};

ResourceId readId(WinTools::Reader &reader)
{
    ResourceId id;
    const quint16 first = reader.u16();
    if (first == 0xFFFF) {
        id.ordinal = reader.u16();
        return id;
    }
    if (first != 0)
        id.name = QChar(first) + reader.utf16z();
    return id;
}

// A .res file: a sequence of header + data records, each on a 32-bit boundary.
bool readResources(const QByteArray &file, QVector<Resource> *resources)
{
    WinTools::Reader reader(file);
    while (reader.ok() && !reader.atEnd()) {
        const int start = reader.pos();
        const quint32 dataSize = reader.u32();
        const quint32 headerSize = reader.u32();
        Resource resource;
        resource.type = readId(reader);
        resource.name = readId(reader);
        reader.align4();
        reader.bytes(16); // data version, memory flags, language, version, characteristics
        if (!reader.ok() || reader.pos() - start != int(headerSize)
            || dataSize > quint32(file.size()))
            return false;
        resource.data = reader.bytes(int(dataSize));
        reader.align4();
        // The file starts with an empty record that only marks the format.
        if (dataSize != 0 || resource.type.ordinal != 0)
            resources->append(resource);
    }
    return reader.ok();
}

bool readVersionNode(WinTools::Reader &reader, VersionNode *node)
{
    const int start = reader.pos();
    const quint16 length = reader.u16();
    const quint16 valueLength = reader.u16();
    node->type = reader.u16();
    node->key = reader.utf16z();
    reader.align4();
    node->value = reader.bytes(node->type == 1 ? 2 * valueLength : valueLength);
    reader.align4();
    const int end = start + length;
    while (reader.ok() && reader.pos() < end) {
        VersionNode child;
        if (!readVersionNode(reader, &child))
            return false;
        node->children.append(child);
        reader.align4();
    }
    if (!reader.ok() || length < 6 || reader.pos() > ((end + 3) & ~3))
        return false;
    reader.seek(end);
    return true;
}

} // namespace

class tst_Resources : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void iconGroup();
    void iconImage_data();
    void iconImage();
    void versionFixedInfo();
    void versionStrings_data();
    void versionStrings();
    void versionStringTable();
    void versionTranslation();
    void iconMatchesScript();

private:
    QVector<const Resource *> ofType(int type) const;
    const Resource *icon(int id) const;

    QString m_source;
    QTemporaryDir m_dir;
    QVector<Resource> m_resources;
    VersionNode m_version;
};

QVector<const Resource *> tst_Resources::ofType(int type) const
{
    QVector<const Resource *> found;
    for (const Resource &resource : m_resources) {
        if (resource.type.ordinal == type)
            found.append(&resource);
    }
    return found;
}

const Resource *tst_Resources::icon(int id) const
{
    for (const Resource *resource : ofType(IconType)) {
        if (resource->name.ordinal == id)
            return resource;
    }
    return nullptr;
}

void tst_Resources::initTestCase()
{
    m_source = qEnvironmentVariable("TOLVEK_SOURCE_DIR");
    QVERIFY(!m_source.isEmpty());
    QVERIFY(m_dir.isValid());
    // No skip: scripts/test.sh installs the cross tools, and a missing one must fail the run.
    const QString windres = WinTools::tool("i686-w64-mingw32-windres");
    QVERIFY2(!windres.isEmpty(),
        "i686-w64-mingw32-windres is not on PATH (Debian package binutils-mingw-w64-i686)");

    // With TOLVEK_WINDOWS_SCR the resources are read back from that built executable instead.
    const QString executable = qEnvironmentVariable("TOLVEK_WINDOWS_SCR");
    const QString input = executable.isEmpty()
        ? QDir(m_source).filePath(QStringLiteral("resources/tolvek.rc"))
        : executable;
    const QString res = m_dir.filePath(QStringLiteral("tolvek.res"));
    QString output;
    QVERIFY2(WinTools::run(windres,
                 {QStringLiteral("-i"), input, QStringLiteral("-O"), QStringLiteral("res"),
                     QStringLiteral("-o"), res},
                 &output),
        qPrintable(output));

    QFile file(res);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY2(readResources(file.readAll(), &m_resources), "the .res file does not parse");

    const QVector<const Resource *> versions = ofType(VersionType);
    QCOMPARE(versions.size(), 1);
    WinTools::Reader reader(versions.first()->data);
    QVERIFY2(readVersionNode(reader, &m_version), "the version resource does not parse");
}

void tst_Resources::iconGroup()
{
    const QVector<const Resource *> groups = ofType(GroupIconType);
    QCOMPARE(groups.size(), 1);
    // Named by a string, as qmake's generated files name it, not by a number.
    QCOMPARE(groups.first()->name.ordinal, -1);
    QCOMPARE(groups.first()->name.name, QStringLiteral("IDI_ICON1"));

    WinTools::Reader reader(groups.first()->data);
    QCOMPARE(reader.u16(), quint16(0)); // reserved
    QCOMPARE(reader.u16(), quint16(1)); // icons, not cursors
    const int count = reader.u16();
    QCOMPARE(count, 3);
    QSet<int> sizes;
    QSet<int> ids;
    for (int i = 0; i < count; ++i) {
        const int width = reader.u8();
        const int height = reader.u8();
        reader.bytes(10); // colour count, reserved, planes, bit count, byte count
        ids.insert(reader.u16());
        QCOMPARE(height, width);
        sizes.insert(width);
    }
    QVERIFY(reader.ok());
    QCOMPARE(sizes, QSet<int>({16, 32, 48}));
    // Every icon image belongs to the group, and nothing else is in the file.
    QCOMPARE(ids.size(), 3);
    QCOMPARE(ofType(IconType).size(), 3);
    for (int id : qAsConst(ids))
        QVERIFY2(icon(id), qPrintable(QStringLiteral("no icon image %1").arg(id)));
    QCOMPARE(m_resources.size(), 5);
}

void tst_Resources::iconImage_data()
{
    QTest::addColumn<int>("size");
    QTest::newRow("16x16") << 16;
    QTest::newRow("32x32") << 32;
    QTest::newRow("48x48") << 48;
}

// Each image is a 32-bit BMP with an AND mask: sand grains in the six sand colours, fully
// opaque, on a transparent background that the mask marks too.
void tst_Resources::iconImage()
{
    QFETCH(int, size);
    const QVector<const Resource *> groups = ofType(GroupIconType);
    QCOMPARE(groups.size(), 1);
    WinTools::Reader group(groups.first()->data, 6);
    const Resource *image = nullptr;
    while (group.ok() && !group.atEnd() && !image) {
        const int width = group.u8();
        group.bytes(3);
        const quint16 planes = group.u16();
        const quint16 bits = group.u16();
        const quint32 bytes = group.u32();
        const int id = group.u16();
        if (width != size)
            continue;
        QCOMPARE(planes, quint16(1));
        QCOMPARE(bits, quint16(32));
        image = icon(id);
        QVERIFY(image);
        QCOMPARE(quint32(image->data.size()), bytes);
    }
    QVERIFY2(image, "no image of this size in the group");

    WinTools::Reader header(image->data);
    QCOMPARE(header.u32(), quint32(40)); // BITMAPINFOHEADER
    QCOMPARE(int(header.u32()), size);
    QCOMPARE(int(header.u32()), 2 * size); // colour image and mask
    QCOMPARE(header.u16(), quint16(1));
    QCOMPARE(header.u16(), quint16(32));
    QCOMPARE(header.u32(), quint32(0)); // BI_RGB
    const int maskStride = (size + 31) / 32 * 4;
    const int maskStart = 40 + size * size * 4;
    QCOMPARE(image->data.size(), maskStart + maskStride * size);

    const QSet<quint32> sand = {0xEDC9AF, 0xF4A460, 0xE1A95F, 0xC2B280, 0xC19A6B, 0x967117};
    QSet<quint32> used;
    const auto *data = reinterpret_cast<const uchar *>(image->data.constData());
    // Rows are stored bottom-up.
    auto pixel = [&](int x, int y) { return data + 40 + ((size - 1 - y) * size + x) * 4; };
    auto masked = [&](int x, int y) {
        return data[maskStart + (size - 1 - y) * maskStride + x / 8] & (0x80 >> (x % 8));
    };
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const uchar *p = pixel(x, y);
            const quint32 rgb = quint32(p[2]) << 16 | quint32(p[1]) << 8 | p[0];
            const QByteArray where = QByteArray::number(x) + ',' + QByteArray::number(y);
            if (p[3] == 0) {
                QVERIFY2(masked(x, y) && rgb == 0, where.constData());
            } else {
                QVERIFY2(p[3] == 0xFF && !masked(x, y) && sand.contains(rgb), where.constData());
                used.insert(rgb);
            }
        }
    }
    QCOMPARE(used, sand);
    // Background in the top corners, the pile on the bottom row.
    QCOMPARE(pixel(0, 0)[3], uchar(0));
    QCOMPARE(pixel(size - 1, 0)[3], uchar(0));
    for (int x = 0; x < size; ++x)
        QCOMPARE(pixel(x, size - 1)[3], uchar(0xFF));
}

void tst_Resources::versionFixedInfo()
{
    QCOMPARE(m_version.key, QStringLiteral("VS_VERSION_INFO"));
    QCOMPARE(ofType(VersionType).first()->name.ordinal, 1); // VS_VERSION_INFO
    QCOMPARE(m_version.value.size(), 52); // VS_FIXEDFILEINFO
    WinTools::Reader info(m_version.value);
    QCOMPARE(info.u32(), quint32(0xFEEF04BD)); // signature
    QCOMPARE(info.u32(), quint32(0x00010000)); // structure version 1.0
    QCOMPARE(info.u32(), quint32(0)); // file version 0.0
    QCOMPARE(info.u32(), quint32(0)); //              .0.0
    QCOMPARE(info.u32(), quint32(0)); // product version 0.0
    QCOMPARE(info.u32(), quint32(0)); //                 .0.0
    info.u32(); // flags mask
    QCOMPARE(info.u32(), quint32(0)); // flags: no debug, pre-release or patched build
    QCOMPARE(info.u32(), quint32(0x00040004)); // VOS_NT_WINDOWS32
    QCOMPARE(info.u32(), quint32(1)); // VFT_APP
    QVERIFY(info.ok());
}

// Row name: the key; an empty field must still be present.
void tst_Resources::versionStrings_data()
{
    QTest::addColumn<QString>("value");
    QTest::newRow("CompanyName") << QString();
    QTest::newRow("FileDescription") << QString();
    QTest::newRow("FileVersion") << QStringLiteral("0.0.0.0");
    QTest::newRow("InternalName") << QString();
    QTest::newRow("LegalCopyright") << QString();
    QTest::newRow("OriginalFilename") << QStringLiteral("Tolvek.scr");
    QTest::newRow("ProductName") << QStringLiteral("Tolvek");
    QTest::newRow("ProductVersion") << QStringLiteral("0.0.0.0");
}

void tst_Resources::versionStrings()
{
    QFETCH(QString, value);
    const VersionNode *strings = m_version.child(QStringLiteral("StringFileInfo"));
    QVERIFY(strings);
    const VersionNode *table = strings->child(QStringLiteral("040904B0"));
    QVERIFY(table);
    const VersionNode *entry = table->child(QString::fromLatin1(QTest::currentDataTag()));
    QVERIFY2(entry, "missing");
    QCOMPARE(entry->type, quint16(1));
    QCOMPARE(entry->text(), value);
}

// One table, U.S. English in UTF-16, with exactly the eight strings.
void tst_Resources::versionStringTable()
{
    const VersionNode *strings = m_version.child(QStringLiteral("StringFileInfo"));
    QVERIFY(strings);
    QCOMPARE(strings->children.size(), 1);
    QCOMPARE(strings->children.first().key, QStringLiteral("040904B0"));
    QStringList keys;
    for (const VersionNode &entry : strings->children.first().children)
        keys.append(entry.key);
    keys.sort();
    QCOMPARE(keys,
        QStringList({"CompanyName", "FileDescription", "FileVersion", "InternalName",
            "LegalCopyright", "OriginalFilename", "ProductName", "ProductVersion"}));
}

void tst_Resources::versionTranslation()
{
    QCOMPARE(m_version.children.size(), 2);
    const VersionNode *variables = m_version.child(QStringLiteral("VarFileInfo"));
    QVERIFY(variables);
    QCOMPARE(variables->children.size(), 1);
    const VersionNode &translation = variables->children.first();
    QCOMPARE(translation.key, QStringLiteral("Translation"));
    QCOMPARE(translation.value.size(), 4);
    WinTools::Reader reader(translation.value);
    QCOMPARE(reader.u16(), quint16(0x0409));
    QCOMPARE(reader.u16(), quint16(1200));
}

// The committed icon is what the script draws now, so neither can drift from the other.
void tst_Resources::iconMatchesScript()
{
    const QString python = WinTools::tool("python3");
    if (python.isEmpty())
        QSKIP("python3 is not installed");
    const QString generated = m_dir.filePath(QStringLiteral("generated.ico"));
    QString output;
    QVERIFY2(
        WinTools::run(python,
            {QDir(m_source).filePath(QStringLiteral("scripts/make-icon.py")), generated}, &output),
        qPrintable(output));
    QFile committed(QDir(m_source).filePath(QStringLiteral("resources/tolvek.ico")));
    QFile fresh(generated);
    QVERIFY(committed.open(QIODevice::ReadOnly));
    QVERIFY(fresh.open(QIODevice::ReadOnly));
    QVERIFY2(committed.readAll() == fresh.readAll(),
        "resources/tolvek.ico differs from what scripts/make-icon.py draws: rerun it");
}

QTEST_GUILESS_MAIN(tst_Resources)
#include "tst_resources.moc"
