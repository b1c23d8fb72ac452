// Steps of defining and running a problem in the window, as a user takes them: a modal
// dialog of the program driven while it is shown, Compile in the compile log window,
// Execute in the execution monitor, and the last record of the plain-text results.
#pragma once

#include "tests/ui/uitestkit.h"
#include "platform/files.h"
#include "ui/dialogs/compilelogdialog.h"
#include "ui/dialogs/executionmonitor.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <cmath>
#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace quav::testing {

// Runs `action` on the dialog of type D that the command `name` opens, with the dialog
// made active first (no window manager does it offscreen; focus needs an active window).
// A dialog still shown afterwards is cancelled.
template <typename D>
void runWithDialog(ui::MainWindow& w, const char* name, std::function<void(D&)> action)
{
    bool seen = false;
    whenModal([&seen, action](QWidget* modal) {
        auto* dialog = qobject_cast<D*>(modal);
        if (dialog == nullptr) {
            ADD_FAILURE() << "another modal window opened: " << modal->metaObject()->className();
            modal->close();
            return;
        }
        seen = true;
        QApplication::setActiveWindow(dialog);
        EXPECT_TRUE(QTest::qWaitForWindowActive(dialog));
        action(*dialog);
        if (dialog->isVisible()) static_cast<QDialog*>(dialog)->reject();
    });
    EXPECT_TRUE(w.commands().run(name)) << name;
    EXPECT_TRUE(seen) << name;
}

// Compile from the Run menu: the compile log window, left with OK once the run enables
// it; the log's text.
inline QString compileInWindow(ui::MainWindow& w)
{
    QString log;
    runWithDialog<ui::CompileLogDialog>(w, "Compile1", [&log](ui::CompileLogDialog& d) {
        EXPECT_TRUE(processUntil([&d] { return d.okButton()->isEnabled(); }, 60000));
        log = d.log()->toPlainText();
        d.okButton()->click();
    });
    return log;
}

// Execute from the Run menu: the execution monitor until the run has finished, then
// Close; the monitor's status line.
inline QString executeInMonitor(ui::MainWindow& w)
{
    QString status;
    runWithDialog<ui::ExecutionMonitor>(w, "Execute1", [&status](ui::ExecutionMonitor& m) {
        EXPECT_TRUE(processUntil([&m] { return m.closeButton()->isEnabled(); }, 120000));
        status = m.statusLine()->text();
        m.closeButton()->click();
    });
    return status;
}

// The plain-text results (.QVO): "PARMX,PARMY,nvar,nsub,nn", nn lines "x,y,attribute", a
// triangle block in two dimensions, then per result record (one every IFIL-th step) the time and one line per node
// whose first field is the first state variable. The nodes and the last record.
struct ResultRecord {
    double t = NAN;
    std::vector<double> x, y, u;
};

inline ResultRecord readLastRecord(const std::string& path)
{
    ResultRecord r;
    std::istringstream in(platform::readFile(path).value_or(""));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    int parmx = 0, parmy = 0, nvar = 0, nsub = 0, nn = 0;
    if (lines.empty() || std::sscanf(lines[0].c_str(), "%d,%d,%d,%d,%d", &parmx, &parmy, &nvar, &nsub, &nn) != 5 ||
        nn < 1 || lines.size() < size_t(2 * nn + 2))
        return r;
    for (int k = 1; k <= nn; ++k) {
        char* end = nullptr;
        r.x.push_back(std::strtod(lines[size_t(k)].c_str(), &end));
        r.y.push_back(std::strtod(end + 1, nullptr));
    }
    const size_t last = lines.size() - size_t(nn);
    r.t = std::strtod(lines[last - 1].c_str(), nullptr);
    for (size_t k = last; k < lines.size(); ++k) r.u.push_back(std::strtod(lines[k].substr(0, 22).c_str(), nullptr));
    return r;
}

}  // namespace quav::testing
