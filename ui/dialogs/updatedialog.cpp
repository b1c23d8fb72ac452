/*
 * Builds two windows that each read a page of the update site through a PageReader and show the
 * result. The release-note window shows its page as plain text. The update window judges the
 * archive page with evaluateUpdatePage and shows the versions and the download button. The update
 * window starts a check at every showing. handled_ is false only while that check waits; pageRead
 * and hideEvent both set it, so a reply that comes after hiding is dropped and the wait cursor is
 * unset once. Hiding either window aborts its reader. The release-note window is made once as a
 * child and is shown modally from the update window.
 */
#include "ui/dialogs/updatedialog.h"

#include "common/messagesink.h"
#include "platform/ansi.h"
#include "ui/dialogs/dialogframe.h"
#include "ui/pagereader.h"
#include "workbench/updatecheck.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace quav::ui {

namespace {

QString qstr(const std::string& s) { return QString::fromStdString(s); }

// Plain concatenation: the site must end with "/" so that the path follows it.
QUrl siteUrl(const std::string& site, std::string_view path) { return QUrl(qstr(site + std::string(path))); }

// Said at once, or when the opener ends after the window has gone: it keeps nothing of
// the window.
void browserFailed() { messageSink().message("Web Browser open error"); }

QToolButton* flatButton(const QString& caption, QWidget* parent)
{
    auto* b = new QToolButton(parent);
    b->setText(caption);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setMinimumHeight(28);
    return b;
}

}  // namespace

ReleaseNoteDialog::ReleaseNoteDialog(std::string site, UrlOpener openUrl, QWidget* parent)
    : QDialog(parent), site_(std::move(site)), openUrl_(std::move(openUrl)), reader_(new PageReader(this))
{
    setObjectName(QStringLiteral("Form30"));
    setWindowTitle(QStringLiteral("QUAV release note"));
    setSizeGripEnabled(true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 6);
    text_ = new QPlainTextEdit(this);
    text_->setObjectName(QStringLiteral("WebBrowser1"));
    text_->setAccessibleName(QStringLiteral("Release note"));
    text_->setReadOnly(true);
    column->addWidget(text_, 1);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(6, 0, 6, 0);
    row->addStretch(1);
    browser_ = new QPushButton(QStringLiteral("Open in browser"), this);
    row->addWidget(browser_);
    column->addLayout(row);
    connect(browser_, &QPushButton::clicked, this, [this] {
        // The opener reports an immediate failure by a nonzero return, and a later failure through
        // the callback; both paths give the same message.
        if (openUrl_(site_ + std::string(kReleaseNotePage), browserFailed) != 0) browserFailed();
    });
    resize(640, 480);
}

bool ReleaseNoteDialog::reading() const { return reader_->running(); }

void ReleaseNoteDialog::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // The placeholder is shown at every showing until the read's callback replaces it; a failed
    // read (nullopt) gives "Sorry, try later".
    text_->setPlainText(QStringLiteral("Reading the release notes ..."));
    reader_->get(siteUrl(site_, kReleaseNotePage), [this](std::optional<QByteArray> page) {
        if (!page) {
            text_->setPlainText(QStringLiteral("Sorry, try later"));
            return;
        }
        // The page bytes are converted from the ANSI code page to UTF-8 before htmlToText turns
        // them into the plain text shown.
        const std::string html = platform::ansiToUtf8(std::string_view(page->constData(), size_t(page->size())));
        text_->setPlainText(qstr(htmlToText(html)));
    });
}

void ReleaseNoteDialog::hideEvent(QHideEvent* e)
{
    // Aborted on hiding so a read under way stops; the next showing starts a fresh one.
    reader_->abort();
    QDialog::hideEvent(e);
}

