/*
 * Builds the execution window at fixed pixel positions and mirrors MonitorRun's screen into it.
 * prepare fills the watch list from the run's layout, sizes its columns and the window, and
 * refreshes the window. begin then shows the window without a loop of its own, and execute shows
 * it modally. The run's changed callback is queued onto this object's thread and calls refresh,
 * which copies the screen's texts and enabled states into the controls and emits runEnded once per
 * run. Close, Escape (through reject) and the window's own close all go through closeRun, which
 * does nothing while the run cannot close.
 */
#include "ui/dialogs/executionmonitor.h"

#include "document/workfiles.h"
#include "platform/files.h"
#include "platform/launch.h"
#include "ui/dialogs/dialogframe.h"
#include "ui/keyboardgrid.h"

#include <QCloseEvent>
#include <QFontDatabase>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMetaObject>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>
#include <QToolButton>

#include <algorithm>

namespace quav::ui {

namespace {

constexpr int kWidth = 505;
constexpr int kHeight = 184;
// Height the window gains while the watch panel shows; the panel sits just below kHeight.
constexpr int kWatchGrowth = 300;
constexpr int kNameColumn = 90;
constexpr int kLocationColumn = 130;
constexpr int kListMargin = 6;  // between the watch list and the window's sides

// A caption above a read-only edit at `x`: the label at y 10 and the edit at y 28. The caption
// also serves as the edit's object name and accessible name, and the label is the edit's buddy.
QLineEdit* labelledEdit(QWidget* parent, const char* caption, int x, int width)
{
    auto* label = new QLabel(QString::fromLatin1(caption), parent);
    label->setGeometry(x, 10, width, 16);
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(caption));
    edit->setAccessibleName(QString::fromLatin1(caption));
    edit->setReadOnly(true);
    edit->setGeometry(x, 28, width, 24);
    label->setBuddy(edit);
    return edit;
}

QString qstr(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

ExecutionMonitor::ExecutionMonitor(run::SolverBinding solver, QWidget* parent, int kpmem)
    : QDialog(parent, kFixedDialogFlags),
      viewer_([](const std::string& path) { return platform::openTextViewer(path); }),
      run_(
          std::move(solver),
          [this](std::function<void()> task) {
              // Tasks posted from any thread are queued into this object's event loop, so changed,
              // and with it refresh, runs on the GUI thread.
              QMetaObject::invokeMethod(this, std::move(task), Qt::QueuedConnection);
          },
          kpmem)
{
    setObjectName(QStringLiteral("Form25"));
    setWindowTitle(QStringLiteral("Execution"));

    Time = labelledEdit(this, "Time", 12, 150);
    Iteration = labelledEdit(this, "Iteration", 172, 80);
    Error = labelledEdit(this, "Error", 262, 130);

    Stop = new QPushButton(QStringLiteral("Stop"), this);
    Stop->setObjectName(QStringLiteral("SpeedButton1"));
    Stop->setGeometry(410, 26, 84, 28);
    CloseButton = new QPushButton(QStringLiteral("Close"), this);
    CloseButton->setObjectName(QStringLiteral("Button1"));
    CloseButton->setGeometry(410, 62, 84, 28);
    CloseButton->setDefault(true);

    // The state label, the status line and the watch toggle are read by the texts they
    // show ("Finished", the counts, "+"); their roles are descriptions.
    StateLabel = new QLabel(this);
    StateLabel->setObjectName(QStringLiteral("Label1"));
    StateLabel->setAccessibleDescription(QStringLiteral("State"));
    StateLabel->setGeometry(12, 66, 300, 20);
    QPalette red = StateLabel->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    StateLabel->setPalette(red);

    StatusLine = new QLabel(this);
    StatusLine->setObjectName(QStringLiteral("StaticText1"));
    StatusLine->setAccessibleDescription(QStringLiteral("Status"));
    StatusLine->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    StatusLine->setGeometry(12, 104, 482, 24);

    auto* watch = new QLabel(QStringLiteral("watch"), this);
    watch->setGeometry(12, 150, 44, 20);
    WatchToggle = new QToolButton(this);
    WatchToggle->setObjectName(QStringLiteral("SpeedButton2"));
    WatchToggle->setText(QStringLiteral("+"));
    WatchToggle->setAccessibleDescription(QStringLiteral("watch"));
    WatchToggle->setAutoRaise(true);
    WatchToggle->setGeometry(56, 148, 24, 24);
    watch->setBuddy(WatchToggle);
    // The watch panel is built before the connections below, because it creates ShowControlData
    // and ShowCompileList, which are connected next.
    buildWatchPanel();

    connect(Stop, &QPushButton::clicked, this, [this] { run_.stop(); });
    connect(CloseButton, &QPushButton::clicked, this, [this] { closeRun(); });
    connect(WatchToggle, &QToolButton::clicked, this, [this] { toggleWatch(); });
    connect(ShowControlData, &QPushButton::clicked, this, [this] {
        if (showControlData_) showControlData_();
    });
    connect(ShowCompileList, &QPushButton::clicked, this, [this] { showInViewer(compileListPath_, viewer_); });
    // Set only after every control exists, since refresh writes to all of them.
    run_.changed = [this] { refresh(); };
    // The window starts at the design width; fitWatchColumns may widen it for each run.
    width_ = kWidth;
    setFixedSize(width_, kHeight);
}

void ExecutionMonitor::buildWatchPanel()
{
    WatchPanel = new QWidget(this);
    WatchPanel->setObjectName(QStringLiteral("Panel1"));
    // The panel lies below the design height and stays hidden until toggleWatch grows the window
    // by kWatchGrowth.
    WatchPanel->setGeometry(0, kHeight, kWidth, kWatchGrowth);
    WatchPanel->hide();
    ShowControlData = new QPushButton(QStringLiteral("Show Control data"), WatchPanel);
    ShowControlData->setObjectName(QStringLiteral("SpeedButton3"));
    ShowControlData->setGeometry(12, 4, 150, 28);
    // Stays disabled until setShowControlData supplies a function.
    ShowControlData->setEnabled(false);
    ShowCompileList = new QPushButton(QStringLiteral("Show Compile List"), WatchPanel);
    ShowCompileList->setObjectName(QStringLiteral("SpeedButton4"));
    ShowCompileList->setGeometry(170, 4, 150, 28);

    // No rows yet and four columns: the name and three location values; prepare adds the rows.
    WatchList = new KeyboardGrid(0, 4, WatchPanel);
    WatchList->setObjectName(QStringLiteral("ListView1"));
    WatchList->setAccessibleName(QStringLiteral("watch list"));
    // With the design width this gives a list 493 wide and 256 high.
    WatchList->setGeometry(kListMargin, 38, kWidth - 2 * kListMargin, kWatchGrowth - 44);
    WatchList->setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("Location1"),
                                          QStringLiteral("Location2"), QStringLiteral("Location3")});
    WatchList->verticalHeader()->hide();
    WatchList->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    WatchList->horizontalHeader()->setSectionsClickable(false);
    WatchList->horizontalHeader()->setHighlightSections(false);
    WatchList->setColumnWidth(0, kNameColumn);
    for (int c = 1; c <= 3; ++c) WatchList->setColumnWidth(c, kLocationColumn);
    WatchList->setShowGrid(true);
    WatchList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    WatchList->setSelectionBehavior(QAbstractItemView::SelectRows);
    WatchList->setSelectionMode(QAbstractItemView::SingleSelection);
    WatchList->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
}

