#pragma once

// A lost connection in a widget test: the server ends the program's session
// (as a server restart would), a read fails while it is away, and the next
// click connects again. Header only: the tests that include it link the
// shell library (or a library above it).

#include "common/widgetlookup.h"
#include "db/datasetmodel.h"
#include "db/query.h"
#include "platform/themedwidgets.h"
#include "shell/maindata.h"
#include "shell/mainform.h"

#include <QAbstractItemView>
#include <QAbstractProxyModel>
#include <QSqlQuery>
#include <QTest>

namespace testshell {

inline const QString kConnectionLostText =
    QStringLiteral("The connection to the database server was lost.\rThe program connects again at your next action.");
inline const QString kConnectionBackText = QStringLiteral("The connection to the database server is back.");

// Ends the session of the program's connection on the server, from the
// fixture's own connection; the program notices at its next statement.
inline void killSession(kzo::db::Connection &program, kzo::db::Connection &other)
{
    QSqlQuery q = program.exec(QStringLiteral("SELECT CONNECTION_ID()"));
    QVERIFY(q.next());
    other.execute(QStringLiteral("KILL ") + q.value(0).toString());
    QTest::qWait(50);
}

// The dataset a view shows, through a proxy model, when its model is a DatasetModel.
inline kzo::db::Query *queryOfView(const QAbstractItemView *view)
{
    const QAbstractItemModel *m = view ? view->model() : nullptr;
    while (const auto *proxy = qobject_cast<const QAbstractProxyModel *>(m))
        m = proxy->sourceModel();
    const auto *model = qobject_cast<const kzo::db::DatasetModel *>(m);
    return model ? qobject_cast<kzo::db::Query *>(model->dataset()) : nullptr;
}

// A read of the list while the server is away, as a changed search sends
// it: it fails and leaves the list closed and empty.
inline void failRead(kzo::db::Query &q)
{
    const QString old = q.filterSQL().trimmed();
    try {
        q.setFilterSQL(old.isEmpty() ? QStringLiteral("1 = 1")
                                     : QLatin1Char('(') + old + QStringLiteral(") and 1 = 1"));
        QFAIL("the read should have failed");
    } catch (const kzo::db::DbError &e) {
        QVERIFY(e.isConnectionLost());
    }
    QVERIFY(!q.isOpen());
}

// Loses the connection under an open screen and clicks to get it back: the
// view shows its rows again, on the focused row unless a failed read left
// the list closed, and the user is told once of the loss and once that it
// is back. `list` is the dataset behind `view`; `other` a connection of the
// test's own.
inline void checkListComesBack(TMainForm &form, TMainData &data, kzo::db::Connection &other, QAbstractItemView *view,
                               kzo::db::Query *list, bool failedRead, QStringList &messages)
{
    QVERIFY(view && list && list->isOpen());
    const int rows = view->model()->rowCount();
    QVERIFY2(rows >= 2, qPrintable(QString::number(rows)));
    list->setRecNo(1);
    const kzo::db::Row focused = list->rowAt(1);
    messages.clear();
    killSession(*data.MyConnection, other);
    QVERIFY_THROWS_EXCEPTION(kzo::db::DbError, data.MYSQLKeepAlive->execute());
    QVERIFY(data.MyConnection->isLost());
    if (failedRead) {
        failRead(*list);
        QCOMPARE(view->model()->rowCount(), 0);
    }
    QTest::mouseClick(testui::child<kzo::GradientPanel>(form, "Panel"), Qt::LeftButton);
    QVERIFY(!data.MyConnection->isLost());
    QCOMPARE(view->model()->rowCount(), rows);
    if (!failedRead)
        QCOMPARE(list->rowAt(list->recNo()), focused);
    QTRY_VERIFY2(messages.size() >= 2, qPrintable(messages.join(QLatin1Char('|'))));
    QCOMPARE(messages.join(QLatin1Char('|')), kConnectionLostText + QLatin1Char('|') + kConnectionBackText);
}

// The columns and rows of a data-driven test over screens: each screen's
// tab and view names, with and without a read that failed while the server
// was away.
inline void addScreenRows(const QList<QPair<const char *, const char *>> &screens)
{
    QTest::addColumn<QString>("tab");
    QTest::addColumn<QString>("view");
    QTest::addColumn<bool>("failedRead");
    for (const auto &s : screens) {
        for (bool failed : {false, true})
            QTest::addRow("%s %s%s", s.first, s.second, failed ? ", a read failed" : "")
                << QString::fromLatin1(s.first) << QString::fromLatin1(s.second) << failed;
    }
}

} // namespace testshell
