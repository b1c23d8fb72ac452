/*
 * Builds the main window and keeps it in step with the workbench. The top band holds a page
 * selector, below it a stack of the script pages followed by the MESH panel, then a three-panel
 * status bar. The menus are made from the menu table. Every command registered on the dispatcher
 * ends with refresh(), which copies the document and window state into the widgets and then runs
 * the refresh hooks. Collaborators given in MainWindowParts are used as they are; for each one
 * left out the window makes its own. On the first show, formShow() applies the stored settings.
 * Closing goes through the document's close query.
 */
#include "ui/mainwindow.h"

#include "platform/paths.h"
#include "platform/version.h"
#include "ui/commands.h"
#include "ui/desktopopener.h"
#include "ui/domaineditor.h"
#include "ui/qtclipboard.h"
#include "ui/qtfontdialog.h"
#include "ui/qtprinting.h"
#include "ui/scriptedit.h"
#include "ui/textviewerwindow.h"
#include "workbench/menutable.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QScreen>
#include <QStackedWidget>
#include <QStatusBar>
#include <QUrl>
#include <QVBoxLayout>
#include <QWindow>

namespace quav::ui {

namespace {

// The design size of the client area. The constructor resizes to it and centres it; formShow() may
// then replace it with the stored placement.
constexpr int kDesignWidth = 614;   // client area
constexpr int kDesignHeight = 368;

// Keeps only local file paths. The result is empty for null data, data with no URLs or only remote
// URLs, so such drags are refused.
std::vector<std::string> localFiles(const QMimeData* data)
{
    std::vector<std::string> files;
    if (data == nullptr || !data->hasUrls()) return files;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile()) files.push_back(url.toLocalFile().toStdString());
    return files;
}

// Passes the size explicitly, so a string_view with no terminating zero converts correctly.
QString qstr(std::string_view s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

// Runs `call` whenever `target` receives an event of `type`; goes with `target`.
class EventHook : public QObject {
public:
    // Parented to `target`, so it is deleted together with it.
    EventHook(QObject* target, QEvent::Type type, std::function<void()> call)
        : QObject(target), type_(type), call_(std::move(call))
    {
        target->installEventFilter(this);
    }
    // Returns false so the event still goes on to the target; the hook only watches.
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == type_) call_();
        return false;
    }

private:
    QEvent::Type type_;
    std::function<void()> call_;
};

// The hook is owned by `target` through its QObject parent and fires on every later event of that
// type, not just the first.
void onEvent(QObject* target, QEvent::Type type, std::function<void()> call)
{
    new EventHook(target, type, std::move(call));
}

// Image1: the program's name band at the left of the top panel.
QPixmap bandPicture()
{
    // A 200×12 transparent strip. A 2-pixel line on rows 5 and 6 fades from dark blue at x 0 to
    // fully transparent at x 200. A light grey 40×12 box with the bold 10-pixel name is painted
    // over the line's left end.
    QPixmap picture(200, 12);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    QLinearGradient shade(0, 0, 200, 0);
    shade.setColorAt(0, QColor(0, 64, 128));
    shade.setColorAt(1, QColor(0, 64, 128, 0));
    p.fillRect(QRect(0, 5, 200, 2), shade);
    QFont font = p.font();
    font.setPixelSize(10);
    font.setBold(true);
    p.setFont(font);
    p.setPen(QColor(0, 64, 128));
    const QRect label(0, 0, 40, 12);
    p.fillRect(label, QColor(240, 240, 240));
    p.drawText(label, Qt::AlignCenter, QStringLiteral("QUAV"));
    return picture;
}

// A panel of the status bar: its design width while the bar has room, narrower (its
// text cut off) when the window is made smaller than the panels' widths together, so
// that the panels never overlap.
class StatusPanel : public QLabel {
public:
    StatusPanel(int width, QWidget* parent) : QLabel(parent), width_(width) {}
    // The layout gives the design width while there is room, and can shrink each panel down to 16
    // pixels.
    QSize sizeHint() const override { return {width_, QLabel::sizeHint().height()}; }
    QSize minimumSizeHint() const override { return {kMinimumWidth, QLabel::minimumSizeHint().height()}; }

private:
    static constexpr int kMinimumWidth = 16;
    int width_;
};

}  // namespace