// Closing the run here waits for its threads before the controls are destroyed.
ExecutionMonitor::~ExecutionMonitor() { run_.close(); }

void ExecutionMonitor::fitWatchColumns()
{
    // Each column as wide as the widest text it will hold, and never narrower than its
    // design width: its head, the names (column 0) or a value with a three-digit
    // exponent (the location columns).
    const QFontMetrics metrics(WatchList->font());
    // Cell padding: the focus frame's horizontal margin plus one, on each side.
    const int margin = 2 * (WatchList->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, WatchList) + 1);
    const QHeaderView* head = WatchList->horizontalHeader();
    int names = 0;
    for (int r = 0; r < WatchList->rowCount(); ++r)
        names = std::max(names, metrics.horizontalAdvance(WatchList->item(r, 0)->text()));
    // One sample with a three-digit exponent, formatted by watchCell, stands for the widest
    // location value.
    const int values = metrics.horizontalAdvance(QString::fromStdString(watchCell(-8.88888e+288)));
    int columns = 0;
    for (int c = 0; c <= 3; ++c) {
        const int design = c == 0 ? kNameColumn : kLocationColumn;
        const int cells = (c == 0 ? names : values) + margin;
        // Example: if the names measure 70 and the margin is 8, the cells need 78; against a
        // design width of 90, column 0 stays 90 unless its header hint is wider.
        WatchList->setColumnWidth(c, std::max({design, head->sectionSizeHint(c), cells}));
        columns += WatchList->columnWidth(c);
    }
    // The window widens until the list shows every column whole, with room for its
    // vertical scroll bar.
    const int list = columns + 2 * WatchList->frameWidth() +
                     WatchList->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, WatchList);
    // Example: with columns of 90 + 3 × 130 = 480 and a frame plus scroll bar of 18, the list
    // needs 498, so the window becomes 510 wide instead of 505.
    width_ = std::max(kWidth, list + 2 * kListMargin);
    WatchPanel->setGeometry(0, kHeight, width_, kWatchGrowth);
    WatchList->setGeometry(kListMargin, 38, width_ - 2 * kListMargin, kWatchGrowth - 44);
    // The current height is kept, so the window stays open or closed on the watch panel as it was.
    setFixedSize(width_, height());
}

