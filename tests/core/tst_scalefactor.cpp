/*
 * Passes values for QT_SCALE_FACTOR to scalefactor::refusalOf as arguments and checks the message
 * it returns. An empty message means the value is accepted; a refused one must be named in the
 * message along with the fallback.
 */
#include "core/scalefactor.h"

#include <QTest>

// Which QT_SCALE_FACTOR the program draws at, and which it refuses with a word on standard error.
class TestScaleFactor : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void factorsTakenOrRefused_data();
    void factorsTakenOrRefused();
};

void TestScaleFactor::factorsTakenOrRefused_data()
{
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<bool>("refused");
    QTest::newRow("unset: Qt's own") << QByteArray() << false;
    QTest::newRow("1") << QByteArray("1") << false;
    QTest::newRow("1.5") << QByteArray("1.5") << false;
    QTest::newRow("the largest, 16") << QByteArray("16") << false;
    QTest::newRow("0: no window") << QByteArray("0") << true;
    QTest::newRow("below 0") << QByteArray("-2") << true;
    // Nan compares false with any bound, so a check that only looks for values too small or too
    // large would let it through.
    QTest::newRow("nan") << QByteArray("nan") << true;
    QTest::newRow("inf") << QByteArray("inf") << true;
    QTest::newRow("1e9: larger than any screen") << QByteArray("1e9") << true;
    QTest::newRow("no number") << QByteArray("large") << true;
    QTest::newRow("empty: Qt's own") << QByteArray("") << false;
}

void TestScaleFactor::factorsTakenOrRefused()
{
    QFETCH(QByteArray, value);
    QFETCH(bool, refused);
    const QString refusal = scalefactor::refusalOf(value);
    QCOMPARE(!refusal.isEmpty(), refused);
    // An accepted value has no text to check. For "-2" the message must contain
    // "QT_SCALE_FACTOR=-2", the value exactly as given.
    if (refused)
        QVERIFY2(refusal.contains(QStringLiteral("QT_SCALE_FACTOR=") + QString::fromLatin1(value))
                && refusal.contains(QStringLiteral("1 is used instead")),
            qPrintable(refusal));
}

QTEST_MAIN(TestScaleFactor)
#include "tst_scalefactor.moc"
