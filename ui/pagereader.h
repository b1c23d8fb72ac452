// Reads one web page as bytes with a plain GET: no cache, no cookies kept, no scripts, a
// size limit and a time limit. Only http and https addresses are read; redirects are
// followed only to addresses no less safe (https stays https).
#pragma once

#include <QByteArray>
#include <QObject>
#include <QUrl>

#include <functional>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

namespace quav::ui {

class PageReader : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kMaxBytes = 4 << 20;
    static constexpr int kTimeoutMs = 20000;

    explicit PageReader(QObject* parent = nullptr);
    ~PageReader() override;

    // Starts reading `url`; `done` gets the page, or nullopt when it could not be read
    // (no connection, an HTTP error status, too large, too slow, another scheme). A read
    // still running is abandoned first and its `done` is never called.
    void get(const QUrl& url, std::function<void(std::optional<QByteArray>)> done);
    // Abandons the running read, if any.
    void abort();
    bool running() const { return reply_ != nullptr; }

private:
    QNetworkAccessManager* network_;
    QNetworkReply* reply_ = nullptr;  // the running read; owned by network_
};

}  // namespace quav::ui
