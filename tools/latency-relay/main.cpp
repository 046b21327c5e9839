// kzo-latency-relay: a TCP relay on the loopback interface that holds every
// chunk of data for a chosen delay before passing it on, in each direction.
// Put between the program and a local MariaDB it makes a round trip cost
// what it costs to a shop database across the internet (2 x the delay).
// It models a link of that delay with ample bandwidth: each chunk is held
// for the delay from the moment it was read, so the chunks of a large
// result follow each other as they came and cost one delay together. The
// TCP handshake is modelled too: the kernel completes it on the loopback at
// once, so the server's first bytes are held until they could have come
// over the link (SYN, SYN-ACK and ACK, then the bytes themselves: 4 delays
// after the client connected).
//
// It counts the turns of the conversation: a turn starts whenever a client
// sends after the server has sent (or first), so a turn is one round trip
// the client waited for. A line on its standard input ("count") is answered
// on its standard output with "turns T connections C up U down D": the
// turns, the connections accepted and the bytes passed up and down so far.
//
// Usage: kzo-latency-relay --target-port P [--delay-ms D] [--listen-port L]
//                          [--max-connections N] [--idle-seconds S] [--max-seconds T]
//
// It listens on 127.0.0.1 only and forwards to 127.0.0.1:P only, prints
// "listening on 127.0.0.1:<port>" once it accepts connections, and stops by
// itself: when no client has been connected for --idle-seconds (default 60),
// after --max-seconds in all (default 3600), when its parent process ends,
// or on SIGTERM/SIGINT. It holds at most --max-connections clients (default
// 16) and at most 8 MiB queued per direction (it stops reading meanwhile).

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <fcntl.h>
#include <memory>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <string>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr size_t ChunkSize = 64 * 1024;
constexpr size_t MaxQueued = 8 * 1024 * 1024;

volatile std::sig_atomic_t g_stop = 0;

void onSignal(int)
{
    g_stop = 1;
}

// Microseconds on the monotonic clock: a delay of a few ms held to the ms
// would be up to a ms short.
long long nowUs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (long long)ts.tv_sec * 1000000 + ts.tv_nsec / 1000;
}

// What has passed through, for the "count" question.
struct Counts
{
    long long turns = 0;
    long long connections = 0;
    long long up = 0;
    long long down = 0;
};
Counts g_counts;

struct Chunk
{
    long long due; // us on the monotonic clock
    std::string bytes;
    size_t sent = 0;
};

// One direction of a connection: what was read from `from`, waiting to be
// written to `to`.
struct Direction
{
    int from = -1;
    int to = -1;
    std::deque<Chunk> queue;
    size_t queued = 0;
    bool eof = false;    // `from` has no more to give
    bool closed = false; // `to` has been shut down for writing
};

struct Pair
{
    int client = -1;
    int server = -1;
    Direction up;   // client -> server
    Direction down; // server -> client
    bool failed = false;
    bool serverSpokeLast = true; // the client's next bytes start a turn
    long long notBefore = 0;     // us: the server's bytes reach the client no earlier
    bool done() const { return failed || (up.closed && down.closed); }
};

void setNoDelay(int fd)
{
    int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
}

int connectTarget(int port)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return -1;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A blocking connect on the loopback interface answers at once.
    if (connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0) {
        close(fd);
        return -1;
    }
    setNoDelay(fd);
    return fd;
}

// Reads what `d`, one direction of `p`, has into its queue; false on an error.
bool readInto(Pair &p, Direction &d, long long delayUs)
{
    char buf[ChunkSize];
    const ssize_t n = read(d.from, buf, sizeof buf);
    if (n > 0) {
        const bool up = &d == &p.up;
        const long long due = nowUs() + delayUs;
        d.queue.push_back(Chunk{up ? due : std::max(due, p.notBefore), std::string(buf, size_t(n))});
        d.queued += size_t(n);
        (up ? g_counts.up : g_counts.down) += n;
        if (up && p.serverSpokeLast)
            ++g_counts.turns;
        p.serverSpokeLast = !up;
        return true;
    }
    if (n == 0) {
        d.eof = true;
        return true;
    }
    return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
}

// Writes the chunks that are due; false on an error.
bool writeDue(Direction &d, long long now)
{
    while (!d.queue.empty() && d.queue.front().due <= now) {
        Chunk &c = d.queue.front();
        const ssize_t n = write(d.to, c.bytes.data() + c.sent, c.bytes.size() - c.sent);
        if (n < 0)
            return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
        c.sent += size_t(n);
        d.queued -= size_t(n);
        if (c.sent < c.bytes.size())
            return true;
        d.queue.pop_front();
    }
    if (d.eof && d.queue.empty() && !d.closed) {
        shutdown(d.to, SHUT_WR);
        d.closed = true;
    }
    return true;
}

// Reads the questions on standard input and answers each line with the
// counts; false when standard input has closed.
bool answer(std::string &asked)
{
    char buf[256];
    const ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
    if (n <= 0)
        return n < 0 && (errno == EAGAIN || errno == EINTR);
    asked.append(buf, size_t(n));
    for (size_t at; (at = asked.find('\n')) != std::string::npos;) {
        asked.erase(0, at + 1);
        std::printf("turns %lld connections %lld up %lld down %lld\n", g_counts.turns, g_counts.connections,
                    g_counts.up, g_counts.down);
        std::fflush(stdout);
    }
    return true;
}

int optionValue(int argc, char **argv, const char *name, int fallback)
{
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], name) == 0)
            return std::atoi(argv[i + 1]);
    return fallback;
}

} // namespace

