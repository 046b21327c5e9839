#pragma once

#include "db/connection.h"

namespace kzo::db {

// One statement without a result set, with named parameters.
class Command : public QObject, public SqlLines
{
    Q_OBJECT
public:
    explicit Command(Connection *connection, QObject *parent = nullptr) : QObject(parent), m_conn(connection) { }

    void setParam(const QString &name, const QVariant &value) { m_params.insert(name.toLower(), value); }
    QVariant param(const QString &name) const { return m_params.value(name.toLower()); }

    // The statement with its parameters written in.
    QString statement() const;
    // Runs it; returns the rows it changed. Throws DbError.
    qint64 execute();
    qint64 rowsAffected() const { return m_affected; }

protected:
    Connection *m_conn;
    QHash<QString, QVariant> m_params;
    qint64 m_affected = 0;
};

// Several statements separated by semicolons, run one after another; the
// first failure stops the script.
class Script : public Command
{
    Q_OBJECT
public:
    using Command::Command;
    qint64 execute();
};

// A stored-procedure call: "CALL proc(:in, @out); SELECT @out AS ..." with
// its inputs as parameters; the values of the final SELECT are the outputs.
class StoredProc : public Command
{
    Q_OBJECT
public:
    using Command::Command;
    void execute();
    // An output by name; "Saldo" also finds the column "@Saldo".
    QVariant output(const QString &name) const;

private:
    QHash<QString, QVariant> m_outputs;
};

} // namespace kzo::db
