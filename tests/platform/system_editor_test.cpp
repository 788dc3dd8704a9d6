/*
 * Checks launching an external editor: editorCommand takes the program from the VISUAL value, then
 * the EDITOR value, then xdg-open, splits it on whitespace and appends the file, made absolute, as
 * one argument. startDetached reports whether the program could be started, and
 * DesktopSystemEditor builds its command from the lookup it is given and starts it.
 */
#include "platform/system_editor.h"

#include <gtest/gtest.h>

namespace vantor {
namespace {

using Args = std::vector<std::string>;

TEST(SystemEditor, TheCommandComesFromVisualThenEditorThenTheDesktopOpener) {
    struct Case {
        std::optional<std::string> visual;
        std::optional<std::string> editor;
        Args command;
    };
    // Blank or spaces-only values fall through to the next source, runs of spaces between words
    // give no empty arguments, and the space and semicolon in the path stay inside one argument.
    const Case cases[] = {
        {"gedit", "vi", {"gedit", "/tmp/a b;c.DBBRK"}},
        {std::nullopt, "vi", {"vi", "/tmp/a b;c.DBBRK"}},
        {"  ", "kate", {"kate", "/tmp/a b;c.DBBRK"}},
        {"code --wait  -n", std::nullopt, {"code", "--wait", "-n", "/tmp/a b;c.DBBRK"}},
        {std::nullopt, std::nullopt, {"xdg-open", "/tmp/a b;c.DBBRK"}},
        {"", "", {"xdg-open", "/tmp/a b;c.DBBRK"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(editorCommand(c.visual, c.editor, "/tmp/a b;c.DBBRK"), c.command);
}

TEST(SystemEditor, ARelativeFileIsPassedAsAnAbsolutePath) {
    const Args command = editorCommand(std::nullopt, "ed", "-listing.DBBRK");
    ASSERT_EQ(command.size(), 2u);
    EXPECT_EQ(command[1].front(), '/');
}

TEST(SystemEditor, StartingReportsAProgramThatCannotRun) {
    EXPECT_TRUE(startDetached({"true"}).succeeded());
    EXPECT_TRUE(startDetached({"no-such-editor-on-this-machine"}).failed());
    EXPECT_TRUE(startDetached({"/etc/hostname"}).failed());  // not executable: exec fails
    // An empty argument list names no program and fails like one that cannot run.
    EXPECT_TRUE(startDetached({}).failed());
}

TEST(SystemEditor, TheDesktopEditorUsesItsEnvironment) {
    DesktopSystemEditor editor([](const std::string& name) -> std::optional<std::string> {
        if (name == "VISUAL") return "no-such-editor-on-this-machine --flag";
        return std::nullopt;
    });
    const Outcome started = editor.openFile("/tmp/x.DBBRK");
    ASSERT_TRUE(started.failed());
    EXPECT_NE(started.reason().find("no-such-editor-on-this-machine"), std::string::npos)
        << started.reason();
}

}  // namespace
}  // namespace vantor