void ExecutionMonitor::setShowControlData(std::function<void()> show)
{
    showControlData_ = std::move(show);
    // An empty function disables the button again.
    ShowControlData->setEnabled(static_cast<bool>(showControlData_));
}

MonitorRun::Start ExecutionMonitor::prepare(const Document& doc, const std::string& jobPath)
{
    // Cleared so that runEnded fires once for this run.
    endShown_ = false;
    const MonitorRun::Start start = run_.show(doc, jobPath);
    const MonitorLayout& layout = run_.layout();
    setWindowTitle(qstr(layout.caption));
    // Clearing to zero rows first drops every old item, so each row of the new layout gets fresh
    // items, with "-" in its value cells.
    WatchList->setRowCount(0);
    WatchList->setRowCount(int(layout.rows.size()));
    for (int r = 0; r < int(layout.rows.size()); ++r) {
        WatchList->setItem(r, 0, new QTableWidgetItem(qstr(layout.rows[size_t(r)])));
        for (int c = 1; c <= 3; ++c) WatchList->setItem(r, c, new QTableWidgetItem(QStringLiteral("-")));
    }
    // The three location headers come from the layout, which must supply at least three column
    // names.
    for (int c = 1; c <= 3; ++c) WatchList->horizontalHeaderItem(c)->setText(qstr(layout.columns[size_t(c - 1)]));
    fitWatchColumns();
    compileListPath_ = workFilePath(doc, ".Q$SYM");
    // Whether the compile list exists is checked once per run, here, and not again while the run
    // goes on.
    ShowCompileList->setEnabled(platform::fileExists(compileListPath_));
    refresh();
    (Stop->isEnabled() ? Stop : CloseButton)->setFocus();
    return start;
}

MonitorRun::Start ExecutionMonitor::begin(const Document& doc, const std::string& jobPath)
{
    const MonitorRun::Start start = prepare(doc, jobPath);
    // Shown without a modal loop; the window is closed later through closeRun, as in execute.
    show();
    return start;
}

void ExecutionMonitor::execute(const Document& doc, const std::string& jobPath)
{
    prepare(doc, jobPath);
    // exec returns once closeRun has accepted the dialog.
    exec();
}

void ExecutionMonitor::refresh()
{
    const MonitorScreen& s = run_.screen();
    Time->setText(qstr(s.time));
    Iteration->setText(qstr(s.iteration));
    Error->setText(qstr(s.error));
    StatusLine->setText(qstr(s.status));
    StateLabel->setText(qstr(s.state));
    Stop->setEnabled(s.stopEnabled);
    CloseButton->setEnabled(s.closeEnabled);
    // Cells are copied only while the watch panel shows. Rows beyond the screen's cells keep their
    // text.
    if (run_.watching()) {
        for (int r = 0; r < WatchList->rowCount() && r < int(s.cells.size()); ++r)
            for (int c = 1; c <= 3; ++c) WatchList->item(r, c)->setText(qstr(s.cells[size_t(r)][size_t(c - 1)]));
    }
    // The latch keeps runEnded to one emission even though refresh runs many times after the end.
    if (run_.endShown() && !endShown_) {
        endShown_ = true;
        emit runEnded();
    }
}

void ExecutionMonitor::toggleWatch()
{
    // The toggle's text holds the state: "+" means the panel is hidden and this click shows it.
    const bool show = WatchToggle->text() == QStringLiteral("+");
    // The width stays as fitWatchColumns set it; only the height grows or shrinks by kWatchGrowth.
    setFixedSize(width_, kHeight + (show ? kWatchGrowth : 0));
    WatchPanel->setVisible(show);
    WatchToggle->setText(show ? QStringLiteral("-") : QStringLiteral("+"));
    run_.setWatching(show);
    refresh();  // after the end of a run the cells show its last values at once
}

void ExecutionMonitor::closeRun()
{
    // While a run cannot close, the window stays open and nothing changes.
    if (!run_.canClose()) return;
    run_.close();
    accept();
}

// Escape goes through the same check as Close, so it cannot close the window during a run.
void ExecutionMonitor::reject() { closeRun(); }

void ExecutionMonitor::closeEvent(QCloseEvent* event)
{
    // The close is ignored so the window stays open unless closeRun accepts it.
    event->ignore();
    closeRun();
}

}  // namespace quav::ui