// Each of the clipboard, plot program, font dialog and print target works the same way. If `parts`
// gives one, it is used and not owned. Otherwise the own_ pointer holds a new one and the plain
// pointer points at it. `parts.fileDialogs` is dereferenced for the document commands, so it must
// be set.
MainWindow::MainWindow(Workbench& wb, MainWindowParts parts, QWidget* parent)
    : QMainWindow(parent), wb_(wb), fileDialogs_(parts.fileDialogs),
      ownClipboard_(parts.clipboard == nullptr ? std::make_unique<QtClipboard>() : nullptr),
      clipboard_(parts.clipboard != nullptr ? parts.clipboard : ownClipboard_.get()),
      ownPlotProgram_(parts.plotProgram == nullptr ? makeDesktopPlotProgram(makeQtDesktopOpener(this)) : nullptr),
      plotProgram_(parts.plotProgram != nullptr ? parts.plotProgram : ownPlotProgram_.get()),
      ownFontDialog_(parts.fontDialog == nullptr ? std::make_unique<QtFontDialog>(this) : nullptr),
      fontDialog_(parts.fontDialog != nullptr ? parts.fontDialog : ownFontDialog_.get()),
      ownPrintTarget_(parts.printTarget == nullptr ? std::make_unique<QtPrintTarget>(this) : nullptr),
      printTarget_(parts.printTarget != nullptr ? parts.printTarget : ownPrintTarget_.get()),
      desktopOpener_(parts.desktopOpener ? std::move(parts.desktopOpener) : makeQtDesktopOpener(this)),
      manualFolder_(parts.manualFolder.empty() ? platform::folderOf(platform::programPath()) : parts.manualFolder),
      textViewer_(parts.textViewer ? std::move(parts.textViewer) : makeQtTextViewer(this)),
      frameMarginsNow_(std::move(parts.frameMargins)),
      dispatcher_([this] { return buildMenuSnapshot(wb_, editorFacts(), plotProgram_); }),
      documentCommands_(wb, *parts.fileDialogs)
{
    // With no solver given, the window loads the default library itself and keeps the failure text
    // in solverFailure_.
    if (parts.solver) solver_ = *parts.solver;
    else solver_ = run::SolverBinding::load(run::SolverBinding::defaultLibraryPath(), &solverFailure_);
    setObjectName(QStringLiteral("Form1"));
    setMinimumSize(350, 200);
    setAcceptDrops(true);
    // The MESH page factory runs inside buildControls, before the menu exists. With no factory in
    // `parts`, the DomainEditor is used.
    buildControls(parts.meshPage ? parts.meshPage : MeshPageFactory(buildDomainEditor));
    buildMenu();
    // Set before any command is registered, so every command run through the dispatcher ends with
    // refresh().
    dispatcher_.setAfterCommand([this] { refresh(); });
    registerFileCommands(*this);
    registerEditCommands(*this);
    registerSearchCommands(*this);
    registerRunCommands(*this);
    registerResultCommands(*this);
    registerProblemCommands(*this);
    registerFigureDialogCommands(*this);
    registerToolWindowCommands(*this);

    resize(kDesignWidth, kDesignHeight);
    // Moves by the difference of the two centres. For example, a 1920×1040 area at 0,0 has its
    // centre at 959,519, and the 614×368 rect has its centre at 306,183, so the window goes to
    // 653,336.
    if (const QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
    // setCurrentIndex does not emit activated, so this only shows the stored page. The workbench
    // is not switched here.
    pageSelector_->setCurrentIndex(int(wb_.state.page));
    refresh();
}

MainWindow::~MainWindow() = default;

void MainWindow::buildControls(const MeshPageFactory& meshPage)
{
    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* panel1 = new QWidget(central);
    panel1->setObjectName(QStringLiteral("Panel1"));
    panel1->setFixedHeight(28);
    auto* band = new QHBoxLayout(panel1);
    band->setContentsMargins(4, 0, 2, 0);
    auto* image1 = new QLabel(panel1);
    image1->setObjectName(QStringLiteral("Image1"));
    image1->setPixmap(bandPicture());
    image1->setAccessibleName(QStringLiteral("QUAV"));
    band->addWidget(image1);
    band->addStretch(1);
    pageSelector_ = new QComboBox(panel1);
    pageSelector_->setObjectName(QStringLiteral("ComboBox1"));
    pageSelector_->setAccessibleName(QStringLiteral("Page"));
    // On X, Qt names a combo box by the text it shows; the description keeps its role.
    pageSelector_->setAccessibleDescription(QStringLiteral("Page"));
    // One item per page in Page order: item index equals int(Page), which both the activated
    // handler and refresh() rely on.
    for (int i = 0; i < kPageCount; ++i) pageSelector_->addItem(QString::fromLatin1(pageCaption(Page(i))));
    band->addWidget(pageSelector_);
    column->addWidget(panel1);

    pages_ = new QStackedWidget(central);
    // The script pages take stack indices 0 to kScriptPageCount − 1 and the MESH panel comes after
    // them. refresh() shows int(state.page), so that index must match each page's stack position.
    for (int i = 0; i < kScriptPageCount; ++i) {
        auto* edit = new ScriptEdit(wb_, i, pages_);
        edit->setObjectName(QStringLiteral("Memo%1").arg(i + 1));
        edit->setAccessibleName(QString::fromLatin1(pageCaption(Page(i))));
        // The edit asks whether a key is a menu shortcut and runs commands by name. It also hands
        // on dropped files, asks for a refresh and shows a note in the status bar for 10 seconds.
        edit->setHooks({
            [this](QKeyCombination key) { return isMenuShortcut(key); },
            [this](std::string_view name) { dispatcher_.run(name); },
            [this](const std::vector<std::string>& files) { dropFiles(files); },
            [this] { refresh(); },
            [this](const QString& note) { statusBar()->showMessage(note, 10000); },
        });
        memos_[size_t(i)] = edit;
        pages_->addWidget(edit);
    }
    meshPanel_ = new QWidget(pages_);
    meshPanel_->setObjectName(QStringLiteral("Panel2"));
    meshPanel_->setAccessibleName(QStringLiteral("MESH"));
    meshPanel_->setAutoFillBackground(true);
    QPalette white = meshPanel_->palette();
    white.setColor(QPalette::Window, Qt::white);
    meshPanel_->setPalette(white);
    // The factory fills the panel before it joins the stack.
    meshPage(*this, *meshPanel_);
    pages_->addWidget(meshPanel_);
    column->addWidget(pages_, 1);
    setCentralWidget(central);

    // The panels are document state (100), cursor position (200) and mesh counts (50). Indices 0
    // to 2 are what setStatusText() takes.
    static constexpr std::array<int, 3> widths = {100, 200, 50};
    static constexpr std::array<const char*, 3> roles = {"Document state", "Cursor position", "Mesh counts"};
    for (size_t i = 0; i < statusPanels_.size(); ++i) {
        auto* panel = new StatusPanel(widths[i], this);
        panel->setObjectName(QStringLiteral("StatusBar1Panel%1").arg(i));
        // No accessible name: a screen reader reads the panel's text, and hears the
        // change when the text changes.
        panel->setAccessibleDescription(QString::fromLatin1(roles[i]));
        panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        // The mesh counts ("12345 Grids, 23456 Triangles") take the rest of the bar.
        statusBar()->addWidget(panel, i + 1 == statusPanels_.size() ? 1 : 0);
        statusPanels_[i] = panel;
    }
    statusBar()->setObjectName(QStringLiteral("StatusBar1"));

    // activated fires only on a user's choice, so refresh() setting the index never loops back
    // here.
    connect(pageSelector_, &QComboBox::activated, this, [this](int index) { selectPage(Page(index)); });
}

void MainWindow::buildMenu()
{
    menuBar()->setObjectName(QStringLiteral("MainMenu1"));
    // An entry's parent must come earlier in the table, since menu(e.parent) is looked up while
    // the entries are still being made.
    for (const MenuEntry& e : mainMenuTable()) {
        const std::string name(e.name);
        QMenu* parentMenu = e.parent.empty() ? nullptr : menu(e.parent);
        QAction* a = nullptr;
        switch (e.kind) {
        case MenuEntryKind::Menu: {
            QMenu* m = menuBar()->addMenu(qstr(e.caption));
            m->setObjectName(qstr(e.name));
            menus_[name] = m;
            const std::string top = name;
            // Opening a top menu sets its entries from a fresh snapshot; closing it resets them,
            // see resetMenu().
            connect(m, &QMenu::aboutToShow, this, [this, top] { updateMenu(top); });
            connect(m, &QMenu::aboutToHide, this, [this, top] { resetMenu(top); });
            a = m->menuAction();
            break;
        }
        case MenuEntryKind::Submenu: {
            QMenu* m = parentMenu->addMenu(qstr(e.caption));
            m->setObjectName(qstr(e.name));
            menus_[name] = m;
            a = m->menuAction();
            break;
        }
        case MenuEntryKind::Command:
            a = parentMenu->addAction(qstr(e.caption));
            if (!e.shortcut.empty()) {
                const QKeySequence keys = QKeySequence::fromString(qstr(e.shortcut), QKeySequence::PortableText);
                a->setShortcut(keys);
                // Only the first key combination of the sequence is kept; isMenuShortcut()
                // compares single combinations.
                menuShortcuts_.push_back(keys[0]);
            }
            connect(a, &QAction::triggered, this, [this, name] { dispatcher_.run(name); });
            break;
        case MenuEntryKind::Separator:
            a = parentMenu->addSeparator();
            break;
        }
        // Every entry gets an action under its name, separators and menus included, so
        // updateMenu() and resetMenu() can look each one up.
        a->setObjectName(qstr(e.name));
        a->setVisible(!e.alwaysHidden);
        actions_[name] = a;
    }
}

QAction* MainWindow::action(std::string_view name) const
{
    // Null for a name that is not in the table.
    const auto it = actions_.find(name);
    return it == actions_.end() ? nullptr : it->second;
}

QMenu* MainWindow::menu(std::string_view name) const
{
    const auto it = menus_.find(name);
    return it == menus_.end() ? nullptr : it->second;
}

void MainWindow::updateMenu(std::string_view name)
{
    // One snapshot serves the whole menu, so all entries are decided on the same state.
    const MenuSnapshot s = dispatcher_.snapshot();
    for (const MenuEntry& e : mainMenuTable()) {
        if (e.kind == MenuEntryKind::Menu || topMenuOf(e.name) != name) continue;
        const ItemState st = dispatcher_.state(e.name, s);
        QAction* a = action(e.name);
        a->setVisible(st.visible);
        a->setEnabled(st.enabled);
        // An empty state caption falls back to the table's caption. Separators get no text.
        if (e.kind != MenuEntryKind::Separator) a->setText(qstr(st.caption.empty() ? e.caption : st.caption));
    }
}

void MainWindow::resetMenu(std::string_view name)
{
    // While the menu is closed its short cuts must reach the dispatcher, which decides
    // with the state of that moment.
    for (const MenuEntry& e : mainMenuTable()) {
        if (e.kind != MenuEntryKind::Command || topMenuOf(e.name) != name) continue;
        QAction* a = action(e.name);
        a->setEnabled(true);
        a->setVisible(!e.alwaysHidden);
    }
}

bool MainWindow::isMenuShortcut(QKeyCombination key) const
{
    for (const QKeyCombination& k : menuShortcuts_)
        if (k == key) return true;
    return false;
}

ScriptEdit* MainWindow::activeMemo() const
{
    const int m = wb_.state.memo;
    // Null when the current page is not a script page, such as the MESH page.
    return m >= 0 && m < kScriptPageCount ? memos_[size_t(m)] : nullptr;
}

void MainWindow::setStatusText(int panel, const QString& text) { statusPanels_[size_t(panel)]->setText(text); }

EditorFacts MainWindow::editorFacts() const
{
    EditorFacts facts;
    // Without an active script page, hasSelection keeps its default.
    if (const ScriptEdit* m = activeMemo()) facts.hasSelection = m->textCursor().hasSelection();
    facts.clipboardHasText = clipboard_->text().has_value();
    // Only a clipboard the window owns can report other formats. With a given clipboard, this
    // reduces to whether it holds text.
    facts.clipboardHasFormats = ownClipboard_ ? ownClipboard_->hasFormats() : facts.clipboardHasText;
    return facts;
}

// The first page stands for all of them, since formShow() gives every page the same font.
QFont MainWindow::scriptFont() const { return memos_[0]->font(); }

void MainWindow::selectPage(Page page)
{
    // The switch runs under the dispatcher's guard, like a command. Leaving the MESH page clears
    // the cursor-position panel.
    dispatcher_.guard([this, page] {
        switchPage(wb_.state, wb_.doc, page);
        if (page != Page::Mesh) setStatusText(1, {});
    });
    // The focus moves after the guard, and only to an enabled script page.
    if (ScriptEdit* m = activeMemo(); m != nullptr && m->isEnabled()) m->setFocus();
}

void MainWindow::refresh()
{
    const Document& doc = wb_.doc;
    WindowState& state = wb_.state;
    setWindowTitle(QString::fromStdString(quav::windowTitle(doc)));
    setStatusText(0, QString::fromStdString(changedPanelText(doc)));
    // The flag is taken down here, so the pages reload the document's text once per replacement.
    if (state.pagesReplaced) {
        for (ScriptEdit* m : memos_) m->showDocumentPage();
        state.pagesReplaced = false;
    }
    for (int i = 0; i < kScriptPageCount; ++i) memos_[size_t(i)]->setEditable(scriptPageEditable(doc, i));
    pages_->setCurrentIndex(int(state.page));
    if (pageSelector_->currentIndex() != int(state.page)) pageSelector_->setCurrentIndex(int(state.page));
    meshPanel_->setEnabled(state.meshPanelEnabled);
    // The hooks run last, after the window state has been applied, so they see the current page
    // and enabled state.
    for (const auto& hook : refreshHooks_) hook();
}

void MainWindow::showEvent(QShowEvent* e)
{
    QMainWindow::showEvent(e);
    // shown_ makes formShow() run on the first show only.
    if (!shown_) {
        shown_ = true;
        formShow();
    }
}

void MainWindow::formShow()
{
    wb_.settings = readStoredSettings(wb_.settingsPath);
    const StoredSettings& s = wb_.settings;

    const auto rectOf = [](const QRect& r) { return ScreenRect{r.x(), r.y(), r.width(), r.height()}; };
    const QScreen* primary = QGuiApplication::primaryScreen();
    // Without a primary screen, a 1024×768 area at the origin stands in for it.
    const ScreenRect area = primary != nullptr ? rectOf(primary->availableGeometry()) : ScreenRect{0, 0, 1024, 768};
    std::vector<ScreenRect> screens;
    for (const QScreen* screen : QGuiApplication::screens()) screens.push_back(rectOf(screen->availableGeometry()));
    const WindowPlan plan = placeWindow(s.startmode, s.placement, area, screens);
    // With keepDesign, the centred design size from the constructor stays.
    if (!plan.keepDesign) {
        placeOuter(plan.rect);
        plannedOuter_ = plan.rect;
        if (QWindow* w = windowHandle()) {
            // A window that opens maximised is placed inside its frame when it is first
            // shown in its normal state.
            onEvent(w, QEvent::Expose, [this, w] {
                // After one successful placing, plannedOuter_ is empty, so later exposes leave the
                // window where it is.
                if (!w->isExposed() || !plannedOuter_ ||
                    (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized)))
                    return;
                placeOuter(*plannedOuter_);
                plannedOuter_.reset();
            });
        }
        // Maximising after the placement makes the planned rect the normal geometry the window
        // returns to.
        if (plan.maximised) setWindowState(windowState() | Qt::WindowMaximized);
    }

    if (s.font) {
        QFont font(QString::fromStdString(s.font->name));
        // A stored size of zero or less keeps the font's default point size.
        if (s.font->size > 0) font.setPointSize(s.font->size);
        font.setItalic(s.font->italic);
        font.setBold(s.font->bold);
        for (ScriptEdit* m : memos_) m->setFont(font);
    }
    // Applies the stored page through the workbench and moves the focus to its script page.
    selectPage(Page(pageSelector_->currentIndex()));
}