UpdateDialog::UpdateDialog(std::string site, std::function<int()> programNumber, std::function<int()> solverNumber,
                           UrlOpener openUrl, QWidget* parent)
    : QDialog(parent, kSystemMenuDialogFlags),
      site_(std::move(site)), programNumber_(std::move(programNumber)), solverNumber_(std::move(solverNumber)),
      openUrl_(std::move(openUrl)), reader_(new PageReader(this))
{
    setObjectName(QStringLiteral("Form29"));
    setWindowTitle(QStringLiteral("QUAV Update information"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 14, 16, 10);
    // The version lines are read by the texts they show; their roles are descriptions.
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAccessibleDescription(QStringLiteral("Current version"));
    Label2 = new QLabel(this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setAccessibleDescription(QStringLiteral("Latest available version"));
    column->addWidget(Label1);
    column->addWidget(Label2);
    column->addSpacing(8);
    SpeedButton3 = flatButton(QStringLiteral("Read release note"), this);
    SpeedButton3->setObjectName(QStringLiteral("SpeedButton3"));
    column->addWidget(SpeedButton3, 0, Qt::AlignLeft);
    auto* row = new QHBoxLayout;
    SpeedButton1 = flatButton(QStringLiteral("Download now"), this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    // Disabled until a finished check enables it through view.downloadEnabled.
    SpeedButton1->setEnabled(false);
    SpeedButton2 = flatButton(QStringLiteral("Close"), this);
    SpeedButton2->setObjectName(QStringLiteral("SpeedButton2"));
    SpeedButton1->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    row->addWidget(SpeedButton1, 1);
    row->addWidget(SpeedButton2);
    column->addLayout(row);
    // Shares the site and the opener; setSite keeps both windows' sites in step.
    releaseNotes_ = new ReleaseNoteDialog(site_, openUrl_, this);

    connect(SpeedButton1, &QToolButton::clicked, this, [this] { download(); });
    connect(SpeedButton2, &QToolButton::clicked, this, &QDialog::reject);
    // Modal; its own showEvent starts reading the release notes.
    connect(SpeedButton3, &QToolButton::clicked, this, [this] { releaseNotes_->exec(); });
    setFixedSize(440, 170);
}

void UpdateDialog::setSite(std::string site)
{
    // The release-note window gets its copy before site is moved from.
    releaseNotes_->setSite(site);
    site_ = std::move(site);
}

void UpdateDialog::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // Every showing checks again from a cleared window.
    startCheck();
}

void UpdateDialog::hideEvent(QHideEvent* e)
{
    reader_->abort();
    // If the check already finished, pageRead has unset the cursor. Setting handled_ makes a reply
    // that comes later return at once.
    if (!handled_) unsetCursor();
    handled_ = true;
    QDialog::hideEvent(e);
}

void UpdateDialog::startCheck()
{
    setCursor(Qt::WaitCursor);
    handled_ = false;
    // Cleared so that download does nothing until a check yields a version.
    latest_.clear();
    Label1->clear();
    Label2->clear();
    SpeedButton1->setText(QStringLiteral("Checking update..."));
    SpeedButton1->setEnabled(false);
    reader_->get(siteUrl(site_, kArchivePage), [this](std::optional<QByteArray> page) {
        // The bytes are passed as they are, without the ANSI conversion the release notes get; a
        // failed read becomes nullopt for evaluateUpdatePage to judge.
        pageRead(page ? std::optional<std::string>(page->toStdString()) : std::nullopt);
    });
}

void UpdateDialog::pageRead(const std::optional<std::string>& page)
{
    // Only the first reply of a check counts, and none after hiding.
    if (handled_) return;
    handled_ = true;
    // The version numbers are asked for at each result, not fixed at construction.
    const UpdateView view = evaluateUpdatePage(page, programNumber_(), solverNumber_());
    latest_ = view.latest;
    Label1->setText(qstr(view.currentLabel));
    Label2->setText(qstr(view.latestLabel));
    SpeedButton1->setText(qstr(view.buttonCaption));
    SpeedButton1->setEnabled(view.downloadEnabled);
    unsetCursor();
    if (!view.message.empty()) messageSink().message(view.message);
}

void UpdateDialog::download()
{
    if (latest_.empty()) return;
    // If the browser cannot be started at once, the window stays open; it closes with accept only
    // once the opener has taken the address.
    if (openUrl_(downloadAddress(site_, latest_), browserFailed) != 0) {
        browserFailed();
        return;
    }
    accept();
}

}  // namespace quav::ui
