// The property grid on the MESH page as a user meets it. Its key filter swallows a typed
// blank or "$", but a paste reaches the cell whole: what the grid then keeps as a label,
// and how it refuses one that no document could keep.
#include "tests/support/figure.h"
#include "tests/ui/uitestkit.h"
#include "ui/domaincanvas.h"
#include "ui/domaineditor.h"
#include "ui/propertygrid.h"
#include "ui/qtmessagesink.h"

#include "document/loadsave.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>

#include <gtest/gtest.h>

namespace quav::testing {

namespace {

class PropertyGridTest : public UiTest {
protected:
    // Opens a problem in x and y whose figure is one inner border from (0,0) to (1,0),
    // selected on the MESH page.
    void openOneSide()
    {
        Document doc;
        gReset(doc);
        doc.g.PARMX = 1;
        doc.g.PARMY = 1;
        doc.pages = {std::vector<std::string>{"a = 1"}, {"b = 2"}, {"r = 1"}, {"e = 4"}};
        addSegment(doc, addPoint(doc, 0, 0), addPoint(doc, 1, 0), SegmentShape{.division = 2, .type = 0});
        doc.P[1].group = 0;  // joined by the side
        doc.nGroup = 1;
        ASSERT_EQ(savefile(doc, home.file("") + "/", "side.QVS"), 0);
        ASSERT_TRUE(start(home.file("side.QVS")));
        window().resize(760, 520);
        window().selectPage(Page::Mesh);
        processEvents();
        editor_ = window().findChild<ui::DomainEditor*>();
        ASSERT_NE(editor_, nullptr);
        const RCoord& view = workbench().state.co1;
        QTest::mouseClick(editor_->canvas(), Qt::LeftButton, {}, QPoint(view.calcPX(0.5), view.calcPY(0.0)));
        processEvents();
        ASSERT_EQ(workbench().doc.selS, std::vector<int>{0});
    }

    // Pastes `text` into the grid's "label" cell and commits it with Enter.
    void pasteLabel(const QString& text)
    {
        ui::PropertyGrid* grid = editor_->grid();
        const int row = grid->rowOf(QStringLiteral("label"));
        ASSERT_GE(row, 0);
        grid->setCurrentCell(row, 1);
        grid->editItem(grid->item(row, 1));
        auto* edit = grid->findChild<QLineEdit*>();
        ASSERT_NE(edit, nullptr);
        edit->selectAll();
        QApplication::clipboard()->setText(text);
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
        ASSERT_EQ(edit->text().toStdString(), text.toStdString()) << "a paste passes the key filter";
        QTest::keyClick(edit, Qt::Key_Return);
        processEvents();
        processEvents();
    }

    // The value the "label" row shows.
    std::string shownLabel()
    {
        const int row = editor_->grid()->rowOf(QStringLiteral("label"));
        return row < 0 ? std::string() : editor_->grid()->item(row, 1)->text().toStdString();
    }

    ui::DomainEditor* editor_ = nullptr;
};

TEST_F(PropertyGridTest, APastedLabelLosesItsEdgeBlanksAndOneNoDocumentCouldKeepIsRefused)
{
    ASSERT_NO_FATAL_FAILURE(openOneSide());
    pasteLabel(QStringLiteral("rim "));
    EXPECT_EQ(workbench().doc.S[0].tag, "rim");
    EXPECT_EQ(shownLabel(), "rim");
    EXPECT_TRUE(sink.messages.empty());

    pasteLabel(QStringLiteral(" $END"));
    EXPECT_EQ(workbench().doc.S[0].tag, "rim");
    EXPECT_EQ(shownLabel(), "rim") << "the cell shows the label the figure kept";
    grab(&window(), "propertygrid-label-kept");
    EXPECT_EQ(sink.messages, std::vector<std::string>{"The label \"$END\" cannot be saved: the document file would "
                                                      "take it for the end of a block."});

    // The box the program shows for it, as the user sees it.
    ui::QtMessageSink boxes(&window());
    setMessageSink(&boxes);
    std::string text, title;
    whenModal([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr);
        grab(box, "propertygrid-label-refused");
        text = box->text().toStdString();
        title = box->windowTitle().toStdString();
        box->accept();
    });
    pasteLabel(QStringLiteral("$END"));
    setMessageSink(&sink);
    EXPECT_EQ(text, "The label \"$END\" cannot be saved: the document file would take it for the end of a block.");
    EXPECT_EQ(title, "QUAV");
    EXPECT_EQ(workbench().doc.S[0].tag, "rim");
}

}  // namespace
}  // namespace quav::testing
