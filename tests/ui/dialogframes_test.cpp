// The title bars of the dialogs: a fixed dialog asks the window manager for no title-bar
// button, the About box and the update window for the close button (with the system
// menu) and no other; each has a fixed size.
#include "tests/ui/uitestkit.h"

#include <QDialog>

namespace quav::testing {
namespace {

using DialogFrames = UiTest;

TEST_F(DialogFrames, FixedDialogsAskForNoTitleBarButtons)
{
    ASSERT_TRUE(start(std::nullopt));
    const struct {
        const char* form;
        const char* dialog;
        bool close = false;
    } forms[] = {
        {"Form2", "Symbol definition"},   {"Form4", "Control data"},
        {"Form5", "Point data"},          {"Form6", "Segment data"},
        {"Form8", "Compile Log"},         {"Form10", "About QUAV", true},
        {"Form11", "Select Variables"},   {"Form12", "axis"},
        {"Form16", "colour scale"},       {"Form17", "Generate mesh"},
        {"Form19", "copy and move"},      {"Form20", "Find and Replace"},
        {"Form21", "Find region"},        {"Form23", "Preference"},
        {"Form25", "Execution"},          {"Form27", "print destination"},
        {"Form29", "QUAV Update information", true},
    };
    for (const auto& d : forms) {
        SCOPED_TRACE(d.dialog);
        auto* dialog = window().findChild<QDialog*>(QString::fromLatin1(d.form));
        ASSERT_NE(dialog, nullptr);
        const Qt::WindowFlags flags = dialog->windowFlags();
        EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Dialog);
        EXPECT_TRUE(flags & Qt::CustomizeWindowHint);
        EXPECT_TRUE(flags & Qt::WindowTitleHint);
        EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
        EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
        EXPECT_EQ(bool(flags & Qt::WindowCloseButtonHint), d.close);
        EXPECT_EQ(bool(flags & Qt::WindowSystemMenuHint), d.close);
        EXPECT_EQ(dialog->minimumSize(), dialog->maximumSize()) << "a fixed size";
    }
}

}  // namespace
}  // namespace quav::testing
