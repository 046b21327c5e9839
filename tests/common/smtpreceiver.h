#pragma once

// A local SMTP receiver (python3-aiosmtpd, tests/common/smtpreceiver.py)
// started by a test: one account, messages read back as JSON.

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

namespace testmail {

// A TCP port nobody listens on right now.
inline int freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

class SmtpReceiver
{
public:
    SmtpReceiver(const QString &user, const QString &password) : m_port(freePort())
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.start(QStringLiteral("/usr/bin/python3"),
                        {QStringLiteral(KZO_SOURCE_DIR "/tests/common/smtpreceiver.py"), m_dir.path(),
                         QString::number(m_port), user, password});
        if (!m_process.waitForStarted() || !m_process.waitForReadyRead(20000)
            || !m_process.readLine().startsWith("ready"))
            qFatal("the SMTP receiver did not start");
    }
    ~SmtpReceiver()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished(2000);
    }
    int port() const { return m_port; }
    // The messages received so far, in order.
    QList<QJsonObject> messages() const
    {
        QList<QJsonObject> list;
        for (int n = 0;; ++n) {
            QFile f(QDir(m_dir.path()).filePath(QStringLiteral("%1.json").arg(n)));
            if (!f.open(QIODevice::ReadOnly))
                break;
            list << QJsonDocument::fromJson(f.readAll()).object();
        }
        return list;
    }

private:
    QTemporaryDir m_dir;
    int m_port;
    QProcess m_process;
};

} // namespace testmail
