// The shell functions that find the static Qt's sources (scripts/qtsources.sh), run by bash on
// sample files: the deb-src entries taken from either form of apt's source lists, and where
// qtimageformats comes from, with apt-get stood in for.

#include "testsupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The outcome of one bash run. exitCode stays -1 when bash did not finish within 30 seconds or did
// not exit normally, so a comparison with any real exit code fails and both outputs stay empty.
struct Shell
{
    int exitCode = -1;
    // All of standard output as one string, while standard error is split at newlines with empty
    // lines dropped, so errLines.last() is the last line that holds text.
    QString out;
    QStringList errLines;
};

// Runs `script` in bash after sourcing qtsources.sh, in `dir`.
Shell runScript(const QString &script, const QString &dir,
    const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
{
    const QString functions
        = QDir(qEnvironmentVariable("TOLVEK_SOURCE_DIR")).filePath("scripts/qtsources.sh");
    QProcess bash;
    bash.setWorkingDirectory(dir);
    bash.setProcessEnvironment(environment);
    // With -c, the argument after the script becomes $0, so `source "$0"` loads qtsources.sh from
    // a path that never has to be quoted into the script text. `set -u` turns any use of an unset
    // variable into an error, so a function that reads one fails its row.
    bash.start(QStringLiteral("bash"),
        {QStringLiteral("-c"), QStringLiteral("set -u; source \"$0\"; ") + script, functions});
    Shell result;
    if (!bash.waitForFinished(30000) || bash.exitStatus() != QProcess::NormalExit)
        return result;
    result.exitCode = bash.exitCode();
    result.out = QString::fromUtf8(bash.readAllStandardOutput());
    result.errLines = QString::fromUtf8(bash.readAllStandardError())
                          .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return result;
}

// Lowercase hex, 64 characters, the form the rows compare against the script's output.
QString sha256(const QByteArray &contents)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(contents, QCryptographicHash::Sha256).toHex());
}

// apt-get as a stub: lists `listed` as the source version, and a download that fails or
// writes a .dsc with `dsc` in it.
QString aptStub(const QString &listed, bool downloads, const QByteArray &dsc = QByteArray())
{
    // These functions are defined after qtsources.sh is sourced, so in bash they replace any
    // functions of the same names from it for the rest of the script.
    QString stub = QStringLiteral("source_version() { echo '%1'; }; ").arg(listed);
    if (downloads) {
        // Writes `dsc` without a trailing newline to "$3/${1}_${2#*:}.dsc". The ${2#*:} drops an
        // epoch up to the first colon, so "1:5.15.10-1" gives "5.15.10-1", and "5.15.8-2" is left
        // as it is. `dsc` sits inside single quotes, so it must not contain one.
        stub
            += QStringLiteral("fetch_deb_source() { printf '%s' '%1' >\"$3/${1}_${2#*:}.dsc\"; }; ")
                   .arg(QString::fromLatin1(dsc));
    } else {
        // Prints an apt-style fetch error and returns 100, the status apt-get ends with on
        // failure.
        stub += QStringLiteral("fetch_deb_source() { echo 'E: Failed to fetch x  404  Not Found';"
                               " return 100; }; ");
    }
    return stub;
}

} // namespace

class TestScripts : public QObject
{
    Q_OBJECT

private slots:
    void debSrcEntries_data();
    void debSrcEntries();
    void upstreamVersion_data();
    void upstreamVersion();
    void imageformatsSource_data();
    void imageformatsSource();
};

