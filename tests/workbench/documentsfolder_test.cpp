// The template and the untitled document's folder come from the documents folder that the
// desktop names, a localised one included.
#include "workbench/documentcommands.h"

#include "workbenchkit.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace quav {
namespace {

TEST(DocumentsFolder, StartUpTakesTheTemplateFromTheFolderTheDesktopNames)
{
    testing::WorkbenchHome home;
    testing::ScriptedSink sink;
    testing::EnvironmentGuard env;
    env.unset("XDG_DOCUMENTS_DIR");
    env.set("HOME", home.file("ute"));
    env.unset("XDG_CONFIG_HOME");
    testing::writeBytes(home.file("ute/.config/user-dirs.dirs"), "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
    testing::writeDocument(home.file("ute/Dokumente/QUAV/default.qvs"), "template");

    Workbench wb;
    ASSERT_TRUE(startDocument(wb, std::nullopt));
    EXPECT_EQ(wb.doc.g.dir, home.file("ute/Dokumente/QUAV/"));
    EXPECT_EQ(wb.doc.pages[2].at(0), "r = template");
    EXPECT_FALSE(std::filesystem::exists(home.file("ute/Documents")));
    EXPECT_TRUE(sink.messages.empty());
}

}  // namespace
}  // namespace quav