FrameMargins MainWindow::frameMargins() const
{
    // A margins function given in `parts` takes precedence. Without a native window, the margins
    // are zero.
    if (frameMarginsNow_) return frameMarginsNow_();
    const QWindow* w = windowHandle();
    if (w == nullptr) return {};
    const QMargins m = w->frameMargins();
    return {m.left(), m.top(), m.right(), m.bottom()};
}

void MainWindow::placeOuter(const ScreenRect& outer)
{
    // Remembers the margins at the time of placing, which placement() later reports as the normal
    // margins.
    normalMargins_ = frameMargins();
    const ScreenRect client = clientRectOf(outer, normalMargins_);
    const QRect wanted(client.left, client.top, client.width, client.height);
    // Calls setGeometry only when the geometry changes, so a repeat placement does nothing.
    if (geometry() != wanted) setGeometry(wanted);
}

WindowPlacement MainWindow::placement() const
{
    const auto rectOf = [](const QRect& r) { return ScreenRect{r.x(), r.y(), r.width(), r.height()}; };
    const Qt::WindowStates states = windowState();
    WindowGeometry now;
    now.client = rectOf(geometry());
    // The normal geometry is reported only when Qt has a valid one, as it keeps the unmaximised
    // rect.
    if (normalGeometry().isValid()) now.normalClient = rectOf(normalGeometry());
    now.margins = frameMargins();
    now.normalMargins = normalMargins_;
    now.minimised = states & Qt::WindowMinimized;
    now.maximised = states & Qt::WindowMaximized;
    return storedPlacementOf(now);
}

void MainWindow::closeEvent(QCloseEvent* e)
{
    // Once the query has allowed closing, any later close event is accepted without asking again.
    if (closing_) {
        e->accept();
        return;
    }
    bool allowed = false;
    dispatcher_.guard([this, &allowed] {
        allowed = documentCommands_.closeQuery();
        // The placement is stored while the window still has its final geometry.
        if (allowed) programExit(wb_, placement());
    });
    // If the guard catches an exception, `allowed` stays false and the window stays open.
    closing_ = allowed;
    e->setAccepted(allowed);
}

void MainWindow::dragEnterEvent(QDragEnterEvent* e)
{
    // Accepts a drag only when it carries at least one local file.
    if (!localFiles(e->mimeData()).empty()) e->acceptProposedAction();
}

void MainWindow::dropEvent(QDropEvent* e)
{
    const std::vector<std::string> files = localFiles(e->mimeData());
    if (files.empty()) return;
    e->acceptProposedAction();
    dropFiles(files);
}

void MainWindow::dropFiles(const std::vector<std::string>& files)
{
    // Runs under the guard, so an exception from loading becomes a report, not a crash.
    dispatcher_.guard([this, &files] { documentCommands_.dropDocuments(files); });
}

}  // namespace quav::ui