// Each row gives a source list and the exact text expected on stdout. In the deb822 rows each
// stanza in the output ends with a blank line. An empty expectation means no output at all.
void TestScripts::debSrcEntries_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("system");
    QTest::addColumn<QString>("entries");

    QTest::newRow("deb822, as Debian's images have it")
        << "debian.sources"
        << QByteArray("Types: deb\n"
                      "# http://snapshot.debian.org/archive/debian/20250520T000000Z\n"
                      "URIs: http://deb.debian.org/debian\n"
                      "Suites: bookworm bookworm-updates\n"
                      "Components: main\n"
                      "Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg\n"
                      "\n"
                      "Types: deb\n"
                      "URIs: http://deb.debian.org/debian-security\n"
                      "Suites: bookworm-security\n"
                      "Components: main\n"
                      "Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg\n")
        << "Types: deb-src\n"
           "URIs: http://deb.debian.org/debian\n"
           "Suites: bookworm bookworm-updates\n"
           "Components: main\n"
           "Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg\n"
           "\n"
           "Types: deb-src\n"
           "URIs: http://deb.debian.org/debian-security\n"
           "Suites: bookworm-security\n"
           "Components: main\n"
           "Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg\n"
           "\n";
    // Of the four stanzas only the last yields output. Its Types "deb deb-src" becomes just
    // deb-src, and the stanza that was already deb-src only is left out.
    QTest::newRow("deb822, disabled, cdrom and deb-src stanzas left out")
        << "debian.sources"
        << QByteArray("Types: deb\nURIs: http://a.example/debian\nSuites: bookworm\n"
                      "Components: main\nEnabled: no\n\n"
                      "Types: deb\nURIs: cdrom:[Debian 12]/\nSuites: bookworm\n"
                      "Components: main\n\n"
                      "Types: deb-src\nURIs: http://b.example/debian\nSuites: bookworm\n"
                      "Components: main\n\n"
                      "Types: deb deb-src\nURIs: http://c.example/debian\nSuites: bookworm\n"
                      "Components: main contrib\n")
        << "Types: deb-src\nURIs: http://c.example/debian\nSuites: bookworm\n"
           "Components: main contrib\n\n";
    // The commented cdrom line gives nothing, and so does the existing deb-src line. Each deb
    // line, the indented one too, comes out as deb-src with its bracketed options kept and its
    // leading spaces dropped.
    QTest::newRow("one-line list, as the installer writes it")
        << "sources.list"
        << QByteArray("#deb cdrom:[Debian GNU/Linux 12.5.0 _Bookworm_ - Official amd64 DVD "
                      "Binary-1 with firmware 20240210-11:28]/ bookworm contrib main "
                      "non-free-firmware\n"
                      "\n"
                      "deb http://deb.debian.org/debian/ bookworm main non-free-firmware\n"
                      "deb-src http://deb.debian.org/debian/ bookworm main non-free-firmware\n"
                      "\n"
                      "deb http://security.debian.org/debian-security bookworm-security main\n"
                      "  deb [arch=amd64 signed-by=/usr/share/keyrings/k.gpg] "
                      "http://deb.debian.org/debian/ bookworm-updates main\n")
        << "deb-src http://deb.debian.org/debian/ bookworm main non-free-firmware\n"
           "deb-src http://security.debian.org/debian-security bookworm-security main\n"
           "deb-src [arch=amd64 signed-by=/usr/share/keyrings/k.gpg] "
           "http://deb.debian.org/debian/ bookworm-updates main\n";
    QTest::newRow("one-line list, a cdrom entry left out")
        << "sources.list"
        << QByteArray("deb cdrom:[Debian GNU/Linux 12]/ bookworm main\n"
                      "deb [trusted=yes] cdrom:[Debian GNU/Linux 12]/ bookworm main\n")
        << QString();
    QTest::newRow("one-line list of comments only")
        << "sources.list" << QByteArray("# deb http://x/ bookworm main\n") << QString();
}

// The list is written under its row's name, and bash is given only that relative name, since it
// runs in the temporary folder. Nothing may appear on stderr.
void TestScripts::debSrcEntries()
{
    QFETCH(QString, fileName);
    QFETCH(QByteArray, system);
    QFETCH(QString, entries);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(TestSupport::writeFile(dir.filePath(fileName), system));
    const Shell shell = runScript(QStringLiteral("deb_src_entries ") + fileName, dir.path());
    QCOMPARE(shell.exitCode, 0);
    QCOMPARE(shell.out, entries);
    QCOMPARE(shell.errLines, QStringList());
}

// As these rows expect, an epoch, the Debian revision after the last hyphen and a +dfsg repack
// suffix are all dropped: "5.15.8+dfsg-11+deb12u3" gives "5.15.8".
void TestScripts::upstreamVersion_data()
{
    QTest::addColumn<QString>("debian");
    QTest::addColumn<QString>("upstream");

    QTest::newRow("qtbase, repacked") << "5.15.8+dfsg-11+deb12u3"
                                      << "5.15.8";
    QTest::newRow("qtimageformats") << "5.15.8-2"
                                    << "5.15.8";
    QTest::newRow("with an epoch") << "1:5.15.10-1"
                                   << "5.15.10";
    QTest::newRow("native, no revision") << "5.15.8"
                                         << "5.15.8";
}

void TestScripts::upstreamVersion()
{
    QFETCH(QString, debian);
    QFETCH(QString, upstream);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const Shell shell = runScript(QStringLiteral("upstream_version ") + debian, dir.path());
    QCOMPARE(shell.exitCode, 0);
    QCOMPARE(shell.out, upstream + QLatin1Char('\n'));
}

