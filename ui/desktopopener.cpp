#include "ui/desktopopener.h"

#include <QMetaObject>
#include <QObject>

#include <memory>
#include <mutex>

namespace quav::ui {

namespace {

// Where the reaping threads hand their calls: the guard's thread, as long as the guard
// lives. The guard clears the box before it goes, so nothing is posted to it after that,
// and Qt drops what was posted and not yet delivered.
struct Mailbox {
    std::mutex mutex;
    QObject* target = nullptr;
};

class MailboxGuard : public QObject {
public:
    MailboxGuard(std::shared_ptr<Mailbox> box, QObject* parent) : QObject(parent), box_(std::move(box))
    {
        box_->target = this;
    }
    ~MailboxGuard() override
    {
        const std::lock_guard lock(box_->mutex);
        box_->target = nullptr;
    }

private:
    std::shared_ptr<Mailbox> box_;
};

}  // namespace

PostFunction postTo(QObject* owner)
{
    auto box = std::make_shared<Mailbox>();
    new MailboxGuard(box, owner);  // owned by `owner`
    return [box](std::function<void()> call) {
        const std::lock_guard lock(box->mutex);
        if (box->target != nullptr) QMetaObject::invokeMethod(box->target, std::move(call), Qt::QueuedConnection);
    };
}

OpenFunction makeQtDesktopOpener(QObject* owner) { return makeDesktopOpener(postTo(owner)); }

}  // namespace quav::ui
