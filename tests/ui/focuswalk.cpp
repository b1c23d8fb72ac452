#include "tests/ui/focuswalk.h"

#include "tests/ui/uitestkit.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSlider>
#include <QTabBar>
#include <QTest>
#include <QTextEdit>

#include <algorithm>

namespace quav::testing {

namespace {

// A control whose parts (cells and their editors, its own line, its arrows) are its own.
bool isWhole(const QWidget* w)
{
    return qobject_cast<const QAbstractItemView*>(w) != nullptr || qobject_cast<const QComboBox*>(w) != nullptr ||
           qobject_cast<const QAbstractSpinBox*>(w) != nullptr || qobject_cast<const QTabBar*>(w) != nullptr;
}

bool isControl(const QWidget* w)
{
    return qobject_cast<const QAbstractButton*>(w) != nullptr || qobject_cast<const QLineEdit*>(w) != nullptr ||
           qobject_cast<const QPlainTextEdit*>(w) != nullptr || qobject_cast<const QTextEdit*>(w) != nullptr ||
           qobject_cast<const QSlider*>(w) != nullptr || isWhole(w);
}

// A text page that types Tab into its text.
bool keepsTab(const QWidget* w)
{
    if (const auto* page = qobject_cast<const QPlainTextEdit*>(w)) return !page->tabChangesFocus() && !page->isReadOnly();
    if (const auto* page = qobject_cast<const QTextEdit*>(w)) return !page->tabChangesFocus() && !page->isReadOnly();
    return false;
}

// The buttons one tab stop stands for: Tab reaches an exclusive group of radio buttons at
// its checked button, and the arrow keys choose among them; any other control alone.
std::vector<QWidget*> stopOf(QWidget* control)
{
    const auto* button = qobject_cast<QAbstractButton*>(control);
    if (button == nullptr || !button->isCheckable() || !button->autoExclusive() || control->parentWidget() == nullptr)
        return {control};
    std::vector<QWidget*> group;
    for (QAbstractButton* b : control->parentWidget()->findChildren<QAbstractButton*>(Qt::FindDirectChildrenOnly))
        if (b->isCheckable() && b->autoExclusive()) group.push_back(b);
    return group;
}

}  // namespace

QWidget* controlOf(QWidget* w)
{
    QWidget* control = w;
    for (QWidget* p = w; p != nullptr && !p->isWindow(); p = p->parentWidget())
        if (isWhole(p)) control = p;
    return control;
}

std::vector<QWidget*> windowControls(QWidget* window)
{
    std::vector<QWidget*> controls;
    for (QWidget* w : window->findChildren<QWidget*>()) {
        // A box that hands its focus to another control (a font dialog's line over its list)
        // is part of that control.
        if (w->window() != window || !isControl(w) || controlOf(w) != w || w->focusProxy() != nullptr) continue;
        if (!w->isVisibleTo(window) || !w->isEnabled()) continue;
        controls.push_back(w);
    }
    return controls;
}

QString describe(const QWidget* control)
{
    if (control == nullptr) return QStringLiteral("nothing");
    QString name = control->accessibleName();
    if (const auto* button = qobject_cast<const QAbstractButton*>(control); button != nullptr && name.isEmpty())
        name = button->text();
    return QStringLiteral("%1 \"%2\" (%3)")
        .arg(QString::fromLatin1(control->metaObject()->className()), name, control->objectName());
}

std::string focusSpot()
{
    QWidget* focus = QApplication::focusWidget();
    if (focus == nullptr) return "nothing";
    QWidget* control = controlOf(focus);
    QString name = control->accessibleName();
    if (const auto* button = qobject_cast<const QAbstractButton*>(control))
        name = button->text().isEmpty() ? name : button->text().remove(QLatin1Char('&'));
    if (const auto* grid = qobject_cast<const QAbstractItemView*>(control); grid != nullptr && !grid->currentIndex().isValid()) {
        name += QStringLiteral(" -");
    } else if (grid != nullptr) {
        name += QStringLiteral(" %1,%2").arg(grid->currentIndex().row()).arg(grid->currentIndex().column());
        if (focus != control) name += QStringLiteral(" editing");
    }
    return name.toStdString();
}

FocusWalk walkRound(QWidget* window, bool forward, int keys)
{
    FocusWalk walk;
    QWidget* const start = controlOf(QApplication::focusWidget());
    if (start == nullptr || start->window() != window) {
        walk.stuck = QStringLiteral("the window has no focus to start from");
        return walk;
    }
    QWidget* last = start;
    for (int k = 0; k < keys; ++k) {
        QWidget* focus = QApplication::focusWidget();
        if (focus == nullptr || focus->window() != window) {
            walk.stuck = QStringLiteral("the focus left the window from ") + describe(last);
            return walk;
        }
        Qt::KeyboardModifiers modifiers = forward ? Qt::NoModifier : Qt::ShiftModifier;
        if (keepsTab(focus)) modifiers |= Qt::ControlModifier;
        QTest::keyClick(focus, forward ? Qt::Key_Tab : Qt::Key_Backtab, modifiers);
        processEvents();
        QWidget* now = controlOf(QApplication::focusWidget());
        // A control that keeps the focus for more than one key is walked through (a grid's
        // cells); any other that keeps it is the window's only stop.
        const bool round = now == start && (last != start || !isWhole(start));
        if (now == last && !round) continue;
        last = now;
        if (round) {
            walk.reached.push_back(start);
            return walk;
        }
        if (std::ranges::find(walk.reached, now) == walk.reached.end()) walk.reached.push_back(now);
    }
    walk.stuck = describe(last);
    return walk;
}

std::vector<QString> unreachedControls(QWidget* window)
{
    std::vector<QString> missed;
    QWidget* start = QApplication::focusWidget();
    if (start == nullptr || start->window() != window) {
        // A window that gives the focus to none of its controls: the keys start at the first.
        const std::vector<QWidget*> controls = windowControls(window);
        start = controls.empty() ? nullptr : controls.front();
    }
    for (const bool forward : {true, false}) {
        const QString keys = forward ? QStringLiteral("Tab") : QStringLiteral("Shift+Tab");
        if (start != nullptr) start->setFocus(Qt::OtherFocusReason);
        const std::vector<QWidget*> controls = windowControls(window);
        if (controls.empty()) continue;  // nothing to reach (the About box)
        const FocusWalk walk = walkRound(window, forward);
        if (!walk.stuck.isEmpty()) missed.push_back(keys + QStringLiteral(" never comes round: it stays in ") + walk.stuck);
        std::vector<QWidget*> told;
        for (QWidget* c : controls) {
            const std::vector<QWidget*> stop = stopOf(c);
            const auto reached = [&walk](QWidget* w) { return std::ranges::find(walk.reached, w) != walk.reached.end(); };
            if (std::ranges::any_of(stop, reached) || std::ranges::find(told, stop.front()) != told.end()) continue;
            told.push_back(stop.front());
            missed.push_back(keys + QStringLiteral(" misses ") + describe(c));
        }
    }
    return missed;
}

}  // namespace quav::testing