int main(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            std::printf("usage: kzo-latency-relay --target-port P [--delay-ms D] [--listen-port L] "
                        "[--max-connections N] [--idle-seconds S] [--max-seconds T]\n");
            return 0;
        }
    }
    const int targetPort = optionValue(argc, argv, "--target-port", 0);
    const int delayMs = optionValue(argc, argv, "--delay-ms", 0);
    const int listenPort = optionValue(argc, argv, "--listen-port", 0);
    const int maxConnections = optionValue(argc, argv, "--max-connections", 16);
    const int idleSeconds = optionValue(argc, argv, "--idle-seconds", 60);
    const int maxSeconds = optionValue(argc, argv, "--max-seconds", 3600);
    if (targetPort <= 0 || targetPort > 65535 || delayMs < 0 || delayMs > 10000 || maxConnections < 1) {
        std::fprintf(stderr, "kzo-latency-relay: --target-port 1..65535 is required; --delay-ms 0..10000\n");
        return 2;
    }

    // Ends with the process that started it.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() == 1)
        return 0;
    std::signal(SIGTERM, onSignal);
    std::signal(SIGINT, onSignal);
    std::signal(SIGPIPE, SIG_IGN);

    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(listenPort));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (bind(listener, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || listen(listener, 16) != 0) {
        std::fprintf(stderr, "kzo-latency-relay: cannot listen on 127.0.0.1:%d: %s\n", listenPort,
                     std::strerror(errno));
        return 1;
    }
    socklen_t len = sizeof a;
    getsockname(listener, reinterpret_cast<sockaddr *>(&a), &len);
    fcntl(listener, F_SETFL, fcntl(listener, F_GETFL) | O_NONBLOCK);
    std::printf("listening on 127.0.0.1:%d\n", ntohs(a.sin_port));
    std::fflush(stdout);

    const long long delayUs = delayMs * 1000LL;
    const long long started = nowUs();
    long long lastActive = started;
    std::vector<std::unique_ptr<Pair>> pairs;
    bool questions = true; // standard input open
    std::string asked;

    while (!g_stop) {
        const long long now = nowUs();
        if (!pairs.empty())
            lastActive = now;
        if (now - lastActive > idleSeconds * 1000000LL || now - started > maxSeconds * 1000000LL)
            break;

        // What to wait for, and until when.
        std::vector<pollfd> fds;
        std::vector<std::pair<Pair *, int>> owner; // pair, 0 = client, 1 = server
        fds.push_back({listener, short((int)pairs.size() < maxConnections ? POLLIN : 0), 0});
        owner.push_back({nullptr, 0});
        fds.push_back({questions ? STDIN_FILENO : -1, POLLIN, 0});
        owner.push_back({nullptr, 0});
        long long wake = now + 1000000;
        for (auto &p : pairs) {
            short clientEvents = 0, serverEvents = 0;
            if (!p->up.eof && p->up.queued < MaxQueued)
                clientEvents |= POLLIN;
            if (!p->down.eof && p->down.queued < MaxQueued)
                serverEvents |= POLLIN;
            if (!p->up.queue.empty()) {
                if (p->up.queue.front().due <= now)
                    serverEvents |= POLLOUT;
                else
                    wake = std::min(wake, p->up.queue.front().due);
            }
            if (!p->down.queue.empty()) {
                if (p->down.queue.front().due <= now)
                    clientEvents |= POLLOUT;
                else
                    wake = std::min(wake, p->down.queue.front().due);
            }
            // A socket with nothing asked of it is left out: a closed peer
            // would report POLLHUP on every pass.
            fds.push_back({clientEvents ? p->client : -1, clientEvents, 0});
            owner.push_back({p.get(), 0});
            fds.push_back({serverEvents ? p->server : -1, serverEvents, 0});
            owner.push_back({p.get(), 1});
        }
        const long long wait = std::max(0LL, wake - now);
        const timespec timeout{time_t(wait / 1000000), long(wait % 1000000) * 1000};
        if (ppoll(fds.data(), fds.size(), &timeout, nullptr) < 0 && errno != EINTR)
            break;
        if (fds[1].revents)
            questions = answer(asked);

        if (fds[0].revents & POLLIN) {
            const int client = accept(listener, nullptr, nullptr);
            if (client >= 0) {
                const int server = connectTarget(targetPort);
                if (server < 0) {
                    close(client);
                } else {
                    setNoDelay(client);
                    ++g_counts.connections;
                    auto p = std::make_unique<Pair>();
                    p->notBefore = nowUs() + 4 * delayUs;
                    p->client = client;
                    p->server = server;
                    p->up.from = client;
                    p->up.to = server;
                    p->down.from = server;
                    p->down.to = client;
                    pairs.push_back(std::move(p));
                }
            }
        }
        for (size_t i = 2; i < fds.size(); ++i) {
            Pair *p = owner[i].first;
            const short ev = fds[i].revents;
            if (!ev || p->failed)
                continue;
            Direction &reading = owner[i].second == 0 ? p->up : p->down;
            if (ev & (POLLIN | POLLHUP)) {
                if (!reading.eof && !readInto(*p, reading, delayUs))
                    p->failed = true;
            }
            if (ev & POLLERR)
                p->failed = true;
        }
        const long long after = nowUs();
        for (auto &p : pairs) {
            if (!p->failed && (!writeDue(p->up, after) || !writeDue(p->down, after)))
                p->failed = true;
        }
        for (auto it = pairs.begin(); it != pairs.end();) {
            if ((*it)->done()) {
                close((*it)->client);
                close((*it)->server);
                it = pairs.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (auto &p : pairs) {
        close(p->client);
        close(p->server);
    }
    close(listener);
    return 0;
}
