// A web server of a test's own on the loopback address, for the windows that read web
// pages (the update check, the release notes).
#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QTcpServer>
#include <QTcpSocket>

#include <map>
#include <string>
#include <vector>

namespace quav::testing {

// A web server on the loopback address that answers every GET with one page and
// remembers the paths asked for.
class LoopbackServer : public QTcpServer {
public:
    explicit LoopbackServer(QByteArray page, int status = 200) : page_(std::move(page)), status_(status)
    {
        if (!listen(QHostAddress::LocalHost, 0)) ADD_FAILURE() << "no loopback port";
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { answer(socket); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    std::string site() const { return "http://127.0.0.1:" + std::to_string(serverPort()) + "/"; }
    std::vector<std::string> paths;

private:
    void answer(QTcpSocket* socket)
    {
        QByteArray& request = requests_[socket];
        request += socket->readAll();
        if (!request.contains("\r\n\r\n")) return;
        paths.push_back(request.split(' ').value(1).toStdString());
        QByteArray response = "HTTP/1.1 " + QByteArray::number(status_) + " X\r\nContent-Type: text/html\r\n" +
                              "Content-Length: " + QByteArray::number(page_.size()) + "\r\nConnection: close\r\n\r\n" +
                              page_;
        socket->write(response);
        socket->disconnectFromHost();
        requests_.erase(socket);
    }
    QByteArray page_;
    int status_;
    std::map<QTcpSocket*, QByteArray> requests_;
};

}  // namespace quav::testing
