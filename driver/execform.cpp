/*
 * Builds the run window and serves as the DriverSession's view. Each of the session's figure,
 * indicator and finish reports is queued to the window's thread through QMetaObject::invokeMethod
 * with this window as context. The single button's text decides what a click does: UpdateCaption
 * changes it from "Stop" to "Close" once the figures say the run has ended. A close is refused
 * while the session runs.
 */
#include "driver/execform.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMetaObject>
#include <QProgressBar>
#include <QPushButton>

#include <cstdio>

namespace quav::driver {

namespace {

// Puts the label in row 0 and the edit in row 1 of the given column. The parent owns both; the
// caller keeps only the edit.
QLineEdit* labelledEdit(QGridLayout* grid, int column, const char* label, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setReadOnly(true);
    grid->addWidget(new QLabel(QString::fromLatin1(label), parent), 0, column);
    grid->addWidget(edit, 1, column);
    return edit;
}

}  // namespace

TExecForm::TExecForm(run::SolverBinding solver, int kpmem, QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      session_(std::move(solver), *this, kpmem)
{
    setWindowTitle(QStringLiteral("QUAV Execution"));
    auto* grid = new QGridLayout(this);
    Time = labelledEdit(grid, 0, "Time", this);
    Iteration = labelledEdit(grid, 1, "Iteration", this);
    Error = labelledEdit(grid, 2, "Error", this);
    Button1 = new QPushButton(QStringLiteral("Stop"), this);
    Button1->setDefault(true);
    grid->addWidget(Button1, 1, 3);
    StatusLine = new QLabel(this);
    StatusLine->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    grid->addWidget(StatusLine, 2, 0, 1, 3);
    Activity = new QProgressBar(this);
    Activity->setTextVisible(false);
    // A range of 0..1 shows an idle bar; indicator(true) sets 0..0, which Qt draws as a busy bar,
    // and indicatorActive tests for that maximum of 0.
    Activity->setRange(0, 1);
    Activity->setMaximumWidth(60);
    grid->addWidget(Activity, 2, 3);
    resize(437, 107);
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
}

// Runs before any member is destroyed, so the session is closed while the widgets still exist.
TExecForm::~TExecForm() { session_.close(); }

bool TExecForm::FormShow(const std::optional<std::string>& argument) { return session_.start(argument); }

QString TExecForm::statusText() const { return StatusLine->text(); }
QString TExecForm::timeText() const { return Time->text(); }
QString TExecForm::iterationText() const { return Iteration->text(); }
QString TExecForm::errorText() const { return Error->text(); }
bool TExecForm::indicatorActive() const { return Activity->maximum() == 0; }

void TExecForm::UpdateCaption(const run::RunFigures& figures)
{
    const ExecTexts t = UpdateCaptionTexts(figures);
    Time->setText(QString::fromStdString(t.time));
    Iteration->setText(QString::fromStdString(t.iteration));
    Error->setText(QString::fromStdString(t.error));
    StatusLine->setText(QString::fromStdString(t.status));
    if (!figures.running) Button1->setText(QStringLiteral("Close"));
}

void TExecForm::Button1Click()
{
    // The text is the state: "Stop" stops the session, and "Close" (set by UpdateCaption) closes
    // the window.
    if (Button1->text() == QStringLiteral("Stop")) session_.stop();
    else close();
}

void TExecForm::closeEvent(QCloseEvent* event)
{
    // The window has no close box; a close from outside waits for the end of the run.
    if (session_.running()) {
        event->ignore();
        return;
    }
    session_.close();
    event->accept();
}

void TExecForm::message(const std::string& text)
{
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("QVDriver"), QString::fromStdString(text), QMessageBox::Ok, this);
    box.exec();
}

void TExecForm::failureReport(const std::string& text) { std::fprintf(stderr, "%s\n", text.c_str()); }

void TExecForm::caption(const std::string& text) { setWindowTitle(QString::fromStdString(text)); }

void TExecForm::indicator(bool on)
{
    QMetaObject::invokeMethod(this, [this, on] { Activity->setRange(0, on ? 0 : 1); }, Qt::QueuedConnection);
}

void TExecForm::update(const run::RunFigures& figures)
{
    // The figures are captured by value because the caller's reference may be gone when the queued
    // lambda runs.
    QMetaObject::invokeMethod(this, [this, figures] { UpdateCaption(figures); }, Qt::QueuedConnection);
}

void TExecForm::finished(const run::RunFigures&)
{
    QMetaObject::invokeMethod(
        this,
        [this] {
            // A zero from manualClose means the window closes itself.
            if (session_.manualClose() == 0) close();
        },
        Qt::QueuedConnection);
}

}  // namespace quav::driver
