/*
 * Runs a compile in a CompileThread while the modal window shows its log and progress. The thread
 * reports through forwarder_ to this dialog's Progress methods. start() creates the thread, and
 * finish() destroys it, waiting for it, before accepting. Escape and the window's close both end
 * in reject(), which calls finish() only while OK is enabled.
 */
#include "ui/dialogs/compilelogdialog.h"

#include "ui/dialogs/dialogframe.h"
#include "workbench/runcommands.h"

#include <QCloseEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace quav::ui {

CompileLogDialog::CompileLogDialog(QWidget* parent)
    : QDialog(parent, kFixedDialogFlags), forwarder_(this, *this)
{
    setObjectName(QStringLiteral("Form8"));
    setWindowTitle(QStringLiteral("Compile Log"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setAccessibleName(QStringLiteral("Compile Log"));
    Memo1->setReadOnly(true);
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    column->addWidget(Memo1, 1);

    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setFixedHeight(38);
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(8, 4, 8, 4);
    ProgressBar1 = new QProgressBar(panel);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setAccessibleName(QStringLiteral("Compile progress"));
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setTextVisible(false);
    row->addWidget(ProgressBar1, 1);
    row->addSpacing(16);
    Button1 = new QPushButton(QStringLiteral("OK"), panel);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setDefault(true);
    row->addWidget(Button1);
    column->addWidget(panel);

    connect(Button1, &QPushButton::clicked, this, [this] { finish(); });
    setFixedSize(471, 310);
}

// The run is ended in the destructor body, before any member or child widget it reports to is
// destroyed.
CompileLogDialog::~CompileLogDialog() { ec_.reset(); }

void CompileLogDialog::start(Document& doc)
{
    setWindowTitle(QString::fromStdString(compileLogCaption(doc)));
    // Progress, log and OK are reset so a second run starts from a blank window.
    ProgressBar1->setValue(0);
    Memo1->clear();
    Memo1->setFocus();
    // The run enables OK at its end; until then OK must not leave the window, also
    // before the run's first report has arrived.
    Button1->setEnabled(false);
    // The run is given the forwarder, not the dialog, so its reports arrive on the window's
    // thread.
    ec_ = std::make_unique<CompileThread>(doc, &forwarder_);
}

void CompileLogDialog::compile(Document& doc)
{
    start(doc);
    // exec() returns only after finish() has accepted.
    exec();
}

void CompileLogDialog::finish()
{
    ec_.reset();  // waits for the run's thread
    accept();
}

void CompileLogDialog::reject()
{
    // Escape and the window system's close act as OK, and only while OK works.
    if (Button1->isEnabled()) finish();
}

void CompileLogDialog::closeEvent(QCloseEvent* event)
{
    // The close is always ignored here; reject() decides whether the window may go.
    event->ignore();
    reject();
}

void CompileLogDialog::position(int percent) { ProgressBar1->setValue(percent); }

void CompileLogDialog::logLine(std::string_view line)
{
    // The view need not be NUL-terminated, so its length is passed explicitly.
    Memo1->appendPlainText(QString::fromUtf8(line.data(), qsizetype(line.size())));
}

void CompileLogDialog::enableOk(bool enabled) { Button1->setEnabled(enabled); }

}  // namespace quav::ui
