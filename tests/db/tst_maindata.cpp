#include <QTest>
class TestMainData : public QObject { Q_OBJECT };
QTEST_GUILESS_MAIN(TestMainData)
#include "tst_maindata.moc"
