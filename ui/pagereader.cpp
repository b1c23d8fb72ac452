/*
 * Runs at most one GET at a time through its own network manager. get abandons any running read,
 * starts a new one and records its reply in reply_. The finished handler compares its reply
 * against reply_, so only the current read calls its callback. Every failure reaches done as
 * nullopt.
 */
#include "ui/pagereader.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace quav::ui {

PageReader::PageReader(QObject* parent) : QObject(parent), network_(new QNetworkAccessManager(this))
{
    network_->setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
}

PageReader::~PageReader() { abort(); }

void PageReader::abort()
{
    if (reply_ == nullptr) return;
    QNetworkReply* reply = reply_;
    // Clearing reply_ and disconnecting before abort keep the finished handler, which abort can
    // set off, from calling the abandoned read's done.
    reply_ = nullptr;
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
}

void PageReader::get(const QUrl& url, std::function<void(std::optional<QByteArray>)> done)
{
    abort();
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        // Reported from the event loop, as a read that failed at once would be.
        QTimer::singleShot(0, this, [done = std::move(done)] { done(std::nullopt); });
        return;
    }
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    request.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
    request.setTransferTimeout(kTimeoutMs);
    QNetworkReply* reply = network_->get(request);
    reply_ = reply;
    connect(reply, &QNetworkReply::downloadProgress, this, [this, reply](qint64 received, qint64) {
        // Stops a read once more than kMaxBytes (4 << 20, that is 4 MiB) have arrived. The aborted
        // reply finishes with an error, so done gets nullopt.
        if (received > kMaxBytes) reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, done = std::move(done)] {
        reply->deleteLater();
        // A reply replaced by a later get no longer matches reply_, so its done stays uncalled;
        // deleteLater above frees it either way.
        if (reply_ != reply) return;
        reply_ = nullptr;
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (reply->error() != QNetworkReply::NoError || status < 200 || status > 299) {
            done(std::nullopt);
            return;
        }
        const QByteArray page = reply->readAll();
        // The size is checked again for a page whose bytes passed the limit without the progress
        // handler having aborted it.
        if (page.size() > kMaxBytes) done(std::nullopt);
        else done(page);
    });
}

}  // namespace quav::ui
