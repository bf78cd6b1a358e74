#pragma once

#include <QString>
#include <string>
#include <vector>

namespace qv::test {

// A PostgreSQL server of the test's own, on 127.0.0.1 and a free port, with its data in a
// temporary folder: host connections need a password (SCRAM), as on a real installation, so a
// wrong password fails here too. The superuser makes databases and roles through sql().
//
// Making, starting and stopping the server throw std::runtime_error on failure, with the
// command's output and the server's log in the text, so the test fails (an exception is a
// failure in gtest) with the reason in front of the reader; sql() answers false and says why
// instead, since tests also send statements that must fail. The destructor
// stops the server and removes the folder whatever the test did; a folder left by a test
// process that was killed is cleaned up by the next server made on this machine.
class PgServer {
public:
    PgServer();
    ~PgServer();
    PgServer(const PgServer&) = delete;
    PgServer& operator=(const PgServer&) = delete;

    int port() const { return port_; }
    std::string host() const { return "127.0.0.1"; }
    std::string adminUser() const { return "qv_admin"; }
    std::string adminPassword() const { return "qv-admin-secret"; }

    // Takes the server away (fast shutdown: open sessions are cut) and brings it back on the
    // same data and port.
    void stop();
    void start();
    bool running() const { return running_; }

    // Runs the statements one after another as the superuser, as psql reads a script, so
    // CREATE DATABASE, which refuses to run inside a transaction, may be among them.
    bool sql(const std::string& statements, const std::string& database = "postgres",
             std::string* error = nullptr) const;
    bool sql(const std::string& statements, std::string* error) const;
    // Makes the database, owned by the superuser; throws when the server refuses.
    std::string createDatabase(const std::string& name) const;

    // postgresql://user:password@127.0.0.1:port/database?query, user and password
    // percent-encoded.
    std::string uri(const std::string& user, const std::string& password,
                    const std::string& database, const std::string& query = {}) const;

    // Turns TLS on with a self-signed certificate made for `hostName` (not the 127.0.0.1 the
    // tests connect to) and restarts the server; the certificate's file, for sslrootcert.
    std::string useTls(const std::string& hostName);

    std::string log() const;
    const std::string& folder() const { return folder_; }

private:
    struct Result {
        int code = -1;
        std::string output;
    };
    Result run(const std::string& tool, const std::vector<std::string>& args, bool asServerUser,
               const std::string& input = {}) const;
    [[noreturn]] void fail(const std::string& what, const Result& result) const;
    void makeFolder();
    void makeDataDir();
    void initdb(const std::string& dataDir);
    bool copyFromTemplate();
    void configure();
    void startOnFreePort();
    void removeEverything() noexcept;
    std::string dataDir() const { return folder_ + "/data"; }

    std::string bindir_;
    std::string folder_;
    int port_ = 0;
    bool running_ = false;
    // The server refuses to run as root: then every server command runs as this user.
    bool switchUser_ = false;
    unsigned uid_ = 0;
    unsigned gid_ = 0;
};

// One role's own session through Qt SQL's PostgreSQL driver, outside the program: for what the
// program never does and what only the server can refuse.
class PgSession {
public:
    PgSession(const PgServer& server, const std::string& user, const std::string& password,
              const std::string& database);
    ~PgSession();
    PgSession(const PgSession&) = delete;
    PgSession& operator=(const PgSession&) = delete;

    bool open() const { return open_; }
    const std::string& error() const { return error_; }
    // The first column of the first row; empty when the statement fails.
    std::string value(const std::string& statement) const;
    // Empty when the server ran the statement, else its words.
    std::string refusal(const std::string& statement) const;

private:
    QString name_;
    bool open_ = false;
    std::string error_;
};

}  // namespace qv::test
