#pragma once

// Fixture steps for tests on the data module and the main window, as the
// start-up and the log-in would take them. Header only: the tests that
// include it link the shell library.

#include "common/testdb.h"
#include "db/command.h"
#include "db/query.h"
#include "shell/maindata.h"
#include "shell/mainform.h"

#include <QString>

namespace testshell {

// The connection's own userselection table, created and filled as the
// start-up leaves it (every quantity 0).
inline void createUserSelection(TMainData &d)
{
    d.MYSQLCreateSelection->execute();
    d.MYSQLFillSelection->execute();
    d.MySQLZeroSelection->execute();
}

// The user query on one user, as the log-in opens it.
inline void openUser(TMainData &d, const QString &username)
{
    d.qryUsers->setSQL(QStringLiteral("SELECT * FROM jos_users WHERE username = :username"));
    d.qryUsers->setParam(QStringLiteral("username"), username);
    d.qryUsers->open();
}

// A user's options string written to the shop, and the user query read again.
inline void setUserOptions(testdb::Shop &shop, TMainData &d, int userId, const QString &opties)
{
    shop.run(QStringLiteral("UPDATE jos_users SET opties = '%1' WHERE id = %2").arg(opties).arg(userId));
    d.qryUsers->refresh();
}

// Makes a main window built without its start-up the main window, on
// `edition` and `region`.
inline void useMainForm(TMainForm &form, const QString &edition, int region)
{
    setMainForm(&form);
    form.setEdition(edition);
    form.setRegion(region);
}

} // namespace testshell
