// HTTPS on loopback for tests: a key and a self-signed certificate made with the `openssl` command in a
// fresh folder, and `openssl s_server -WWW` as a child process serving the files of that folder on
// 127.0.0.1. The destructor ends the child and removes the folder.
#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <thread>

namespace tw::test {

class TestTlsServer {
public:
    // `certHost` is the name the certificate is made for: an IPv4 address or a DNS name.
    explicit TestTlsServer(const std::string& certHost = "127.0.0.1");
    ~TestTlsServer();
    TestTlsServer(const TestTlsServer&) = delete;
    TestTlsServer& operator=(const TestTlsServer&) = delete;

    // Whether the `openssl` command can be run at all (tests skip without it).
    static bool OpenSslAvailable();

    bool Started() const { return m_port > 0; }
    const std::string& Error() const { return m_error; }

    void AddFile(const std::string& name, const std::string& content) const;
    // "https://127.0.0.1:<port>/<name>"
    std::string Url(const std::string& name) const;
    // The certificate in PEM form: the one file a client must trust.
    std::string CertFile() const { return m_dir + "/cert.pem"; }

private:
    void Drain(int fd);

    std::string m_dir;
    std::string m_error;
    pid_t m_pid = -1;
    int m_port = 0;
    std::thread m_drain;
    std::mutex m_mutex;
    std::condition_variable m_portKnown;
    int m_announcedPort = 0;  // guarded by m_mutex; -1 when the child's output ended first
};

}  // namespace tw::test