// "good" names a file whose checksum is the one the script is handed, and "other" names one whose
// checksum differs. "missing" names no file, and an empty value leaves the variable unset.
// identity is the single line expected on stdout, if any.
void TestScripts::imageformatsSource_data()
{
    QTest::addColumn<QString>("apt");
    QTest::addColumn<QString>("tarball"); // "good", "other", "missing" or none
    QTest::addColumn<QString>("qtbase");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("identity");
    QTest::addColumn<QString>("lastError"); // what the last line on stderr holds

    const QByteArray dsc("Format: 3.0 (quilt)\nSource: qtimageformats-opensource-src\n");
    const QString good = QStringLiteral("5.15.8+dfsg-11+deb12u3");

    // Debian lists 5.15.8-2, whose upstream 5.15.8 matches qtbase, and the download succeeds. The
    // identity is the source name, that version and the hash of the .dsc that was written.
    QTest::newRow("Debian's source of the same release")
        << aptStub("5.15.8-2", true, dsc) << "good" << good << 0
        << "qtimageformats-opensource-src 5.15.8-2 " + sha256(dsc) << QString();
    // The fetch fails, so the tarball is used instead. The stub's 404 text is still the last line
    // on stderr.
    QTest::newRow("Debian's does not download: the tarball")
        << aptStub("5.15.8-2", false) << "good" << good << 0
        << "qtimageformats 5.15.8 " + sha256("sample tarball") << "404  Not Found";
    // The listed 5.15.10-1 has upstream 5.15.10, not qtbase's 5.15.8, so the tarball is taken.
    QTest::newRow("Debian's is another release: the tarball")
        << aptStub("5.15.10-1", true, dsc) << "good" << good << 0
        << "qtimageformats 5.15.8 " + sha256("sample tarball") << "lists no";
    // No download and no tarball: exit 1, empty stdout, and a last line that names the variable
    // and the file to supply.
    QTest::newRow("neither: says how to supply the tarball")
        << aptStub("5.15.8-2", false) << QString() << good << 1 << QString()
        << "set TOLVEK_QTIMAGEFORMATS_TARBALL to qtimageformats-5.15.8.tar.xz (sha256 ";
    // An empty listed version, so these rows get past Debian's source to the tarball checks.
    QTest::newRow("a tarball with another checksum is refused") << aptStub(QString(),
        false) << "other" << good << 1 << QString() << "TOLVEK_QTIMAGEFORMATS_TARBALL: refused ";
    QTest::newRow("a tarball that is not there")
        << aptStub(QString(), false) << "missing" << good << 1 << QString()
        << "TOLVEK_QTIMAGEFORMATS_TARBALL: no such file: ";
    // The tarball's checksum makes it 5.15.8, which differs from the upstream 5.15.10 of this
    // qtbase.
    QTest::newRow("the tarball against another qtbase")
        << aptStub(QString(), false) << "good"
        << "5.15.10+dfsg-1" << 1 << QString() << "it is qtimageformats 5.15.8, qtbase is 5.15.10";
}

void TestScripts::imageformatsSource()
{
    QFETCH(QString, apt);
    QFETCH(QString, tarball);
    QFETCH(QString, qtbase);
    QFETCH(int, exitCode);
    QFETCH(QString, identity);
    QFETCH(QString, lastError);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // "stage" is passed to resolve_imageformats_source as its second argument.
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("stage")));
    // The script knows one checksum; these rows give it that of a sample in its place.
    const QByteArray sample("sample tarball");
    QVERIFY(TestSupport::writeFile(dir.filePath(QStringLiteral("good.tar.xz")), sample));
    QVERIFY(TestSupport::writeFile(dir.filePath(QStringLiteral("other.tar.xz")), "another file"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Removed so that a value inherited from the test's own environment cannot reach rows that set
    // none.
    environment.remove(QStringLiteral("TOLVEK_QTIMAGEFORMATS_TARBALL"));
    if (!tarball.isEmpty()) {
        environment.insert(QStringLiteral("TOLVEK_QTIMAGEFORMATS_TARBALL"),
            dir.filePath(tarball + QStringLiteral(".tar.xz")));
    }

    // qif_tarball_sha256 is set first to the sample's hash. `|| exit` ends bash with the
    // function's failing status, so the echo runs only on success, and that is why failing rows
    // expect empty stdout.
    const Shell shell = runScript(QStringLiteral("qif_tarball_sha256=%1; %2"
                                                 "resolve_imageformats_source %3 stage || exit; "
                                                 "echo \"$qif_identity\"")
                                      .arg(sha256(sample), apt, qtbase),
        dir.path(), environment);
    QCOMPARE(shell.exitCode, exitCode);
    QCOMPARE(shell.out, identity.isEmpty() ? QString() : identity + QLatin1Char('\n'));
    if (lastError.isEmpty()) {
        QCOMPARE(shell.errLines, QStringList());
    } else {
        // Checked first because last() must not be called on an empty list.
        QVERIFY(!shell.errLines.isEmpty());
        QVERIFY2(shell.errLines.last().contains(lastError), qPrintable(shell.errLines.last()));
    }
    // A failure is one line after the one on Debian's source.
    if (exitCode != 0)
        QCOMPARE(shell.errLines.size(), 2);
}

// A GUI-less application object is enough, since the tests only run processes and compare text.
QTEST_GUILESS_MAIN(TestScripts)
#include "tst_scripts.moc"
