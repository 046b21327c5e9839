// The latency relay plays a distant link for the round-trip bench: its
// figures are only as true as the relay's model of that link. A plain socket
// pair stands in for the program and the server.

#include <QElapsedTimer>
#include <QProcess>
#include <QTest>

#include <arpa/inet.h>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr int OneWayMs = 40;

// A blocking socket on 127.0.0.1 that listens on a free port.
int listenOnFreePort(int *port)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || listen(fd, 4) != 0)
        return -1;
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len);
    *port = ntohs(a.sin_port);
    return fd;
}

int connectTo(int port)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0)
        return -1;
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

bool sendAll(int fd, const QByteArray &bytes)
{
    for (qsizetype at = 0; at < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + at, size_t(bytes.size() - at));
        if (n <= 0)
            return false;
        at += n;
    }
    return true;
}

QByteArray receive(int fd, qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype at = 0; at < size;) {
        const ssize_t n = ::read(fd, bytes.data() + at, size_t(size - at));
        if (n <= 0)
            return bytes.left(at);
        at += n;
    }
    return bytes;
}

} // namespace

class TestLatencyRelay : public QObject
{
    Q_OBJECT

    QProcess m_relay;
    int m_listener = -1;
    int m_client = -1;
    int m_server = -1;
    QElapsedTimer m_sinceConnect; // from the client's connect through the relay

    // The relay's answer to "count": turns, connections, bytes up, bytes down.
    QList<qint64> counts()
    {
        m_relay.write("count\n");
        while (!m_relay.canReadLine())
            if (!m_relay.waitForReadyRead(5000))
                return {};
        const QList<QByteArray> words = m_relay.readLine().simplified().split(' ');
        if (words.size() != 8 || words.at(0) != "turns")
            return {};
        return {words.at(1).toLongLong(), words.at(3).toLongLong(), words.at(5).toLongLong(), words.at(7).toLongLong()};
    }

private Q_SLOTS:
    void init()
    {
        int serverPort = 0;
        m_listener = listenOnFreePort(&serverPort);
        QVERIFY(m_listener >= 0);
        m_relay.setProgram(QStringLiteral(KZO_LATENCY_RELAY));
        m_relay.setArguments({QStringLiteral("--target-port"), QString::number(serverPort),
                              QStringLiteral("--delay-ms"), QString::number(OneWayMs), QStringLiteral("--idle-seconds"),
                              QStringLiteral("30")});
        m_relay.start();
        QVERIFY(m_relay.waitForStarted(5000));
        QVERIFY(m_relay.waitForReadyRead(5000));
        const QByteArray first = m_relay.readLine().trimmed();
        const int relayPort = first.mid(first.lastIndexOf(':') + 1).toInt();
        QVERIFY2(relayPort > 0, first.constData());
        m_sinceConnect.start();
        m_client = connectTo(relayPort);
        QVERIFY(m_client >= 0);
        m_server = accept(m_listener, nullptr, nullptr);
        QVERIFY(m_server >= 0);
    }
    void cleanup()
    {
        for (int *fd : {&m_client, &m_server, &m_listener}) {
            if (*fd >= 0)
                close(*fd);
            *fd = -1;
        }
        m_relay.terminate();
        if (!m_relay.waitForFinished(3000))
            m_relay.kill();
    }

    // A connection over a real link: SYN, SYN-ACK and ACK before the server
    // accepts, then its first bytes on their way; on the loopback the
    // kernel has done the first three at once.
    void serverSpeaksFirstAfterTheHandshake()
    {
        // Counted from the client's connect: the relay holds the bytes from
        // then, not from the moment this test got round to sending them.
        QVERIFY(sendAll(m_server, "greeting"));
        QCOMPARE(receive(m_client, 8), QByteArray("greeting"));
        QVERIFY2(m_sinceConnect.elapsed() >= 4 * OneWayMs - 2, qPrintable(QString::number(m_sinceConnect.elapsed())));
    }

    // One question and its answer cost one round trip, a large answer too:
    // its pieces follow each other over the link, each is not held in turn.
    // The relay counts each question as one turn.
    void aTurnCostsOneRoundTripWhateverItsSize_data()
    {
        QTest::addColumn<int>("answerBytes");
        QTest::newRow("small") << 100;
        QTest::newRow("4 MiB") << 4 * 1024 * 1024;
    }
    void aTurnCostsOneRoundTripWhateverItsSize()
    {
        QFETCH(int, answerBytes);
        QVERIFY(sendAll(m_server, "greeting"));
        QCOMPARE(receive(m_client, 8), QByteArray("greeting"));
        const QByteArray answer(answerBytes, 'a');
        for (int turn = 1; turn <= 2; ++turn) {
            QElapsedTimer t;
            t.start();
            // Two writes of one question: one turn.
            QVERIFY(sendAll(m_client, "ques"));
            QVERIFY(sendAll(m_client, "tion"));
            QCOMPARE(receive(m_server, 8), QByteArray("question"));
            QVERIFY(sendAll(m_server, answer));
            QCOMPARE(receive(m_client, answerBytes).size(), answerBytes);
            const qint64 ms = t.elapsed();
            // Held once each way; piece after piece would take a delay per 64 KiB.
            QVERIFY2(ms >= 2 * OneWayMs - 2 && ms < 2 * OneWayMs + 600, qPrintable(QString::number(ms)));
            QCOMPARE(counts(), (QList<qint64>{turn, 1, 8 * turn, 8 + qint64(answerBytes) * turn}));
        }
    }
};

QTEST_GUILESS_MAIN(TestLatencyRelay)
#include "tst_latencyrelay.moc"
