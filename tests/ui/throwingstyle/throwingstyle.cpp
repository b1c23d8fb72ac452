// A style that makes a running quav meet an exception out of an event handler, for the
// test of the program's guarded application (guardedapplication_test.cpp).
//
// Qt loads it as the style "quavthrowing" (QT_STYLE_OVERRIDE, with QT_PLUGIN_PATH naming
// the folder that holds its "styles" folder), so the program under test is the program as
// built: nothing in it knows this style. It draws as Fusion and, every 50 ms:
//   1. once the main window is shown, has a queued call on that window throw
//      std::runtime_error("thrown out of an event handler");
//   2. when a modal message box is up, writes "reported: TEXT" and "caption: CAPTION" and
//      "over: the main window" (or "over: no window") to standard output and accepts it;
//   3. once no box is up, writes "window: shown" when the main window is still shown
//      (else "window: gone") and ends the event loop with exit code 0.
// What it writes ends at the program's end; a program that is killed by the exception
// writes no more.
#include <QApplication>
#include <QMainWindow>
#include <QMessageBox>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStylePlugin>
#include <QTimer>

#include <cstdio>
#include <stdexcept>

namespace {

QMainWindow* shownMainWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* main = qobject_cast<QMainWindow*>(w); main != nullptr && main->isVisible()) return main;
    return nullptr;
}

void say(const QString& line)
{
    std::fprintf(stdout, "%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

class ThrowingStyle : public QProxyStyle {
public:
    ThrowingStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion")))
    {
        auto* timer = new QTimer(this);
        QObject::connect(timer, &QTimer::timeout, timer, [this] { step(); });
        timer->start(50);
    }

private:
    void step()
    {
        switch (stage_) {
        case 0:
            if (QMainWindow* main = shownMainWindow()) {
                window_ = main;
                QMetaObject::invokeMethod(
                    main, [] { throw std::runtime_error("thrown out of an event handler"); }, Qt::QueuedConnection);
                stage_ = 1;
            }
            break;
        case 1:
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                say(QStringLiteral("reported: ") + box->text());
                say(QStringLiteral("caption: ") + box->windowTitle());
                const bool over = box->parentWidget() != nullptr && box->parentWidget() == window_;
                say(over ? QStringLiteral("over: the main window") : QStringLiteral("over: no window"));
                stage_ = 2;
                box->accept();
            }
            break;
        case 2:
            if (QApplication::activeModalWidget() == nullptr) {
                say(window_ != nullptr && window_->isVisible() ? QStringLiteral("window: shown")
                                                                : QStringLiteral("window: gone"));
                stage_ = 3;
                QCoreApplication::exit(0);
            }
            break;
        default:
            break;
        }
    }

    int stage_ = 0;
    QPointer<QMainWindow> window_;
};

class ThrowingStylePlugin : public QStylePlugin {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QStyleFactoryInterface_iid FILE "throwingstyle.json")
public:
    QStyle* create(const QString& key) override
    {
        return key.compare(QStringLiteral("quavthrowing"), Qt::CaseInsensitive) == 0 ? new ThrowingStyle : nullptr;
    }
};

}  // namespace

#include "throwingstyle.moc"
