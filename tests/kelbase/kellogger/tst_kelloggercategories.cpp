/*
 * Checks which debug messages reach the log file that KelLogger writes, for several values of
 * QT_LOGGING_RULES. The executable has two roles chosen in main: given ChildArgument alone, it
 * installs the logger and logs debug and info lines through lcLink, lcMetrics and the default
 * category; otherwise it runs the test. Each data row starts that child with its own temporary
 * HOME and the rules in its environment. It then reads the one .txt file under
 * HOME/.<FolderName>/log and checks each expected message once and each hidden one not at all.
 */
#include "waitbound.h"

#include <kellogger/kelbaselogging.h>
#include <kellogger/kellogger.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// Which debug lines reach the log file after KelLogger::install, by
// QT_LOGGING_RULES. Qt reads the variable once, when the application is
// made, so each case runs this executable again as a child that installs
// the logger as the programs do and logs through two categories.
namespace {

// The child is recognised only when this is the sole argument (argc == 2), so QtTest options never
// switch main into the child role.
const char ChildArgument[] = "--log-through-two-categories";
// Also fixes where the test looks for the log: HOME/.<FolderName>/log, built the same way in
// debugLinesByRules.
const char FolderName[] = "Reel Logger Categories Test";

// Sets the folder name, then installs the logger, then builds the application, in the order the
// programs use. Its name is what the parent expects in the function column of every shown line.
int logThroughTwoCategories(int argc, char *argv[])
{
    KelLogger::setFolderName(QLatin1String(FolderName));
    KelLogger::install();
    QCoreApplication app(argc, argv);
    qCDebug(lcLink) << "link debug";
    qCInfo(lcLink) << "link info";
    qCDebug(lcMetrics) << "metrics debug";
    qCInfo(lcMetrics) << "metrics info";
    qDebug() << "uncategorised debug";
    return 0;
}

} // namespace

class TestKelLoggerCategories : public QObject
{
    Q_OBJECT

private slots:
    void debugLinesByRules_data();
    void debugLinesByRules();
};

void TestKelLoggerCategories::debugLinesByRules_data()
{
    QTest::addColumn<QByteArray>("rules"); // a null array leaves the variable unset
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QStringList>("hidden");

    const QStringList infos{QStringLiteral("link info"), QStringLiteral("metrics info")};
    const QString linkDebug = QStringLiteral("link debug");
    const QString metricsDebug = QStringLiteral("metrics debug");
    const QString uncategorised = QStringLiteral("uncategorised debug");

    QTest::newRow("unset: no debug lines")
            << QByteArray() << infos << QStringList{linkDebug, metricsDebug, uncategorised};
    QTest::newRow("empty: no debug lines")
            << QByteArray("") << infos << QStringList{linkDebug, metricsDebug, uncategorised};
    QTest::newRow("one category on: its debug lines alone")
            << QByteArray("reel.link.debug=true") << infos + QStringList{linkDebug}
            << QStringList{metricsDebug, uncategorised};
    // The spaces around '=' and the rule with no level must still turn on every level of the link
    // category, while the unrelated qt.network rule changes nothing here.
    QTest::newRow("one category on among other rules, every level")
            << QByteArray("qt.network.ssl.warning=false; reel.link = true")
            << infos + QStringList{linkDebug} << QStringList{metricsDebug, uncategorised};
    QTest::newRow("all of ours on: no uncategorised lines")
            << QByteArray("reel.*.debug=true") << infos + QStringList{linkDebug, metricsDebug}
            << QStringList{uncategorised};
    // Only plain qDebug() goes through the default category, so neither of ours turns on.
    QTest::newRow("uncategorised on: their debug lines alone")
            << QByteArray("default.debug=true") << infos + QStringList{uncategorised}
            << QStringList{linkDebug, metricsDebug};
}

void TestKelLoggerCategories::debugLinesByRules()
{
    QFETCH(QByteArray, rules);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, hidden);

    // A fresh HOME per row keeps earlier logs out, which the single-file check below relies on.
    QTemporaryDir home;
    QVERIFY(home.isValid());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home.path());
    // The null array means "unset", while the empty row sets the variable to an empty string;
    // isNull keeps the two cases apart.
    if (rules.isNull())
        environment.remove(QStringLiteral("QT_LOGGING_RULES"));
    else
        environment.insert(QStringLiteral("QT_LOGGING_RULES"), QString::fromLatin1(rules));
    QProcess child;
    child.setProcessEnvironment(environment);
    // The child's own output shows in the test output.
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QLatin1String(ChildArgument)});
    QVERIFY(child.waitForFinished(WaitBound::ms()));
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);

    const QDir logDir(home.filePath(QStringLiteral(".%1/log").arg(QLatin1String(FolderName))));
    const QStringList files = logDir.entryList({QStringLiteral("*.txt")}, QDir::Files);
    QCOMPARE(files.size(), 1);
    QFile file(logDir.filePath(files.first()));
    QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));

    for (const QString &message : shown) {
        const QStringList found = lines.filter(message);
        // Exactly once: a line logged twice, or matched by another message, fails here.
        QVERIFY2(found.size() == 1, qPrintable(message));
        // The function column stays with the categories.
        QVERIFY2(found.first().contains(QLatin1String("logThroughTwoCategories()")),
                 qPrintable(found.first()));
    }
    for (const QString &message : hidden)
        QVERIFY2(lines.filter(message).isEmpty(), qPrintable(message));
}

int main(int argc, char *argv[])
{
    // Dispatch happens before any QCoreApplication exists, so the child can install the logger
    // before building its own application.
    if (argc == 2 && !qstrcmp(argv[1], ChildArgument))
        return logThroughTwoCategories(argc, argv);
    QCoreApplication app(argc, argv);
    TestKelLoggerCategories test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_kelloggercategories.moc"
