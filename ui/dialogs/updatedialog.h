// The update window (TForm29, "QUAV Update information") and the release-note window
// (TForm30, "QUAV release note").
//
// Showing the update window starts a check: the archive page of the update site is read
// as text (PageReader) and judged by the workbench (workbench/updatecheck.h); the window
// shows the current and the latest versions and enables "Download now" when the site
// offers a newer program or solver. "Download now" hands the archive's address to the
// user's browser and closes the window; nothing is downloaded or run here. A browser
// that cannot be started, or an opener that finds none, says "Web Browser open error"
// (the latter when it ends, when the window may be closed already). The release
// notes are read the same way and shown as plain text, with a button that hands their
// page to the browser instead.
#pragma once

#include "workbench/desktopopener.h"

#include <QDialog>

#include <functional>
#include <optional>
#include <string>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace quav::ui {

class PageReader;

// Hands an address to the user's browser through the desktop's opener (OpenFunction).
using UrlOpener = OpenFunction;

class ReleaseNoteDialog : public QDialog {
    Q_OBJECT
public:
    ReleaseNoteDialog(std::string site, UrlOpener openUrl, QWidget* parent = nullptr);
    void setSite(std::string site) { site_ = std::move(site); }

    QPlainTextEdit* text() const { return text_; }
    QPushButton* browserButton() const { return browser_; }
    bool reading() const;

protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    std::string site_;
    UrlOpener openUrl_;
    PageReader* reader_;
    QPlainTextEdit* text_ = nullptr;
    QPushButton* browser_ = nullptr;
};

class UpdateDialog : public QDialog {
    Q_OBJECT
public:
    // `site` is the update site (ending with "/"); `programNumber` and `solverNumber` give
    // the running program's and the solver library's version numbers.
    UpdateDialog(std::string site, std::function<int()> programNumber, std::function<int()> solverNumber,
                 UrlOpener openUrl, QWidget* parent = nullptr);

    // The update site (ending with "/") for the next check and release notes.
    void setSite(std::string site);
    // FormShow: clears the window and starts reading the archive page.
    void startCheck();
    // Whether the check is still waiting for the page.
    bool checking() const { return !handled_; }
    // The latest version text of the last check; empty when none.
    const std::string& latest() const { return latest_; }

    QLabel* currentLabel() const { return Label1; }
    QLabel* latestLabel() const { return Label2; }
    QToolButton* downloadButton() const { return SpeedButton1; }
    QToolButton* closeButton() const { return SpeedButton2; }
    QToolButton* releaseNoteButton() const { return SpeedButton3; }
    ReleaseNoteDialog* releaseNotes() const { return releaseNotes_; }

protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    void pageRead(const std::optional<std::string>& page);
    void download();

    std::string site_;
    std::function<int()> programNumber_;
    std::function<int()> solverNumber_;
    UrlOpener openUrl_;
    PageReader* reader_;
    bool handled_ = true;
    std::string latest_;

    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QToolButton* SpeedButton1 = nullptr;
    QToolButton* SpeedButton2 = nullptr;
    QToolButton* SpeedButton3 = nullptr;
    ReleaseNoteDialog* releaseNotes_ = nullptr;
};

}  // namespace quav::ui
