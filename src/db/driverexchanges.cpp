// Two exchanges with the server that Qt's MySQL driver (Qt 6.4) spends on
// every open and that this layer has no use for, with no connect option to
// turn them off:
//  - "SET NAMES utf8mb4" on its own, although the driver has already agreed
//    utf8mb4 with the server in the handshake; the connection sends it again
//    in its own first exchange (see Connection::open), so a server that keeps
//    its own character set at the handshake still gets it;
//  - a prepared statement "SELECT ? + ?" that only probes whether the server
//    prepares statements. The layer never asks for prepared statements: it
//    writes every value into the text through its quoting helper.
// The two client-library functions below take those two calls; every other
// call goes to the client library's own function. The program's link
// exports them (db/driverexchanges.list), so that the driver plugin, loaded
// later, binds to them.

#include <dlfcn.h>

#include <cstring>
#include <initializer_list>

namespace {

// The client library's own entry point, from the copy the driver loaded.
void *clientFunction(const char *name)
{
    for (const char *library : {"libmariadb.so.3", "libmysqlclient.so.21", "libmariadbclient.so.18"}) {
        if (void *handle = dlopen(library, RTLD_NOW | RTLD_NOLOAD)) {
            void *f = dlsym(handle, name);
            dlclose(handle);
            if (f)
                return f;
        }
    }
    return nullptr;
}

constexpr char kProbe[] = "SELECT ? + ?";

} // namespace

extern "C" {

struct st_mysql;
struct st_mysql_stmt;

int mysql_set_character_set(st_mysql *mysql, const char *name)
{
    // utf8mb4 is agreed in the handshake and set again in the first exchange.
    if (name && std::strcmp(name, "utf8mb4") == 0)
        return 0;
    using Own = int (*)(st_mysql *, const char *);
    static const auto own = reinterpret_cast<Own>(clientFunction("mysql_set_character_set"));
    return own ? own(mysql, name) : 1;
}

int mysql_stmt_prepare(st_mysql_stmt *stmt, const char *query, unsigned long length)
{
    using Own = int (*)(st_mysql_stmt *, const char *, unsigned long);
    static const auto own = reinterpret_cast<Own>(clientFunction("mysql_stmt_prepare"));
    // Refused without asking the server: the driver then runs statements as
    // text, as the layer sends them, and closes the handle itself.
    if (length == sizeof(kProbe) - 1 && std::memcmp(query, kProbe, length) == 0)
        return 1;
    return own ? own(stmt, query, length) : 1;
}

} // extern "C"
